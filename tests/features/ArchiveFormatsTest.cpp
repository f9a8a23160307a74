// Save archives as other tools pack them (tests/fixtures/archives, made by Python's tarfile
// from plain.tar): each imports through the real command to the same files as the game's own
// export, and a file of another format is named for what it is.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "SaveArchive.h"
#include "coinrig/platform/FileSystem.h"
#include "persistence/SaveSet.h"
#include "persistence/TarReader.h"

namespace coinrig::app {
namespace {

namespace fs = std::filesystem;
const fs::path kFixtures = COINRIG_ARCHIVE_FIXTURES;
// The WebAssembly build has no zlib: the page decompresses an archive before the game sees it.
#ifdef __EMSCRIPTEN__
constexpr bool kGzip = false;
#else
constexpr bool kGzip = true;
#endif
constexpr const char* kNoGzip = "gzip-compressed, which this build cannot decompress";

std::vector<std::uint8_t> bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Scratch {
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "coinrig-archives-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
};

nlohmann::json importInto(const fs::path& archive, const fs::path& dir, int& status) {
  std::ostringstream out;
  status = saveImport(archive, dir, out);
  return nlohmann::json::parse(out.str());
}

class RepackedArchive : public testing::TestWithParam<const char*> {};

TEST_P(RepackedArchive, ImportsTheSameFilesAsTheGamesOwnExport) {
  std::string error;
  const auto expected = persistence::readArchive(bytesOf(kFixtures / "plain.tar"), error);
  ASSERT_TRUE(expected) << error;
  ASSERT_EQ(expected->size(), 2u);

  Scratch scratch;
  int status = 0;
  const auto line = importInto(kFixtures / GetParam(), scratch.dir, status);
  if (!kGzip && std::string(GetParam()).ends_with(".gz")) {
    EXPECT_NE(line.value("error", std::string()).find(kNoGzip), std::string::npos) << line.dump();
    return;
  }
  ASSERT_EQ(status, 0) << line.dump();
  for (const auto& [name, bytes] : *expected) EXPECT_EQ(bytesOf(scratch.dir / name), bytes) << name;
}

INSTANTIATE_TEST_SUITE_P(Formats, RepackedArchive,
                         testing::Values("pax.tar", "gnu.tar", "dot.tar", "pax.tar.gz"),
                         [](const testing::TestParamInfo<const char*>& archive) {
                           std::string name = archive.param;
                           for (char& c : name) if (c == '.') c = '_';
                           return name;
                         });

// What the player is told, and nothing of the rig changed.
TEST(ArchiveFormats, OtherFilesAreNamedForWhatTheyAreAndChangeNothing) {
  const auto gz = bytesOf(kFixtures / "pax.tar.gz");
  const auto pax = bytesOf(kFixtures / "pax.tar");
  // A byte of score.data changed in the pax archive: its CRC no longer matches the manifest's.
  std::string error;
  const auto plain = persistence::readArchive(bytesOf(kFixtures / "plain.tar"), error);
  ASSERT_TRUE(plain) << error;
  const auto& score = plain->at("score.data");
  std::vector<std::uint8_t> flipped = pax;
  const auto at = std::search(flipped.begin(), flipped.end(), score.begin(), score.end());
  ASSERT_NE(at, flipped.end());
  at[40] ^= 0x20;
  const std::vector<std::uint8_t> zip = {'P', 'K', 3, 4, 20, 0, 0, 0};
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"bzip2", bytesOf(kFixtures / "dot.tar.bz2"), "the file is bzip2-compressed, not a save archive"},
      {"zip", zip, "the file is a zip archive, not a save archive"},
      {"gzip cut short", std::vector<std::uint8_t>(gz.begin(), gz.begin() + static_cast<std::ptrdiff_t>(gz.size() / 2)),
       kGzip ? "the archive is gzip-compressed and cut short" : kNoGzip},
      {"pax member changed", flipped, "score.data is damaged"},
  };
  for (const auto& c : cases) {
    Scratch scratch;
    const fs::path file = scratch.dir / "in.bin";
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                static_cast<std::streamsize>(c.bytes.size()));
    int status = 0;
    const auto line = importInto(file, scratch.dir / "rig", status);
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_NE(line.value("error", std::string()).find(c.reason), std::string::npos) << c.what << ": " << line.dump();
    EXPECT_FALSE(fs::exists(scratch.dir / "rig" / "score.data")) << c.what;
  }
}

// The names a pax archive's extended headers give, not its ustar fields' ("renamed-...").
TEST(ArchiveFormats, APaxArchivesNamesAreItsExtendedHeaders) {
  std::string error;
  const auto members = persistence::readTarMembers(bytesOf(kFixtures / "pax.tar"), error);
  ASSERT_TRUE(members) << error;
  std::vector<std::string> names;
  for (const auto& m : *members) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"coinrig-manifest.json", "score.data", "cpuShop.data"}));
}

}  // namespace
}  // namespace coinrig::app
