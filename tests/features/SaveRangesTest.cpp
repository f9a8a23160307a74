// Numbers and paths that come from outside the game, checked against their ranges before
// they are used: shop counts summed for the statistics, backup folders named past the last
// number, and an export aimed into the data directory itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "RecordScript.h"
#include "SaveArchive.h"
#include "persistence/SaveSet.h"

namespace coinrig::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Every file under `dir` with its bytes, the log aside.
std::map<std::string, std::string> everything(const fs::path& dir) {
  // Keys are paths relative to `dir`, so two snapshots are equal only when the same files hold the
  // same bytes. Empty directories leave no trace in the map.
  std::map<std::string, std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().filename() == "coinrig.log") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    out[fs::relative(entry.path(), dir).string()] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  return out;
}

// Runs an export or import with its output captured and hands that back as JSON. `status` is set
// before the parse, which throws unless the output is exactly one JSON value.
json commandLine(int (*run)(const fs::path&, const fs::path&, std::ostream&), const fs::path& a, const fs::path& b,
                 int& status) {
  std::ostringstream out;
  status = run(a, b, out);
  return json::parse(out.str());
}

TEST(SaveRanges, ShopCountsAtTheTopOfTheirRangeDoNotOverflowTheStatistics) {
  ScriptHarness harness;
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  persistence::CPUShopData cpu;
  cpu.owned = persistence::Int32Array(50, 0);
  cpu.bought = persistence::BoolArray(50, false);
  (*cpu.owned)[0] = kMax;
  (*cpu.owned)[1] = 1;
  (*cpu.bought)[0] = (*cpu.bought)[1] = true;
  writeRecord(harness, cpu);
  persistence::GPUShopData gpu;
  gpu.owned = persistence::Int32Array(50, 0);
  gpu.owned2 = persistence::Int32Array(50, 0);
  gpu.bought = gpu.bought2 = persistence::BoolArray(50, false);
  (*gpu.owned)[0] = kMax;
  (*gpu.owned2)[0] = kMax;
  (*gpu.owned2)[1] = -5;  // below zero counts as none
  writeRecord(harness, gpu);
  const auto r = harness.run("launch main\nadvance 0.6\ninspect Statistics\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  // Entry 0 is the processors: kMax + 1 would wrap to a negative number in 32 bits, so the sum has
  // to stop at kMax. Entry 1 adds both graphics card arrays, kMax + kMax, and must stop there too.
  const json& purchases = fields(r, "Statistics")["purchases"];
  EXPECT_EQ(purchases[0], kMax);
  EXPECT_EQ(purchases[1], kMax);
}

TEST(SaveRanges, ABackupNamedPastTheLastNumberIsNoBackupAndNumbersGoOn) {
  ScriptHarness harness;
  writeBalance(harness, 1000);
  ASSERT_EQ(harness.run("launch main\nadvance 1\nquit\n").status, 0);
  // Used only for its directory: the archive has to lie outside the data directory, or the export
  // is refused.
  ScriptHarness outside;
  const fs::path archive = outside.dir() / "rig.tar";
  int status = 0;
  const json exported = commandLine(saveExport, archive, harness.dir(), status);
  ASSERT_EQ(status, 0) << exported;
  // The first is the largest signed 64-bit value, so counting on from it would overflow; the
  // second does not fit in 64 bits at all; the last two lie below 1, the first number in use.
  for (const char* stray : {"backup-9223372036854775807", "backup-99999999999999999999", "backup-0", "backup--3"}) {
    fs::create_directories(harness.dir() / "backups" / stray);
  }
  fs::create_directories(harness.dir() / "backups" / "backup-999999999");  // the last number there is
  const json imported = commandLine(saveImport, archive, harness.dir(), status);
  EXPECT_EQ(status, 1) << "no number is left after the last one: " << imported;
  // With the last number free again, the highest valid backup is the launch's number 1, so the
  // import that follows takes 2.
  fs::remove_all(harness.dir() / "backups" / "backup-999999999");
  const json again = commandLine(saveImport, archive, harness.dir(), status);
  ASSERT_EQ(status, 0) << again;
  // The launch kept the day's backup first, as number 1; the strays count for nothing.
  const auto backups = persistence::listBackups(harness.dir());
  // The launch's backup and the second import's: the refused import left none behind. The newest
  // comes first in the list.
  ASSERT_EQ(backups.size(), 2u);
  EXPECT_EQ(backups[0].dir.filename(), "backup-000002");
  EXPECT_EQ(backups[0].reason, "import");
}

TEST(SaveRanges, AnExportIntoTheDataDirectoryIsRefusedAndChangesNothing) {
  ScriptHarness harness;
  writeBalance(harness, 1000);
  ASSERT_EQ(harness.run("launch main\nadvance 1\nquit\n").status, 0);
  ScriptHarness outside;
  fs::create_directory_symlink(harness.dir(), outside.dir() / "link");
  // Taken after the game has quit, so that a later difference can only come from an export.
  const auto before = everything(harness.dir());
  const fs::path dir = harness.dir();
  // An existing save, a new file in a subfolder, and three spellings that reach the directory
  // through ".", a symlink or "..". Comparing the path text alone would miss the symlink.
  for (const fs::path& target : {dir / "score.data", dir / "backups" / "rig.tar", dir / "." / "rig.tar",
                                 outside.dir() / "link" / "prefs.json", dir / ".." / dir.filename() / "stats.json"}) {
    SCOPED_TRACE(target.string());
    int status = 0;
    const json line = commandLine(saveExport, target, dir, status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(line.value("error", "").find("data directory"), std::string::npos) << line;
    // Compared after each target, so a stray write is reported under the path that caused it.
    EXPECT_EQ(everything(dir), before);
  }
  int status = 0;
  commandLine(saveExport, outside.dir() / "rig.tar", dir, status);
  EXPECT_EQ(status, 0) << "beside it is fine";
}

}  // namespace
}  // namespace coinrig::app
