// The card and memory slots: their visibility passes over every combination of flags, from
// the authored look and from its inverse, and the unlock that reaches the slots from a shop.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RigScript.h"

namespace coinrig::app {
namespace {

using nlohmann::json;

bool shown(const ScriptHarness::Result& r, const std::string& element, std::size_t occurrence = 0) {
  return r.out("element " + element, occurrence)["activeSelf"].get<bool>();
}

TEST(GPUSlots, ThePassShowsAndHidesTheSlotsAndButtonsForEveryFlagCombination) {
  const std::vector<std::string> names = {"gpu_slot_one", "gpu2_card", "gpu_slot_one_button", "gpu_slot_two_button"};
  std::string look;
  for (const auto& name : names) look += "element " + name + "\n";
  for (const bool inverted : {false, true}) {
    // Authored: slot one shown, the second card and both buttons hidden.
    const bool start[4] = {!inverted, inverted, inverted, inverted};
    for (const bool one : {false, true}) {
      for (const bool two : {false, true}) {
        SCOPED_TRACE(std::string(inverted ? "inverted" : "authored") + " start, slot one " +
                     (one ? "unlocked" : "locked") + ", slot two " + (two ? "unlocked" : "locked"));
        ScriptHarness harness;
        writeRecord(harness, persistence::GPUSlotData{one, two, 0, 0});
        auto r = harness.run("launch main\nadvance 0.09\n" + look + "advance 0.02\n" + look + "inspect GPUSlots\n",
                             rigOptions(inverted));
        ASSERT_EQ(r.status, 0) << lastLine(r);
        // Nothing moves before the first pass at 0.1 s.
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(shown(r, names[i]), start[i]) << names[i] << " before the pass";
        const bool expected[4] = {
            one,
            two ? start[1] : false,                // the second card is only ever hidden here
            two ? true : (one ? start[2] : false),  // slot one's button waits for slot two
            two,
        };
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(shown(r, names[i], 1), expected[i]) << names[i];
        EXPECT_EQ(fields(r, "GPUSlots")["slotOne"], one);
        EXPECT_EQ(fields(r, "GPUSlots")["slotTwo"], two);
      }
    }
  }
}

TEST(RamSlots, ThePassShowsAndHidesTheSlotsAndButtonsForEveryFlagCombination) {
  std::vector<std::string> names;
  for (int k = 1; k <= 4; ++k) names.push_back("ram_slot_" + std::to_string(k));
  for (int k = 1; k <= 4; ++k) names.push_back("ram_slot_" + std::to_string(k) + "_button");
  std::string look;
  for (const auto& name : names) look += "element " + name + "\n";
  for (const bool inverted : {false, true}) {
    // Authored: slot one shown, the other slots and every button hidden.
    bool start[8];
    for (std::size_t i = 0; i < 8; ++i) start[i] = (i == 0) != inverted;
    for (int mask = 0; mask < 16; ++mask) {
      const bool s[4] = {(mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0};
      SCOPED_TRACE(std::string(inverted ? "inverted" : "authored") + " start, unlocked mask " + std::to_string(mask));
      ScriptHarness harness;
      writeRecord(harness, persistence::RamSlotData{s[0], s[1], s[2], s[3], 0, 0, 0, 0});
      auto r = harness.run("launch main\nadvance 0.09\n" + look + "advance 0.02\n" + look, rigOptions(inverted));
      ASSERT_EQ(r.status, 0) << lastLine(r);
      for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(shown(r, names[i]), start[i]) << names[i] << " before the pass";
      const bool expected[8] = {
          s[0], s[1], s[2], s[3],
          s[1] ? true : (s[0] ? start[4] : false),  // slot one's button waits for slot two
          s[1], s[2], s[3],
      };
      for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(shown(r, names[i], 1), expected[i]) << names[i];
    }
  }
}

TEST(RamSlots, AnUnlockBoughtInTheShopShowsOnTheNextPassAndSurvivesARestart) {
  ScriptHarness harness;
  writeBalance(harness, 1e12);
  // Passes run at 0.1 s and then every 0.5 s; the first memory page shows after 0.5 s.
  auto r = harness.run(
      "launch main\ntap shop_ram\nadvance 0.7\ntap ram1_24\ninspect RamSlots\n"
      "advance 0.35\nelement ram_slot_2\nadvance 0.1\nelement ram_slot_2\nelement ram_slot_2_button\n"
      "element ram_slot_1_button\nquit\nlaunch main\ninspect RamSlots\nadvance 0.15\nelement ram_slot_2\n"
      "tap specs_button\ninspect RamSlots\n",
      rigOptions());
  ASSERT_EQ(r.status, 0) << lastLine(r);
  const json& bought = fields(r, "RamSlots");
  EXPECT_EQ(bought["slotTwo"], true);
  EXPECT_EQ(bought["slotOneInstalled"], 24);
  EXPECT_FALSE(shown(r, "ram_slot_2")) << "shown before the pass at 1.1 s";
  EXPECT_TRUE(shown(r, "ram_slot_2", 1));
  EXPECT_TRUE(shown(r, "ram_slot_2_button"));
  EXPECT_TRUE(shown(r, "ram_slot_1_button"));
  // The unlock only sets the flag: the record saved just before it still holds slot two locked,
  // and the memory shop unlocks it again when it activates.
  const json& restarted = fields(r, "RamSlots", 1);
  EXPECT_EQ(restarted["data"]["slotTwo"], false);
  EXPECT_EQ(restarted["data"]["slotOneInstalled"], 24);
  EXPECT_EQ(restarted["slotTwo"], true);
  EXPECT_TRUE(shown(r, "ram_slot_2", 2));
  const json& labels = fields(r, "RamSlots", 2);
  EXPECT_EQ(labels["ram1Text"]["text"], "DDR3 10GB");
  EXPECT_EQ(labels["ram2Text"]["text"], "DDR1 256MB");
  EXPECT_EQ(labels["ram3Text"]["text"], "N/A");
}

TEST(GPUSlots, BuyingTheSecondSlotShowsBothButtonsWithinATenthOfASecond) {
  ScriptHarness harness;
  writeBalance(harness, 1e13);
  auto r = harness.run(
      "launch main\ntap shop_gpu\nadvance 0.6\ntap gpu1_0\nadvance 0.1\nelement gpu_slot_one_button\n"
      "tap gpu1_34\nelement gpu_slot_one_button\nadvance 0.1\nelement gpu_slot_one_button\n"
      "element gpu_slot_two_button\ninspect GPUSlots\n",
      rigOptions());
  ASSERT_EQ(r.status, 0) << lastLine(r);
  EXPECT_FALSE(shown(r, "gpu_slot_one_button")) << "one slot has no buttons";
  EXPECT_FALSE(shown(r, "gpu_slot_one_button", 1)) << "the buttons wait for the pass";
  EXPECT_TRUE(shown(r, "gpu_slot_one_button", 2));
  EXPECT_TRUE(shown(r, "gpu_slot_two_button"));
  EXPECT_EQ(fields(r, "GPUSlots")["slotOne"], true);
  EXPECT_EQ(fields(r, "GPUSlots")["slotTwo"], true);
}

}  // namespace
}  // namespace coinrig::app
