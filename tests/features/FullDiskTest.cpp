// A nearly full disk at every fill level, on a real small tmpfs: an import from the command
// line or from inside the running game, and the first purchase of a new day with its daily
// backup. Whatever the room, the set changes whole or not at all (a refusal leaves every
// file, the backups included, as it was), and the backup never costs a save. Mounting needs
// root (as CI runs); elsewhere the tests say they were skipped.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "GameHost.h"
#include "RecordScript.h"
#include "SaveArchive.h"
#include "coinrig/platform/FaultyFileSystem.h"
#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Log.h"
#include "persistence/SaveSet.h"

namespace coinrig::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using persistence::FileSet;
using Files = std::map<std::string, std::string>;

constexpr std::uintmax_t kVolume = 384 * 1024;
constexpr std::uintmax_t kStep = 4096;

// Every file under `dir` with its bytes, the log aside.
Files everything(const fs::path& dir) {
  Files out;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().filename() == "coinrig.log") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    out[fs::relative(entry.path(), dir).string()] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  return out;
}

Files backupsOf(const fs::path& dir) {
  Files out;
  for (const auto& [name, bytes] : everything(dir)) {
    if (name.starts_with("backups/")) out[name] = bytes;
  }
  return out;
}

FileSet setOf(const fs::path& dir) {
  platform::RealFileSystem files;
  return persistence::readSet(files, dir);
}

std::uintmax_t freeBytes(const fs::path& dir) {
  struct statvfs info {};
  return ::statvfs(dir.c_str(), &info) == 0 ? static_cast<std::uintmax_t>(info.f_bavail) * info.f_frsize : 0;
}

// A tmpfs of its own, unmounted at the end.
class SmallVolume {
 public:
  SmallVolume() : root_(platform::test::makeFreshDirectory("coinrig-volume-")) {
#ifndef __EMSCRIPTEN__  // no volumes to mount under Node
    const std::string options = "size=" + std::to_string(kVolume);
    mounted_ = ::mount("tmpfs", root_.c_str(), "tmpfs", 0, options.c_str()) == 0;
#endif
  }
  ~SmallVolume() {
#ifndef __EMSCRIPTEN__
    if (mounted_) ::umount2(root_.c_str(), MNT_DETACH);
#endif
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  bool mounted() const { return mounted_; }
  const fs::path& root() const { return root_; }

  // The volume emptied, `base` copied in as its data directory, and then all of the room but
  // `left` bytes taken by a filler file (what a full disk leaves is what it leaves).
  fs::path lay(const fs::path& base, std::uintmax_t left) {
    for (const auto& entry : fs::directory_iterator(root_)) fs::remove_all(entry.path());
    const fs::path data = root_ / "data";
    fs::copy(base, data, fs::copy_options::recursive);
    const std::uintmax_t free = freeBytes(root_);
    std::ofstream filler(root_ / "filler", std::ios::binary);
    const std::string block(kStep, 'x');
    for (std::uintmax_t taken = 0; taken + left < free && filler; taken += kStep) filler.write(block.data(), kStep);
    return data;
  }

 private:
  fs::path root_;
  bool mounted_ = false;
};

// A played rig: a balance, a processor and a power supply bought, a preference, statistics.
void play(ScriptHarness& harness, const char* day, double balance, const char* rows) {
  writeBalance(harness, balance);
  ScriptOptions options;
  options.syncFiles = false;
  const auto r = harness.run(std::string("clock set ") + day + "\nlaunch main\nadvance 1\ntap menu_button\n" + rows +
                                 "advance 6\nquit\n",
                             options);
  ASSERT_EQ(r.status, 0) << r.lines.back();
}

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!volume_.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (not root)";
    play(old_, "2026-03-02T10:00:00", 900, "tap cpu_0\n");
    play(fresh_, "2026-03-01T10:00:00", 50000, "tap cpu_0\ntap cpu_1\ntap shop_psu\ntap psu_0\ntap shop_ram\ntap ram1_0\n");
    archive_ = outside_.dir() / "rig.tar";
    std::ostringstream out;
    ASSERT_EQ(saveExport(archive_, fresh_.dir(), out), 0) << out.str();
    std::ifstream in(archive_, std::ios::binary);
    archiveBytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Fill levels from all the room the volume has beside `base` down to none.
  std::vector<std::uintmax_t> levels(const fs::path& base) {
    volume_.lay(base, kVolume);
    const std::uintmax_t most = freeBytes(volume_.root());
    std::vector<std::uintmax_t> out;
    for (std::uintmax_t left = 0; left <= most; left += kStep) out.push_back(left);
    return out;
  }

  SmallVolume volume_;
  ScriptHarness old_;
  ScriptHarness fresh_;
  ScriptHarness outside_;
  fs::path archive_;
  std::vector<std::uint8_t> archiveBytes_;
};

TEST_F(FullDisk, TheCommandLineImportChangesTheSetWholeOrNothingAtAll) {
  int imported = 0;
  int refused = 0;
  for (const std::uintmax_t left : levels(old_.dir())) {
    SCOPED_TRACE(std::to_string(left) + " bytes left");
    const fs::path data = volume_.lay(old_.dir(), left);
    const Files before = everything(data);
    std::ostringstream out;
    const int status = saveImport(archive_, data, out);
    if (status == 0) {
      ++imported;
      EXPECT_EQ(setOf(data), setOf(fresh_.dir()));
      const auto backups = persistence::listBackups(data);
      ASSERT_FALSE(backups.empty());
      EXPECT_EQ(backups.front().reason, "import");
      EXPECT_EQ(setOf(backups.front().dir), setOf(old_.dir()));
    } else {
      ++refused;
      EXPECT_EQ(everything(data), before) << "a refusal changes nothing, the backups included: " << out.str();
    }
    // Nothing is left for a start to finish.
    platform::RealFileSystem files;
    platform::MemoryLog log;
    EXPECT_FALSE(persistence::finishInterruptedChange(files, log, data));
  }
  EXPECT_GT(imported, 0);
  EXPECT_GT(refused, 0);
}

TEST_F(FullDisk, TheInGameImportChangesTheSetWholeOrNothingAtAll) {
  // Today's backup is kept once, on room to spare: the launches below make none.
  {
    GameHost host(HostOptions{old_.dir(), COINRIG_TEST_CONTENT_DIR, platform::PlatformId::Android, false, false, 1});
    host.launch(1);
  }
  // The files a launch with no purchase leaves as they are.
  const auto shops = [](const FileSet& set) {
    FileSet out = set;
    for (const char* moving : {"score.data", "prefs.json", "stats.json"}) out.erase(moving);
    return out;
  };
  int imported = 0;
  int refused = 0;
  for (const std::uintmax_t left : levels(old_.dir())) {
    SCOPED_TRACE(std::to_string(left) + " bytes left");
    const fs::path data = volume_.lay(old_.dir(), left);
    const Files backups = backupsOf(data);
    bool done = false;
    std::string error;
    {
      GameHost host(HostOptions{data, COINRIG_TEST_CONTENT_DIR, platform::PlatformId::Android, false, true, 1});
      host.launch(1);
      done = host.importSaveArchive(archiveBytes_, error);
      EXPECT_TRUE(host.running());
    }
    const FileSet now = shops(setOf(data));
    if (done) {
      ++imported;
      EXPECT_EQ(now, shops(setOf(fresh_.dir()))) << "every shop file new";
    } else {
      ++refused;
      EXPECT_EQ(now, shops(setOf(old_.dir()))) << "every shop file old: " << error;
      EXPECT_EQ(backupsOf(data), backups) << "no backup added or retired";
    }
    EXPECT_FALSE(fs::exists(data / "import.journal"));
    EXPECT_FALSE(fs::exists(data / "import.new"));
  }
  EXPECT_GT(imported, 0);
  EXPECT_GT(refused, 0);
}

TEST_F(FullDisk, TheDailyBackupNeverCostsTheDaysFirstPurchase) {
  int backedUp = 0;
  int skipped = 0;
  for (const std::uintmax_t left : levels(old_.dir())) {
    SCOPED_TRACE(std::to_string(left) + " bytes left");
    const fs::path data = volume_.lay(old_.dir(), left);
    ScriptOptions options;
    options.dataDir = data;
    options.contentDir = COINRIG_TEST_CONTENT_DIR;
    std::istringstream in("clock set 2026-03-09T10:00:00\nlaunch main\nadvance 1\ntap menu_button\ntap cpu_0\nquit\n");
    std::ostringstream out;
    runScript(in, out, options);
    const auto cpu = persistence::decodeRecord<persistence::CPUShopData>(
        [&] {
          std::ifstream file(data / "cpuShop.data", std::ios::binary);
          return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }());
    const bool bought = cpu.record && cpu.record->owned && (*cpu.record->owned)[0] == 2;
    const auto backups = persistence::listBackups(data);
    const bool kept = !backups.empty() && backups.front().made.starts_with("2026-03-09");
    if (kept) {
      ++backedUp;
      EXPECT_TRUE(bought) << "the backup took the room of the purchase";
    } else {
      ++skipped;
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(data / "backups", ec)) {
      EXPECT_FALSE(entry.path().extension() == ".tmp") << "a backup cut short is not left behind";
    }
  }
  EXPECT_GT(backedUp, 0);
  EXPECT_GT(skipped, 0);
}

// The room a backup needs is counted in the volume's own blocks: with 64 KiB ones each small
// file takes 64 KiB, and room that holds a 4 KiB volume's backup and its saves holds neither.
TEST(BackupRoom, IsCountedInTheVolumesOwnBlocks) {
  struct Case {
    std::uintmax_t block;
    bool kept;
  };
  for (const Case& c : {Case{4096, true}, Case{65536, false}}) {
    SCOPED_TRACE(std::to_string(c.block) + "-byte blocks");
    ScriptHarness harness;
    writeBalance(harness, 100);
    platform::RealFileSystem real;
    const std::size_t files = persistence::readSet(real, harness.dir()).size();
    ASSERT_GT(files, 0u);
    platform::FaultyFileSystem volume(real);
    // One 64 KiB block short of three copies of the set, a block per file and one for the folder.
    volume.reportSpace(platform::VolumeSpace{3 * (files + 1) * 65536 - 65536, c.block});
    platform::MemoryLog log;
    persistence::DailyBackup daily(volume, log, harness.dir());
    daily.beforeSave(platform::DateTime::fromCivil(2026, 3, 10, 9));
    EXPECT_EQ(persistence::listBackups(harness.dir()).size(), c.kept ? 1u : 0u);
    bool skipped = false;
    for (const std::string& line : log.lines) skipped = skipped || line.starts_with("Skipped the backup of 2026-03-10");
    EXPECT_EQ(skipped, !c.kept);
  }
}

}  // namespace
}  // namespace coinrig::app
