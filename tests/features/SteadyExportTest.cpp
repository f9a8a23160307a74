// An export while the game runs: the game may write a purchase's files (the ledger and the
// shop) between the export's reads of them. Here the file system lands such a purchase in
// the middle of a read, once, as a running game would.

#include <gtest/gtest.h>

#include <string>

#include "RecordScript.h"
#include "SaveArchive.h"
#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/SaveWriter.h"

namespace coinrig::app {
namespace {

namespace fs = std::filesystem;

// The real file system, but the first read of the shop's file finds that the game has just
// saved a purchase: the ledger (already read) and the shop both hold their new bytes.
class PurchaseMidRead final : public platform::FileSystem {
 public:
  PurchaseMidRead(fs::path dir, persistence::FileSet after) : dir_(std::move(dir)), after_(std::move(after)) {}

  bool exists(const fs::path& path) override { return real_.exists(path); }
  std::optional<std::vector<std::uint8_t>> readAll(const fs::path& path, std::string& error) override {
    if (!landed_ && path.filename() == "cpuShop.data") {
      landed_ = true;
      for (const auto& [name, bytes] : after_) EXPECT_TRUE(real_.writeAtomic(dir_ / name, bytes, error)) << error;
    }
    return real_.readAll(path, error);
  }
  bool writeAtomic(const fs::path& path, std::span<const std::uint8_t> bytes, std::string& error) override {
    return real_.writeAtomic(path, bytes, error);
  }
  bool rename(const fs::path& from, const fs::path& to, std::string& error) override { return real_.rename(from, to, error); }
  bool renameNoReplace(const fs::path& from, const fs::path& to, std::string& error) override {
    return real_.renameNoReplace(from, to, error);
  }
  bool remove(const fs::path& path, std::string& error) override { return real_.remove(path, error); }
  bool createDirectories(const fs::path& path, std::string& error) override { return real_.createDirectories(path, error); }
  std::vector<platform::FileEntry> list(const fs::path& dir) override { return real_.list(dir); }

 private:
  platform::RealFileSystem real_;
  fs::path dir_;
  persistence::FileSet after_;
  bool landed_ = false;
};

persistence::FileSet rig(double balance, int cpus) {
  persistence::CPUShopData cpu;
  cpu.owned = persistence::Int32Array(50, 0);
  (*cpu.owned)[0] = cpus;
  return {{"score.data", persistence::encodeRecord(persistence::ScoreData{balance, balance})},
          {"cpuShop.data", persistence::encodeRecord(cpu)}};
}

void lay(const fs::path& dir, const persistence::FileSet& set) {
  platform::RealFileSystem files;
  std::string error;
  for (const auto& [name, bytes] : set) ASSERT_TRUE(files.writeAtomic(dir / name, bytes, error)) << error;
}

TEST(SteadyExport, APurchaseSavedDuringTheReadIsInTheSetWholeOrNotAtAll) {
  ScriptHarness harness;
  const persistence::FileSet before = rig(1000, 1);
  const persistence::FileSet after = rig(800, 2);  // one more processor bought for 200
  lay(harness.dir(), before);
  {
    // A single read mixes the two: the ledger before the purchase, the shop after it.
    PurchaseMidRead files(harness.dir(), after);
    const persistence::FileSet torn = persistence::readSet(files, harness.dir());
    EXPECT_EQ(torn.at("score.data"), before.at("score.data"));
    EXPECT_EQ(torn.at("cpuShop.data"), after.at("cpuShop.data"));
  }
  lay(harness.dir(), before);
  PurchaseMidRead files(harness.dir(), after);
  std::string error;
  const auto set = readSteadySet(files, harness.dir(), 2, error);
  ASSERT_TRUE(set) << error;
  EXPECT_EQ(set->at("score.data"), after.at("score.data"));
  EXPECT_EQ(set->at("cpuShop.data"), after.at("cpuShop.data"));
}

TEST(SteadyExport, AGroupOfSavesThatStaysUnderWayIsRefusedInTime) {
  ScriptHarness harness;
  lay(harness.dir(), rig(1000, 1));
  lay(harness.dir(), {{platform::saveJournalPath(harness.dir()).filename().string(), {'{', '}'}}});
  platform::RealFileSystem files;
  std::string error;
  EXPECT_FALSE(readSteadySet(files, harness.dir(), 0.05, error));
  EXPECT_EQ(error, "the running game kept saving while the set was read: try again");
}

}  // namespace
}  // namespace coinrig::app
