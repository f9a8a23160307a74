/*
 * Sells processor models that can be bought repeatedly. The constructor builds the per-model
 * tables, activate() lays the saved purchases over them, and buyItem() handles one tap. Mining
 * rate and heat growth are held by other components, so activate() must feed the effects of saved
 * units back into them, while a purchase passes on only its own. Tables and buttons share one
 * index, and a completed purchase ends with a save.
 */
#include "shops/CPUShop.h"

#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "economy/Score.h"
#include "persistence/SaveLoad.h"
#include "rig/Installed.h"
#include "shops/ShopPattern.h"
#include "thermal/CPUHeat.h"

namespace coinrig::game {

namespace {

constexpr const char* kNames[CPUShop::kEntries] = {
    "i3-2100",  "i3-2130",  "i5-2400S", "i5-2500K", "i7-2600",  "i7-2700K", "i3-3210",
    "i3-3240",  "i5-3330S", "i5-3570K", "i7-3820",  "i7-3930K", "i3-4170",  "i3-4330",
    "i5-4440",  "i5-4670K", "i7-4770K", "i7-4790K", "i3-5005U", "i3-5157U", "i5-5200U",
    "i5-5350U", "i7-5500U", "i7-5650U", "i3-6100",  "i3-6320",  "i5-6400",  "i5-6600K",
    "i7-6700",  "i7-6700K", "i3-7100",  "i3-7350K", "i5-7400",  "i5-7600K", "i7-7700",
    "i7-7700K", "i3-8100",  "i3-8350K", "i5-8500",  "i5-8600K", "i7-8700",  "i7-8700K",
    "i3-9300",  "i3-9350K", "i5-9600",  "i5-9600K", "i7-9700",  "i7-9700K", "i9-9900",
    "i9-9900K"};

// The models after the first and before the last three each take this off the heat growth;
// together just under the processor's starting growth, so it stays positive.
constexpr float kHeatReduction = 0.00638f;

}  // namespace

CPUShop::CPUShop()
    : bought(kEntries, false), owned(kEntries, 0) {
  items.reserve(kEntries);
  prices.reserve(kEntries);
  mining.reserve(kEntries);
  heatIncrease.reserve(kEntries);
  float price = 200;
  for (int i = 0; i < kEntries; ++i) {
    items.emplace_back(kNames[i]);
    prices.push_back(price);
    // Doubling after the push leaves entry 0 at 200; entry 3 starts at 200 * 8 = 1600.
    price *= 2;
    mining.push_back(static_cast<float>(i + 1));
    // Entries 1 to 46 are 46 models, so the total is 46 * 0.00638 = 0.29348.
    heatIncrease.push_back(i >= 1 && i <= 46 ? kHeatReduction : 0.0f);
  }
}

void CPUShop::activate() {
  purchaseSound_ = element().sound();
  cpuShopData = runtime().extension<persistence::SaveLoad>().load<persistence::CPUShopData>();
  if (!cpuShopData) return;
  if (cpuShopData->bought) shop::adopt(bought, *cpuShopData->bought);
  if (cpuShopData->owned) shop::adopt(owned, *cpuShopData->owned);
  const shop::Counted counted{prices, bought, owned, mining};
  for (int i = 0; i < kEntries; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (const std::optional<float> rate = shop::reapply(counted, i)) {
      cpuHeat->removeHeatGrowth(heatIncrease[k]);
      score->addCpuMining(*rate);
    }
    if (k < cpuShopButtons.size() && cpuShopButtons[k] != nullptr) {
      shop::writeCount(*cpuShopButtons[k], owned[k], text_);
    }
  }
}

void CPUShop::buyItem(runtime::Element* button) {
  // The 4 is where the entry index starts in the button's name.
  const std::optional<int> index = shop::buttonIndex(button, 4, kEntries, kTypeName, services().log);
  if (!index) return;
  const int i = *index;
  const auto k = static_cast<std::size_t>(i);
  if (!shop::affordable(*score, prices[k])) return;
  score->removeScore(prices[k]);
  score->addCpuMining(mining[k]);
  // Must run before the flag is set below, or the first unit would not lower the heat growth.
  if (!bought[k]) cpuHeat->removeHeatGrowth(heatIncrease[k]);
  if (purchaseSound_ != nullptr) purchaseSound_->play();
  bought[k] = true;
  // Installed numbers are one-based: entry 3 installs as 4, and only if the current number is
  // below 4.
  if (installed->getCpu() < i + 1) installed->setCpu(i + 1);
  shop::countUnit({prices, bought, owned, mining}, i);
  shop::writeCount(*button, owned[k], text_);
  shop::writePrice(*button, prices[k], services().prefs, text_);
  save();
}

void CPUShop::save() {
  runtime().extension<persistence::SaveLoad>().save(persistence::CPUShopData{bought, owned});
}

}  // namespace coinrig::game
