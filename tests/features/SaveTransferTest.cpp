// Export and import from inside the running game, as the window and the browser do them:
// the statistics panel's controls leave a request, the host makes or takes the archive.

#include <gtest/gtest.h>

#include "GameHost.h"
#include "coinrig/platform/Clock.h"
#include "RecordScript.h"
#include "coinrig/runtime/Screen.h"
#include "persistence/SaveSet.h"
#include "shell/SaveTransfer.h"
#include "shops/CPUShop.h"

namespace coinrig::app {
namespace {

HostOptions quiet(const ScriptHarness& harness) {
  return HostOptions{harness.dir(), COINRIG_TEST_CONTENT_DIR, platform::PlatformId::Android, false, false, 1};
}

void advance(GameHost& host, double seconds) {
  const platform::Ticks end = host.loop().now() + platform::ticksFromSeconds(seconds);
  while (host.loop().now() < end) host.runtime().runFrame(host.loop().now() + platform::kTicksPerSecond / 60);
}

template <class T>
T& component(GameHost& host, const char* address) {
  return *dynamic_cast<T*>(host.runtime().screen()->findComponent(address));
}

TEST(SaveTransfer, TheRunningGameExportsAndAnotherImportsAndPlaysOnFromIt) {
  ScriptHarness from;
  writeBalance(from, 100000);
  ScriptHarness to;
  std::vector<std::uint8_t> archive;
  {
    GameHost host(quiet(from));
    host.launch(1);
    advance(host, 1);
    runtime::Screen& screen = *host.runtime().screen();
    screen.tap(*screen.find("menu_button"));
    for (int i = 0; i < 3; ++i) screen.tap(*screen.find("cpu_2"));
    screen.tap(*screen.find("buy_amount"));  // a preference of ours travels too
    advance(host, 6);
    screen.tap(*screen.find("stats_button"));
    screen.tap(*screen.find("save_export"));
    EXPECT_EQ(component<game::SaveTransfer>(host, "SaveTransfer").takeRequest(), "export");
    std::string error;
    archive = host.exportSaveArchive(error);
    ASSERT_FALSE(archive.empty()) << error;
  }

  GameHost host(quiet(to));
  host.launch(1);
  advance(host, 1);
  ASSERT_EQ(component<game::CPUShop>(host, "CPUShop").getOwned()[2], 0);
  std::string error;
  ASSERT_TRUE(host.importSaveArchive(archive, error)) << error;
  ASSERT_TRUE(host.running()) << "the main screen starts again on the imported set";
  advance(host, 1);
  EXPECT_EQ(component<game::CPUShop>(host, "CPUShop").getOwned()[2], 3);
  EXPECT_EQ(host.prefs().getInt("buyAmount"), 10) << "the preferences were read again";
  const auto backups = persistence::listBackups(to.dir());
  ASSERT_FALSE(backups.empty());
  EXPECT_EQ(backups.front().reason, "import");

  // A damaged archive changes nothing and leaves the game running as it was.
  archive[700] ^= 0x55;
  EXPECT_FALSE(host.importSaveArchive(archive, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(host.running());
  EXPECT_EQ(component<game::CPUShop>(host, "CPUShop").getOwned()[2], 3);
}

// The window and the page play on the device's clock: the archive's file times and the
// import's backup are stamped by it, not by the host's virtual clock that follows game time.
TEST(SaveTransfer, TheArchiveAndTheImportsBackupAreStampedByTheDevicesClock) {
  ScriptHarness harness;
  writeBalance(harness, 100000);
  platform::ManualClock device(platform::DateTime::fromCivil(2031, 5, 17, 8, 30, 0));
  HostOptions options = quiet(harness);
  options.deviceClock = &device;
  GameHost host(options);
  host.launch(1);
  advance(host, 2);
  std::string error;
  const std::vector<std::uint8_t> archive = host.exportSaveArchive(error);
  ASSERT_GT(archive.size(), 512U) << error;
  // The first entry's modification time: 12 octal digits at byte 136 of its header.
  const std::string octal(reinterpret_cast<const char*>(&archive[136]), 11);
  const platform::DateTime epoch = platform::DateTime::fromCivil(1970, 1, 1);
  EXPECT_EQ(std::stoll(octal, nullptr, 8),
            (device.utcNow().ticks - epoch.ticks) / platform::kTicksPerSecond);

  ASSERT_TRUE(host.importSaveArchive(archive, error)) << error;
  const auto backups = persistence::listBackups(harness.dir());
  ASSERT_FALSE(backups.empty());
  EXPECT_EQ(backups.front().made.substr(0, 16), "2031-05-17T08:30");
}

}  // namespace
}  // namespace coinrig::app
