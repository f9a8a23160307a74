/*
 * Pins down the bytes the encoder writes: field offsets, total sizes, array ids, string lengths
 * and the reuse of a caller's buffer. Small readers pick integers, double bits and text straight
 * out of the stream, so the layout is checked without relying on the decoder. Round trips through
 * decode and decodeRecord then show that the same bytes can be read. Sizes and offsets are tied to
 * the 70-byte library name, so another name would shift nearly every number here.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>

#include "TestBytes.h"
#include "nrbf/Nrbf.h"
#include "nrbf/SnapshotRecords.h"

namespace coinrig::persistence {
namespace {

// Assembles a little-endian value from its highest byte down: 02 00 00 00 gives 2, and four FF
// bytes give -1 after the cast. at() throws when the offset runs past the end, which fails the
// test instead of reading stray memory.
std::int32_t int32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes.at(offset + static_cast<std::size_t>(i));
  return static_cast<std::int32_t>(value);
}

// Returns the raw bits of a stored double, so the comparison is exact and also tells apart values
// that compare equal.
std::uint64_t bitsAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes.at(offset + static_cast<std::size_t>(i));
  return value;
}

// The range is not checked here, so the caller has to assert the stream's size first.
std::string textAt(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(bytes.data()) + offset, size);
}

TEST(NrbfEncode, ScoreFileFollowsTheByteMap) {
  // The parts add up to 153: header 17, library record 76, class record up to the member count 19,
  // names 6 + 10, type codes 2 + 2, library id 4, two doubles 16 and the end byte 1.
  const auto bytes = encodeRecord(ScoreData{1234.5, 2000.0});
  ASSERT_EQ(bytes.size(), 153u);

  EXPECT_EQ(bytes[0], 0);  // header record
  EXPECT_EQ(int32At(bytes, 1), 1);
  EXPECT_EQ(int32At(bytes, 5), -1);
  EXPECT_EQ(int32At(bytes, 9), 1);
  EXPECT_EQ(int32At(bytes, 13), 0);
  EXPECT_EQ(bytes[17], 12);  // library record
  EXPECT_EQ(int32At(bytes, 18), 2);
  EXPECT_EQ(bytes[22], 70);
  EXPECT_EQ(textAt(bytes, 23, 70),
            "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
  EXPECT_EQ(bytes[93], 5);  // class record
  EXPECT_EQ(int32At(bytes, 94), 1);
  EXPECT_EQ(bytes[98], 9);
  EXPECT_EQ(textAt(bytes, 99, 9), "ScoreData");
  EXPECT_EQ(int32At(bytes, 108), 2);
  EXPECT_EQ(bytes[112], 5);
  EXPECT_EQ(textAt(bytes, 113, 5), "score");
  EXPECT_EQ(bytes[118], 9);
  EXPECT_EQ(textAt(bytes, 119, 9), "highscore");
  EXPECT_EQ(bytes[128], 0);
  EXPECT_EQ(bytes[129], 0);
  EXPECT_EQ(bytes[130], 6);
  EXPECT_EQ(bytes[131], 6);
  EXPECT_EQ(int32At(bytes, 132), 2);
  EXPECT_EQ(bitsAt(bytes, 136), std::bit_cast<std::uint64_t>(1234.5));
  EXPECT_EQ(bitsAt(bytes, 144), std::bit_cast<std::uint64_t>(2000.0));
  EXPECT_EQ(bytes[152], 11);  // message end

  const auto back = decodeRecord<ScoreData>(bytes);
  ASSERT_EQ(back.status, DecodeStatus::Record) << back.error;
  EXPECT_EQ(back.record->getScore(), 1234.5);
  EXPECT_EQ(back.record->getHighscore(), 2000.0);
}

BoolArray bools(std::size_t count) { return BoolArray(count, false); }
Int32Array ints(std::size_t count) { return Int32Array(count, 0); }

TEST(NrbfEncode, EveryRecordHasItsSizeWithTheCatalogueLengths) {
  struct Case {
    const char* file;
    std::size_t size;
    std::vector<std::uint8_t> bytes;
  };
  // Each array costs a 5-byte reference, a 10-byte record head and its elements, one byte per
  // Boolean and four per Int32. The cooling shop has 131 bytes before its values, then 5 + 10 + 50
  // and the end byte, which makes 197. The RAM shops differ from the CPU shop only by the length
  // of their class names: 14 letters against 11 turn 416 into 419.
  const Case cases[] = {
      {"score", 153, encodeRecord(ScoreData{0.0, 0.0})},
      {"coolingShop", 197, encodeRecord(CoolingShopData{bools(50)})},
      {"gpuShop", 715, encodeRecord(GPUShopData{bools(50), bools(50), ints(50), ints(50)})},
      {"cpuShop", 416, encodeRecord(CPUShopData{bools(50), ints(50)})},
      {"psuShop", 160, encodeRecord(PSUShopData{bools(17)})},
      {"ramShopOne", 419, encodeRecord(RAMShopOneData{ints(50), bools(50)})},
      {"ramShopTwo", 419, encodeRecord(RAMShopTwoData{bools(50), ints(50)})},
      {"ramShopThree", 421, encodeRecord(RAMShopThreeData{ints(50), bools(50)})},
      {"ramShopFour", 420, encodeRecord(RAMShopFourData{ints(50), bools(50)})},
      {"caseFans", 218, encodeRecord(CaseFanData{false, false, false, 0, 0, 0})},
      {"ramSlots", 261, encodeRecord(RamSlotData{false, false, false, false, 0, 0, 0, 0})},
      {"gpuSlots", 187, encodeRecord(GPUSlotData{false, false, 0, 0})},
      {"installed", 220, encodeRecord(InstalledData{0, 0, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.bytes.size(), c.size) << c.file;
  }
}

TEST(NrbfEncode, CoolingShopAfterBuyingEntryZero) {
  BoolArray bought = bools(50);
  bought[0] = true;
  // Only entry 0 is set, so a shifted or reversed array would show up in the element checks below.
  const auto bytes = encodeRecord(CoolingShopData{bought});
  // The array record closes the stream: type, id, length, element type, then 50 bytes.
  const std::size_t array = bytes.size() - 1 - 50 - 10;
  EXPECT_EQ(bytes[array], 15);
  EXPECT_EQ(int32At(bytes, array + 1), 3);
  EXPECT_EQ(int32At(bytes, array + 5), 50);
  EXPECT_EQ(bytes[array + 9], 1);
  EXPECT_EQ(bytes[array + 10], 1);
  for (std::size_t i = 1; i < 50; ++i) EXPECT_EQ(bytes[array + 10 + i], 0) << i;
}

TEST(NrbfEncode, ArraysGetIdsFromThreeInMemberOrderAndNullsGetNone) {
  // The second member is null on purpose: it takes one marker byte and uses up no id, so the next
  // array gets 4 and not 5.
  const auto bytes = encodeRecord(GPUShopData{bools(2), std::nullopt, ints(1), ints(3)});
  const auto decoded = decode(bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  // Values start after the class record; the references are 3, null, 4, 5.
  const std::size_t values = bytes.size() - 1 - (10 + 2) - (10 + 4) - (10 + 12) - (5 + 1 + 5 + 5);
  EXPECT_EQ(bytes[values], 9);
  EXPECT_EQ(int32At(bytes, values + 1), 3);
  EXPECT_EQ(bytes[values + 5], 10);
  EXPECT_EQ(bytes[values + 6], 9);
  EXPECT_EQ(int32At(bytes, values + 7), 4);
  EXPECT_EQ(bytes[values + 11], 9);
  EXPECT_EQ(int32At(bytes, values + 12), 5);
  EXPECT_EQ(bytes[values + 16], 15);
  EXPECT_EQ(int32At(bytes, values + 17), 3);
}

TEST(NrbfEncode, ReusedBufferKeepsItsStorage) {
  std::vector<std::uint8_t> buffer;
  // The first write sizes the buffer; the pointer and capacity are taken after it, because it has
  // to allocate.
  encodeRecordInto(buffer, ScoreData{1.0, 2.0});
  const std::uint8_t* storage = buffer.data();
  const std::size_t capacity = buffer.capacity();
  for (int tick = 0; tick < 100; ++tick) {
    encodeRecordInto(buffer, ScoreData{1.0 + tick, 2.0 + tick});
    ASSERT_EQ(buffer.data(), storage);
    ASSERT_EQ(buffer.capacity(), capacity);
  }
  // The last tick is 99, so the buffer ends up holding 1 + 99 and 2 + 99.
  EXPECT_EQ(buffer, encodeRecord(ScoreData{100.0, 101.0}));

  // A smaller record shrinks the contents, not the storage.
  std::vector<std::uint8_t> big(4096, 0xAA);
  const std::uint8_t* bigStorage = big.data();
  encodeRecordInto(big, InstalledData{1, 2, 3, 4, 5});
  EXPECT_EQ(big.size(), 220u);
  EXPECT_EQ(big.data(), bigStorage);
  // The old contents were all 0xAA, so equality with a fresh encoding shows that no earlier byte
  // survives among the 220.
  EXPECT_EQ(big, encodeRecord(InstalledData{1, 2, 3, 4, 5}));
}

TEST(NrbfEncode, EmptyScalarsAreWrittenAsZero) {
  // A scalar's value is stored bare, with no marker that could say null, so an empty one has to
  // become 0 or false. Reading it back therefore gives a zero and not an empty member.
  EXPECT_EQ(encodeRecord(ScoreData{}), encodeRecord(ScoreData{0.0, 0.0}));
  EXPECT_EQ(encodeRecord(CaseFanData{}), encodeRecord(CaseFanData{false, false, false, 0, 0, 0}));
}

TEST(NrbfEncode, LongStringsUseMultiByteLengths) {
  const std::string longName(200, 'm');   // length 200: two length bytes
  const std::string hugeName(20000, 'h');  // three length bytes
  // Lengths carry seven bits per byte, lowest group first, with the top bit meaning that more
  // follows: 200 becomes C8 01 and 20000 becomes A0 9C 01. The class name adds text outside ASCII.
  NrbfObject object{"Ünïcode", {{longName, 7}, {hugeName, true}}};
  const auto bytes = encode(object);
  const auto decoded = decode(bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_EQ(*decoded.object, object);
  EXPECT_EQ(bytes.size(), encodedSize(object.className, std::vector<NrbfMemberRef>{
                                                            {longName, std::int32_t{7}},
                                                            {hugeName, true}}));
  // Each side of a length byte's reach: one byte holds 127, two hold 16383.
  std::size_t previous = 0;
  for (const std::size_t length : {127u, 128u, 16383u, 16384u}) {
    SCOPED_TRACE(length);
    const NrbfObject one{"ScoreData", {{std::string(length, 'n'), 1.0}}};
    const auto written = encode(one);
    EXPECT_EQ(written.size(), encodedSize(one.className, std::vector<NrbfMemberRef>{{one.members[0].name, 1.0}}));
    const auto back = decode(written);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(*back.object, one);
    // Only at these two lengths is the previous case exactly one character shorter, so the growth
    // is one character plus one length byte. The list has to stay in ascending order for this.
    if (length == 128 || length == 16384) {
      EXPECT_EQ(written.size(), previous + 2) << "a length byte more";
    }
    previous = written.size();
  }
}

TEST(NrbfEncode, GenericObjectAndRecordPathsWriteTheSameBytes) {
  Int32Array owned = ints(50);
  owned[3] = 4;
  BoolArray bought = bools(50);
  bought[3] = true;
  // The generic object lists its members itself, so they must stand in the record's order for the
  // bytes to match.
  const NrbfObject object{"CPUShopData", {{"bought", bought}, {"owned", owned}}};
  EXPECT_EQ(encode(object), encodeRecord(CPUShopData{bought, owned}));
}

}  // namespace
}  // namespace coinrig::persistence
