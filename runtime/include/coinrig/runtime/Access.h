#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "coinrig/runtime/Scene.h"

namespace coinrig::runtime {

class Runtime;

// The focus ring both renderers draw around the focused control: a bright band outside a
// dark one, so it shows on light and dark controls alike.
struct RingBar {
  Rect rect;
  Color color;
};
inline constexpr Color kRingOuter{1.0f, 0.83f, 0.0f, 1.0f};
inline constexpr Color kRingInner{0.0f, 0.0f, 0.0f, 1.0f};
std::array<RingBar, 8> focusRingBars(const Rect& control);

// One control a player can press now, as assistive technology and the keyboard see it.
struct AccessControl {
  Element* element = nullptr;
  Rect rect;          // where it shows, cut to the canvas and its lists; empty when scrolled out
  std::string label;  // its texts and state, e.g. "i3-2100, price 200, 0 owned, +1/S, affordable"
  int dialog = -1;    // the panel it belongs to (an index into dialogs()), or -1
  Rect placed;        // its whole rectangle, scrolled out or not
};

// A panel that is up: its element, its title and where it shows.
struct AccessDialog {
  Element* element = nullptr;
  std::string title;
  std::string text;  // its other texts, in reading order
  Rect rect;
};

// The screen as assistive technology and the keyboard see it: every control that a finger
// could press now (shown, on the canvas or in a list that is, not under a panel), in reading
// order (top to bottom, then left to right; a list's rows in the list's place), with a label
// made of the screen data's own texts and the words its "access" key gives; the panels that
// are up; and which control has the keyboard's focus.
//
// `update` is called with the draw list of the frame. It does nothing while the screen's
// tree, its texts and the controls' places stay as they were, so a steady frame costs one
// pass over the draw list without a transform; `version` moves only when what it describes
// changed. A panel that comes up takes the focus to its first control; when it goes, the
// focus goes back to where it was.
class AccessView {
 public:
  explicit AccessView(Runtime& runtime) : runtime_(runtime) {}

  // True when the description changed (and `version` moved).
  bool update(const std::vector<DrawItem>& items);
  std::uint64_t version() const { return version_; }
  const std::vector<AccessControl>& controls() const { return controls_; }
  const std::vector<AccessDialog>& dialogs() const { return dialogs_; }
  // The description as JSON, for the page: {"version", "focus", "controls": [{"name",
  // "label", "rect": [x0, y0, x1, y1], "dialog"}], "dialogs": [{"name", "title", "text",
  // "rect"}]}.
  std::string json() const;
  // The screen's status texts (the balance, the rate), as {"NAME": "TEXT", ...}.
  std::string statusJson() const;

  // The control with the keyboard's focus, or -1.
  int focus() const { return focus_; }
  // Moves the focus to the next control in reading order (the previous one backwards),
  // round from the last to the first; from no focus to the first (the last).
  void focusNext(bool backwards);
  // Focuses control `index` (-1: none). A row of a list is scrolled into view.
  void setFocus(int index);
  // Presses the focused control (or `index`) as a tap would: false when there is none.
  bool press();
  bool press(int index);
  // Where the focus ring goes (empty without focus): the focused control's rectangle.
  Rect focusRect() const;

 private:
  void rebuild(const std::vector<DrawItem>& items);
  void labelInto(const Element& control, std::string& out);
  static void scrollIntoView(const AccessControl& control);
  int indexOf(const Element* element) const;

  Runtime& runtime_;
  ScreenIdentity screen_;
  std::uint64_t treeSeen_ = ~std::uint64_t{0};
  std::uint64_t textSeen_ = ~std::uint64_t{0};
  std::uint64_t placesSeen_ = 0;
  std::uint64_t version_ = 0;
  std::vector<AccessControl> controls_;
  std::vector<AccessDialog> dialogs_;
  std::vector<AccessControl> built_;  // the next description, compared with the last
  std::vector<AccessDialog> builtDialogs_;
  // The rebuild's own room, kept from one to the next.
  struct Key {
    float band, x, inner, x0;
  };
  struct Found {
    Key key{};
    std::size_t index = 0;
    AccessControl control;
  };
  std::vector<Found> found_;
  std::vector<Found*> order_;
  std::vector<std::pair<Element*, bool>> lists_;
  std::string states_;
  std::string piece_;
  int focus_ = -1;
  Element* focused_ = nullptr;
  // The focus before each panel that is up took it, innermost last.
  std::vector<std::pair<Element*, Element*>> returns_;  // panel, control focused before
};

}  // namespace coinrig::runtime
