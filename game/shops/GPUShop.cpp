#include "shops/GPUShop.h"

#include <algorithm>
#include <iterator>

#include "coinrig/platform/Log.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "coinrig/runtime/Table.h"
#include "economy/PriceLabel.h"
#include "economy/Score.h"
#include "persistence/SaveLoad.h"
#include "rig/GPUSlots.h"
#include "rig/Installed.h"
#include "shops/ShopPattern.h"

namespace coinrig::game {

namespace {

// "gpu1_7": the line digit, then the entry index after the separator.
constexpr std::size_t kLineDigit = 3;
constexpr std::size_t kIndexStart = 5;

}  // namespace

GPUShop::GPUShop()
    : bought(kEntries, false), bought2(kEntries, false), owned(kEntries, 0), owned2(kEntries, 0) {}

// Line 1 sells the slot unlock where line 2 sells a card.
void GPUShop::created() {
  const runtime::Table& line1 = shop::catalogue(runtime(), "gpu1", kEntries);
  const runtime::Table& line2 = shop::catalogue(runtime(), "gpu2", kEntries);
  items = line1.texts("name");
  items2 = line2.texts("name");
  prices = shop::floats(line1, "price");
  prices2 = shop::floats(line2, "price");
  mining = shop::floats(line1, "mining");
  mining2 = shop::floats(line2, "mining");
  price_label::writeLaunchPrices(gpuShopButtons, prices, text_);
  price_label::writeLaunchPrices(gpuShop2Buttons, prices2, text_);
}

void GPUShop::activate() {
  gpuShopData = runtime().extension<persistence::SaveLoad>().load<persistence::GPUShopData>();
  purchaseSound_ = element().sound();
  removeHeight = shop::rowHeight(gpuShopContent, kEntries);
  if (!gpuShopData) return;
  if (gpuShopData->bought) shop::adopt(bought, *gpuShopData->bought);
  if (gpuShopData->bought2) shop::adopt(bought2, *gpuShopData->bought2);
  if (gpuShopData->owned) shop::adopt(owned, *gpuShopData->owned);
  if (gpuShopData->owned2) shop::adopt(owned2, *gpuShopData->owned2);
  const bool anyLineOne = std::find(bought.begin(), bought.end(), true) != bought.end();
  const bool anyLineTwo = std::find(bought2.begin(), bought2.end(), true) != bought2.end();
  // Only a line 1 purchase unlocks slot one; a record of line 2 cards alone must not unlock
  // it for free at the next launch.
  if (anyLineOne) gpuSlots->setSlotOne(true);
  if (bought[kUnlockIndex]) {
    gpuSlots->setSlotTwo(true);
    shop::removeRow(gpuShopButtons, kUnlockIndex, gpuShopContent, removeHeight);
  }
  // The cards look as the purchases left them: any card of a line brings back what buying it
  // showed (the first line's picture is switched on, not shown).
  if (anyLineTwo) {
    gpu2->setActive(true);
    gpu2DataText->setActive(true);
  }
  if (anyLineOne) {
    if (runtime::Image* image = gpu->image()) image->setEnabled(true);
    gpuDataText->setActive(true);
  }
  const shop::Counted line1{prices, bought, owned, mining};
  const shop::Counted line2{prices2, bought2, owned2, mining2};
  for (int i = 0; i < kEntries; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (const std::optional<float> rate = shop::reapply(line1, i)) score->addGpuMining(*rate);
    if (const std::optional<float> rate = shop::reapply(line2, i)) score->addGpu2Mining(*rate);
    if (k < gpuShopButtons.size() && gpuShopButtons[k] != nullptr) {
      shop::writeCount(*gpuShopButtons[k], owned[k], text_);
    }
    if (k < gpuShop2Buttons.size() && gpuShop2Buttons[k] != nullptr) {
      shop::writeCount(*gpuShop2Buttons[k], owned2[k], text_);
    }
  }
  price_label::writeLaunchPrices(gpuShopButtons, prices, text_);
  price_label::writeLaunchPrices(gpuShop2Buttons, prices2, text_);
}

void GPUShop::buyItem(runtime::Element* button) {
  const char line = button != nullptr && button->name().size() > kLineDigit ? button->name()[kLineDigit] : '\0';
  if (line != '1' && line != '2') {
    std::string message(kTypeName);
    message += ": button '";
    if (button != nullptr) message += button->name();
    message += "' names no line of the shop; tap ignored";
    services().log.info(message);
    return;
  }
  const std::optional<int> index = shop::buttonIndex(button, kIndexStart, kEntries, kTypeName, services().log);
  if (!index) return;
  if (line == '1') {
    buyLineOne(*button, *index);
  } else {
    buyLineTwo(*button, *index);
  }
}

void GPUShop::buyLineOne(runtime::Element& button, int i) {
  const auto k = static_cast<std::size_t>(i);
  if (!shop::affordable(*score, prices[k])) return;
  gpuSlots->setSlotOne(true);
  if (purchaseSound_ != nullptr) purchaseSound_->play();
  score->removeScore(prices[k]);
  score->addGpuMining(mining[k]);
  bought[k] = true;
  if (installed->getGpu() < i + 1) installed->setGpu(i + 1);
  shop::countUnit({prices, bought, owned, mining}, i);
  save();
  if (runtime::Image* image = gpu->image()) image->setEnabled(true);
  gpuDataText->setActive(true);
  if (i == kUnlockIndex) {
    gpuSlots->setSlotTwo(true);
    // A second card bought while the slot was locked was hidden by the slot pass; the open
    // slot shows it, as a relaunch does.
    if (std::find(bought2.begin(), bought2.end(), true) != bought2.end()) {
      gpu2->setActive(true);
      gpu2DataText->setActive(true);
    }
    shop::removeRow(gpuShopButtons, kUnlockIndex, gpuShopContent, removeHeight);
  }
  shop::writeCount(button, owned[k], text_);
  price_label::writePurchasedPrice(button, prices[k], services().prefs, text_);
}

void GPUShop::buyLineTwo(runtime::Element& button, int i) {
  const auto k = static_cast<std::size_t>(i);
  if (!shop::affordable(*score, prices2[k])) return;
  // Always, not only while the label is hidden: a card bought while slot two was locked and
  // hidden by the slot pass would otherwise stay hidden after the unlock, until a relaunch.
  gpu2->setActive(true);
  gpu2DataText->setActive(true);
  if (purchaseSound_ != nullptr) purchaseSound_->play();
  score->removeScore(prices2[k]);
  score->addGpu2Mining(mining2[k]);
  bought2[k] = true;
  if (installed->getGpu2() < i + 1) installed->setGpu2(i + 1);
  shop::countUnit({prices2, bought2, owned2, mining2}, i);
  shop::writeCount(button, owned2[k], text_);
  price_label::writePurchasedPrice(button, prices2[k], services().prefs, text_);
  save();
}

void GPUShop::save() {
  runtime().extension<persistence::SaveLoad>().save(
      persistence::GPUShopData{bought, bought2, owned, owned2});
}

}  // namespace coinrig::game
