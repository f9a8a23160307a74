#include "shell/Drag.h"

namespace coinrig::game {

void Drag::dragBegin(runtime::Vec2) { startPos = placement->position(); }

void Drag::dragMove(runtime::Vec2 pointer) {
  // With both locks the sideways placement is the one that stays.
  if (lockX) placement->setPosition({startPos.x, pointer.y, 0});
  if (lockY) placement->setPosition({pointer.x, startPos.y, 0});
}

}  // namespace coinrig::game
