#include "shell/Drag.h"

namespace coinrig::game {

void Drag::dragBegin(runtime::Vec2) { startPos = placement_->position(); }

void Drag::dragMove(runtime::Vec2 pointer) {
  // With both locks the sideways placement is the one that stays.
  if (lockX) placement_->setPosition({startPos.x, pointer.y, 0});
  if (lockY) placement_->setPosition({pointer.x, startPos.y, 0});
}

}  // namespace coinrig::game
