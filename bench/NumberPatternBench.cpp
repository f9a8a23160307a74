// Cost of one formatted number for the labels the game rewrites most often. Each
// benchmark cycles through a table of typical values so no single digit path dominates.
#include "numbers/NumberPattern.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace {

using coinrig::Precision;

// Balances as the income tick leaves them: doubles with long binary fractions.
std::vector<double> balances()
{
    return {0.0, 3.2000000476837158, 1234.56, 9999.96, 10000.0, 123456.7, 3287636.0,
            48213.712890625, 1e9 + 0.3, 7.5e12 + 0.125, 1e15, 1e17 + 3.0};
}

// Single-precision values: income per second, prices, temperatures, percentages.
std::vector<double> floatsFrom(std::vector<float> values)
{
    return {values.begin(), values.end()};
}

std::vector<double> rates()
{
    return floatsFrom({3.2f, 0.8f, 4.0f, 17.6f, 123.45f, 2048.5f, 99999.9f, 1.5e6f});
}

std::vector<double> prices()
{
    std::vector<float> table;
    float price = 1600.0f;
    for (int units = 0; units < 50; ++units) {
        table.push_back(price);
        price *= 1.11f;
    }
    return floatsFrom(table);
}

std::vector<double> percentages()
{
    return floatsFrom({10.0f, (0.1f + 0.05f) * 100.0f, 12.5f, 37.25f, 100.0f, 0.5f});
}

void formatTable(benchmark::State& state, const std::vector<double>& values, Precision precision,
                 std::string_view pattern)
{
    std::string out;
    out.reserve(512);
    std::size_t index = 0;
    for (auto _ : state) {
        out.clear();
        coinrig::appendNumber(out, values[index], precision, pattern);
        benchmark::DoNotOptimize(out.data());
        index = index + 1 == values.size() ? 0 : index + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void balanceFixed(benchmark::State& state)
{
    formatTable(state, balances(), Precision::Double, "0.0");
}

void rateFixed(benchmark::State& state)
{
    formatTable(state, rates(), Precision::Single, "0.0");
}

void balanceEngineering(benchmark::State& state)
{
    formatTable(state, balances(), Precision::Double, "0.000E0");
}

void priceWhole(benchmark::State& state)
{
    formatTable(state, prices(), Precision::Single, "0");
}

void priceEngineering(benchmark::State& state)
{
    formatTable(state, prices(), Precision::Single, "0.000E0");
}

void percentageGeneral(benchmark::State& state)
{
    formatTable(state, percentages(), Precision::Single, "");
}

void balanceGeneral(benchmark::State& state)
{
    formatTable(state, balances(), Precision::Double, "");
}

// The convenience form, which builds a new string per call.
void formatNumberBalance(benchmark::State& state)
{
    const std::vector<double> values = balances();
    std::size_t index = 0;
    for (auto _ : state) {
        std::string text = coinrig::formatNumber(values[index], "0.0");
        benchmark::DoNotOptimize(text.data());
        index = index + 1 == values.size() ? 0 : index + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

// Yardstick: the standard library's shortest round-trip conversion of the same balances.
void referenceToChars(benchmark::State& state)
{
    const std::vector<double> values = balances();
    char text[32];
    std::size_t index = 0;
    for (auto _ : state) {
        const auto converted = std::to_chars(text, text + sizeof text, values[index]);
        benchmark::DoNotOptimize(converted.ptr);
        index = index + 1 == values.size() ? 0 : index + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(balanceFixed);
BENCHMARK(rateFixed);
BENCHMARK(balanceEngineering);
BENCHMARK(priceWhole);
BENCHMARK(priceEngineering);
BENCHMARK(percentageGeneral);
BENCHMARK(balanceGeneral);
BENCHMARK(formatNumberBalance);
BENCHMARK(referenceToChars);
