/*
 * Recomputes one heat percentage on a repeating timer, from temperatures it pulls from the other
 * heat components.
 */
#include "thermal/SystemHeat.h"

#include "thermal/CPUHeat.h"
#include "thermal/GPU2Heat.h"
#include "thermal/GPUHeat.h"

namespace coinrig::game {

void SystemHeat::activate() {
  repeat(0.5, 0.2, [this] { calculateHeat(); });
}

void SystemHeat::calculateHeat() {
  if (gpuSlots->getSlotOne()) {
    gpu1Heat = gpuHeatData->getOverheatValue();
    if (gpuSlots->getSlotTwo()) {
      systemMax = 300;
      gpu2Heat = gpu2HeatData->getOverheatValue();
    } else {
      systemMax = 200;
    }
  } else {
    systemMax = 100;
    gpu1Heat = 0;
  }
  cpuHeat = cpuHeatData->getOverheatValue();
  // With both slots unlocked, readings of 60, 80 and 70 give 210 / 300 * 100 = 70.
  systemHeat = (cpuHeat + gpu1Heat + gpu2Heat) / systemMax * 100.0f;
}

}  // namespace coinrig::game
