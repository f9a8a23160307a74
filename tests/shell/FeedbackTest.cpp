// What a purchase shows through `coinrig script`: the part lighting up and the income it added
// rising from the row, then gone; nothing for a tap that bought nothing; and the balance
// counting up between income ticks. Under the reduced-motion setting none of it moves, and
// the stored balance and the save files are the same either way.

#include <gtest/gtest.h>

#include <fstream>
#include <cmath>
#include <iterator>
#include <map>
#include <string>

#include "RecordScript.h"
#include "ShellScript.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Row {
  const char* tab;
  const char* page;  // nullptr: one page
  const char* row;
  const char* part;
  bool earns;  // whether the entry adds income: its effect line begins with what it adds
};

// One row of every list kind, and the part of the case it lights.
const Row kRows[] = {{"shop_cpu", nullptr, "cpu_0", "cpu_socket", true},
                     {"shop_gpu", "gpu_page_2", "gpu2_3", "gpu_slot_two", true},
                     {"shop_ram", "ram_page_2", "ram2_0", "ram_slot_2", true},
                     {"shop_psu", nullptr, "psu_0", "psu_unit", false},
                     {"shop_cooling", nullptr, "cooling_0", "cpu_socket", false}};

TEST(PurchaseFeedback, ThePartLightsUpAndTheGainRisesFromTheRowThenBothGo) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.row);
    ScriptHarness harness;
    writeBalance(harness, 1e9);
    std::string script = "launch main\nadvance 1\ntap tutorial_close\ntap " + std::string(row.tab) + "\n";
    if (row.page != nullptr) script += "tap " + std::string(row.page) + "\n";
    script += "advance 1\ninspect Score\ntap " + std::string(row.row) + "\ninspect Score\nframes 1\n" +
              "element feedback_gain\nelement feedback_glow\nelement " + row.row + "\nelement " + row.part +
              "\nadvance 0.3\nelement feedback_gain\nelement feedback_glow\nadvance 1\nelement feedback_gain\n"
              "element feedback_glow\n";
    const auto r = harness.run(script);
    ASSERT_EQ(r.status, 0) << r.lines.back();
    const double before = r.out("inspect Score")["fields"]["score"];
    const double after = r.out("inspect Score", 1)["fields"]["score"];
    ASSERT_LT(after, before);  // it was bought

    const json& glow = r.out("element feedback_glow");
    const json& part = r.out("element " + std::string(row.part));
    EXPECT_TRUE(glow["shown"].get<bool>());
    EXPECT_EQ(glow["position"], part["position"]);
    EXPECT_LT(r.out("element feedback_glow", 1)["color"][3].get<float>(), glow["color"][3].get<float>());  // fading

    const json& gain = r.out("element feedback_gain");
    if (row.earns) {
      EXPECT_TRUE(gain["shown"].get<bool>());
      const std::string effect = r.out("element " + std::string(row.row))["children"][3]["text"];
      const std::string text = gain["text"];
      EXPECT_EQ(effect.substr(0, effect.find_first_of(",/") ) + "/S", text) << effect;
      const float rowY = r.out("element " + std::string(row.row))["position"][1];
      EXPECT_NEAR(gain["position"][1].get<float>(), rowY, 10.0f);  // from the row
      EXPECT_GT(r.out("element feedback_gain", 1)["position"][1].get<float>(), gain["position"][1].get<float>() + 20);
    } else {
      EXPECT_FALSE(gain["shown"].get<bool>());
    }
    EXPECT_FALSE(r.out("element feedback_gain", 2)["shown"].get<bool>());
    EXPECT_FALSE(r.out("element feedback_glow", 2)["shown"].get<bool>());
  }
}

TEST(PurchaseFeedback, ATapThatBuysNothingShowsNothing) {
  ScriptHarness harness;
  writeBalance(harness, 10);
  const auto r = harness.run(
      "launch main\nadvance 1\ntap tutorial_close\ntap menu_button\nadvance 1\ntap cpu_0\nframes 1\n"
      "element feedback_gain\nelement feedback_glow\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_FALSE(r.out("element feedback_gain")["shown"].get<bool>());
  EXPECT_FALSE(r.out("element feedback_glow")["shown"].get<bool>());
}

// The same play with full and with reduced motion: the balance label counts up after a tick
// with full motion and jumps with reduced motion; the feedback shows only with full motion;
// the ledger and every save file come out byte for byte the same.
TEST(PurchaseFeedback, ReducedMotionStillsItAllAndNothingStoredDiffers) {
  const std::string play =
      "launch main\nadvance 1\ntap tutorial_close\ntap menu_button\nadvance 1.9\n"
      // Just after the tick at 3 s, and after the count has ended.
      "advance 0.2\nelement balance\ninspect Score\nadvance 0.5\nelement balance\n"
      "tap cpu_0\nframes 1\nelement feedback_gain\nelement feedback_glow\nadvance 2\ninspect Score\nquit\n";
  std::map<bool, std::map<std::string, std::string>> files;
  std::map<bool, double> balances;
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced" : "full");
    ScriptHarness harness;
    writeBalance(harness, 1000);
    if (reduced) writePrefs(harness, {{"reducedMotion", 1}});
    const auto r = harness.run(play);
    ASSERT_EQ(r.status, 0) << r.lines.back();
    const double score = r.out("inspect Score")["fields"]["score"];
    const double shown = std::stod(r.out("element balance")["text"].get<std::string>());
    if (reduced) {
      EXPECT_DOUBLE_EQ(shown, std::round(score * 10) / 10);
    } else {
      EXPECT_LT(shown, score - 0.5);  // on its way up to the balance
      EXPECT_GT(shown, score - 4);    // from the balance before the tick
    }
    EXPECT_DOUBLE_EQ(std::stod(r.out("element balance", 1)["text"].get<std::string>()), std::round(score * 10) / 10);
    EXPECT_EQ(r.out("element feedback_gain")["shown"].get<bool>(), !reduced);
    EXPECT_EQ(r.out("element feedback_glow")["shown"].get<bool>(), !reduced);
    balances[reduced] = r.out("inspect Score", 1)["fields"]["score"];
    for (const char* name : {"score.data", "cpuShop.data", "installed.data"}) files[reduced][name] = bytesOf(harness.dir() / name);
  }
  EXPECT_EQ(balances[false], balances[true]);
  EXPECT_EQ(files[false], files[true]);
}

}  // namespace
}  // namespace coinrig::app
