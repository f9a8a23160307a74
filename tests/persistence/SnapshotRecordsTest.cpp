/*
 * Checks the table that ties each save file to its record class, and the encoding of those records
 * to bytes and back. The round trip feeds the output of encodeRecord to decodeRecord, while most
 * failure cases build a stream by hand with Bytes so that a member can be misnamed or mistyped. A
 * good decode has status Record and a record; a bad one has status Error and a message. Message
 * texts are compared exactly, so rewording one breaks these tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestBytes.h"
#include "nrbf/SnapshotRecords.h"

namespace coinrig::persistence {
namespace {

using test::Bytes;

TEST(SnapshotRecords, SaveFileNamesAndClasses) {
  struct Expected {
    RecordKind kind;
    const char* fileName;
    const char* className;
  };
  const Expected expected[] = {
      {RecordKind::Score, "/score.data", "ScoreData"},
      {RecordKind::CoolingShop, "/coolingShop.data", "CoolingShopData"},
      {RecordKind::GPUShop, "/gpuShop.data", "GPUShopData"},
      {RecordKind::CPUShop, "/cpuShop.data", "CPUShopData"},
      {RecordKind::PSUShop, "/psuShop.data", "PSUShopData"},
      {RecordKind::RAMShopOne, "/ramShopOne.data", "RAMShopOneData"},
      {RecordKind::RAMShopTwo, "/ramShopTwo.data", "RAMShopTwoData"},
      {RecordKind::RAMShopThree, "/ramShopThree.data", "RAMShopThreeData"},
      {RecordKind::RAMShopFour, "/ramShopFour.data", "RAMShopFourData"},
      {RecordKind::CaseFan, "/caseFans.data", "CaseFanData"},
      {RecordKind::RamSlot, "/ramSlots.data", "RamSlotData"},
      {RecordKind::GPUSlot, "/gpuSlots.data", "GPUSlotData"},
      {RecordKind::Installed, "/installed.data", "InstalledData"},
  };
  // The loop visits just the rows listed above, so this count is what catches a save file added to
  // kSaveFiles without a row here.
  ASSERT_EQ(kSaveFiles.size(), std::size(expected));
  for (const Expected& e : expected) {
    const SaveFileInfo& info = saveFileInfo(e.kind);
    EXPECT_EQ(info.kind, e.kind);
    EXPECT_EQ(info.fileName, e.fileName);
    EXPECT_EQ(info.className, e.className);
    // Drops the leading slash: "/score.data", "score.data" and a full path ending in "/score.data"
    // must all give the same kind.
    const std::string bare = std::string(e.fileName).substr(1);
    EXPECT_EQ(recordKindForFileName(e.fileName), e.kind) << e.fileName;
    EXPECT_EQ(recordKindForFileName(bare), e.kind) << bare;
    EXPECT_EQ(recordKindForFileName("/home/p/.local/share/coinrig" + std::string(e.fileName)),
              e.kind);
    EXPECT_EQ(recordKindForClassName(e.className), e.kind);
    // Turns the runtime kind into a compile-time type: the lambda receives a tag whose nested type
    // is the record class, so the static names are checked against the same row.
    withRecordType(e.kind, [&](auto type) {
      using R = typename decltype(type)::type;
      EXPECT_EQ(R::kClassName, e.className);
      EXPECT_EQ(recordKindOf<R>(), e.kind);
    });
  }
  // Near misses must give no kind, so case, a trailing slash and an extra ending all count.
  for (const char* unknown : {"", "score", "score.dat", "Score.data", "score.data/", "/x.data",
                              "score.data.bak", "scoreData"}) {
    EXPECT_FALSE(recordKindForFileName(unknown).has_value()) << unknown;
  }
  EXPECT_FALSE(recordKindForClassName("Score").has_value());
}

// Fills every member with a value that differs by member and element.
template <class R>
R patterned(int seed) {
  R record;
  int next = seed;
  // R::members calls this with a name and a pointer to member; the member's value_type picks the
  // branch.
  auto fill = [&](std::string_view, auto pointer) {
    auto& field = record.*pointer;
    using Value = typename std::decay_t<decltype(field)>::value_type;
    // The nth member visited gets seed + n, so consecutive seeds flip each bool and both values
    // are tried.
    ++next;
    if constexpr (std::is_same_v<Value, bool>) {
      field = next % 2 == 0;
    } else if constexpr (std::is_same_v<Value, std::int32_t>) {
      field = next * 1000003 - 7;
    } else if constexpr (std::is_same_v<Value, double>) {
      field = next * 1234.5678e10;
    } else if constexpr (std::is_same_v<Value, BoolArray>) {
      field = BoolArray(static_cast<std::size_t>(next % 7 + 10));
      for (std::size_t i = 0; i < field->size(); ++i) (*field)[i] = (i + next) % 3 == 0;
    } else {
      // With next = 1 this gives 4 elements: -1, 65536, 131073, 196610. The first is negative
      // because next is at least 1 for the seeds used.
      field = Int32Array(static_cast<std::size_t>(next % 5 + 3));
      for (std::size_t i = 0; i < field->size(); ++i) {
        (*field)[i] = static_cast<std::int32_t>(i * 65537) - next;
      }
    }
  };
  R::members(fill);
  return record;
}

TEST(SnapshotRecords, EveryRecordReadsBackMemberByMember) {
  forEachRecordType([](auto type) {
    using R = typename decltype(type)::type;
    SCOPED_TRACE(std::string(R::kClassName));
    for (int seed = 0; seed < 3; ++seed) {
      const R written = patterned<R>(seed);
      const auto bytes = encodeRecord(written);
      const DecodeResult<R> read = decodeRecord<R>(bytes);
      // A failure returns from the lambda here, before the empty read.record would be
      // dereferenced.
      ASSERT_EQ(read.status, DecodeStatus::Record) << read.error;
      EXPECT_EQ(*read.record, written);
    }
  });
}

// A member renamed by damage is one missing and one the record does not declare: an error,
// never a record with that member empty (the balance would start from nothing).
TEST(SnapshotRecords, AMissingOrUndeclaredMemberIsAnError) {
  // This stream has two faults, "score" missing and "bonus" undeclared; the missing member is the
  // one reported.
  Bytes renamed;
  renamed.prelude("ScoreData", 2).str("bonus").str("highscore").u8(0).u8(0).u8(6).u8(6).i32(2)
      .f64(77.0).f64(500.0).u8(11);
  const auto decoded = decodeRecord<ScoreData>(renamed.data());
  EXPECT_EQ(decoded.status, DecodeStatus::Error);
  EXPECT_FALSE(decoded.record.has_value());
  EXPECT_EQ(decoded.error, "member 'score' is missing");

  // The four declared members are present with their proper types, so the fifth is the sole cause
  // of the error.
  Bytes extra;
  extra.prelude("GPUSlotData", 5).str("slotOne").str("slotTwo").str("slotOneInstalled")
      .str("slotTwoInstalled").str("slotThree").u8(0).u8(0).u8(0).u8(0).u8(0)
      .u8(1).u8(1).u8(8).u8(8).u8(1).i32(2)
      .u8(1).u8(0).i32(3).i32(4).u8(1).u8(11);
  EXPECT_EQ(decodeRecord<GPUSlotData>(extra.data()).error,
            "member 'slotThree' is not a member of GPUSlotData");
}

TEST(SnapshotRecords, MembersAreMatchedByNameNotPosition) {
  Bytes b;
  // "owned" refers to array 3, which holds the single Int32 6, and "bought" to array 4, which
  // holds the Booleans 1 and 0. Each name must lead to its own array.
  b.prelude("RAMShopTwoData", 2).str("owned").str("bought").u8(7).u8(7).u8(8).u8(1).i32(2)
      .u8(9).i32(3).u8(9).i32(4)
      .u8(15).i32(3).i32(1).u8(8).i32(6)
      .u8(15).i32(4).i32(2).u8(1).u8(1).u8(0)
      .u8(11);
  const auto decoded = decodeRecord<RAMShopTwoData>(b.data());
  ASSERT_EQ(decoded.status, DecodeStatus::Record) << decoded.error;
  EXPECT_EQ(decoded.record->getOwned(), Int32Array{6});
  EXPECT_EQ(decoded.record->getBought(), (BoolArray{true, false}));
}

TEST(SnapshotRecords, AMemberOfTheWrongTypeIsAnError) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* error;
  };
  // The second stream also lacks "score", so a wrong type has to be reported ahead of a missing
  // member. Its value is null, so the error must come from the type declared in the stream.
  const Case cases[] = {
      {"Int32 score", Bytes().prelude("ScoreData", 1).str("score").u8(0).u8(8).i32(2).i32(5).u8(11),
       "member 'score' is Int32, expected Double"},
      {"Boolean array as Int32 array",
       Bytes().prelude("ScoreData", 1).str("highscore").u8(7).u8(1).i32(2).u8(10).u8(11),
       "member 'highscore' is Boolean array, expected Double"},
  };
  for (const Case& c : cases) {
    const auto decoded = decodeRecord<ScoreData>(c.bytes.data());
    EXPECT_EQ(decoded.status, DecodeStatus::Error) << c.name;
    EXPECT_EQ(decoded.error, c.error) << c.name;
  }
  // Both types are arrays here, so the element type has to be compared as well.
  const auto owned =
      decodeRecord<CPUShopData>(Bytes().prelude("CPUShopData", 1).str("owned").u8(7).u8(1).i32(2)
                                    .u8(10).u8(11).data());
  EXPECT_EQ(owned.status, DecodeStatus::Error);
  EXPECT_EQ(owned.error, "member 'owned' is Boolean array, expected Int32 array");
}

TEST(SnapshotRecords, AnUnreadableStreamIsAnErrorWithItsReason) {
  auto bytes = encodeRecord(ScoreData{1.0, 2.0});
  // Removes the end mark, the stream's last byte. The 152 bytes left are intact, so the error
  // offset equals the shortened length.
  bytes.pop_back();
  const auto decoded = decodeRecord<ScoreData>(bytes);
  EXPECT_EQ(decoded.status, DecodeStatus::Error);
  EXPECT_FALSE(decoded.record.has_value());
  EXPECT_EQ(decoded.error, "truncated at offset 152 in stream tail (array or message end)");
}

}  // namespace
}  // namespace coinrig::persistence
