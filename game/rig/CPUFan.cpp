/*
 * Loads the cooling record once at activation, then turns processor heat into animation speed on
 * each gui() call. Visibility follows a separate path: setEnabled() stores the flag and applies it
 * to the image at once.
 */
#include "rig/CPUFan.h"

#include "coinrig/platform/Log.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "persistence/SaveLoad.h"
#include "thermal/CPUHeat.h"

namespace coinrig::game {

namespace {
// The cooling catalogue's length.
constexpr std::size_t kCoolers = 50;
}  // namespace

void CPUFan::activate() {
  animator = element().animation();
  listenGui();
  coolingData = runtime().extension<persistence::SaveLoad>().load<persistence::CoolingShopData>();
  if (!coolingData) return;
  if (coolingData->bought) bought = *coolingData->bought;
  if (bought.size() != kCoolers) {
    // An older or damaged record: the list is kept at the catalogue's length.
    services().log.info("CPUFan: cooling record lists " + std::to_string(bought.size()) +
                        " coolers, not " + std::to_string(kCoolers) + "; brought to length");
    bought.resize(kCoolers, false);
  }
  // Installed may call setEnabled() before this activation, so the stored flag is applied again.
  if (runtime::Image* image = element().image()) image->setEnabled(active);
}

void CPUFan::gui() {
  if (animator == nullptr) return;
  // Heat counts as a percentage: 0 gives full speed 1.0, 75 gives 0.25, and 120 gives -0.2, which
  // is held at 0 below.
  const float speed = 1.0f - overheat->getOverheatValue() / 100.0f;
  animator->setSpeed(speed < 0 ? 0.0f : speed);
}

void CPUFan::setEnabled(bool enabled) {
  active = enabled;
  if (runtime::Image* image = element().image()) image->setEnabled(enabled);
}

}  // namespace coinrig::game
