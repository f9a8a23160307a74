#include "KeyActions.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "GameHost.h"
#include "coinrig/runtime/Access.h"
#include "coinrig/runtime/PointerInput.h"
#include "coinrig/runtime/Screen.h"
#include "shell/SlideMenu.h"

namespace coinrig::app {

namespace {

// The keys that act on the screen itself.
constexpr std::array<std::string_view, 7> kScreenKeys = {"Escape",    "Up",     "ArrowUp", "Down",
                                                         "ArrowDown", "PageUp", "PageDown"};

// One arrow press moves a list as far as one notch of the mouse wheel.
constexpr float kArrowStep = 130;

bool sameKey(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) ==
                                                std::tolower(static_cast<unsigned char>(y)); });
}

// A panel is open while it shows and, for a sliding menu, while it is slid open.
bool isOpen(const runtime::Element& panel) {
  if (!panel.shown()) return false;
  const auto* slide = panel.getComponent<game::SlideMenu>();
  return slide == nullptr || slide->isOpen();
}

// The close control of the topmost open panel, in drawing order from the top.
runtime::Element* topmostClose(runtime::Screen& screen) {
  const auto& controls = screen.controls();
  for (std::size_t i = controls.size(); i-- > 0;) {
    const auto& c = controls[i];
    const bool closes = c.panel != nullptr || sameKey(c.key, "Escape");
    if (!closes || !c.control->shown()) continue;
    if (c.panel != nullptr && !isOpen(*c.panel)) continue;
    return c.control;
  }
  return nullptr;
}

// The screen's own close controls first (the services' overlays among them); the services
// themselves answer for a screen that does not show them.
bool closeTopmost(GameHost& host, runtime::Screen* screen) {
  if (screen != nullptr) {
    if (runtime::Element* control = topmostClose(*screen); control != nullptr && screen->tap(*control)) return true;
  }
  if (host.ads().playing()) {
    host.ads().closePlaying();
    return true;
  }
  if (host.games().leaderboardShown()) {
    host.games().closeLeaderboard();
    return true;
  }
  return false;
}

// The scroll view of the list on screen: the first shown one in the tree.
runtime::ScrollView* shownList(runtime::Element& element) {
  if (!element.activeSelf() || element.destroyed()) return nullptr;
  if (runtime::ScrollView* view = element.scrollView(); view != nullptr && element.shown()) return view;
  for (runtime::Element* child : element.children()) {
    if (runtime::ScrollView* view = shownList(*child)) return view;
  }
  return nullptr;
}

KeyOutcome scroll(runtime::Screen* screen, float by, bool pages) {
  if (screen == nullptr) return KeyOutcome::Ignored;
  runtime::ScrollView* view = shownList(screen->root());
  if (view == nullptr) return KeyOutcome::Ignored;
  runtime::scrollBy(*view, by * (pages ? view->element().size().y : kArrowStep));
  return KeyOutcome::Handled;
}

// The keyboard's focus: Tab and Shift+Tab move it through the controls in reading order,
// Enter and Space press the focused one.
constexpr std::array<std::string_view, 7> kFocusKeys = {"Tab", "Shift+Tab", "Enter", "Return",
                                                        "Keypad Enter", "Space", " "};

bool isFocusKey(std::string_view key) {
  return std::any_of(kFocusKeys.begin(), kFocusKeys.end(), [&](std::string_view name) { return sameKey(key, name); });
}

KeyOutcome focusKey(GameHost& host, std::string_view key) {
  runtime::AccessView& view = accessNow(host);
  if (sameKey(key, "Tab") || sameKey(key, "Shift+Tab")) {
    view.focusNext(sameKey(key, "Shift+Tab"));
    return view.focus() >= 0 ? KeyOutcome::Handled : KeyOutcome::Ignored;
  }
  return view.press() ? KeyOutcome::Handled : KeyOutcome::Ignored;
}

}  // namespace

runtime::AccessView& accessNow(GameHost& host) {
  auto& view = host.runtime().extension<runtime::AccessView>();
  runtime::SceneWalk walk;
  if (runtime::Screen* screen = host.runtime().screen()) view.update(walk.walk(screen->root()));
  else view.update({});
  return view;
}

KeyOutcome pressKey(GameHost& host, std::string_view key) {
  runtime::Screen* screen = host.runtime().screen();
  if (screen != nullptr && isFocusKey(key)) return focusKey(host, key);
  if (sameKey(key, "Escape")) return closeTopmost(host, screen) ? KeyOutcome::Handled : KeyOutcome::Quit;
  if (sameKey(key, "Up") || sameKey(key, "ArrowUp")) return scroll(screen, -1, false);
  if (sameKey(key, "Down") || sameKey(key, "ArrowDown")) return scroll(screen, 1, false);
  if (sameKey(key, "PageUp")) return scroll(screen, -1, true);
  if (sameKey(key, "PageDown")) return scroll(screen, 1, true);
  if (screen == nullptr || key.empty()) return KeyOutcome::Ignored;
  // The topmost shown control of that key.
  const auto& controls = screen->controls();
  for (std::size_t i = controls.size(); i-- > 0;) {
    const auto& c = controls[i];
    if (!sameKey(key, c.key) || !c.control->shown()) continue;
    return screen->tap(*c.control) ? KeyOutcome::Handled : KeyOutcome::Ignored;
  }
  return KeyOutcome::Ignored;
}

bool isGameKey(GameHost& host, std::string_view key) {
  if (std::any_of(kScreenKeys.begin(), kScreenKeys.end(), [&](std::string_view name) { return sameKey(key, name); }))
    return true;
  if (isFocusKey(key)) return true;
  const runtime::Screen* screen = host.runtime().screen();
  return screen != nullptr && !key.empty() &&
         std::any_of(screen->controls().begin(), screen->controls().end(),
                     [&](const runtime::DeclaredControl& control) { return sameKey(key, control.key); });
}

bool closeTopmost(GameHost& host) { return closeTopmost(host, host.runtime().screen()); }

bool panelOpen(GameHost& host) {
  if (host.ads().playing() || host.games().leaderboardShown()) return true;
  runtime::Screen* screen = host.runtime().screen();
  return screen != nullptr && topmostClose(*screen) != nullptr;
}

}  // namespace coinrig::app
