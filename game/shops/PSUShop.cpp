#include "shops/PSUShop.h"

#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "economy/Score.h"
#include "persistence/SaveLoad.h"
#include "rig/Installed.h"
#include "shops/PSUTime.h"
#include "shops/ShopPattern.h"

namespace coinrig::game {

namespace {

struct Entry {
  const char* name;
  float price;
  float timer;
  float offline;
};

// The timers add up to 30 s, the whole clearing period, and the offline shares to 0.9, so
// with every power supply owned the period is 0 and the offline percentage 1. The two prices
// written with a suffix are not exact floats and are kept as the nearest ones.
constexpr Entry kCatalogue[PSUShop::kEntries] = {
    {"100 Watts", 390, 0, 0},
    {"125 Watts", 780, 1, 0},
    {"150 Watts", 1560, 1, 0},
    {"200 Watts", 3125, 1, 0},
    {"250 Watts", 6250, 1, 0},
    {"300 Watts", 12500, 1, 0},
    {"400 Watts", 25000, 1, 0.05f},
    {"500 Watts", 75000, 2, 0.05f},
    {"600 Watts", 225000, 2, 0.05f},
    {"700 Watts", 675000, 2, 0.05f},
    {"800 Watts", 2025000, 2, 0.1f},
    {"1000 Watts", 6075000, 2, 0.1f},
    {"1200 Watts", 18225000.0f, 2, 0.1f},
    {"1500 Watts", 54675000.0f, 3, 0.1f},
    {"1800 Watts", 164025000.0f, 3, 0.1f},
    {"2100 Watts", 492075000.0f, 3, 0.1f},
    {"2500 Watts", 1310000000.0f, 3, 0.1f},
};

}  // namespace

PSUShop::PSUShop() : bought(kEntries, false) {
  items.reserve(kEntries);
  prices.reserve(kEntries);
  timer.reserve(kEntries);
  offline.reserve(kEntries);
  for (const Entry& entry : kCatalogue) {
    items.emplace_back(entry.name);
    prices.push_back(entry.price);
    timer.push_back(entry.timer);
    offline.push_back(entry.offline);
  }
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
