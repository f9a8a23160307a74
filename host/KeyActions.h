#pragma once

// The game's keys, one mapping for every front end: the window turns its key events into
// key names and the browser forwards its keydown events' `key`, both to `pressKey`.

#include <string_view>

namespace coinrig::runtime {
class AccessView;
}

namespace coinrig::app {

class GameHost;

enum class KeyOutcome {
  Ignored,  // not one of the game's keys, or nothing to do now
  Handled,
  Quit,  // Escape with no panel open: the front end closes the game
};

// Key names as SDL's key names and the browser's KeyboardEvent.key spell them. The screen
// data says which control each key presses (`"key"`) and which controls close a panel
// (`"closes"`): "Escape" closes the topmost open panel and quits only when none is open.
// "Up"/"ArrowUp", "Down"/"ArrowDown", "PageUp", "PageDown" scroll the list on screen.
// "Tab" and "Shift+Tab" move the focus through the controls, "Enter", "Return", "Space"
// press the focused control. Letters in either case.
KeyOutcome pressKey(GameHost& host, std::string_view key);
// The screen's controls and focus as assistive technology sees them, brought up to date.
runtime::AccessView& accessNow(GameHost& host);
// Whether `key` is one of the screen's keys or one a control of the shown screen declares,
// whatever it would do now.
bool isGameKey(GameHost& host, std::string_view key);

// The back gesture: closes the topmost open panel, as Escape does, but never the game. True
// when it closed one.
bool closeTopmost(GameHost& host);
// Whether a panel is open that Escape and the back gesture would close.
bool panelOpen(GameHost& host);

}  // namespace coinrig::app
