/*
 * Sells processor models and restores earlier purchases. created() fills the lists from the
 * catalogue, activate() lays the saved record over them and applies its effects again, and
 * buyItem() takes payment, applies the effects, updates the labels and saves. All lists share one
 * index, the model's position in the catalogue.
 */
#include "shops/CPUShop.h"

#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "coinrig/runtime/Table.h"
#include "economy/PriceLabel.h"
#include "economy/Score.h"
#include "persistence/SaveLoad.h"
#include "rig/Installed.h"
#include "shops/ShopPattern.h"
#include "thermal/CPUHeat.h"

namespace coinrig::game {

CPUShop::CPUShop() : bought(kEntries, false), owned(kEntries, 0) {}

void CPUShop::created() {
  const runtime::Table& catalogue = shop::catalogue(runtime(), "cpu", kEntries);
  items = catalogue.texts("name");
  prices = shop::floats(catalogue, "price");
  mining = shop::floats(catalogue, "mining");
  heatIncrease = shop::floats(catalogue, "heat");
  price_label::writeLaunchPrices(cpuShopButtons, prices, text_);
}

void CPUShop::activate() {
  // Set before the early return, so purchases have their sound without a saved record too.
  purchaseSound_ = element().sound();
  cpuShopData = runtime().extension<persistence::SaveLoad>().load<persistence::CPUShopData>();
  if (!cpuShopData) return;
  if (cpuShopData->bought) shop::adopt(bought, *cpuShopData->bought);
  if (cpuShopData->owned) shop::adopt(owned, *cpuShopData->owned);
  const shop::Counted counted{prices, bought, owned, mining};
  for (int i = 0; i < kEntries; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Heat relief is applied once per restored model, matching buyItem(), which gives it for the
    // first unit only.
    if (const std::optional<float> rate = shop::reapply(counted, i)) {
      cpuHeat->removeHeatGrowth(heatIncrease[k]);
      score->addCpuMining(*rate);
    }
    if (k < cpuShopButtons.size() && cpuShopButtons[k] != nullptr) {
      shop::writeCount(*cpuShopButtons[k], owned[k], text_);
    }
  }
  price_label::writeLaunchPrices(cpuShopButtons, prices, text_);
}

void CPUShop::buyItem(runtime::Element* button) {
  const std::optional<int> index = shop::buttonIndex(button, 4, kEntries, kTypeName, services().log);
  if (!index) return;
  const int i = *index;
  const auto k = static_cast<std::size_t>(i);
  if (!shop::affordable(*score, prices[k])) return;
  score->removeScore(prices[k]);
  score->addCpuMining(mining[k]);
  // Must come before bought[k] is set, or the first unit would give no relief.
  if (!bought[k]) cpuHeat->removeHeatGrowth(heatIncrease[k]);
  if (purchaseSound_ != nullptr) purchaseSound_->play();
  bought[k] = true;
  // Installed numbers start at 1 and only rise here: buying index 3 while 7 is installed leaves 7.
  if (installed->getCpu() < i + 1) installed->setCpu(i + 1);
  // Runs after payment, so this unit is charged at the old price and the label below shows the
  // next one.
  shop::countUnit({prices, bought, owned, mining}, i);
  shop::writeCount(*button, owned[k], text_);
  price_label::writePurchasedPrice(*button, prices[k], services().prefs, text_);
  save();
}

void CPUShop::save() {
  runtime().extension<persistence::SaveLoad>().save(persistence::CPUShopData{bought, owned});
}

}  // namespace coinrig::game
