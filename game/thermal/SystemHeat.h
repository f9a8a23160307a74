/*
 * Declares the component that turns several temperatures into one percentage. calculateHeat keeps
 * its inputs and result in fields, and getSystemHeat returns the last result without recomputing.
 */
#pragma once

#include "coinrig/runtime/Component.h"
#include "thermal/SlotOccupancy.h"

namespace coinrig::game {

class CPUHeat;
class GPUHeat;
class GPU2Heat;

// The rig's heat in percent: the processor's and each unlocked card slot's temperature,
// averaged. 100 or more stops the income.
class SystemHeat : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "SystemHeat";
  template <class V>
  static void describe(V& v) {
    v.authored("gpuHeatData", &SystemHeat::gpuHeatData);
    v.authored("gpu2HeatData", &SystemHeat::gpu2HeatData);
    v.authored("cpuHeatData", &SystemHeat::cpuHeatData);
    v.authored("gpuSlots", &SystemHeat::gpuSlots);
    v.state("cpuHeat", &SystemHeat::cpuHeat);
    v.state("gpu1Heat", &SystemHeat::gpu1Heat);
    v.state("gpu2Heat", &SystemHeat::gpu2Heat);
    v.state("systemMax", &SystemHeat::systemMax);
    v.state("systemHeat", &SystemHeat::systemHeat);
    v.op("calculateHeat", &SystemHeat::calculateHeat);
  }

  void activate() override;
  void calculateHeat();
  float getSystemHeat() const { return systemHeat; }

 private:
  // calculateHeat follows these without a null check: cpuHeatData and gpuSlots must be set before
  // it runs, and a card's pointer before its slot is read as unlocked.
  GPUHeat* gpuHeatData = nullptr;
  GPU2Heat* gpu2HeatData = nullptr;
  CPUHeat* cpuHeatData = nullptr;
  SlotOccupancy* gpuSlots = nullptr;
  float cpuHeat = 0;
  float gpu1Heat = 0;
  float gpu2Heat = 0;
  // The divisor, 100 for each source counted; calculateHeat sets it before dividing.
  float systemMax = 100;
  // What getSystemHeat returns until the first calculateHeat.
  float systemHeat = 20;
};

}  // namespace coinrig::game
