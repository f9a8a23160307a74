/*
 * Counts down from 3, starting without delay, and requests the main screen at zero.
 */
#include "shell/Loading.h"

#include "coinrig/runtime/Runtime.h"

namespace coinrig::game {

void Loading::activate() {
  repeat(0, 1, [this] { animationCount(); });
}

void Loading::animationCount() {
  animationTime -= 1;
  if (animationTime <= 0) runtime().requestScreen(kMainScreen);
}

}  // namespace coinrig::game
