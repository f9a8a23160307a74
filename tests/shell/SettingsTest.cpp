// The settings panel through `coinrig script` on the real main screen: how it opens and
// closes, that it takes every touch under it, that its choices and the loose icons agree,
// and what it makes of the preferences of older builds and of values it never writes.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "ShellScript.h"
#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Log.h"
#include "coinrig/platform/Preferences.h"

namespace coinrig::app {
namespace {

using nlohmann::json;
using Stored = std::variant<std::int32_t, std::string>;

void store(const ScriptHarness& harness, const std::vector<std::pair<std::string, Stored>>& values) {
  platform::MemoryLog log;
  platform::RealFileSystem files;
  platform::FilePreferenceStore prefs(files, log, harness.dir() / "prefs.json");
  for (const auto& [key, value] : values) {
    if (const auto* n = std::get_if<std::int32_t>(&value)) prefs.setInt(key, *n);
    else prefs.setString(key, std::get<std::string>(value));
  }
}

// Whether a `log` line holds a line with `part` in it.
bool logged(const json& log, std::string_view part) {
  for (const json& line : log.at("log")) {
    if (line.get<std::string>().find(part) != std::string::npos) return true;
  }
  return false;
}

bool shown(const ScriptHarness::Result& r, const std::string& name, std::size_t occurrence = 0) {
  return r.out("element " + name, occurrence).at("shown").get<bool>();
}

TEST(Settings, TheButtonOpensThePanelAndItsXEscapeCloseIt) {
  ScriptHarness harness;
  const auto r = harness.run(
      "launch main\nadvance 1\ntap tutorial_close\nelement settings_panel\n"
      "tap settings_button\nelement settings_panel\ntap settings_close\nelement settings_panel\n"
      "tap settings_button\nkey Escape\nelement settings_panel\nscreen\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_FALSE(shown(r, "settings_panel", 0));
  EXPECT_TRUE(shown(r, "settings_panel", 1));
  EXPECT_FALSE(shown(r, "settings_panel", 2));
  EXPECT_FALSE(shown(r, "settings_panel", 3));
  EXPECT_EQ(r.out("screen")["screen"], 1);  // Escape closed the panel, not the game
}

TEST(Settings, TheOpenPanelTakesEveryTouchUnderIt) {
  ScriptHarness harness;
  const auto r = harness.run(
      "launch main\nadvance 1\ntap tutorial_close\ntap settings_button\n"
      "tap shop_gpu\ntap mute_button\ninspect Mute\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  ASSERT_EQ(r.taps.size(), 2u);
  for (const json& tap : r.taps) {
    EXPECT_EQ(tap["touchable"], false) << tap;
    EXPECT_EQ(tap["by"], "settings_backdrop") << tap;
  }
}

// Each choice written by the panel, read back by the loose icon and the runtime, and shown
// again after a relaunch; the icons' own changes show on the open panel.
TEST(Settings, ThePanelAndTheIconsAgreeAndTheChoicesSurviveARelaunch) {
  ScriptHarness harness;
  auto r = harness.run(
      "launch main\nadvance 1\ntap tutorial_close\ntap settings_button\n"
      "tap settings_sound\ninspect Mute\nelement mute_button\nelement settings_sound_text\n"
      "tap settings_notation_2\nelement settings_notation_2\nelement settings_notation_0\n"
      "tap settings_motion\nelement settings_motion_text\n"
      "tap settings_text_125\nelement settings_text_125\nelement settings_text_100\nprefs\n"
      // The shortcuts while the panel is up: M and F press the icons.
      "key M\nkey F\nadvance 0.3\nelement settings_sound_text\nelement settings_notation_1\nelement format_button\n"
      "key F\nkey F\nadvance 0.3\nprefs\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(r.out("inspect Mute")["fields"]["muted"], true);
  EXPECT_EQ(r.out("element mute_button")["picture"], "ui/sound_off");
  EXPECT_EQ(r.out("element settings_sound_text")["text"], "OFF");
  EXPECT_EQ(r.out("element settings_notation_2")["picture"], "ui/tab_selected");
  EXPECT_EQ(r.out("element settings_notation_0")["picture"], "ui/tab");
  EXPECT_EQ(r.out("element settings_motion_text")["text"], "REDUCED");
  EXPECT_EQ(r.out("element settings_text_125")["picture"], "ui/tab_selected");
  EXPECT_EQ(r.out("element settings_text_100")["picture"], "ui/tab");
  const json& prefs = r.out("prefs")["prefs"];
  EXPECT_EQ(prefs["muted"], 1);
  EXPECT_EQ(prefs["notation"], 2);
  EXPECT_EQ(prefs.value("format", 0), 0);  // what a build without the letters reads: normal
  EXPECT_EQ(prefs["reducedMotion"], 1);
  EXPECT_EQ(prefs["textSize"], 125);
  // M unmuted, F went from the letters to engineering (the other of the two "format" holds).
  EXPECT_EQ(r.out("element settings_sound_text", 1)["text"], "ON");
  EXPECT_EQ(r.out("element settings_notation_1")["picture"], "ui/tab_selected");
  EXPECT_EQ(r.out("element format_button")["picture"], "ui/format_eng");
  // Two more presses of F: normal, then engineering.
  EXPECT_EQ(r.out("prefs", 1)["prefs"]["notation"], 1);
  EXPECT_EQ(r.out("prefs", 1)["prefs"].value("format", -1), 1);

  r = harness.run(
      "launch main\nadvance 1\ntap settings_button\nelement settings_sound_text\nelement settings_notation_1\n"
      "element settings_motion_text\nelement settings_text_125\nlog\n");
  ASSERT_EQ(r.status, 0) << r.lines.back();
  EXPECT_EQ(r.out("element settings_sound_text")["text"], "ON");
  EXPECT_EQ(r.out("element settings_notation_1")["picture"], "ui/tab_selected");
  EXPECT_EQ(r.out("element settings_motion_text")["text"], "REDUCED");
  EXPECT_EQ(r.out("element settings_text_125")["picture"], "ui/tab_selected");
  EXPECT_FALSE(logged(r.out("log"), "Preferences:"));
}

TEST(Settings, BadMotionAndTextSizeValuesAreLoggedAndGiveTheDefaults) {
  struct Case {
    std::vector<std::pair<std::string, Stored>> stored;
    const char* logged;
    const char* motionText;
    const char* selectedSize;
  };
  const std::vector<Case> cases = {
      {{{"reducedMotion", 7}}, "\"reducedMotion\" holds 7; full motion used", "FULL", "settings_text_100"},
      {{{"reducedMotion", std::string("yes")}}, "\"reducedMotion\" holds a text", "FULL", "settings_text_100"},
      {{{"textSize", 90}}, "\"textSize\" holds 90; text size 100 % used", "FULL", "settings_text_100"},
      {{{"textSize", 125}, {"reducedMotion", 1}}, nullptr, "REDUCED", "settings_text_125"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.front().first);
    ScriptHarness harness;
    store(harness, c.stored);
    const std::string selected = std::string("element ") + c.selectedSize;
    const auto r = harness.run("launch main\nadvance 0.1\ntap settings_button\nelement settings_motion_text\n" +
                               selected + "\nprefs\nlog\n");
    ASSERT_EQ(r.status, 0) << r.lines.back();
    EXPECT_EQ(r.out("element settings_motion_text")["text"], c.motionText);
    EXPECT_EQ(r.out(selected)["picture"], "ui/tab_selected");
    const json& prefs = r.out("prefs")["prefs"];
    if (c.logged == nullptr) {
      EXPECT_FALSE(logged(r.out("log"), "Preferences:"));
      continue;
    }
    EXPECT_TRUE(logged(r.out("log"), c.logged)) << r.out("log");
    // Written back as the default.
    const std::string& key = c.stored.front().first;
    EXPECT_EQ(prefs[key], key == "textSize" ? 100 : 0);
  }
}

}  // namespace
}  // namespace coinrig::app
