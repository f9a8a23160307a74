// The keyboard's focus in the window and in scripts: Tab and Shift+Tab through the controls
// in reading order, Enter and Space pressing the focused one as a tap does, and the ring
// drawn around it.

#include <SDL.h>
#include <gtest/gtest.h>

#include "ScriptHarness.h"
#include "WindowHarness.h"
#include "KeyActions.h"
#include "coinrig/runtime/Access.h"

namespace coinrig::app {
namespace {

void pushKey(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = key;
  event.key.keysym.mod = mod;
  SDL_PushEvent(&event);
}

TEST(KeyboardFocusTest, TabEnterAndShiftTabInTheWindowWithTheRingDrawn) {
  WindowHarness h;
  GameWindow& w = h.open();
  runtime::AccessView& view = accessNow(w.host());
  const auto& controls = view.controls();
  ASSERT_GT(controls.size(), 5u);
  // From no focus Tab reaches the first control, then each one after it.
  for (std::size_t i = 0; i < 3; ++i) {
    pushKey(SDLK_TAB);
    h.run(0.05);
    ASSERT_EQ(view.focus(), static_cast<int>(i));
  }
  pushKey(SDLK_TAB, KMOD_LSHIFT);
  h.run(0.05);
  EXPECT_EQ(view.focus(), 1);
  EXPECT_EQ(controls[1].element->name(), "mute_button");

  // The ring: the bright band just outside the control, the control itself as drawn.
  const runtime::Rect r = controls[1].rect;
  const auto ring = w.pixelAt({(r.x0 + r.x1) / 2, r.y1 + 6});
  EXPECT_GT(ring[0], 230);
  EXPECT_GT(ring[1], 190);
  EXPECT_LT(ring[2], 40);

  const bool muted = w.host().runtime().screen()->find("mute_button")->image()->picture() == "ui/sound_off";
  pushKey(SDLK_RETURN);
  h.run(0.1);
  EXPECT_NE(w.host().runtime().screen()->find("mute_button")->image()->picture() == "ui/sound_off", muted);
  // Space presses it again.
  pushKey(SDLK_SPACE);
  h.run(0.1);
  EXPECT_EQ(w.host().runtime().screen()->find("mute_button")->image()->picture() == "ui/sound_off", muted);
}

TEST(KeyboardFocusTest, ScriptKeysWalkTheControlsAndAPanelTakesAndGivesBackTheFocus) {
  ScriptHarness h;
  const auto first = h.run("launch main\nadvance 2\naccess\n");
  ASSERT_EQ(first.status, 0);
  const auto& controls = first.out("access")["access"]["controls"];
  int stats = -1;
  for (std::size_t i = 0; i < controls.size(); ++i)
    if (controls[i]["name"] == "stats_button") stats = static_cast<int>(i);
  ASSERT_GE(stats, 0);
  std::string script = "launch main\nadvance 2\n";
  for (int i = 0; i <= stats; ++i) script += "key Tab\n";
  script += "access\nkey Enter\nadvance 0.5\naccess\nkey Enter\nadvance 0.5\naccess\nkey Shift+Tab\naccess\n";
  const auto result = h.run(script);
  ASSERT_EQ(result.status, 0) << result.lines.back().dump();
  const auto focusName = [&](std::size_t n) {
    const auto& a = result.out("access", n)["access"];
    return a["focus"].get<int>() < 0 ? std::string() : a["controls"][a["focus"].get<std::size_t>()]["name"].get<std::string>();
  };
  EXPECT_EQ(focusName(0), "stats_button");
  EXPECT_EQ(focusName(1), "stats_close");  // the panel came up and took the focus
  EXPECT_EQ(result.out("access", 1)["access"]["dialogs"][0]["title"], "STATISTICS");
  EXPECT_EQ(focusName(2), "stats_button");  // and gave it back as it went
  EXPECT_EQ(focusName(3), controls[static_cast<std::size_t>(stats - 1)]["name"].get<std::string>());
}

}  // namespace
}  // namespace coinrig::app
