// The sound switch through `coinrig script`: the nine sources, the button's picture and the
// "muted" preference across relaunches, on the real main screen and on a screen whose
// authored state differs from what a first launch makes of it.

#include <gtest/gtest.h>

#include <optional>

#include "ShellScript.h"
#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Log.h"
#include "coinrig/platform/Preferences.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

const char* const kSources[] = {"cpu",     "gpu",     "gpu2",    "psu",        "gpuShop",
                                "cpuShop", "psuShop", "ramShop", "coolingShop"};

// The nine sources' mute flags from an `inspect Mute` line, in field order.
std::vector<bool> sourceFlags(const json& inspect) {
  std::vector<bool> flags;
  for (const char* source : kSources) flags.push_back(inspect.at("fields").at(source).at("muted").get<bool>());
  return flags;
}

void storeMuted(const ScriptHarness& harness, int value) {
  platform::MemoryLog log;
  platform::RealFileSystem files;
  platform::FilePreferenceStore prefs(files, log, harness.dir() / "prefs.json");
  prefs.setInt("muted", value);
}

TEST(Mute, TheNineSourcesAndThePictureFollowTheButtonAcrossRelaunches) {
  ScriptHarness harness;
  const std::vector<bool> none(9, false);
  const std::vector<bool> all(9, true);

  Script first;
  const auto fresh = first.print("inspect Mute");
  const auto freshButton = first.print("element mute_button");
  const auto freshPrefs = first.print("prefs");
  first.run("tap mute_button");
  const auto tapped = first.print("inspect Mute");
  const auto tappedButton = first.print("element mute_button");
  const auto processorShop = first.print("element cpu_shop");
  const auto tappedPrefs = first.print("prefs");
  auto result = harness.run("launch main\n" + first.text());
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(sourceFlags(result[fresh]), none);
  EXPECT_EQ(result[fresh]["fields"]["muted"], false);
  EXPECT_EQ(result[freshButton]["picture"], "ui/sound_on");
  EXPECT_FALSE(result[freshPrefs]["prefs"].contains("muted"));  // nothing written before a tap
  EXPECT_EQ(sourceFlags(result[tapped]), all);
  EXPECT_EQ(result[tappedButton]["picture"], "ui/sound_off");
  // The purchase sound lives on the shop's own element.
  EXPECT_EQ(result[processorShop]["sound"]["muted"], true);
  EXPECT_EQ(result[tappedPrefs]["prefs"]["muted"], 1);

  Script second;
  const auto relaunched = second.print("inspect Mute");
  const auto relaunchedButton = second.print("element mute_button");
  second.run("tap mute_button");
  const auto again = second.print("inspect Mute");
  const auto againPrefs = second.print("prefs");
  result = harness.run("launch main\n" + second.text());
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(result[relaunched]["fields"]["muted"], true);
  EXPECT_EQ(sourceFlags(result[relaunched]), all);
  EXPECT_EQ(result[relaunchedButton]["picture"], "ui/sound_off");
  EXPECT_EQ(sourceFlags(result[again]), none);
  EXPECT_EQ(result[againPrefs]["prefs"]["muted"], 0);
}

TEST(Mute, OnlyAStoredZeroOrOneOverridesTheAuthoredState) {
  // The fixture authors the flag as muted, five of the nine sources muted and the mute picture.
  const std::vector<bool> authored{true, false, true, false, true, false, true, false, true};
  const std::vector<bool> none(9, false);
  const std::vector<bool> all(9, true);
  struct Case {
    std::optional<int> stored;
    bool muted;
    std::vector<bool> sources;
    const char* picture;
    int afterTap;  // what the first tap writes
  };
  const Case cases[] = {
      {std::nullopt, false, none, "ui/sound_on", 1},
      {0, false, none, "ui/sound_on", 1},
      {1, true, all, "ui/sound_off", 0},
      {2, true, authored, "ui/sound_off", 0},
      {-1, true, authored, "ui/sound_off", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
    ScriptHarness harness;
    if (c.stored) storeMuted(harness, *c.stored);
    Script script;
    const auto launched = script.print("inspect Mute");
    const auto button = script.print("element mute_button");
    const auto prefs = script.print("prefs");
    script.run("tap mute_button");
    const auto tapped = script.print("inspect Mute");
    const auto tappedPrefs = script.print("prefs");
    ScriptOptions options;
    options.contentDir = shellFixtureContent();
    const auto result = harness.run("launch main\n" + script.text(), options);
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result[launched]["fields"]["muted"], c.muted);
    EXPECT_EQ(sourceFlags(result[launched]), c.sources);
    EXPECT_EQ(result[button]["picture"], c.picture);
    // Activation never writes the preference.
    EXPECT_EQ(result[prefs]["prefs"].value("muted", 1000), c.stored.value_or(1000));
    EXPECT_EQ(sourceFlags(result[tapped]), c.afterTap == 1 ? all : none);
    EXPECT_EQ(result[tappedPrefs]["prefs"]["muted"], c.afterTap);
  }
}

}  // namespace
}  // namespace coinrig::app
