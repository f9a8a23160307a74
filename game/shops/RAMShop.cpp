/*
 * Runs one memory shop, reaching its own slot and mining rate through the member pointers in
 * kind_, so the same code serves four record types. created() loads the catalogue, activate()
 * restores flags and counts and replays their mining, and buyItem() charges, counts one unit and
 * saves. Both activate() and buyItem() handle the unlock entry, which opens the next slot and
 * leaves the list.
 */
#include "shops/RAMShop.h"

#include <iterator>

#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "coinrig/runtime/Table.h"
#include "economy/PriceLabel.h"
#include "economy/Score.h"
#include "persistence/SaveLoad.h"
#include "rig/RamSlots.h"
#include "shops/ShopPattern.h"

namespace coinrig::game {

// kind_ is a reference, so the RamShopKind passed in must outlive the shop.
template <class Record>
RAMShop<Record>::RAMShop(const RamShopKind& kind)
    : bought(kEntries, false), owned(kEntries, 0), kind_(kind) {}

template <class Record>
void RAMShop<Record>::created() {
  const runtime::Table& catalogue = shop::catalogue(runtime(), kind_.catalogue, kEntries);
  items = catalogue.texts("name");
  prices = shop::floats(catalogue, "price");
  mining = shop::floats(catalogue, "mining");
  price_label::writeLaunchPrices(ramShopButtons, prices, text_);
}

template <class Record>
void RAMShop<Record>::activate() {
  ramShopData = runtime().template extension<persistence::SaveLoad>().template load<Record>();
  purchaseSound_ = element().sound();
  removeHeight = shop::rowHeight(ramShopContent, kEntries);
  if (!ramShopData) return;
  if (ramShopData->bought) shop::adopt(bought, *ramShopData->bought);
  if (ramShopData->owned) shop::adopt(owned, *ramShopData->owned);
  // The sign test comes first because the last shop has -1 here: it keeps the cast from making a
  // huge index and the null unlockNextSlot from being called.
  const int u = kind_.unlockIndex;
  if (u >= 0 && bought[static_cast<std::size_t>(u)]) {
    (ramSlots->*kind_.unlockNextSlot)(true);
    removeUnlockRow();
  }
  const shop::Counted counted{prices, bought, owned, mining};
  for (int i = 0; i < kEntries; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (const std::optional<float> rate = shop::reapply(counted, i)) (score->*kind_.addMining)(*rate);
    if (k < ramShopButtons.size() && ramShopButtons[k] != nullptr) {
      shop::writeCount(*ramShopButtons[k], owned[k], text_);
    }
  }
  // The replay is given the price list too, so the labels from created() are written again after
  // it.
  price_label::writeLaunchPrices(ramShopButtons, prices, text_);
}

template <class Record>
void RAMShop<Record>::buyItem(runtime::Element* button) {
  const std::optional<int> index = shop::buttonIndex(button, 5, kEntries, kind_.typeName, services().log);
  if (!index) return;
  const int i = *index;
  const auto k = static_cast<std::size_t>(i);
  if (!shop::affordable(*score, prices[k])) return;
  score->removeScore(prices[k]);
  (score->*kind_.addMining)(mining[k]);
  bought[k] = true;
  if ((ramSlots->*kind_.installedIndex)() < i + 1) (ramSlots->*kind_.setInstalled)(i + 1);
  if (purchaseSound_ != nullptr) purchaseSound_->play();
  // Comes after the charge and the mining, which use the price and rate as they stood before this
  // unit.
  shop::countUnit({prices, bought, owned, mining}, i);
  save();
  // Not reached in the last shop, where -1 matches no entry. Elsewhere it overrides the installed
  // step above: with an unlock at entry 10, say, that step may have stored 11, and this puts back
  // 10.
  if (i == kind_.unlockIndex) {
    // The slot keeps the module just below the unlock entry, whatever it held.
    (ramSlots->*kind_.setInstalled)(i);
    (ramSlots->*kind_.unlockNextSlot)(true);
    removeUnlockRow();
  }
  shop::writeCount(*button, owned[k], text_);
  price_label::writePurchasedPrice(*button, prices[k], services().prefs, text_);
}

template <class Record>
void RAMShop<Record>::removeUnlockRow() {
  shop::removeRow(ramShopButtons, kind_.unlockIndex, ramShopContent, removeHeight);
}

template <class Record>
void RAMShop<Record>::save() {
  Record record;
  record.bought = bought;
  record.owned = owned;
  runtime().template extension<persistence::SaveLoad>().save(record);
}

// The member definitions are in this file, so each record type needs a line here to match its
// extern template in the header.
template class RAMShop<persistence::RAMShopOneData>;
template class RAMShop<persistence::RAMShopTwoData>;
template class RAMShop<persistence::RAMShopThreeData>;
template class RAMShop<persistence::RAMShopFourData>;

}  // namespace coinrig::game
