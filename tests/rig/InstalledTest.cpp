// Installed parts: the card pictures, the name labels behind the specs button, and records
// that are old or damaged.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RigScript.h"

namespace coinrig::app {
namespace {

using nlohmann::json;
using persistence::InstalledData;
using persistence::RamSlotData;

// Launches the game on records written beforehand, or buys parts by script, and compares what the
// Installed and RamSlots components report with the expected pictures, indices and label texts.
// Labels holds the eight texts a press of the specs button should give, and expectLabels compares
// them with one report from each component. The last argument of fields counts the reports of a
// component from 0 through the whole script, restarts included, so adding or moving an inspect
// line shifts the numbers used below it.
struct Labels {
  const char* cpu;
  const char* gpu1;
  const char* gpu2;
  const char* psu;
  const char* ram[4];
};

// Both reports must be taken after the same press of the button, since the first four texts come
// from Installed and the memory texts from RamSlots.
void expectLabels(const json& installed, const json& slots, const Labels& l) {
  EXPECT_EQ(installed["cpuText"]["text"], l.cpu);
  EXPECT_EQ(installed["gpu1Text"]["text"], l.gpu1);
  EXPECT_EQ(installed["gpu2Text"]["text"], l.gpu2);
  EXPECT_EQ(installed["psuText"]["text"], l.psu);
  const char* names[4] = {"ram1Text", "ram2Text", "ram3Text", "ram4Text"};
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(slots[names[k]]["text"], l.ram[k]) << names[k];
}

// An empty optional means that no record is written at all, which differs from a record of zeros
// or false flags: without a slot record slot one reads "DDR1 256MB", while a record that locks it
// gives "N/A".
struct LabelCase {
  const char* what;
  std::optional<InstalledData> installed;
  std::optional<RamSlotData> slots;
  Labels labels;
  std::vector<std::string> logged;  // log lines expected, each as a piece of its text
};

TEST(SpecsButton, FillsTheNameLabelsOfInstalledThenOfTheMemorySlots) {
  // InstalledData lists processor, cooler, first card, second card and power supply; RamSlotData
  // lists four owned flags, then four module indices. Index 0 names the starting processor, power
  // supply or module, but means no card. A locked slot reads "N/A" whatever its index, as with the
  // 5 and 7 in the old record. A first card of 34 or 35 reads "GeForce GTX 980 Ti", while 35 in
  // the second line is "Radeon RX 470". Indices past the end fall back to the index 0 text and are
  // logged; the negative ones, -4 and -1, fall back without a log line.
  const std::vector<LabelCase> cases = {
      {"no records",
       std::nullopt,
       std::nullopt,
       {"Wintel i3 2000", "N/A", "N/A", "150 Watts", {"DDR1 256MB", "N/A", "N/A", "N/A"}},
       {}},
      {"first and last entries, every slot filled",
       InstalledData{1, 0, 50, 50, 17},
       RamSlotData{true, true, true, true, 1, 24, 39, 50},
       {"Wintel i3-2100", "GeForce RTX 2080 Ti", "GeForce RTX 2080 Ti", "2500 Watts",
        {"DDR1 512MB", "DDR3 10GB", "DDR4 20GB", "DDR4 256GB"}},
       {}},
      {"the indices the unlock entries leave",
       InstalledData{34, 0, 34, 35, 1},
       RamSlotData{true, true, true, true, 24, 39, 49, 1},
       {"Wintel i5-7600K", "GeForce GTX 980 Ti", "Radeon RX 470", "100 Watts",
        {"DDR3 10GB", "DDR4 20GB", "DDR4 128GB", "DDR1 512MB"}},
       {}},
      {"an old record holding the second-slot unlock as the first card",
       InstalledData{0, 0, 35, 0, 0},
       RamSlotData{true, false, true, false, 0, 5, 0, 7},
       {"Wintel i3 2000", "GeForce GTX 980 Ti", "N/A", "150 Watts", {"DDR1 256MB", "N/A", "DDR1 256MB", "N/A"}},
       {}},
      {"slot one locked by its record",
       std::nullopt,
       RamSlotData{false, false, false, false, 3, 0, 0, 0},
       {"Wintel i3 2000", "N/A", "N/A", "150 Watts", {"N/A", "N/A", "N/A", "N/A"}},
       {}},
      {"indices beyond every catalogue",
       InstalledData{51, 0, -4, 99, 18},
       RamSlotData{true, true, true, true, 51, -1, 1000, 50},
       {"Wintel i3 2000", "N/A", "N/A", "150 Watts", {"DDR1 256MB", "DDR1 256MB", "DDR1 256MB", "DDR4 256GB"}},
       {"Installed: processor index 51 names no entry of its shop",
        "Installed: second card index 99 names no entry of its shop",
        "Installed: power supply index 18 names no entry of its shop",
        "RamSlots: slot 1 index 51 names no module of its shop",
        "RamSlots: slot 3 index 1000 names no module of its shop"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptHarness harness;
    if (c.installed) writeRecord(harness, *c.installed);
    if (c.slots) writeRecord(harness, *c.slots);
    // Everything is printed once before the tap and once after it, so report 0 shows the untouched
    // labels and report 1 the filled ones.
    auto r = harness.run(
        "launch main\ninspect Installed\ninspect RamSlots\nlog\ntap specs_button\ninspect Installed\n"
        "inspect RamSlots\nlog\n",
        rigOptions());
    ASSERT_EQ(r.status, 0) << lastLine(r);
    // The labels keep their authored text until the button asks.
    for (const char* label : {"cpuText", "gpu1Text", "gpu2Text", "psuText"}) EXPECT_EQ(fields(r, "Installed")[label]["text"], "");
    EXPECT_EQ(fields(r, "RamSlots")["ram1Text"]["text"], "");
    expectLabels(fields(r, "Installed", 1), fields(r, "RamSlots", 1), c.labels);
    const std::string log = r.out("log", 1)["log"].dump();
    for (const auto& line : c.logged) EXPECT_NE(log.find(line), std::string::npos) << line << " in " << log;
    // The exact count also catches surplus lines, so a row with an empty list requires an empty
    // log.
    const std::size_t lines = r.out("log", 1)["log"].size();
    EXPECT_EQ(lines, c.logged.size()) << log;
  }
}

// Button numbers start at 0 and entries at 1, so gpu1_34 is entry 35, the unlock, and leaves 34
// installed. The same number in the second line, gpu2_34, is a real card and installs 35.
TEST(Installed, TheSecondSlotUnlockInstallsTheCardBeforeItAndTheSecondLineKeepsIts35) {
  ScriptHarness harness;
  writeBalance(harness, 1e13);
  auto r = harness.run(
      "launch main\ntap shop_gpu\nadvance 0.6\ntap gpu1_34\ntap gpu_page_2\nadvance 0.6\ntap gpu2_34\n"
      "inspect Installed\ntap specs_button\ninspect Installed\nquit\nlaunch main\ninspect Installed\n",
      rigOptions());
  ASSERT_EQ(r.status, 0) << lastLine(r);
  const json& bought = fields(r, "Installed");
  EXPECT_EQ(bought["gpuInstalled"], 34);
  EXPECT_EQ(bought["gpu1Image"]["picture"], "gpus/gpu34");
  EXPECT_EQ(bought["gpu2Installed"], 35);
  EXPECT_EQ(bought["gpu2Image"]["picture"], "gpus/gpu35");
  EXPECT_EQ(fields(r, "Installed", 1)["gpu1Text"]["text"], "GeForce GTX 980 Ti");
  EXPECT_EQ(fields(r, "Installed", 1)["gpu2Text"]["text"], "Radeon RX 470");
  const json& restarted = fields(r, "Installed", 2);
  // The whole record is compared, so a purchase that also changed the processor, cooler or power
  // supply index would fail here.
  EXPECT_EQ(restarted["installedData"], (json{{"cpuInstalled", 0}, {"coolerInstalled", 0}, {"gpuInstalled", 34},
                                              {"gpu2Installed", 35}, {"psuInstalled", 0}}));
  EXPECT_EQ(restarted["gpu1Image"]["picture"], "gpus/gpu34");
  EXPECT_EQ(restarted["gpu2Image"]["picture"], "gpus/gpu35");
}

TEST(Installed, ActivationShowsTheSavedCardsAndLeavesTheRestAsAuthored) {
  struct Case {
    InstalledData record;
    // Held as json rather than a string so that nullptr can stand for a position without a
    // picture.
    json gpu1;
    json gpu2;
  };
  // The rows cover a first card alone, a second card alone, both together, and a negative index,
  // which shows no picture, just as 0 does.
  const std::vector<Case> cases = {
      {{5, 0, 12, 0, 3}, "gpus/gpu12", nullptr},
      {{0, 0, 0, 7, 0}, nullptr, "gpus/gpu7"},
      // An old record's 35 stays as it is; only the label names the card before the unlock.
      {{0, 0, 35, 50, 0}, "gpus/gpu35", "gpus/gpu50"},
      {{0, 0, -2, 0, 0}, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gpu1.dump() + " " + c.gpu2.dump());
    ScriptHarness harness;
    writeRecord(harness, c.record);
    auto r = harness.run("launch main\ninspect Installed\nfiles\n", rigOptions());
    ASSERT_EQ(r.status, 0) << lastLine(r);
    const json& installed = fields(r, "Installed");
    EXPECT_EQ(installed["gpu1Image"]["picture"], c.gpu1);
    EXPECT_EQ(installed["gpu2Image"]["picture"], c.gpu2);
    // Each row sets all five fields, so these dereferences have a value to read.
    EXPECT_EQ(installed["cpuInstalled"], *c.record.cpuInstalled);
    EXPECT_EQ(installed["gpuInstalled"], *c.record.gpuInstalled);
    EXPECT_EQ(installed["psuInstalled"], *c.record.psuInstalled);
    // No cooler: the processor fan and the case fans are left alone.
    EXPECT_EQ(installed["cpuFanAnim"], (json{{"enabled", true}, {"index", 0}, {"speed", 1}}));
    EXPECT_FALSE(r.out("files")["files"].contains("caseFans.data"));
  }
}

TEST(Installed, ACoolerIndexBeyondTheCatalogueLeavesTheCaseAsItIsWithALogLine) {
  // The catalogue has fifty entries, so 51 is the first index past its end.
  for (const int cooler : {51, 77, 100000}) {
    SCOPED_TRACE(cooler);
    ScriptHarness harness;
    writeRecord(harness, InstalledData{0, cooler, 0, 0, 0});
    auto r = harness.run("launch main\ninspect Installed\ninspect CaseFans\ninspect CPUFan\nlog\nfiles\n", rigOptions());
    ASSERT_EQ(r.status, 0) << lastLine(r);
    const json& installed = fields(r, "Installed");
    // The index is reported as it was saved, not clamped or reset to 0; only its effect on the
    // case is left out.
    EXPECT_EQ(installed["coolerInstalled"], cooler);
    EXPECT_EQ(installed["cpuFanAnim"]["index"], 0);
    EXPECT_EQ(installed["cpuFanImage"]["picture"], nullptr);
    EXPECT_EQ(installed["aioImage"]["picture"], nullptr);
    EXPECT_EQ(fields(r, "CaseFans")["leftInstalled"], 0);
    EXPECT_EQ(fields(r, "CPUFan")["active"], true);
    // The script does not tap the specs button, so this line has to come from the launch itself.
    EXPECT_NE(r.out("log")["log"].dump().find("Installed: cooler index " + std::to_string(cooler) +
                                            " names no entry of the cooling shop"),
              std::string::npos);
    // Installing a case fan or giving up the right position would have saved this record, so its
    // absence shows that neither happened.
    EXPECT_FALSE(r.out("files")["files"].contains("caseFans.data"));
  }
}

}  // namespace
}  // namespace coinrig::app
