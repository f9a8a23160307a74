/*
 * Widens the loading bar by 0.04 on each GUI pass while it is below the ending scale, and swaps
 * the boot text for the loading element once past it.
 */
#include "shell/BarScaler.h"

namespace coinrig::game {

void BarScaler::activate() {
  barPlacement_ = loadingBar;
  listenGui();
}

void BarScaler::gui() {
  if (barPlacement_ == nullptr) return;
  const runtime::Vec3 scale = barPlacement_->localScale();
  if (scale.x < endingScale) {
    barPlacement_->setLocalScale({scale.x + 0.04f, scale.y, 0});
  } else if (scale.x > endingScale) {
    if (biosBoot != nullptr) biosBoot->setActive(false);
    if (loadingScreen != nullptr) loadingScreen->setActive(true);
  }
}

}  // namespace coinrig::game
