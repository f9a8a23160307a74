#include "shops/CoolingShop.h"

#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "coinrig/runtime/Table.h"
#include "economy/PriceLabel.h"
#include "economy/Score.h"
#include "persistence/SaveLoad.h"
#include "rig/CaseFans.h"
#include "rig/Installed.h"
#include "shops/ShopPattern.h"
#include "thermal/CPUHeat.h"
#include "thermal/GPU2Heat.h"
#include "thermal/GPUHeat.h"

namespace coinrig::game {

namespace {

// From the first all-in-one cooler on, the processor's air-cooler picture is hidden.
constexpr int kFirstAio = 37;
// Case-fan unlocks: the left fan from this entry on, the top one from the next, and only the
// double-fan unlock itself adds the right one.
constexpr int kCaseFanOne = 4;
constexpr int kCaseFanTwo = 14;
// Also the last unlock in the catalogue; later entries set the left and top fans but not the right
// one.
constexpr int kDoubleFan = 34;

}  // namespace

CoolingShop::CoolingShop() : bought(kEntries, false) {}

// Both cooling columns add up to 80: with everything bought every ceiling falls from 100 to 20.
void CoolingShop::created() {
  const runtime::Table& catalogue = shop::catalogue(runtime(), "cooling", kEntries);
  items = catalogue.texts("name");
  prices = shop::floats(catalogue, "price");
  cpuCooling = shop::floats(catalogue, "cpu");
  gpuCooling = shop::floats(catalogue, "gpu");
  price_label::writeLaunchPrices(coolingShopButtons, prices, text_);
}

void CoolingShop::activate() {
  // Measured before the early return below, because buyItem() needs the height even when there is
  // no saved record.
  removeHeight = shop::rowHeight(coolingShopContent, kEntries);
  purchaseSound_ = element().sound();
  coolingShopData = runtime().extension<persistence::SaveLoad>().load<persistence::CoolingShopData>();
  if (!coolingShopData) return;
  if (coolingShopData->bought) shop::adopt(bought, *coolingShopData->bought);
  for (int i = 0; i < kEntries; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (!bought[k]) continue;
    // The card heat components are optional, so both are tested; the processor's is required and
    // used directly.
    if (gpuHeat != nullptr) gpuHeat->removeMaxHeat(gpuCooling[k]);
    if (gpu2Heat != nullptr) gpu2Heat->removeMaxHeat(gpuCooling[k]);
    cpuHeat->removeMaxHeat(cpuCooling[k]);
    shop::removeRow(coolingShopButtons, i, coolingShopContent, removeHeight);
  }
}

void CoolingShop::buyItem(runtime::Element* button) {
  const std::optional<int> index = shop::buttonIndex(button, 8, kEntries, kTypeName, services().log);
  if (!index) return;
  const int i = *index;
  const auto k = static_cast<std::size_t>(i);
  // Nothing has changed up to here, so a purchase that can't be paid for leaves no trace.
  if (!shop::affordable(*score, prices[k])) return;
  score->removeScore(prices[k]);
  cpuHeat->removeMaxHeat(cpuCooling[k]);
  if (purchaseSound_ != nullptr) purchaseSound_->play();
  if (gpuHeat != nullptr) gpuHeat->removeMaxHeat(gpuCooling[k]);
  if (gpu2Heat != nullptr) gpu2Heat->removeMaxHeat(gpuCooling[k]);
  // Stored one-based, and only ever raised here: buying entry 5 with cooler 20 installed keeps 20.
  if (installed->getCooler() < i + 1) installed->setCooler(i + 1);
  // The fan picture follows the installed cooler, not the entry just bought: an air cooler
  // bought after an all-in-one stays in its box, as a relaunch shows it.
  if (runtime::Image* fan = cpu_fan != nullptr ? cpu_fan->image() : nullptr) {
    // A one-based number is compared with a zero-based index. Entry 36 installs as 37 and keeps
    // the picture; entry 37, the first all-in-one, installs as 38 and hides it.
    fan->setEnabled(installed->getCooler() <= kFirstAio);
  }
  shop::removeRow(coolingShopButtons, i, coolingShopContent, removeHeight);
  bought[k] = true;
  // The tests are nested: entry 10 gives the left fan, entry 20 left and top, and entry 34 all
  // three.
  if (i >= kCaseFanOne) {
    caseFans->setLeftOwned(true);
    if (i >= kCaseFanTwo) {
      caseFans->setTopOwned(true);
      if (i == kDoubleFan) caseFans->setRightOwned(true);
    }
  }
  // Comes after the flag is set, since save() writes the flags as they stand.
  save();
}

void CoolingShop::save() {
  runtime().extension<persistence::SaveLoad>().save(persistence::CoolingShopData{bought});
}

}  // namespace coinrig::game
