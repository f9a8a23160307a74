#include "shell/BarScaler.h"

namespace coinrig::game {

void BarScaler::activate() {
  barPlacement = loadingBar;
  listenGui();
}

void BarScaler::gui() {
  if (barPlacement == nullptr) return;
  const runtime::Vec3 scale = barPlacement->localScale();
  if (scale.x < endingScale) {
    barPlacement->setLocalScale({scale.x + 0.04f, scale.y, 0});
  } else if (scale.x > endingScale) {
    if (biosBoot != nullptr) biosBoot->setActive(false);
    if (loadingScreen != nullptr) loadingScreen->setActive(true);
  }
}

}  // namespace coinrig::game
