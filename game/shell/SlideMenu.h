#pragma once

#include <cstdint>
#include <vector>

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

// A menu that slides between its closed position (where the screen data puts it) and an open
// one (where `endingObject` sits). Buttons and vertical drags set the target; every fixed
// step eases toward it. A downward drag closes every sliding menu of the screen.
class SlideMenu : public runtime::Component, public runtime::DragHandler {
 public:
  static constexpr std::string_view kTypeName = "SlideMenu";
  template <class V>
  static void describe(V& v) {
    v.state("dragPos", &SlideMenu::dragPos);
    v.state("open", &SlideMenu::open);
    v.state("touching", &SlideMenu::touching);
    v.authored("endingObject", &SlideMenu::endingObject);
    v.state("startPos", &SlideMenu::startPos);
    v.state("endPos", &SlideMenu::endPos);
    v.state("startRotate", &SlideMenu::startRotate);
    v.optional("draggable", &SlideMenu::draggable);
    v.optional("mainMenu", &SlideMenu::mainMenu);
    v.state("slideMenu", &SlideMenu::slideMenu);
    v.optional("slideArrow", &SlideMenu::slideArrow);
    v.op("OpenClose", &SlideMenu::OpenClose);
    v.op("Close", &SlideMenu::Close);
    v.op("Open", &SlideMenu::Open);
  }

  // Share of the remaining distance covered each fixed step, whatever the step's length.
  static constexpr float kEasing = 0.15f;

  void activate() override;
  void fixedStep() override;
  void relaid() override;
  void dragBegin(runtime::Vec2 pointer) override;
  void dragMove(runtime::Vec2 pointer) override;
  void dragEnd(runtime::Vec2 pointer) override;

  void OpenClose() { open = !open; }
  void Close() { open = false; }
  // For a control that shows what the menu holds (a shop tab): it brings the menu up.
  void Open() { open = true; }
  bool isOpen() const { return open; }

 private:
  runtime::Vec3 dragPos;
  runtime::Element* placement_ = nullptr;
  bool open = false;
  bool touching = false;
  runtime::Element* endingObject = nullptr;
  runtime::Vec3 startPos;
  runtime::Vec3 closedLocal_;
  runtime::Vec3 endPos;
  float startRotate = 0;
  bool draggable = true;
  bool mainMenu = false;
  std::vector<SlideMenu*> slideMenu;
  runtime::Element* slideArrow = nullptr;

  // A menu at rest: the step that left it where it is moved it nowhere, so the same step
  // again (same target, same placement of the menu and of every parent) moves it nowhere
  // either and is left out.
  // An element whose placement count stayed was not placed again, and is taken as it was
  // without comparing its numbers.
  struct Placement {
    const runtime::Element* element = nullptr;
    runtime::Vec3 position;
    runtime::Vec3 scale;
    float rotation = 0;
    std::uint32_t placements = 0;
    bool samePlace(const runtime::Element& e) const;
  };
  bool atRest();
  void noteRest();
  bool resting_ = false;
  bool restOpen_ = false;
  std::vector<Placement> restChain_;  // the menu, then its parents up to the root
};

}  // namespace coinrig::game
