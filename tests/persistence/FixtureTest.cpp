#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "TestBytes.h"
#include "nrbf/Nrbf.h"
#include "nrbf/SaveInspect.h"
#include "nrbf/SnapshotRecords.h"

namespace coinrig::persistence {
namespace {

// The least that must be present. Further files in the directory are allowed and go through the
// same round trip. The part before the underscore has to be the record's class name.
const std::set<std::string> kExpectedFixtures = {
    "CPUShopData_default",     "CPUShopData_item3",      "CaseFanData_default",
    "CoolingShopData_default", "CoolingShopData_first",  "GPUShopData_default",
    "GPUShopData_owned2null",  "GPUSlotData_default",    "InstalledData_default",
    "PSUShopData_default",     "PSUShopData_len16",      "RAMShopFourData_default",
    "RAMShopOneData_default",  "RAMShopThreeData_default", "RAMShopTwoData_default",
    "RamSlotData_default",     "ScoreData_default",      "ScoreData_sample",
};

// A directory that cannot be opened gives an empty set through the error code and does not throw,
// so the tests can report which files are missing.
std::set<std::string> fixtureStems() {
  std::set<std::string> stems;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(test::savesDir(), error)) {
    if (entry.path().extension() == ".data") stems.insert(entry.path().stem().string());
  }
  return stems;
}

// A missing file gives null and malformed text a discarded value. Neither is an object, so callers
// need just the one is_object() check.
nlohmann::json readState(const std::string& stem) {
  std::ifstream in(test::savesDir() / (stem + ".json"));
  if (!in) return nullptr;
  return nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
}

TEST(Fixtures, TheReferenceFilesArePresent) {
  const auto stems = fixtureStems();
  for (const std::string& stem : kExpectedFixtures) {
    // Expectations, not assertions, so one run lists every missing file.
    EXPECT_TRUE(stems.count(stem)) << "missing " << (test::savesDir() / (stem + ".data"));
    EXPECT_TRUE(readState(stem).is_object()) << "missing or bad " << stem << ".json";
  }
}

// Every reference file reads as the state it was written from, and both that decoded record
// and a record built from the state alone are written back byte for byte.
TEST(Fixtures, EveryFileReadsAsItsStateAndIsWrittenBackExactly) {
  const auto stems = fixtureStems();
  // Without this an empty directory would run the loop zero times and pass. std::includes needs
  // both ranges sorted, which the sets provide.
  ASSERT_TRUE(std::includes(stems.begin(), stems.end(), kExpectedFixtures.begin(),
                            kExpectedFixtures.end()))
      << "fixtures missing from " << test::savesDir();
  for (const std::string& stem : stems) {
    SCOPED_TRACE(stem);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(test::readFixture(stem, bytes));
    const nlohmann::json state = readState(stem);
    ASSERT_TRUE(state.is_object());
    // GPUShopData_owned2null gives GPUShopData, which selects the record type.
    const std::string className = stem.substr(0, stem.find('_'));
    const auto kind = recordKindForClassName(className);
    ASSERT_TRUE(kind.has_value()) << className;

    // Turns the kind found at run time into a compile-time type R. A failed ASSERT in here leaves
    // only the lambda, so the generic checks below still run for this file.
    withRecordType(*kind, [&](auto type) {
      using R = typename decltype(type)::type;
      const DecodeResult<R> decoded = decodeRecord<R>(bytes);
      ASSERT_EQ(decoded.status, DecodeStatus::Record) << decoded.error;
      EXPECT_EQ(decoded.className, className);
      EXPECT_EQ(recordToJson(*decoded.record), state);
      EXPECT_EQ(encodeRecord(*decoded.record), bytes);

      std::string error;
      // Builds the record without the file's bytes, so the encoder cannot lean on anything kept
      // from decoding.
      const std::optional<R> fromState = recordFromJson<R>(state, error);
      ASSERT_TRUE(fromState.has_value()) << error;
      EXPECT_EQ(*fromState, *decoded.record);
      EXPECT_EQ(encodeRecord(*fromState), bytes);
    });

    // The route without a record type: the object tree must hold enough to reproduce the file too.
    const auto generic = decode(bytes);
    ASSERT_TRUE(generic.ok()) << generic.error;
    EXPECT_EQ(encode(*generic.object), bytes);
    EXPECT_EQ(describeSaveFile(bytes),
              (nlohmann::json{{"class", className}, {"members", state}}));
  }
}

// The array takes its length from the file, so a file with 16 entries is read as it is, neither
// padded nor cut.
TEST(Fixtures, OlderPowerSupplyFileHasSixteenEntries) {
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(test::readFixture("PSUShopData_len16", bytes));
  const auto decoded = decodeRecord<PSUShopData>(bytes);
  ASSERT_EQ(decoded.status, DecodeStatus::Record) << decoded.error;
  ASSERT_TRUE(decoded.record->getBought().has_value());
  const BoolArray& bought = *decoded.record->getBought();
  ASSERT_EQ(bought.size(), 16u);
  EXPECT_TRUE(bought[0]);
  EXPECT_TRUE(bought[15]);
  // With the first and last entries true, a count of 2 proves the fourteen between them false.
  EXPECT_EQ(std::count(bought.begin(), bought.end(), true), 2);
}

// A null array becomes an empty optional, not an array of length zero, and its neighbours still
// read correctly. In bytes the file loses a 5-byte reference, a 10-byte array header and 200 bytes
// of values and gains one null byte: 715 - 215 + 1 = 501.
TEST(Fixtures, NullArrayReadsAsEmptyAndIsWrittenAsNull) {
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(test::readFixture("GPUShopData_owned2null", bytes));
  const auto decoded = decodeRecord<GPUShopData>(bytes);
  ASSERT_EQ(decoded.status, DecodeStatus::Record) << decoded.error;
  EXPECT_FALSE(decoded.record->getOwned2().has_value());
  ASSERT_TRUE(decoded.record->getOwned().has_value());
  EXPECT_EQ(decoded.record->getOwned()->at(3), 1);
  EXPECT_TRUE(decoded.record->getBought()->at(1));
  EXPECT_TRUE(decoded.record->getBought2()->at(2));
  // Three arrays, ids 3 to 5, and ObjectNull (10) as the fourth member's value.
  EXPECT_EQ(bytes.size(), 715u - (5 + 10 + 200) + 1);
  // 15 is the record type that opens a primitive array. The count covers every byte, so it also
  // relies on no other byte of this file being 15.
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), std::uint8_t{15}), 3);
}

// A record as a later build grows it: one member added after the players' files were
// written, with its own initial value.
template <class R>
struct Grown : R {
  static constexpr std::array<std::string_view, 1> kAddedLater = {"prestige"};
  std::optional<std::int32_t> prestige = 3;

  template <class Visitor>
  static constexpr void members(Visitor& visit) {
    R::members(visit);
    visit("prestige", &Grown::prestige);
  }
};

// Every file written before the member reads in the grown build, the member at its initial
// value; the grown build writes it; and this build refuses the grown build's files, as it
// refuses any member it does not know.
TEST(Fixtures, ARecordGrownByAMemberReadsEveryFileWrittenBeforeIt) {
  const auto stems = fixtureStems();
  ASSERT_FALSE(stems.empty());
  for (const std::string& stem : stems) {
    SCOPED_TRACE(stem);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(test::readFixture(stem, bytes));
    const auto kind = recordKindForClassName(stem.substr(0, stem.find('_')));
    ASSERT_TRUE(kind.has_value());
    withRecordType(*kind, [&](auto type) {
      using R = typename decltype(type)::type;
      const DecodeResult<R> plain = decodeRecord<R>(bytes);
      ASSERT_EQ(plain.status, DecodeStatus::Record) << plain.error;
      const DecodeResult<Grown<R>> grown = decodeRecord<Grown<R>>(bytes);
      ASSERT_EQ(grown.status, DecodeStatus::Record) << grown.error;
      EXPECT_EQ(static_cast<const R&>(*grown.record), *plain.record);
      EXPECT_EQ(grown.record->prestige, 3);
      EXPECT_EQ(grown.notice, "");

      Grown<R> later = *grown.record;
      later.prestige = 41;
      const std::vector<std::uint8_t> written = encodeRecord(later);
      EXPECT_GT(written.size(), bytes.size());
      const DecodeResult<Grown<R>> back = decodeRecord<Grown<R>>(written);
      ASSERT_EQ(back.status, DecodeStatus::Record) << back.error;
      EXPECT_EQ(back.record->prestige, 41);
      EXPECT_EQ(static_cast<const R&>(*back.record), *plain.record);

      const DecodeResult<R> refused = decodeRecord<R>(written);
      EXPECT_EQ(refused.status, DecodeStatus::Error);
      EXPECT_EQ(refused.error, "member 'prestige' is not a member of " + std::string(R::kClassName));
    });
  }
}

// Only a member listed as added later may be absent: losing one of the first ones is damage.
TEST(Fixtures, AGrownRecordStillRefusesAFileMissingAnOriginalMember) {
  const auto missing = encode(NrbfObject{"ScoreData", {{"highscore", 2.0}}});
  EXPECT_EQ(decodeRecord<Grown<ScoreData>>(missing).error, "member 'score' is missing");
  const auto wrongType = encode(NrbfObject{"ScoreData", {{"score", 1.0}, {"highscore", 2.0}, {"prestige", 2.0}}});
  EXPECT_EQ(decodeRecord<Grown<ScoreData>>(wrongType).error, "member 'prestige' is Double, expected Int32");
}

// Another record's file is not the record: an error that names both classes, so the game keeps
// the file aside instead of replacing it.
TEST(Fixtures, AnotherRecordsFileIsAnErrorNamingItsClass) {
  std::vector<std::uint8_t> bytes;
  // A valid file, so the errors below come from the class name alone and not from damaged bytes.
  ASSERT_TRUE(test::readFixture("CPUShopData_item3", bytes));
  const auto asScore = decodeRecord<ScoreData>(bytes);
  EXPECT_EQ(asScore.status, DecodeStatus::Error);
  EXPECT_FALSE(asScore.record.has_value());
  EXPECT_EQ(asScore.error, "class 'CPUShopData', expected 'ScoreData'");

  // The two shops with the same members still tell each other apart by class name.
  const auto asRamShopTwo = decodeRecord<RAMShopTwoData>(bytes);
  EXPECT_EQ(asRamShopTwo.status, DecodeStatus::Error);
  EXPECT_EQ(asRamShopTwo.error, "class 'CPUShopData', expected 'RAMShopTwoData'");
}

}  // namespace
}  // namespace coinrig::persistence
