/*
 * Checks that the decoder rejects damaged streams with a precise reason and never misreads one
 * quietly. A table of hand-built streams covers one fault each, and a companion test decodes the
 * same builders with sound values to show that the faults are the cause. Sweeps then cut or alter
 * the reference files byte by byte. What is tolerated, namely odd Boolean bytes and data after the
 * message end, has to leave a notice. Expected offsets depend on the builders' exact lengths, so
 * changing a name in a builder moves them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestBytes.h"
#include "nrbf/Nrbf.h"

namespace coinrig::persistence {
namespace {

using test::Bytes;

// The fixtures every sweep below runs over.
const char* const kFixtures[] = {
    "ScoreData_default",       "ScoreData_sample",         "CoolingShopData_default",
    "CoolingShopData_first",   "GPUShopData_default",      "GPUShopData_owned2null",
    "CPUShopData_default",     "CPUShopData_item3",        "PSUShopData_default",
    "PSUShopData_len16",       "RAMShopOneData_default",   "RAMShopTwoData_default",
    "RAMShopThreeData_default", "RAMShopFourData_default", "CaseFanData_default",
    "RamSlotData_default",     "GPUSlotData_default",      "InstalledData_default",
};

// Its 70 characters fill the library record up to offset 93, where the class record starts;
// expected offsets below count on that.
constexpr const char* kLibrary =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// A class with a Boolean array `bought` and an Int32 array `owned`, up to its member values.
Bytes twoArrays() {
  // The class record ends at offset 135, where the value of bought starts: 93 + 5 for type and id,
  // 12 for the class name, 4 for the count, 7 + 6 for the names, 4 type codes and 4 for the
  // library id.
  Bytes b;
  b.prelude("CPUShopData", 2).str("bought").str("owned").u8(7).u8(7).u8(1).u8(8).i32(2);
  return b;
}

// A class with one Boolean scalar and one Double scalar, up to its member values.
Bytes twoScalars() {
  // Here the values start at offset 137, as the two names take 9 + 6 bytes instead of 7 + 6. The
  // Boolean is that one byte and the Double the eight after it.
  Bytes b;
  b.prelude("CaseFanData", 2).str("topOwned").str("score").u8(0).u8(0).u8(1).u8(6).i32(2);
  return b;
}

// Writes the 17-byte header. The defaults are the valid values, so a case spells out only the
// field it breaks and those before it.
Bytes header(std::int32_t rootId = 1, std::int32_t headerId = -1, std::int32_t major = 1,
             std::int32_t minor = 0) {
  Bytes b;
  b.u8(0).i32(rootId).i32(headerId).i32(major).i32(minor);
  return b;
}

// Holds its own copy of the stream, while name and reason point to string literals.
struct MalformedCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char* reason;  // a part of the expected error
};

std::vector<MalformedCase> malformedCases() {
  std::vector<MalformedCase> cases;
  // The bytes are copied into the case at once, because the builders passed in are temporaries.
  auto add = [&](const char* name, const Bytes& bytes, const char* reason) {
    cases.push_back({name, bytes.data(), reason});
  };

  add("empty input", Bytes(), "truncated at offset 0 in header");
  add("not a header", Bytes().u8(7).i32(1), "unexpected record type 7 at offset 0");
  add("version 2.0", header(1, -1, 2, 0), "unsupported format version 2.0");
  add("headers announced", header(1, 3), "header id 3");
  add("library missing", header().u8(5).i32(1), "unexpected record type 5 at offset 17");
  add("library id 0", header().u8(12).i32(0).str(kLibrary), "library id 0 is invalid");
  // The library record takes offsets 17 to 92, so the second one is met at 93, where only a class
  // record may stand.
  add("second library", header().u8(12).i32(2).str(kLibrary).u8(12).i32(3).str(kLibrary),
      "unexpected record type 12 at offset 93");
  add("root id names no class",
      header(4).u8(12).i32(2).str(kLibrary).u8(5).i32(1).str("ScoreData").i32(0).i32(2).u8(11),
      "header root id 4 does not name the class record (id 1)");
  add("class id is the library id",
      header(2).u8(12).i32(2).str(kLibrary).u8(5).i32(2).str("ScoreData").i32(0).i32(2).u8(11),
      "duplicate object id 2");

  // Lengths.
  add("negative member count", Bytes().prelude("ScoreData", -1), "negative member count -1");
  // A member needs at least three bytes, one for the length of its name and two type codes, so
  // 2147483647 of them need 6442450941. The 6 bytes left are the name "score" with its length. The
  // count is refused as a whole, before any name is read.
  add("huge member count", Bytes().prelude("ScoreData", 0x7fffffff).str("score"),
      "truncated at offset 112 in class record: member count 2147483647 needs at least "
      "6442450941 bytes, 6 left");
  add("huge string length",
      header().u8(12).i32(2).str(kLibrary).u8(5).i32(1).u8(0xff).u8(0xff).u8(0xff).u8(0xff).u8(
          0x07),
      "truncated at offset 103 in class record: class name of 2147483647 bytes, 0 left");
  // The fifth byte still has its continuation bit set, so the length would run into a sixth.
  add("string length of six bytes",
      header().u8(12).i32(2).u8(0xff).u8(0xff).u8(0xff).u8(0xff).u8(0xff).u8(0x01),
      "length of library name at offset 22 is longer than 5 bytes");
  // Five bytes are allowed, but the last one lands at bit 28, so 0x08 there means 2^31. The case
  // before the previous one ends in 0x07, the highest value that fits, and fails for want of data
  // instead.
  add("string length over 31 bits",
      header().u8(12).i32(2).u8(0x80).u8(0x80).u8(0x80).u8(0x80).u8(0x08),
      "length of library name at offset 22 overflows 31 bits");
  add("Boolean array of 2^31-1 elements",
      twoArrays().u8(9).i32(3).u8(10).u8(15).i32(3).i32(0x7fffffff).u8(1).u8(0).u8(11),
      "array 3 of 2147483647 Boolean elements needs 2147483647 bytes, 2 left");
  // At four bytes each, the elements need 8589934588 bytes, which does not fit in 32 bits. A
  // product that wrapped around could look small enough to pass, so the message has to show the
  // full number.
  add("Int32 array of 2^31-1 elements",
      twoArrays().u8(10).u8(9).i32(3).u8(15).i32(3).i32(0x7fffffff).u8(8).u8(11),
      "array 3 of 2147483647 Int32 elements needs 8589934588 bytes, 1 left");
  add("negative array length", twoArrays().u8(9).i32(3).u8(10).u8(15).i32(3).i32(-5).u8(1),
      "array 3 has negative length -5");

  // Text.
  add("overlong UTF-8 in class name", Bytes().prelude("\xC0\xAF", 0).i32(2).u8(11),
      "invalid UTF-8 in class name at offset 98");
  // ED A0 80 would be U+D800, a surrogate half, which UTF-8 does not allow even though the bit
  // pattern looks well formed. The class name case above spells a slash in two bytes where one is
  // enough.
  add("surrogate in member name", Bytes().prelude("X", 1).str("\xED\xA0\x80").u8(0).u8(8).i32(2),
      "invalid UTF-8 in member name");
  add("truncated UTF-8 sequence", Bytes().prelude("X\xE2\x82", 0).i32(2).u8(11),
      "invalid UTF-8 in class name");
  // F4 90 80 80 works out to 0x110000, one past the last code point.
  add("code point above U+10FFFF", Bytes().prelude("\xF4\x90\x80\x80", 0).i32(2).u8(11),
      "invalid UTF-8 in class name");

  // Member types.
  add("duplicate member name",
      Bytes().prelude("CPUShopData", 2).str("bought").str("bought").u8(7).u8(7).u8(1).u8(1),
      "duplicate member name 'bought'");
  // Only binary types 0, a primitive, and 7, a primitive array, are accepted for a member.
  add("object member", Bytes().prelude("X", 1).str("thing").u8(2).u8(1).i32(2),
      "member 'thing' has binary type 2");
  add("string scalar", Bytes().prelude("X", 1).str("score").u8(0).u8(18).i32(2),
      "member 'score' has primitive type 18");
  add("Int64 scalar", Bytes().prelude("X", 1).str("score").u8(0).u8(9).i32(2),
      "member 'score' has primitive type 9");
  // Element type 6 is fine for a scalar Double, but arrays may hold only Boolean (1) or Int32 (8).
  add("array of doubles", Bytes().prelude("X", 1).str("bought").u8(7).u8(6).i32(2),
      "array member 'bought' has element type 6");
  // The library id that closes the class record has to match the one library record, which prelude
  // gave id 2.
  add("class names another library", Bytes().prelude("X", 1).str("a").u8(0).u8(8).i32(9),
      "class record names library 9, but the stream's library is 2");

  // Values.
  add("array written inline", twoArrays().u8(15).i32(3).i32(1).u8(1).u8(0),
      "unexpected record type 15 at offset 135 for member 'bought'");
  add("string value for an array", twoArrays().u8(6).i32(3).str("x"),
      "unexpected record type 6 at offset 135 for member 'bought'");
  add("reference to id 0", twoArrays().u8(9).i32(0).u8(10).u8(11),
      "member 'bought' refers to invalid id 0");
  // The array with id 3 exists and serves bought; only the 5 finds no match, so the error has to
  // name owned.
  add("dangling id",
      twoArrays().u8(9).i32(3).u8(9).i32(5).u8(15).i32(3).i32(1).u8(1).u8(1).u8(11),
      "member 'owned' refers to missing id 5");
  // Id 1 is in use, but by the class record. A member may refer only to an array, so it counts as
  // missing.
  add("reference to the class record", twoArrays().u8(9).i32(1).u8(10).u8(11),
      "member 'bought' refers to missing id 1");
  // Two references of five bytes put the first array at 145, and its 11 bytes put the second at
  // 156. Both members have a reference, so the repeated id is what is reported.
  add("duplicate array id",
      twoArrays().u8(9).i32(3).u8(9).i32(4).u8(15).i32(3).i32(1).u8(1).u8(1).u8(15).i32(3).i32(
          1).u8(1).u8(0),
      "duplicate object id 3 at offset 156");
  add("array with the class id",
      twoArrays().u8(9).i32(3).u8(10).u8(15).i32(1).i32(1).u8(1).u8(1).u8(11),
      "duplicate object id 1 at offset 141");
  // Class, library and arrays share one set of ids, so an array may not take the library's 2
  // either.
  add("array with the library id",
      twoArrays().u8(9).i32(3).u8(10).u8(15).i32(2).i32(1).u8(1).u8(1).u8(11),
      "duplicate object id 2 at offset 141");
  add("array nobody refers to",
      twoArrays().u8(9).i32(3).u8(10).u8(15).i32(3).i32(1).u8(1).u8(1).u8(15).i32(9).i32(1).u8(
          1).u8(1).u8(11),
      "array 9 at offset 152 is not referred to by any member");
  // The array itself is sound; the fault is that its element type differs from the one the class
  // record declares for the member.
  add("Boolean array for an Int32 member",
      twoArrays().u8(10).u8(9).i32(4).u8(15).i32(4).i32(1).u8(1).u8(1).u8(11),
      "member 'owned' declares Int32 elements but array 4 holds Boolean");
  add("Int32 array for a Boolean member",
      twoArrays().u8(9).i32(3).u8(10).u8(15).i32(3).i32(1).u8(8).i32(1).u8(11),
      "member 'bought' declares Boolean elements but array 3 holds Int32");
  add("array of doubles record",
      twoArrays().u8(9).i32(3).u8(10).u8(15).i32(3).i32(1).u8(6).f64(1.0).u8(11),
      "array 3 has element type 6");

  // The tail.
  add("other record in the tail", twoArrays().u8(10).u8(10).u8(6).i32(7).str("x").u8(11),
      "unexpected record type 6 at offset 137, expected primitive array (15) or message end (11)");
  add("second class record", twoArrays().u8(10).u8(10).u8(5).i32(7),
      "unexpected record type 5 at offset 137");
  // Two null markers fill 135 and 136, so the tail is due at 137, where the data stops.
  add("no message end", twoArrays().u8(10).u8(10), "truncated at offset 137 in stream tail");
  // Reading stops at the message end, so the array after it does not count and the reference stays
  // open.
  add("message end before an array it needs",
      twoArrays().u8(9).i32(3).u8(10).u8(11).u8(15).i32(3).i32(1).u8(1).u8(1),
      "member 'bought' refers to missing id 3");
  return cases;
}

TEST(NrbfRobustness, MalformedStreamsAreRejectedWithTheirReason) {
  for (const MalformedCase& c : malformedCases()) {
    const auto decoded = decode(c.bytes);
    EXPECT_FALSE(decoded.ok()) << c.name;
    // Only a part of the message has to match, which lets a case leave out the wording around its
    // reason. Both checks are EXPECTs, so one failing case does not hide the others.
    EXPECT_NE(decoded.error.find(c.reason), std::string::npos)
        << c.name << ": got \"" << decoded.error << "\", expected \"" << c.reason << "\"";
  }
}

// What the .NET reader takes, read as it reads it: the reader stops at the message end, and any
// Boolean byte but 0 is true. Each is noted; the first odd Boolean only.
TEST(NrbfRobustness, WhatTheDotNetReaderTakesIsReadAsItReadsIt) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<NrbfMember> members;
    const char* notice;
  };
  // Null arrays of each element type: a null Boolean array and a null Int32 array are different
  // values of a member, so each needs its own typed constant.
  const std::optional<std::vector<bool>> noBools;
  const std::optional<std::vector<std::int32_t>> noInts;
  // Offsets follow from the builders. In the array case the record starts at 141 and its elements
  // at 151, so element 1 sits at 152; the 0x80 after it also reads as true but is not mentioned.
  // In the last case the Boolean at 137, eight bytes of Double and the end byte at 146 leave the
  // extra byte at 147, and the two notices are joined with a semicolon.
  const Case cases[] = {
      {"Boolean byte 2", twoScalars().u8(2).f64(1.0).u8(11), {{"topOwned", true}, {"score", 1.0}},
       "Boolean byte 2 of member 'topOwned' at offset 137 read as true"},
      {"Boolean byte 0xFF", twoScalars().u8(0xff).f64(1.0).u8(11),
       {{"topOwned", true}, {"score", 1.0}},
       "Boolean byte 255 of member 'topOwned' at offset 137 read as true"},
      {"Boolean elements 2 and 0x80",
       twoArrays().u8(9).i32(3).u8(10).u8(15).i32(3).i32(4).u8(1).u8(0).u8(2).u8(0x80).u8(1).u8(11),
       {{"bought", std::optional(std::vector<bool>{false, true, true, true})}, {"owned", noInts}},
       "Boolean byte 2 of array 3 element 1 at offset 152 read as true"},
      {"trailing zero", twoArrays().u8(10).u8(10).u8(11).u8(0),
       {{"bought", noBools}, {"owned", noInts}},
       "1 bytes after the message end at offset 138 ignored"},
      {"second stream appended",
       twoArrays().u8(10).u8(10).u8(11).raw(twoArrays().u8(10).u8(10).u8(11).data()),
       {{"bought", noBools}, {"owned", noInts}},
       "138 bytes after the message end at offset 138 ignored"},
      {"both",
       twoScalars().u8(7).f64(1.0).u8(11).u8(11),
       {{"topOwned", true}, {"score", 1.0}},
       "Boolean byte 7 of member 'topOwned' at offset 137 read as true; 1 bytes after the "
       "message end at offset 147 ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = decode(c.bytes.data());
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.object->members, c.members);
    EXPECT_EQ(decoded.notice, c.notice);
  }
}

TEST(NrbfRobustness, TheCasesAboveAreValidOnceRepaired) {
  // Guards the table: the same builders with sound values decode, so each case fails for its
  // own reason and not for a mistake in the builders.
  const auto arrays =
      decode(twoArrays().u8(9).i32(3).u8(9).i32(4).u8(15).i32(3).i32(1).u8(1).u8(1).u8(15).i32(
                                                                                          4)
                 .i32(1).u8(8).i32(9).u8(11).data());
  EXPECT_TRUE(arrays.ok()) << arrays.error;
  const auto scalars = decode(twoScalars().u8(1).f64(1.0).u8(11).data());
  EXPECT_TRUE(scalars.ok()) << scalars.error;
  const auto nulls = decode(twoArrays().u8(10).u8(10).u8(11).data());
  EXPECT_TRUE(nulls.ok()) << nulls.error;
  // Sound streams must leave no notice either, or a notice would say nothing about the odd ones.
  EXPECT_TRUE(arrays.notice.empty() && scalars.notice.empty() && nulls.notice.empty());
}

// Uses EXPECT because ASSERT can only return from a void function. Callers check that the result
// is not empty before they go on.
std::vector<std::uint8_t> fixture(const char* stem) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(test::readFixture(stem, bytes));
  return bytes;
}

TEST(NrbfRobustness, EveryTruncationOfEveryFixtureIsRejected) {
  for (const char* stem : kFixtures) {
    const auto bytes = fixture(stem);
    ASSERT_FALSE(bytes.empty()) << stem;
    // Each proper prefix is tried, the empty one included. The message end is the last byte of a
    // fixture, so a cut stream always lacks at least that and has to be reported as truncated, not
    // as some other fault.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
      const auto decoded = decode(std::span(bytes).first(length));
      ASSERT_FALSE(decoded.ok()) << stem << " cut to " << length;
      // rfind with position 0 matches only at the start of the text, so this is a prefix test.
      ASSERT_EQ(decoded.error.rfind("truncated at offset ", 0), 0u)
          << stem << " cut to " << length << ": " << decoded.error;
    }
  }
}

// Little-endian, built from the highest byte down, and kept apart from the decoder so that a
// mistake there cannot hide itself in the walk below.
std::int32_t int32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes.at(offset + static_cast<std::size_t>(i));
  return static_cast<std::int32_t>(value);
}

// Offsets of the record-type bytes of a stream in our own layout (one-byte string lengths),
// found by walking it independently of the decoder.
std::vector<std::size_t> recordTypeOffsets(const std::vector<std::uint8_t>& bytes) {
  // Header, library and class record stand at fixed places, because the header takes 17 bytes and
  // the library record 76.
  std::vector<std::size_t> offsets{0, 17, 93};
  std::size_t at = 93 + 5;
  at += 1 + bytes.at(at);  // class name
  const auto count = static_cast<std::size_t>(int32At(bytes, at));
  at += 4;
  for (std::size_t i = 0; i < count; ++i) at += 1 + bytes.at(at);
  const std::size_t binaryTypes = at;
  const std::size_t primitiveTypes = at + count;
  // Skips one binary type and one primitive type per member, then the library id. For ScoreData
  // the codes start at 128, so the values start at 128 + 4 + 4 = 136.
  at += 2 * count + 4;
  for (std::size_t i = 0; i < count; ++i) {
    // A scalar has no record byte of its own, so it is only stepped over: one byte for Boolean,
    // four for Int32, eight for Double.
    if (bytes.at(binaryTypes + i) == 0) {
      const std::uint8_t primitive = bytes.at(primitiveTypes + i);
      at += primitive == 1 ? 1 : primitive == 8 ? 4 : 8;
    } else {
      offsets.push_back(at);
      // A reference is its type byte and a four-byte id; a null marker is the type byte alone.
      at += bytes.at(at) == 9 ? 5 : 1;
    }
  }
  while (bytes.at(at) == 15) {
    offsets.push_back(at);
    const auto length = static_cast<std::size_t>(int32At(bytes, at + 5));
    // Ten bytes of type, id, length and element type come before the elements.
    at += 10 + length * (bytes.at(at + 9) == 1 ? 1 : 4);
  }
  offsets.push_back(at);
  // The end byte has to be the last one; if not, the walk lost its way and the offsets cannot be
  // used.
  EXPECT_EQ(at + 1, bytes.size());
  return offsets;
}

TEST(NrbfRobustness, EveryOtherRecordTypeByteIsRejected) {
  for (const char* stem : kFixtures) {
    const auto bytes = fixture(stem);
    ASSERT_FALSE(bytes.empty()) << stem;
    for (const std::size_t offset : recordTypeOffsets(bytes)) {
      // Tries the 255 other values, including ones that are valid records elsewhere. Turning a
      // reference (9) into a null marker (10), or the reverse, changes how many bytes the value
      // takes, so everything after it shifts and the stream must still be refused.
      for (int value = 0; value < 256; ++value) {
        if (value == bytes[offset]) continue;
        auto changed = bytes;
        changed[offset] = static_cast<std::uint8_t>(value);
        const auto decoded = decode(changed);
        ASSERT_FALSE(decoded.ok()) << stem << ": byte " << offset << " set to " << value;
        ASSERT_FALSE(decoded.error.empty());
      }
    }
  }
}

// Any single-byte change (a few telling values per byte; record types get all of them above)
// either is rejected or is a change of a value the stream carries: then
// writing the decoded object back gives the changed bytes, so nothing was misread. Names of
// the library are the exception: any is accepted and ours is written back; and a Boolean byte
// above 1 is noted and written back as 1.
TEST(NrbfRobustness, EverySingleByteChangeIsRejectedOrReadExactly) {
  // Between them these files hold Doubles, Booleans, Int32 values, both kinds of array and a null
  // array.
  for (const char* stem : {"ScoreData_sample", "GPUShopData_owned2null", "CaseFanData_default",
                           "PSUShopData_len16"}) {
    const auto bytes = fixture(stem);
    ASSERT_FALSE(bytes.empty()) << stem;
    for (std::size_t offset = 0; offset < bytes.size(); ++offset) {
      const std::uint8_t original = bytes[offset];
      // Fixed edge values plus the neighbours of the original and its flipped top bit. The casts
      // wrap, so 255 + 1 gives 0 and 0 - 1 gives 255; a value may appear twice, which only repeats
      // a check.
      const std::uint8_t values[] = {0,
                                     1,
                                     2,
                                     0x7f,
                                     0x80,
                                     0xff,
                                     static_cast<std::uint8_t>(original + 1),
                                     static_cast<std::uint8_t>(original - 1),
                                     static_cast<std::uint8_t>(original ^ 0x80)};
      for (const std::uint8_t value : values) {
        if (value == original) continue;
        auto changed = bytes;
        changed[offset] = value;
        // The generic decoder is used because a changed letter in a class or member name is still
        // a valid object there, and one that must be written back with that letter.
        const auto decoded = decode(changed);
        if (!decoded.ok()) {
          ASSERT_FALSE(decoded.error.empty());
          continue;
        }
        // The name's 70 bytes follow its length byte at 22, so they cover 23 to 92. The length
        // byte itself is not exempt.
        const bool inLibraryName = offset >= 23 && offset < 93;
        auto expected = changed;
        if (!decoded.notice.empty()) {
          // The only notice one changed byte may cause is about that very byte read as a Boolean,
          // so the text has to begin with its value.
          ASSERT_EQ(decoded.notice.rfind("Boolean byte " + std::to_string(value) + " of ", 0), 0u)
              << decoded.notice;
          expected[offset] = 1;
        }
        if (!inLibraryName) {
          ASSERT_EQ(encode(*decoded.object), expected)
              << stem << ": byte " << offset << " set to " << int{value};
        }
      }
    }
  }
}

}  // namespace
}  // namespace coinrig::persistence
