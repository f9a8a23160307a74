/*
 * Builds serialized streams in memory and loads fixture files from disk for the persistence tests.
 * Bytes appends little-endian values and returns itself, so a whole stream reads as one chain:
 * prelude first, then member names, types, library id, values and the end byte. The file readers
 * return a gtest AssertionResult and deliver the contents through an out parameter.
 */
#pragma once

// Helpers for building streams byte by byte and reading the reference files.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace coinrig::persistence::test {

// The build has to define COINRIG_FIXTURES_DIR as a string for this header to compile.
inline std::filesystem::path savesDir() {
  return std::filesystem::path(COINRIG_FIXTURES_DIR) / "saves";
}

// Fails the calling test (fixtures are required, never skipped) when the file is unreadable.
inline ::testing::AssertionResult readFile(const std::filesystem::path& path,
                                           std::vector<std::uint8_t>& out) {
  // Passing an error_code keeps file_size from throwing on a missing file, so the failure comes
  // back as an assertion message.
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  std::ifstream in(path, std::ios::binary);
  // On this path out keeps its former contents. After a short read below it has the full size but
  // is filled in part.
  if (error || !in) return ::testing::AssertionFailure() << "cannot read " << path;
  out.resize(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!in) return ::testing::AssertionFailure() << "cannot read all of " << path;
  return ::testing::AssertionSuccess();
}

// Takes the name without its extension: "score" reads saves/score.data.
inline ::testing::AssertionResult readFixture(std::string_view stem,
                                              std::vector<std::uint8_t>& out) {
  return readFile(savesDir() / (std::string(stem) + ".data"), out);
}

class Bytes {
 public:
  // Each call returns the same object, so chains also work on a temporary. The reference from
  // data() then lasts until the end of the full expression.
  Bytes& u8(std::uint8_t value) {
    data_.push_back(value);
    return *this;
  }
  Bytes& i32(std::int32_t value) {
    // Shifting the unsigned copy gives the lowest byte first: 2 becomes 02 00 00 00 and -1 becomes
    // FF FF FF FF.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) u8(static_cast<std::uint8_t>(bits >> shift));
    return *this;
  }
  Bytes& f64(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int shift = 0; shift < 64; shift += 8) u8(static_cast<std::uint8_t>(bits >> shift));
    return *this;
  }
  // A length-prefixed string with a one-byte length.
  Bytes& str(std::string_view text) {
    // Text has to stay under 128 bytes, where the format's variable-length prefix is a single
    // byte.
    u8(static_cast<std::uint8_t>(text.size()));
    return raw(text);
  }
  Bytes& raw(std::string_view text) {
    data_.insert(data_.end(), text.begin(), text.end());
    return *this;
  }
  Bytes& raw(const std::vector<std::uint8_t>& bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    return *this;
  }

  // Header, library and the start of a class record up to its member count.
  Bytes& prelude(std::string_view className, std::int32_t memberCount, std::int32_t rootId = 1,
                 std::int32_t libraryId = 2) {
    // 17 bytes: one record byte and four Int32 values. The caller goes on after the member count
    // and must repeat libraryId after the member types, as the tests do with 2.
    u8(0).i32(rootId).i32(-1).i32(1).i32(0);
    u8(12).i32(libraryId).str(
        "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    return u8(5).i32(rootId).str(className).i32(memberCount);
  }

  const std::vector<std::uint8_t>& data() const { return data_; }
  std::size_t size() const { return data_.size(); }

 private:
  std::vector<std::uint8_t> data_;
};

}  // namespace coinrig::persistence::test
