#include "shell/SlideMenu.h"

#include "coinrig/runtime/Screen.h"

namespace coinrig::game {

void SlideMenu::activate() {
  placement = &element();
  startPos = placement->position();
  if (endingObject != nullptr) endPos = endingObject->position();
  // The menus on screen now, this one always among them: a downward drag closes them all.
  for (SlideMenu* menu : screen().componentsOf<SlideMenu>()) {
    if (menu == this || menu->element().shown()) slideMenu.push_back(menu);
  }
  listenFixedStep();
}

void SlideMenu::fixedStep() {
  if (touching) return;
  placement->setPosition(runtime::lerp(placement->position(), open ? endPos : startPos, kEasing));
  if (mainMenu && slideArrow != nullptr) slideArrow->setRotation(open ? 180.0f : 0.0f);
}

void SlideMenu::dragBegin(runtime::Vec2) {
  if (!draggable) return;
  touching = true;
  dragPos = placement->position();
}

void SlideMenu::dragMove(runtime::Vec2 pointer) {
  if (!draggable) return;
  // Only between the closed and the open height, and only up and down.
  if (startPos.y < pointer.y && pointer.y < endPos.y) placement->setPosition({startPos.x, pointer.y, 0});
}

void SlideMenu::dragEnd(runtime::Vec2) {
  if (!draggable) return;
  const float endedAt = placement->position().y;
  if (endedAt > dragPos.y) {
    open = true;
  } else if (endedAt < dragPos.y) {
    open = false;
    for (SlideMenu* menu : slideMenu) menu->open = false;
  }
  touching = false;
}

}  // namespace coinrig::game
