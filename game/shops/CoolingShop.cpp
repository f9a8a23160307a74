/*
 * Sells one-time cooling upgrades that lower heat ceilings. A static catalogue is copied into
 * vectors, activate() replays the saved flags against the heat components and drops the sold rows,
 * and buyItem() charges the score, applies the same reductions and updates the installed cooler
 * and case fans. The reductions are relative, so each owned entry has to be applied once per
 * launch: by activate() if it was saved, or by buyItem() if it is new.
 */
#include "shops/CoolingShop.h"

#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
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

// The two cooling values are degrees of ceiling taken off the processor and the cards. A zero
// leaves that side as it was; an all-in-one fills both, such as 3 and 3.
struct Entry {
  const char* name;
  float cpuCooling;
  float gpuCooling;
};

// Both columns add up to 80: with everything bought every ceiling falls from 100 to 20.
constexpr Entry kCatalogue[CoolingShop::kEntries] = {
    {"Stock Wintel Fan", 1, 0},
    {"ARCTIC Alpine AM4", 1, 0},
    {"ARCTIC Alpine 12", 1, 0},
    {"ARCTIC Alpine 64", 1, 0},
    {"UNLOCK CASE FAN 1", 0, 2},
    {"Thermaltake CL-P0497", 1, 0},
    {"ARCTIC Alpine 12 CO", 1, 0},
    {"ARCTIC F9 TC (Fan)", 0, 2},
    {"Deepcool THETA 20", 1, 0},
    {"Thermaltake CLP0556", 1, 0},
    {"Apevia CF4S-BK (Fan)", 0, 2},
    {"ARCTIC Alpine 7 Pro", 1, 0},
    {"ARCTIC Alpine 12 Pro", 2, 0},
    {"Rosewill ROCC-16002", 2, 0},
    {"UNLOCK CASE FAN 2", 0, 2},
    {"ARCTIC Arctic F8 (Fan)", 0, 2},
    {"upHere C92", 2, 0},
    {"Silverstone HE02-V2", 2, 0},
    {"Prolimatech PRO", 2, 0},
    {"ARCTIC P12 (Fan)", 0, 2},
    {"Silverstone HE02", 2, 0},
    {"be quiet! Dark Rock 4", 2, 0},
    {"Noctua TR4-SP3", 2, 0},
    {"ARCTIC P8 Silent (Fan)", 0, 2},
    {"Scythe Mugen 5", 3, 0},
    {"be quiet! Dark Rock Pro TR4", 3, 0},
    {"Deepcool ASSASSIN III", 3, 0},
    {"Logisys CF120RD (Fan)", 0, 2},
    {"Thermaltake CLP0579", 3, 0},
    {"ARCTIC Freezer 33 Plus", 3, 0},
    {"Scythe Kotetsu Mark II", 3, 0},
    {"Kingwin CFMC-012LB (Fan)", 0, 3},
    {"Antec Performance Max", 3, 0},
    {"Cooler Master MA410M", 3, 0},
    {"UNLOCK DOUBLE FAN", 0, 3},
    {"Antec True Quiet 120 (Fan)", 0, 3},
    {"In Win Sirius ASL120 (Fan)", 0, 3},
    {"Corsair H80i (AIO)", 3, 3},
    {"Alphacool Eisbaer (AIO)", 3, 3},
    {"Fractal Design Celsius (AIO)", 3, 3},
    {"Fractal Design Prisma (Fan)", 0, 3},
    {"NZXT Kraken X62 (AIO)", 3, 3},
    {"Deepcool CASTLE 360EX (AIO)", 3, 4},
    {"EVGA CLC 360 (AIO)", 3, 4},
    {"SilenX EFX-12-15B (Fan)", 0, 4},
    {"SilentiumPC Navis 120 (AIO)", 3, 4},
    {"Corsair H115i (AIO)", 3, 4},
    {"Thermaltake Water 360 (AIO)", 3, 4},
    {"Cooler Master MF120R (Fan)", 0, 6},
    {"Thermaltake Floe 360 (AIO)", 4, 7},
};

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

CoolingShop::CoolingShop() : bought(kEntries, false) {
  items.reserve(kEntries);
  prices.reserve(kEntries);
  cpuCooling.reserve(kEntries);
  gpuCooling.reserve(kEntries);
  // Prices come from position, not from the catalogue: entry 0 costs 75, entry 4 costs 75 * 16 =
  // 1200. Moving a catalogue row therefore changes its price, and saved flags would then point at
  // another item.
  float price = 75;
  for (const Entry& entry : kCatalogue) {
    items.emplace_back(entry.name);
    prices.push_back(price);
    price *= 2;
    cpuCooling.push_back(entry.cpuCooling);
    gpuCooling.push_back(entry.gpuCooling);
  }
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
