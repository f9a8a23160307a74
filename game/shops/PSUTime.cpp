#include "shops/PSUTime.h"

#include "numbers/NumberPattern.h"
#include "thermal/CPUHeat.h"
#include "thermal/GPU2Heat.h"
#include "thermal/GPUHeat.h"

namespace coinrig::game {

void PSUTime::activate() {
  repeat(0, 1, [this] { updateText(); });
}

void PSUTime::updateText() {
  if (!psuOwned) return;
  // The count shows 0 for one tick before the reset, so a period of P clears every P + 1 s.
  if (psuTimer > 0) {
    psuTimer -= 1;
  } else {
    resetTimer();
  }
  writeLabel();
}

void PSUTime::resetTimer() {
  psuTimer = startTime;
  writeLabel();
  cpuHeat->clearHeat();
  gpuHeat->clearHeat();
  gpu2Heat->clearHeat();
}

void PSUTime::setOwned(bool owned) {
  psuOwned = owned;
  if (owned) psuTime->element().setActive(true);
}

void PSUTime::removeTime(float time) {
  psuTimer -= time;
  startTime -= time;
}

void PSUTime::writeLabel() {
  text_ = "Clears in:\n";
  appendNumber(text_, psuTimer, Precision::Single, "0");
  text_ += 's';
  psuTime->setText(text_);
}

}  // namespace coinrig::game
