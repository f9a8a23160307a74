#include "shops/PSUShop.h"

#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "coinrig/runtime/Table.h"
#include "economy/PriceLabel.h"
#include "economy/Score.h"
#include "persistence/SaveLoad.h"
#include "rig/Installed.h"
#include "shops/PSUTime.h"
#include "shops/ShopPattern.h"

namespace coinrig::game {

PSUShop::PSUShop() : bought(kEntries, false) {}

// The timers add up to 30 s, the whole clearing period, and the offline shares to 0.9, so with
// every power supply owned the period is 0 and the offline percentage 1.
void PSUShop::created() {
  const runtime::Table& catalogue = shop::catalogue(runtime(), "psu", kEntries);
  items = catalogue.texts("name");
  prices = shop::floats(catalogue, "price");
  timer = shop::floats(catalogue, "timer");
  offline = shop::floats(catalogue, "offline");
  price_label::writeLaunchPrices(psuShopButtons, prices, text_);
}

void PSUShop::activate() {
  removeHeight = shop::rowHeight(psuShopContent, kEntries);
  purchaseSound_ = element().sound();
  data = runtime().extension<persistence::SaveLoad>().load<persistence::PSUShopData>();
  if (!data) return;
  // Older records hold 16 flags: they fill the first places and the newest supply stays for sale.
  if (data->bought) shop::adopt(bought, *data->bought);
  if (bought[0]) psuTime->setOwned(true);
  for (int i = 0; i < kEntries; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (!bought[k]) continue;
    score->setOfflinePercent(offline[k]);
    psuTime->removeTime(timer[k]);
    shop::removeRow(psuShopButtons, i, psuShopContent, removeHeight);
  }
}

void PSUShop::buyItem(runtime::Element* button) {
  const std::optional<int> index = shop::buttonIndex(button, 4, kEntries, kTypeName, services().log);
  if (!index) return;
  const int i = *index;
  const auto k = static_cast<std::size_t>(i);
  if (!shop::affordable(*score, prices[k])) return;
  score->removeScore(prices[k]);
  score->setOfflinePercent(offline[k]);
  if (purchaseSound_ != nullptr) purchaseSound_->play();
  if (i == 0) {
    psuTime->setOwned(true);
  } else {
    psuTime->removeTime(timer[k]);
  }
  // The supply bought last is the one installed, whatever was there before.
  installed->setPsu(i + 1);
  shop::removeRow(psuShopButtons, i, psuShopContent, removeHeight);
  bought[k] = true;
  save();
}

void PSUShop::save() {
  runtime().extension<persistence::SaveLoad>().save(persistence::PSUShopData{bought});
}

}  // namespace coinrig::game
