#include "KeyActions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "GameHost.h"
#include "coinrig/runtime/PointerInput.h"
#include "coinrig/runtime/Screen.h"
#include "shell/SlideMenu.h"

namespace coinrig::app {

namespace {

// The keys that tap an element: the shop tabs, then the toggles.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kTaps = {{
    {"1", "shop_cpu"},
    {"2", "shop_gpu"},
    {"3", "shop_ram"},
    {"4", "shop_psu"},
    {"5", "shop_cooling"},
    {"M", "mute_button"},
    {"F", "format_button"},
    {"B", "buy_amount"},
}};

// The keys that act on the screen itself.
constexpr std::array<std::string_view, 7> kScreenKeys = {"Escape",    "Up",     "ArrowUp", "Down",
                                                         "ArrowDown", "PageUp", "PageDown"};

// One arrow press moves a list as far as one notch of the mouse wheel.
constexpr float kArrowStep = 130;

// The four-iterator form makes names of different length unequal. The casts are needed because
// tolower() is undefined for negative char values.
bool sameKey(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) ==
                                                std::tolower(static_cast<unsigned char>(y)); });
}

// A tap on a shown, bound element, as a pointer would make it.
bool tapShown(runtime::Screen& screen, std::string_view name) {
  runtime::Element* element = screen.find(name);
  if (element == nullptr || !element->shown() || !element->tappable()) return false;
  return screen.tap(*element);
}

// Null both when the screen has no such element and when the element carries no slide menu.
game::SlideMenu* slideMenuOn(runtime::Screen& screen, std::string_view name) {
  runtime::Element* element = screen.find(name);
  return element != nullptr ? element->getComponent<game::SlideMenu>() : nullptr;
}

// The panels Escape closes, topmost first: each is closed by its own close control.
constexpr std::array<std::string_view, 4> kCloseControls = {"stats_close", "leaderboard_close", "tutorial_close",
                                                            "offline_collect"};

// One press closes one thing, tried in a fixed order: a playing ad, the panels, the leaderboard,
// an open slide menu. Quit is reached only when none of them took the key. The screen may be null;
// ads and the leaderboard are still checked then.
KeyOutcome escape(GameHost& host, runtime::Screen* screen) {
  if (host.ads().playing()) {
    host.ads().closePlaying();
    return KeyOutcome::Handled;
  }
  if (screen != nullptr) {
    for (std::string_view control : kCloseControls) {
      // A hidden panel's control refuses the tap, so the loop moves on to the next name.
      if (tapShown(*screen, control)) return KeyOutcome::Handled;
    }
  }
  if (host.games().leaderboardShown()) {
    host.games().closeLeaderboard();
    return KeyOutcome::Handled;
  }
  if (screen != nullptr) {
    for (std::string_view menu : {"overclock_menu", "main_menu"}) {
      game::SlideMenu* slide = slideMenuOn(*screen, menu);
      if (slide != nullptr && slide->isOpen() && slide->element().shown()) {
        slide->Close();
        return KeyOutcome::Handled;
      }
    }
  }
  return KeyOutcome::Quit;
}

// The scroll view of the list on screen: the first shown one in the tree.
runtime::ScrollView* shownList(runtime::Element& element) {
  // An inactive or destroyed element rules out its whole subtree. Otherwise the search is depth
  // first, with a parent's own view taken before those of its children.
  if (!element.activeSelf() || element.destroyed()) return nullptr;
  if (runtime::ScrollView* view = element.scrollView(); view != nullptr && element.shown()) return view;
  for (runtime::Element* child : element.children()) {
    if (runtime::ScrollView* view = shownList(*child)) return view;
  }
  return nullptr;
}

// The sign of by gives the direction, -1 being up. With pages set, the distance is the view's own
// height, so a view 600 units high moves 600 where an arrow moves 130.
KeyOutcome scroll(runtime::Screen* screen, float by, bool pages) {
  if (screen == nullptr) return KeyOutcome::Ignored;
  runtime::ScrollView* view = shownList(screen->root());
  if (view == nullptr) return KeyOutcome::Ignored;
  runtime::scrollBy(*view, by * (pages ? view->element().size().y : kArrowStep));
  return KeyOutcome::Handled;
}

}  // namespace

KeyOutcome pressKey(GameHost& host, std::string_view key) {
  runtime::Screen* screen = host.runtime().screen();
  if (sameKey(key, "Escape")) return escape(host, screen);
  if (sameKey(key, "Up") || sameKey(key, "ArrowUp")) return scroll(screen, -1, false);
  if (sameKey(key, "Down") || sameKey(key, "ArrowDown")) return scroll(screen, 1, false);
  if (sameKey(key, "PageUp")) return scroll(screen, -1, true);
  if (sameKey(key, "PageDown")) return scroll(screen, 1, true);
  if (screen == nullptr) return KeyOutcome::Ignored;

  for (const auto& [name, element] : kTaps) {
    if (!sameKey(key, name)) continue;
    const bool tab = name.size() == 1 && name[0] >= '1' && name[0] <= '5';
    if (!tapShown(*screen, element)) return KeyOutcome::Ignored;
    // A shop tab also brings the menu up, so the list it picks is seen.
    if (tab) {
      if (game::SlideMenu* menu = slideMenuOn(*screen, "main_menu"); menu != nullptr && !menu->isOpen()) {
        menu->OpenClose();
      }
    }
    return KeyOutcome::Handled;
  }
  return KeyOutcome::Ignored;
}

bool isGameKey(std::string_view key) {
  return std::any_of(kScreenKeys.begin(), kScreenKeys.end(), [&](std::string_view name) { return sameKey(key, name); }) ||
         std::any_of(kTaps.begin(), kTaps.end(), [&](const auto& tap) { return sameKey(key, tap.first); });
}

}  // namespace coinrig::app
