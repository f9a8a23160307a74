#pragma once

// Small components of the screen's own looks, beside the game's rules: they close and bring
// back the tutorial overlay, mark the selected tab, show an element only with another and
// keep a dragged panel on the canvas.

#include <cstdint>
#include <string>
#include <vector>

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

class Tutorial;

// The tutorial overlay (the character with its bubble and the highlight masks) can be
// closed by the player, leaves by itself after the last step and comes back with the
// replay control.
class TutorialOverlay : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "TutorialOverlay";
  template <class V>
  static void describe(V& v) {
    v.authored("tutorial", &TutorialOverlay::tutorial);
    v.authored("parts", &TutorialOverlay::parts);
    v.authored("lastStep", &TutorialOverlay::lastStep);
    v.state("closed", &TutorialOverlay::closed);
    v.op("close", &TutorialOverlay::close);
    v.op("open", &TutorialOverlay::open);
    v.op("afterTap", &TutorialOverlay::afterTap);
  }

  void close();
  void open();
  // After a tap on the bubble: the overlay leaves once the tutorial's last step has run.
  void afterTap();

 private:
  Tutorial* tutorial = nullptr;
  std::vector<runtime::Element*> parts;
  std::int32_t lastStep = 13;
  bool closed = false;
};

// Gives the tab whose page is shown its selected picture and every other tab its plain
// one, on every GUI pass, whoever switched the pages.
class TabSelect : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "TabSelect";
  template <class V>
  static void describe(V& v) {
    v.authored("tabs", &TabSelect::tabs);
    v.authored("pages", &TabSelect::pages);
    v.authored("picture", &TabSelect::picture);
    v.authored("selectedPicture", &TabSelect::selectedPicture);
  }

  void activate() override;
  void gui() override;

 private:
  std::vector<runtime::Element*> tabs;
  std::vector<runtime::Element*> pages;
  std::string picture;
  std::string selectedPicture;
};

// Shows `targets` exactly while `source` is shown (and, with `withPicture`, while its image
// has a picture: a slot's card shows one only once a card is in it).
class ShowWith : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "ShowWith";
  template <class V>
  static void describe(V& v) {
    v.authored("source", &ShowWith::source);
    v.authored("targets", &ShowWith::targets);
    v.optional("withPicture", &ShowWith::withPicture);
  }

  void activate() override;
  void gui() override;

 private:
  runtime::Element* source = nullptr;
  std::vector<runtime::Element*> targets;
  bool withPicture = false;
};

// Keeps its element's rectangle on the canvas while it is dragged: it acts after the
// element's own drag handlers (it comes after them in the screen data) and pulls the
// element back inside.
class KeepOnScreen : public runtime::Component, public runtime::DragHandler {
 public:
  static constexpr std::string_view kTypeName = "KeepOnScreen";
  template <class V>
  static void describe(V& v) {
    v.optional("canvas", &KeepOnScreen::canvas);
  }

  void dragBegin(runtime::Vec2 pointer) override;
  void dragMove(runtime::Vec2 pointer) override;
  void dragEnd(runtime::Vec2 pointer) override;

 private:
  void keepInside();

  runtime::Vec3 canvas{0, 0, 0};  // the room it keeps to; none: the visible area
};

}  // namespace coinrig::game
