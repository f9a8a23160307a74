#pragma once

#include <optional>

#include "coinrig/runtime/Component.h"
#include "persistence/RecordInspect.h"
#include "nrbf/SnapshotRecords.h"

namespace coinrig::game {

class CPUHeat;

// The processor cooler's fan: spins slower as the processor heats up, and is hidden while an
// all-in-one liquid cooler takes its place.
class CPUFan : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "CPUFan";
  template <class V>
  static void describe(V& v) {
    v.state("animator", &CPUFan::animator);
    v.authored("overheat", &CPUFan::overheat);
    v.state("bought", &CPUFan::bought);
    v.state("coolingData", &CPUFan::coolingData);
    v.state("active", &CPUFan::active);
  }

  void activate() override;
  void gui() override;

  void setEnabled(bool enabled);

 private:
  runtime::Animation* animator = nullptr;
  CPUHeat* overheat = nullptr;
  persistence::BoolArray bought;
  std::optional<persistence::CoolingShopData> coolingData;
  bool active = true;
};

}  // namespace coinrig::game
