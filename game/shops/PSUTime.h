#pragma once

#include <string>

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

class CPUHeat;
class GPUHeat;
class GPU2Heat;

// The power supply's heat-clearing countdown: once the first power supply is owned it counts
// down once a second, and when it has run out every heat source goes back to room temperature
// and the count starts again from the clearing period.
class PSUTime : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "PSUTime";

  template <class V>
  static void describe(V& v) {
    v.authored("psuTime", &PSUTime::psuTime);
    v.authored("cpuHeat", &PSUTime::cpuHeat);
    v.authored("gpuHeat", &PSUTime::gpuHeat);
    v.authored("gpu2Heat", &PSUTime::gpu2Heat);
    v.state("psuTimer", &PSUTime::psuTimer);
    v.state("startTime", &PSUTime::startTime);
    v.state("psuOwned", &PSUTime::psuOwned);
  }

  void activate() override;

  void updateText();
  void resetTimer();
  void setOwned(bool owned);
  void removeTime(float time);

  float getPsuTimer() const { return psuTimer; }
  float getStartTime() const { return startTime; }
  bool getOwned() const { return psuOwned; }

 private:
  void writeLabel();

  runtime::Label* psuTime = nullptr;
  CPUHeat* cpuHeat = nullptr;
  GPUHeat* gpuHeat = nullptr;
  GPU2Heat* gpu2Heat = nullptr;
  float psuTimer = 30;
  float startTime = 30;
  bool psuOwned = false;

  std::string text_;  // reused every tick
};

}  // namespace coinrig::game
