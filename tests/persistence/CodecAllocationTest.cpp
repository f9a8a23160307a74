// The score file is written every second, so writing into a reused buffer must not touch the
// heap; reading a file allocates its record's arrays and nothing else. Every global allocation
// in this program is counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "TestBytes.h"
#include "nrbf/SnapshotRecords.h"

namespace {
std::atomic<long> g_allocations{0};

// Out of line, so an optimiser inlining the operators below does not pair a new-expression
// with free() and warn about the mismatch.
[[gnu::noinline]] void releaseBlock(void* block) noexcept { std::free(block); }
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* block) noexcept { releaseBlock(block); }
void operator delete(void* block, std::size_t) noexcept { releaseBlock(block); }

namespace coinrig::persistence {
namespace {

template <class R>
long allocationsOfReusedEncode(const R& record) {
  std::vector<std::uint8_t> buffer;
  encodeRecordInto(buffer, record);  // the first write sizes the buffer
  const long before = g_allocations.load();
  for (int tick = 0; tick < 10; ++tick) encodeRecordInto(buffer, record);
  return g_allocations.load() - before;
}

TEST(EncodeAllocation, ReusedBufferWritesWithoutAllocating) {
  EXPECT_EQ(allocationsOfReusedEncode(ScoreData{1234.5, 2000.0}), 0);
  EXPECT_EQ(allocationsOfReusedEncode(GPUShopData{BoolArray(50), BoolArray(50), Int32Array(50),
                                                  std::nullopt}),
            0);
  EXPECT_EQ(allocationsOfReusedEncode(RamSlotData{true, false, true, false, 1, 2, 3, 4}), 0);
  // The counter sees allocations at all: a fresh buffer needs one.
  const long before = g_allocations.load();
  const auto bytes = encodeRecord(ScoreData{1.0, 2.0});
  EXPECT_EQ(g_allocations.load() - before, 1);
  EXPECT_EQ(bytes.size(), 153u);
}

template <class R>
std::size_t arraysIn(const R& record) {
  std::size_t arrays = 0;
  auto count = [&](std::string_view, auto pointer) {
    using Value = typename std::decay_t<decltype(record.*pointer)>::value_type;
    if constexpr (!std::is_arithmetic_v<Value>) arrays += (record.*pointer).has_value() ? 1 : 0;
  };
  R::members(count);
  return arrays;
}

// Calls `check(stem, bytes, type)` for every reference file of every record kind.
template <typename Check>
void forEachFixture(const Check& check) {
  for (const SaveFileInfo& info : kSaveFiles) {
    for (const char* state : {"default", "sample", "first", "item3", "len16", "owned2null"}) {
      const std::string stem = std::string(info.className) + "_" + state;
      std::vector<std::uint8_t> bytes;
      if (!std::filesystem::exists(test::savesDir() / (stem + ".data"))) continue;
      ASSERT_TRUE(test::readFixture(stem, bytes));
      withRecordType(info.kind, [&](auto type) { check(stem, bytes, type); });
    }
  }
}

// Every reference file, straight into its record: one allocation per array it holds (none for
// the score file), with no object tree, name or member list on the way.
TEST(DecodeAllocation, AFileAllocatesOnlyItsRecordsArrays) {
  forEachFixture([](const std::string& stem, const std::vector<std::uint8_t>& bytes, auto type) {
    using R = typename decltype(type)::type;
    const long before = g_allocations.load();
    const DecodeResult<R> decoded = decodeRecord<R>(bytes);
    const long allocations = g_allocations.load() - before;
    ASSERT_EQ(decoded.status, DecodeStatus::Record) << stem << ": " << decoded.error;
    EXPECT_EQ(allocations, static_cast<long>(arraysIn(*decoded.record))) << stem;
  });
  // The counter sees the arrays: the GPU shop file without `owned2` holds three.
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(test::readFixture("GPUShopData_owned2null", bytes));
  EXPECT_EQ(arraysIn(*decodeRecord<GPUShopData>(bytes).record), 3u);
}

// A record kept from one read and read into again, as a reader of the same file again and again
// keeps it: after the first read of a shape nothing is allocated, and each read gives what a
// fresh record would, whatever the kept one held (a null array read over a full one, a shorter
// array over a longer one), on the usual path and on the parser's.
TEST(DecodeAllocation, AKeptRecordReadsAFileAgainWithoutAllocating) {
  forEachFixture([](const std::string& stem, const std::vector<std::uint8_t>& bytes, auto type) {
    using R = typename decltype(type)::type;
    R kept;
    std::string error, notice;
    ASSERT_TRUE(decodeRecordInto(bytes, kept, error, notice)) << stem << ": " << error;
    const long before = g_allocations.load();
    for (int read = 0; read < 10; ++read) ASSERT_TRUE(decodeRecordInto(bytes, kept, error, notice));
    EXPECT_EQ(g_allocations.load() - before, 0) << stem;
    EXPECT_TRUE(kept == *decodeRecord<R>(bytes).record) << stem;
  });
}

TEST(DecodeAllocation, AKeptRecordReadsWhatAFreshOneReadsWhateverItHeld) {
  std::vector<std::uint8_t> full, owned2null;
  ASSERT_TRUE(test::readFixture("GPUShopData_default", full));
  ASSERT_TRUE(test::readFixture("GPUShopData_owned2null", owned2null));
  const std::vector<std::uint8_t> shorter = encodeRecord(GPUShopData{BoolArray(3, true), BoolArray(2), Int32Array{7},
                                                                      Int32Array{1, 2}});
  for (const bool parser : {false, true}) {
    SCOPED_TRACE(parser ? "the parser alone" : "as a load reads");
    GPUShopData kept;
    const auto read = [&](const std::vector<std::uint8_t>& bytes, const char* what) {
      std::string error, notice;
      // Without the record's prefix the parser reads every stream.
      const bool ok = parser ? decodeInto(bytes, GPUShopData::kClassName, fieldRefs(kept), error, notice)
                             : decodeRecordInto(bytes, kept, error, notice);
      ASSERT_TRUE(ok) << what << ": " << error;
      EXPECT_TRUE(kept == *decodeRecord<GPUShopData>(bytes).record) << what;
    };
    read(full, "full");
    read(owned2null, "owned2 null over a full one");
    EXPECT_FALSE(kept.owned2.has_value());
    read(full, "full again");
    read(shorter, "shorter arrays");
    EXPECT_EQ(kept.owned2->size(), 2u);
  }
  // A stream that is not the record leaves a fresh record behind.
  GPUShopData kept;
  std::string error, notice;
  ASSERT_TRUE(decodeRecordInto(full, kept, error, notice));
  const std::vector<std::uint8_t> cut(full.begin(), full.end() - 20);
  EXPECT_FALSE(decodeRecordInto(cut, kept, error, notice));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(kept == GPUShopData{});
}

}  // namespace
}  // namespace coinrig::persistence
