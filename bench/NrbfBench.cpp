// Encode and decode of every snapshot record at the catalogue lengths. ScoreData matters most:
// it is written once a second for as long as the game runs; the rest only on a purchase.
// The Fixture benchmarks run over the .NET runtime's own files (tests/fixtures/saves), the
// same files bench/dotnet times BinaryFormatter on.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "nrbf/SnapshotRecords.h"

namespace {

using namespace coinrig::persistence;

BoolArray someBought(std::size_t count) {
  BoolArray bought(count);
  for (std::size_t i = 0; i < count; i += 3) bought[i] = true;
  return bought;
}

Int32Array someOwned(std::size_t count) {
  Int32Array owned(count);
  for (std::size_t i = 0; i < count; i += 3) owned[i] = static_cast<std::int32_t>(i * 7 + 1);
  return owned;
}

// A record in mid-game shape: arrays of 50 entries (17 for power supplies), some bought.
template <class R>
R sample() {
  R record;
  auto fill = [&](std::string_view, auto pointer) {
    auto& field = record.*pointer;
    using Value = typename std::decay_t<decltype(field)>::value_type;
    const std::size_t length = std::is_same_v<R, PSUShopData> ? 17 : 50;
    if constexpr (std::is_same_v<Value, bool>) {
      field = true;
    } else if constexpr (std::is_same_v<Value, std::int32_t>) {
      field = 7;
    } else if constexpr (std::is_same_v<Value, double>) {
      field = 3287636.0000476837;
    } else if constexpr (std::is_same_v<Value, BoolArray>) {
      field = someBought(length);
    } else {
      field = someOwned(length);
    }
  };
  R::members(fill);
  return record;
}

// The save path: one reused buffer, as the save layer keeps it.
template <class R>
void BM_EncodeInto(benchmark::State& state) {
  const R record = sample<R>();
  std::vector<std::uint8_t> buffer;
  for (auto _ : state) {
    encodeRecordInto(buffer, record);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}

// A fresh buffer per save.
template <class R>
void BM_Encode(benchmark::State& state) {
  const R record = sample<R>();
  for (auto _ : state) {
    auto bytes = encodeRecord(record);
    benchmark::DoNotOptimize(bytes.data());
  }
}

template <class R>
void BM_Decode(benchmark::State& state) {
  const auto bytes = encodeRecord(sample<R>());
  for (auto _ : state) {
    auto decoded = decodeRecord<R>(bytes);
    benchmark::DoNotOptimize(decoded.record);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

std::vector<std::uint8_t> fixtureBytes(const std::string& stem) {
  std::ifstream in(std::filesystem::path(COINRIG_FIXTURES_DIR) / "saves" / (stem + ".data"),
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file read into its record, as a load does.
template <class R>
void BM_DecodeFixture(benchmark::State& state, const std::string& stem) {
  const auto bytes = fixtureBytes(stem);
  if (decodeRecord<R>(bytes).status != DecodeStatus::Record) {
    state.SkipWithError(("cannot read fixture " + stem).c_str());
    return;
  }
  for (auto _ : state) {
    auto decoded = decodeRecord<R>(bytes);
    benchmark::DoNotOptimize(decoded.record);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The file read again and again into one kept record: its arrays keep their storage.
template <class R>
void BM_DecodeIntoFixture(benchmark::State& state, const std::string& stem) {
  const auto bytes = fixtureBytes(stem);
  R kept;
  std::string error, notice;
  if (!decodeRecordInto(bytes, kept, error, notice)) {
    state.SkipWithError(("cannot read fixture " + stem).c_str());
    return;
  }
  for (auto _ : state) {
    decodeRecordInto(bytes, kept, error, notice);
    benchmark::DoNotOptimize(kept);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// The record written back into a reused buffer, as a save does; the bytes are the file's own.
template <class R>
void BM_EncodeFixture(benchmark::State& state, const std::string& stem) {
  const auto bytes = fixtureBytes(stem);
  const DecodeResult<R> decoded = decodeRecord<R>(bytes);
  std::vector<std::uint8_t> buffer;
  if (decoded.status == DecodeStatus::Record) encodeRecordInto(buffer, *decoded.record);
  if (decoded.status != DecodeStatus::Record || buffer != bytes) {
    state.SkipWithError(("fixture " + stem + " is not written back as it is").c_str());
    return;
  }
  for (auto _ : state) {
    encodeRecordInto(buffer, *decoded.record);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

template <class R>
void registerFixture(const char* which) {
  const std::string stem = std::string(R::kClassName) + "_" + which;
  benchmark::RegisterBenchmark(("BM_DecodeFixture/" + stem).c_str(),
                               [stem](benchmark::State& state) { BM_DecodeFixture<R>(state, stem); });
  benchmark::RegisterBenchmark(("BM_DecodeIntoFixture/" + stem).c_str(),
                               [stem](benchmark::State& state) { BM_DecodeIntoFixture<R>(state, stem); });
  benchmark::RegisterBenchmark(("BM_EncodeFixture/" + stem).c_str(),
                               [stem](benchmark::State& state) { BM_EncodeFixture<R>(state, stem); });
}

// Every file of tests/fixtures/saves.
const bool kFixturesRegistered = [] {
  registerFixture<CPUShopData>("default");
  registerFixture<CPUShopData>("item3");
  registerFixture<CaseFanData>("default");
  registerFixture<CoolingShopData>("default");
  registerFixture<CoolingShopData>("first");
  registerFixture<GPUShopData>("default");
  registerFixture<GPUShopData>("owned2null");
  registerFixture<GPUSlotData>("default");
  registerFixture<InstalledData>("default");
  registerFixture<PSUShopData>("default");
  registerFixture<PSUShopData>("len16");
  registerFixture<RAMShopFourData>("default");
  registerFixture<RAMShopOneData>("default");
  registerFixture<RAMShopThreeData>("default");
  registerFixture<RAMShopTwoData>("default");
  registerFixture<RamSlotData>("default");
  registerFixture<ScoreData>("default");
  registerFixture<ScoreData>("sample");
  return true;
}();

#define COINRIG_NRBF_BENCH(R)        \
  BENCHMARK_TEMPLATE(BM_EncodeInto, R); \
  BENCHMARK_TEMPLATE(BM_Encode, R);     \
  BENCHMARK_TEMPLATE(BM_Decode, R)

COINRIG_NRBF_BENCH(ScoreData);
COINRIG_NRBF_BENCH(CoolingShopData);
COINRIG_NRBF_BENCH(GPUShopData);
COINRIG_NRBF_BENCH(CPUShopData);
COINRIG_NRBF_BENCH(PSUShopData);
COINRIG_NRBF_BENCH(RAMShopOneData);
COINRIG_NRBF_BENCH(RAMShopTwoData);
COINRIG_NRBF_BENCH(RAMShopThreeData);
COINRIG_NRBF_BENCH(RAMShopFourData);
COINRIG_NRBF_BENCH(CaseFanData);
COINRIG_NRBF_BENCH(RamSlotData);
COINRIG_NRBF_BENCH(GPUSlotData);
COINRIG_NRBF_BENCH(InstalledData);

}  // namespace
