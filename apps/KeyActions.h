#pragma once

// The game's keys, one mapping for every front end: the window turns its key events into
// key names and the browser forwards its keydown events' `key`, both to `pressKey`.

#include <string_view>

namespace coinrig::app {

class GameHost;

enum class KeyOutcome {
  Ignored,  // not one of the game's keys, or nothing to do now
  Handled,
  Quit,  // Escape with no panel open: the front end closes the game
};

// Key names as SDL's key names and the browser's KeyboardEvent.key spell them: "1" to "5"
// (the shop tabs), "M" (mute), "F" (number format), "B" (bulk amount), "Escape" (closes the
// topmost panel, and quits only when none is open), "Up"/"ArrowUp", "Down"/"ArrowDown",
// "PageUp", "PageDown" (scroll the list on screen). Letters in either case.
KeyOutcome pressKey(GameHost& host, std::string_view key);
// Whether `key` is one of the names above, whatever it would do now.
bool isGameKey(std::string_view key);

}  // namespace coinrig::app
