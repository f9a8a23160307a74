/*
 * Turns the items drawn in a frame into an ordered list of controls and panels that a keyboard or
 * a screen reader can walk. update() takes a fingerprint of places and revisions, and when it
 * moved, rebuild() fills a second pair of lists that is swapped in only if it differs, with the
 * version raised. The focus is held both as an element and as an index: the element survives a new
 * order, the index says which neighbour to take when the element is gone. Moving the focus,
 * pressing and json() work on the lists last swapped in, so an index belongs to that version.
 */
#include "coinrig/runtime/Access.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>

#include <nlohmann/json.hpp>

#include "coinrig/runtime/PointerInput.h"
#include "coinrig/runtime/Runtime.h"
#include "coinrig/runtime/Viewport.h"

namespace coinrig::runtime {

namespace {

// Controls whose tops lie within this many units read as one line, left to right.
constexpr float kLine = 24;

// The shifts of h make the order count, so the same values met in another order give another
// fingerprint.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}
// Taken bit for bit: the smallest move of a control changes the fingerprint, with no tolerance.
std::uint64_t mix(std::uint64_t h, float v) { return mix(h, static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v))); }

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// An empty part adds no separator: "Fan", "" and "120" give "Fan, 120".
void append(std::string& out, std::string_view part) {
  if (part.empty()) return;
  if (!out.empty()) out += ", ";
  out += part;
}

// The search starts at the parent, so an element with a scroll view of its own is not taken for a
// row of itself. With nested lists the nearest one wins.
Element* scrollViewAround(Element* element) {
  for (Element* e = element->parent(); e != nullptr; e = e->parent())
    if (e->scrollView() != nullptr) return e;
  return nullptr;
}

// An element counts as within itself, and a null element is within nothing, so a hit test that
// found nothing can be passed straight in.
bool within(const Element* element, const Element* ancestor) {
  for (const Element* e = element; e != nullptr; e = e->parent())
    if (e == ancestor) return true;
  return false;
}

nlohmann::json rectJson(const Rect& r) { return {r.x0, r.y0, r.x1, r.y1}; }

// Position in the list counts: the same controls in another reading order are a change. Given both
// ends, std::equal also tells lists of different length apart.
bool sameControls(const std::vector<AccessControl>& a, const std::vector<AccessControl>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const AccessControl& x, const AccessControl& y) {
    return x.element == y.element && x.rect == y.rect && x.dialog == y.dialog && x.label == y.label;
  });
}

bool sameDialogs(const std::vector<AccessDialog>& a, const std::vector<AccessDialog>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const AccessDialog& x, const AccessDialog& y) {
    return x.element == y.element && x.rect == y.rect && x.title == y.title && x.text == y.text;
  });
}

}  // namespace

// Two frames of four bars around the control, the inner 3 units thick and the outer 6. A control
// from 100 to 200 across gets an inner frame reaching from 97 to 203 and an outer one from 91 to
// 209. Top and bottom bars span the full width and the side bars only the height between them, so
// no corner is covered twice.
std::array<RingBar, 8> focusRingBars(const Rect& c) {
  constexpr float kInner = 3;
  constexpr float kOuter = 9;
  const auto frame = [](const Rect& in, float by, Color color, RingBar* out) {
    const Rect o{in.x0 - by, in.y0 - by, in.x1 + by, in.y1 + by};
    out[0] = {{o.x0, in.y1, o.x1, o.y1}, color};  // top
    out[1] = {{o.x0, o.y0, o.x1, in.y0}, color};  // bottom
    out[2] = {{o.x0, in.y0, in.x0, in.y1}, color};  // left
    out[3] = {{in.x1, in.y0, o.x1, in.y1}, color};  // right
  };
  std::array<RingBar, 8> bars{};
  frame(c, kInner, kRingInner, bars.data());
  // Starts at the outer edge of the first frame and grows by the difference, so the ring ends
  // kOuter units from the control.
  frame({c.x0 - kInner, c.y0 - kInner, c.x1 + kInner, c.y1 + kInner}, kOuter - kInner, kRingOuter, bars.data() + 4);
  return bars;
}

// Returns true when the lists were replaced, and the version moves in just those cases. Two checks
// keep quiet frames cheap: first the revisions and places, then, after a rebuild, the lists
// themselves.
bool AccessView::update(const std::vector<DrawItem>& items) {
  Screen* screen = runtime_.screen();
  const ScreenIdentity identity = ScreenIdentity::of(screen);
  // Where the controls are: their transforms and clips, which scrolling and sliding move.
  std::uint64_t places = 0;
  for (const DrawItem& item : items) {
    // Only tappable items enter the fingerprint, so a decoration that merely moves does not cause
    // a rebuild.
    if (!item.element->tappable()) continue;
    const Affine& w = item.world;
    places = mix(places, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item.element)));
    for (float v : {w.a, w.b, w.c, w.d, w.tx, w.ty}) places = mix(places, v);
    if (item.clipped)
      for (float v : {item.clip.x0, item.clip.y0, item.clip.x1, item.clip.y1}) places = mix(places, v);
  }
  // The element pointers kept here belong to a screen that is no longer shown, so all of them are
  // dropped. Only the first such call reports a change; later ones find the lists already empty.
  if (screen == nullptr) {
    const bool had = !controls_.empty() || !dialogs_.empty();
    controls_.clear();
    dialogs_.clear();
    returns_.clear();
    focus_ = -1;
    focused_ = nullptr;
    screen_ = identity;
    if (had) ++version_;
    return had;
  }
  if (identity == screen_ && screen->treeRevision() == treeSeen_ && screen->textRevision() == textSeen_ &&
      places == placesSeen_)
    return false;
  const bool newScreen = !(identity == screen_);
  // Stored before the rebuild, so that a rebuild which finds nothing new is not repeated in the
  // next frame.
  screen_ = identity;
  treeSeen_ = screen->treeRevision();
  textSeen_ = screen->textRevision();
  placesSeen_ = places;
  // Focus and return targets point into the previous screen and must go before anything below
  // compares or follows them.
  if (newScreen) {
    returns_.clear();
    focused_ = nullptr;
    focus_ = -1;
  }
  rebuild(items);
  if (!newScreen && sameControls(built_, controls_) && sameDialogs(builtDialogs_, dialogs_)) return false;

  // Panels that went give the focus back; a panel that came takes it.
  for (const AccessDialog& gone : dialogs_) {
    // Up to the swap below, dialogs_ is still the old list and builtDialogs_ the new one.
    const bool stays = std::any_of(builtDialogs_.begin(), builtDialogs_.end(),
                                   [&](const AccessDialog& d) { return d.element == gone.element; });
    if (stays) continue;
    for (auto r = returns_.begin(); r != returns_.end(); ++r) {
      if (r->first != gone.element) continue;
      focused_ = r->second;
      returns_.erase(r);
      break;
    }
  }
  // The index in the old list, needed further down once that list has been swapped away.
  const int before = focus_;
  // Swapping keeps the old lists as buffers for the next rebuild, and the loop below still needs
  // the old panels, now in builtDialogs_, to tell which ones are new.
  std::swap(controls_, built_);
  std::swap(dialogs_, builtDialogs_);
  for (std::size_t d = 0; d < dialogs_.size(); ++d) {
    const bool known = std::any_of(builtDialogs_.begin(), builtDialogs_.end(),
                                   [&](const AccessDialog& old) { return old.element == dialogs_[d].element; });
    // Only a player who is on the controls (the keyboard, a screen reader) is taken along.
    if (known || newScreen || focused_ == nullptr) continue;
    // The panel's first control in reading order; a panel without controls leaves the focus where
    // it was.
    const auto first = std::find_if(controls_.begin(), controls_.end(),
                                    [&](const AccessControl& c) { return c.dialog == static_cast<int>(d); });
    if (first == controls_.end()) continue;
    // Remembers where the focus stood, so that it can go back when this panel closes.
    returns_.emplace_back(dialogs_[d].element, focused_);
    focused_ = first->element;
  }
  // Looked up again by element, since the same control may stand at another index in the new list.
  focus_ = indexOf(focused_);
  // The focused control went (a row bought and gone): the one that took its place.
  if (focus_ < 0 && focused_ != nullptr && before >= 0 && !controls_.empty()) {
    // With the last of five rows focused (index 4) and one row gone, min(4, 3) focuses the new
    // last row; a row gone from the middle leaves its index to the next one.
    focus_ = std::min(before, static_cast<int>(controls_.size()) - 1);
  }
  // Brings the element back in step with the index: either both name a control or neither does.
  focused_ = focus_ >= 0 ? controls_[static_cast<std::size_t>(focus_)].element : nullptr;
  ++version_;
  return true;
}

// Everything here reuses the vectors and strings of the builds before, so a frame whose
// texts changed (the balance, five times a second) allocates nothing once they have grown.
void AccessView::rebuild(const std::vector<DrawItem>& items) {
  // Cannot be null: update() returns before this call when there is no screen.
  Screen& screen = *runtime_.screen();
  const AccessData& data = screen.access();
  // The visible area the screen is laid out for, which a tall phone or a window on its side widens.
  const Vec2 canvasSize = runtime_.shape().canvas;
  const Rect area{0, 0, canvasSize.x, canvasSize.y};

  std::size_t dialogs = 0;
  for (const std::string& name : data.dialogs) {
    Element* panel = screen.find(name);
    if (panel == nullptr || !panel->shown()) continue;
    if (builtDialogs_.size() <= dialogs) builtDialogs_.emplace_back();
    // The slot may still hold another panel from an earlier build, so every field is reset before
    // it is filled.
    AccessDialog& dialog = builtDialogs_[dialogs++];
    dialog.element = panel;
    dialog.rect = {};
    dialog.title.clear();
    dialog.text.clear();
    for (const DrawItem& item : items) {
      if (item.element == panel) dialog.rect = boundsOf(item.world, localRect(*panel)).intersect(area);
      // Its title: what the data calls it, else its first text.
      if (dialog.title.empty() && item.element->label() != nullptr && within(item.element, panel))
        dialog.title = item.element->label()->text();
    }
    // Must come before the next loop, which leaves out the text equal to the title.
    if (auto named = data.names.find(name); named != data.names.end()) dialog.title = named->second;
    // What it says beside its title and its controls.
    for (const DrawItem& item : items) {
      const Label* label = item.element->label();
      // Fully transparent text is skipped, as nobody sees it; text inside a control is left out
      // below, because the control's own label carries it.
      if (label == nullptr || label->text().empty() || label->color()[3] <= 0 || !within(item.element, panel)) continue;
      if (label->text() == dialog.title || tapTargetOf(item.element) != nullptr) continue;
      append(dialog.text, label->text());
    }
  }
  builtDialogs_.resize(dialogs);

  // Whether a list shows at all, asked once per list.
  lists_.clear();
  const auto listShows = [&](Element* list, const Rect& clip) {
    for (const auto& [known, shows] : lists_)
      if (known == list) return shows;
    const Rect visible = clip.intersect(area);
    // The list counts as showing when a hit at the centre of its visible part lands on it or on
    // something inside it, so a panel covering that point silences the rows scrolled out of view.
    const bool shows = !visible.empty() && within(hitTest(items, visible.centre()), list);
    lists_.emplace_back(list, shows);
    return shows;
  };

  std::size_t count = 0;
  for (const DrawItem& item : items) {
    Element* element = item.element;
    if (!element->tappable()) continue;
    // The whole box, uncut, is kept beside the visible part: the order and scrolling into view
    // need to know where a row really lies.
    const Rect placed = boundsOf(item.world, localRect(*element));
    Rect visible = placed.intersect(area);
    if (item.clipped) visible = visible.intersect(item.clip);
    Element* list = item.clipped ? scrollViewAround(element) : nullptr;
    // A control with a visible part is kept if its centre hits it; touchReach() is asked only when
    // something else lies at the centre.
    if (visible.empty()) {
      // A row scrolled out of its list is still read, in the list's order, while the list shows.
      if (list == nullptr || !listShows(list, item.clip)) continue;
      // One and the same empty rect for each row out of view, whatever the intersection left.
      visible = {};
    } else if (tapTargetOf(hitTest(items, visible.centre())) != element &&
               touchReach(items, *element, canvasSize).kind != TouchReach::Kind::Touchable) {
      continue;  // under a panel or another control
    }
    // found_ never shrinks, to keep its strings; only the first `count` entries belong to this
    // build.
    if (found_.size() <= count) found_.emplace_back();
    Found& f = found_[count];
    f.index = count++;
    AccessControl& control = f.control;
    control.element = element;
    control.rect = visible;
    control.placed = placed;
    control.dialog = -1;
    labelInto(*element, control.label);
    // There is no early exit, so a control inside two nested panels goes to the one listed later
    // in the data.
    for (std::size_t d = 0; d < builtDialogs_.size(); ++d)
      if (within(element, builtDialogs_[d].element)) control.dialog = static_cast<int>(d);
    // A list's rows read in the list's place, a panel's controls together in the panel's.
    f.key = {std::round(placed.y1 / kLine), placed.x0, std::round(placed.y1 / kLine), placed.x0};
    if (list != nullptr) {
      const Rect around = boundsOf(worldTransform(*list), localRect(*list));
      // The list's own top and left edge place all its rows together; among themselves they sort
      // by their exact tops.
      f.key = {std::round(around.y1 / kLine), around.x0, placed.y1, placed.x0};
    }
    if (control.dialog >= 0) {
      const Rect& panel = builtDialogs_[static_cast<std::size_t>(control.dialog)].rect;
      // Replaces only the outer half of the key, so controls within the panel keep their own
      // order.
      f.key.band = std::round(panel.y1 / kLine);
      f.key.x = panel.x0;
    }
  }
  order_.resize(count);
  for (std::size_t i = 0; i < count; ++i) order_[i] = &found_[i];
  // y points up, so bands and tops are negated to read from the top down. Tops at 1200 and 1190
  // both round to band 50 and go left to right. The draw index settles ties, which keeps the order
  // the same from frame to frame.
  std::sort(order_.begin(), order_.end(), [](const Found* a, const Found* b) {
    const Key& p = a->key;
    const Key& q = b->key;
    return std::tuple(-p.band, p.x, -p.inner, p.x0, a->index) < std::tuple(-q.band, q.x, -q.inner, q.x0, b->index);
  });
  built_.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    AccessControl& from = order_[k]->control;
    AccessControl& to = built_[k];
    to.element = from.element;
    to.rect = from.rect;
    to.placed = from.placed;
    to.dialog = from.dialog;
    to.label.swap(from.label);  // both keep their room
  }
}

// Joins the control's texts, then the words for its pictures. Texts "Fan" and "120" with a picture
// worded "locked" give "Fan, 120, locked"; if the data names the control "Buy {}", the result is
// "Buy Fan, 120, locked".
void AccessView::labelInto(const Element& control, std::string& out) {
  const AccessData& data = control.screen().access();
  out.clear();
  states_.clear();  // the words for its pictures, after its texts
  // What the data calls it: the whole label, or with "{}" where its own texts go.
  const auto named = data.names.find(control.name());
  const bool ownTexts = named == data.names.end() || named->second.find("{}") != std::string::npos;
  // Its texts and the words for its pictures, in tree order, not those of a control inside it.
  const auto visit = [&](const Element& e, auto&& self) -> void {
    // A control nested in this one has an entry of its own, so its whole subtree is left out.
    if (&e != &control && e.tappable()) return;
    if (ownTexts) {
      if (const Label* label = e.label(); label != nullptr && !label->text().empty() && label->color()[3] > 0) {
        const std::string* form = nullptr;
        // The first suffix that matches decides, so the order of data.labels matters. A form
        // without "{}" leaves the text as it is.
        for (const auto& [suffix, text] : data.labels) {
          if (endsWith(e.name(), suffix)) {
            form = &text;
            break;
          }
        }
        const std::size_t at = form != nullptr ? form->find("{}") : std::string::npos;
        if (at == std::string::npos) {
          append(out, label->text());
        } else {
          if (!out.empty()) out += ", ";
          out += std::string_view(*form).substr(0, at);
          out += label->text();
          out += std::string_view(*form).substr(at + 2);
        }
      }
    }
    // Read even when the data gives a fixed name, since a picture may tell a state that the name
    // cannot.
    if (const Image* image = e.image(); image != nullptr && image->enabled()) {
      if (auto words = data.pictures.find(image->picture()); words != data.pictures.end()) append(states_, words->second);
    }
    for (const Element* child : e.children())
      if (child->activeSelf() && !child->destroyed()) self(*child, self);
  };
  visit(control, visit);
  if (named != data.names.end()) {
    const std::string_view form = named->second;
    const auto at = form.find("{}");
    if (at == std::string_view::npos) {
      out = form;
    } else {
      // Built in a separate buffer because `out` is itself the piece put in the middle; the swap
      // lets both keep their room.
      piece_.assign(form.substr(0, at));
      piece_ += out;
      piece_ += form.substr(at + 2);
      out.swap(piece_);
    }
  }
  append(out, states_);
  // An empty name is harmless here: out[0] is then the terminating null, which the range check
  // leaves alone.
  if (out.empty()) {
    // "tutorial_replay" reads "Tutorial replay".
    out = control.name();
    for (char& c : out)
      if (c == '_') c = ' ';
    if (out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  }
  for (char& c : out)
    if (c == '\n') c = ' ';
}

int AccessView::indexOf(const Element* element) const {
  if (element == nullptr) return -1;
  for (std::size_t i = 0; i < controls_.size(); ++i)
    if (controls_[i].element == element) return static_cast<int>(i);
  return -1;
}

// Wraps at both ends: with five controls, going back from index 0 gives (0 + 4) % 5 = 4. Without a
// focus it starts at the first control, or at the last when going backwards.
void AccessView::focusNext(bool backwards) {
  if (controls_.empty()) {
    setFocus(-1);
    return;
  }
  const int n = static_cast<int>(controls_.size());
  // Inside a panel that is up, the focus stays among its controls.
  const int dialog = focus_ >= 0 ? controls_[static_cast<std::size_t>(focus_)].dialog : -1;
  int at = focus_;
  // At most n steps, which lead back to the start, so the only control of a panel keeps the focus.
  for (int step = 0; step < n; ++step) {
    at = at < 0 ? (backwards ? n - 1 : 0) : (at + (backwards ? n - 1 : 1)) % n;
    if (dialog < 0 || controls_[static_cast<std::size_t>(at)].dialog == dialog) break;
  }
  setFocus(at);
}

// Any index outside the list clears the focus. A valid one also scrolls its row into view, which
// update() does not do when it moves the focus itself.
void AccessView::setFocus(int index) {
  if (index < 0 || index >= static_cast<int>(controls_.size())) {
    focus_ = -1;
    focused_ = nullptr;
    return;
  }
  focus_ = index;
  focused_ = controls_[static_cast<std::size_t>(index)].element;
  scrollIntoView(controls_[static_cast<std::size_t>(index)]);
}

void AccessView::scrollIntoView(const AccessControl& control) {
  Element* list = scrollViewAround(control.element);
  if (list == nullptr) return;
  const Rect view = boundsOf(worldTransform(*list), localRect(*list));
  // With the view's top at 1000 and the row's at 1060, the offset changes by -60; a row ending 20
  // units below the view changes it by +20.
  const Rect row = control.placed;
  // y up: a row above the view wants the content lower (a smaller offset).
  if (row.y1 > view.y1) scrollBy(*list->scrollView(), -(row.y1 - view.y1));
  else if (row.y0 < view.y0) scrollBy(*list->scrollView(), view.y0 - row.y0);
}

bool AccessView::press() { return press(focus_); }

bool AccessView::press(int index) {
  Screen* screen = runtime_.screen();
  if (screen == nullptr || index < 0 || index >= static_cast<int>(controls_.size())) return false;
  Element* element = controls_[static_cast<std::size_t>(index)].element;
  // The list dates from the last update(), and the element may have been hidden or destroyed
  // since.
  if (element->destroyed() || !element->shown()) return false;
  return screen->tap(*element);
}

// Empty without a focus, and also for a focused row that is scrolled out of its list.
Rect AccessView::focusRect() const {
  if (focus_ < 0 || focus_ >= static_cast<int>(controls_.size())) return {};
  return controls_[static_cast<std::size_t>(focus_)].rect;
}

std::string AccessView::json() const {
  nlohmann::json out = {{"version", version_}, {"focus", focus_}};
  nlohmann::json& controls = out["controls"] = nlohmann::json::array();
  for (const AccessControl& c : controls_)
    controls.push_back({{"name", c.element->name()}, {"label", c.label}, {"rect", rectJson(c.rect)}, {"dialog", c.dialog}});
  nlohmann::json& dialogs = out["dialogs"] = nlohmann::json::array();
  for (const AccessDialog& d : dialogs_)
    dialogs.push_back({{"name", d.element->name()}, {"title", d.title}, {"text", d.text}, {"rect", rectJson(d.rect)}});
  // The replace handler puts a substitute character for invalid UTF-8, where dump() would
  // otherwise throw.
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Reads the elements as they are now, not the lists of the last update(); names that are missing,
// hidden or without a label are left out.
std::string AccessView::statusJson() const {
  nlohmann::json out = nlohmann::json::object();
  if (Screen* screen = runtime_.screen()) {
    for (const std::string& name : screen->access().status) {
      const Element* element = screen->find(name);
      if (element != nullptr && element->shown() && element->label() != nullptr) out[name] = element->label()->text();
    }
  }
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace coinrig::runtime
