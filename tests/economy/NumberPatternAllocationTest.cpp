// Labels are rewritten five times a second, so formatting into a reused buffer must not
// touch the heap. Every global allocation in this program is counted.
#include "numbers/NumberPattern.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <string_view>

namespace {
std::atomic<long> g_allocations{0};

// Out of line, so that an optimiser inlining the operators below does not pair a
// new-expression with free() and warn about a mismatch.
[[gnu::noinline]] void releaseBlock(void* block) noexcept
{
    std::free(block);
}
}  // namespace

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    releaseBlock(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    releaseBlock(block);
}

namespace coinrig {
namespace {

long allocationsSoFar()
{
    return g_allocations.load(std::memory_order_relaxed);
}

TEST(NumberPatternAllocation, CounterSeesStringAllocations)
{
    const long before = allocationsSoFar();
    const std::string longText = formatNumber(1e300, "0");
    EXPECT_EQ(longText.size(), 301u);
    EXPECT_GT(allocationsSoFar(), before);
}

TEST(NumberPatternAllocation, AppendIntoReservedBufferAllocatesNothing)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // Fast and exact digit paths, huge and tiny magnitudes, non-finite values.
    const double values[] = {
        0.0, -0.0, 1234.56, -1234.56, 9999.96, 1e15, 1e300, -1e-300,
        std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
        5e-05, 1600.0, 5360480.5, 3.2362534999847412, kInfinity, -kInfinity,
        std::numeric_limits<double>::quiet_NaN()};
    const std::string_view patterns[] = {"0.0", "0", "0.000E0", "##.#", kLettersPattern, "", "damaged"};

    std::string out;
    out.reserve(4096);
    std::size_t written = 0;
    const long before = allocationsSoFar();
    for (const double value : values) {
        for (const std::string_view pattern : patterns) {
            for (const Precision precision : {Precision::Double, Precision::Single}) {
                out.clear();
                appendNumber(out, value, precision, pattern);
                written += out.size();
            }
        }
    }
    const long allocations = allocationsSoFar() - before;
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(written, 0u);
}

}  // namespace
}  // namespace coinrig
