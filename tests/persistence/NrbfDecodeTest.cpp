/*
 * Feeds hand-built and encoded streams to the decoder and checks the members that come out. Bytes
 * chains raw fields in stream order: names, type codes, library id, member values, array records
 * and the message end 11. decodeRecord gives a typed record with a status, decode a generic object
 * of named values.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "TestBytes.h"
#include "nrbf/Nrbf.h"
#include "nrbf/SnapshotRecords.h"

namespace coinrig::persistence {
namespace {

using test::Bytes;

// Streams other writers of the format may produce: the structure is the same closed set, only
// ids and order differ. Each must decode to the same members.

TEST(NrbfDecode, AcceptsOtherIdsAndArraysInAnyOrder) {
  // References are matched by id, not by position: the array with id -20 comes first in the stream
  // yet fills the second member, so negative ids are valid too. The class record has to repeat
  // library id 7 after its types.
  Bytes b;
  b.prelude("CPUShopData", 2, /*rootId=*/5, /*libraryId=*/7)
      .str("bought").str("owned").u8(7).u8(7).u8(1).u8(8).i32(7)
      .u8(9).i32(10)   // bought -> 10
      .u8(9).i32(-20)  // owned -> -20
      .u8(15).i32(-20).i32(2).u8(8).i32(4).i32(-1)
      .u8(15).i32(10).i32(3).u8(1).u8(1).u8(0).u8(1)
      .u8(11);
  const auto decoded = decodeRecord<CPUShopData>(b.data());
  ASSERT_EQ(decoded.status, DecodeStatus::Record) << decoded.error;
  EXPECT_EQ(decoded.record->getBought(), (BoolArray{true, false, true}));
  EXPECT_EQ(decoded.record->getOwned(), (Int32Array{4, -1}));
  // Written back in our own layout.
  EXPECT_EQ(encodeRecord(*decoded.record),
            encodeRecord(CPUShopData{BoolArray{true, false, true}, Int32Array{4, -1}}));
}

TEST(NrbfDecode, MembersMayShareOneArray) {
  Bytes b;
  // Both Boolean members refer to id 3, so one array record serves them both; the Int32 members
  // hold the null marker 10 and need no array.
  b.prelude("GPUShopData", 4).str("bought").str("bought2").str("owned").str("owned2")
      .u8(7).u8(7).u8(7).u8(7).u8(1).u8(1).u8(8).u8(8).i32(2)
      .u8(9).i32(3).u8(9).i32(3).u8(10).u8(10)
      .u8(15).i32(3).i32(2).u8(1).u8(0).u8(1)
      .u8(11);
  const auto decoded = decodeRecord<GPUShopData>(b.data());
  ASSERT_EQ(decoded.status, DecodeStatus::Record) << decoded.error;
  EXPECT_EQ(decoded.record->getBought(), (BoolArray{false, true}));
  EXPECT_EQ(decoded.record->getBought2(), (BoolArray{false, true}));
  EXPECT_FALSE(decoded.record->getOwned().has_value());
}

TEST(NrbfDecode, AcceptsOverlongStringLengths) {
  // 0x89 0x00 is 9 written in two groups, which readers of the format accept.
  Bytes b;
  // Spelled out without prelude, because the class name's length has to be given as raw bytes.
  b.u8(0).i32(1).i32(-1).i32(1).i32(0)
      .u8(12).i32(2).str("Lib")
      .u8(5).i32(1).u8(0x89).u8(0x00).raw("ScoreData").i32(2).str("score").str("highscore")
      .u8(0).u8(0).u8(6).u8(6).i32(2)
      .f64(3.5).f64(1.0)
      .u8(11);
  const auto decoded = decodeRecord<ScoreData>(b.data());
  ASSERT_EQ(decoded.status, DecodeStatus::Record) << decoded.error;
  EXPECT_EQ(decoded.record->getScore(), 3.5);
}

TEST(NrbfDecode, KeepsEveryValueExactly) {
  const double nan = std::bit_cast<double>(std::uint64_t{0x7FF8000000000123});
  const NrbfObject object{
      "Everything",
      {{"yes", true},
       {"no", false},
       {"min", std::numeric_limits<std::int32_t>::min()},
       {"max", std::numeric_limits<std::int32_t>::max()},
       {"negativeZero", -0.0},
       {"tiny", std::numeric_limits<double>::denorm_min()},
       {"infinite", -std::numeric_limits<double>::infinity()},
       {"empty", std::optional<BoolArray>(BoolArray{})},
       {"nullInts", std::optional<Int32Array>()},
       {"ints", std::optional<Int32Array>(Int32Array{-7, 0, 65536})},
       {"nan", nan}}};
  const auto bytes = encode(object);
  const auto decoded = decode(bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  // Comparing the two objects directly would fail even on a perfect read, since NaN is unequal to
  // itself. The count and the rewritten bytes take its place.
  EXPECT_EQ(decoded.object->members.size(), object.members.size());
  EXPECT_EQ(encode(*decoded.object), bytes);  // NaN payload and -0.0 keep their bits
  EXPECT_EQ(std::bit_cast<std::uint64_t>(std::get<double>(decoded.object->members[10].value)),
            0x7FF8000000000123u);
  // -0.0 equals 0.0, so only the sign bit tells them apart. Index 4, like 10 above, follows the
  // member list's order.
  EXPECT_TRUE(std::signbit(std::get<double>(decoded.object->members[4].value)));
}

TEST(NrbfDecode, AcceptsAClassWithoutMembers) {
  const auto bytes = encode(NrbfObject{"Nothing", {}});
  const auto decoded = decode(bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error;
  EXPECT_EQ(decoded.object->className, "Nothing");
  EXPECT_TRUE(decoded.object->members.empty());
}

}  // namespace
}  // namespace coinrig::persistence
