/*
 * Implements the memory shop once for four record types, with a RamShopKind supplying the unlock
 * position and the Score and RamSlots members to call. The constructor builds the catalogue at
 * base prices, then activate loads the record and replays the counted purchases into prices and
 * the mining rate. A tap enters at buyItem, which charges the score, raises the rate, updates the
 * slot, counts the unit and saves. Prices are not stored: they follow from the base price and the
 * unit count.
 */
#include "shops/RAMShop.h"

#include <iterator>

#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "economy/Score.h"
#include "persistence/SaveLoad.h"
#include "rig/RamSlots.h"
#include "shops/ShopPattern.h"

namespace coinrig::game {

namespace {

// The modules every memory shop sells, in order, with their mining rates.
constexpr int kModules = 49;
constexpr const char* kModuleNames[] = {
    "DDR1 512MB", "DDR1 1GB",   "DDR1 2GB",   "DDR1 3GB",   "DDR1 4GB",   "DDR2 512MB",
    "DDR2 1GB",   "DDR2 2GB",   "DDR2 3GB",   "DDR2 4GB",   "DDR2 5GB",   "DDR2 6GB",
    "DDR2 7GB",   "DDR2 8GB",   "DDR3 512MB", "DDR3 1GB",   "DDR3 2GB",   "DDR3 3GB",
    "DDR3 4GB",   "DDR3 5GB",   "DDR3 6GB",   "DDR3 7GB",   "DDR3 8GB",   "DDR3 10GB",
    "DDR3 12GB",  "DDR3 14GB",  "DDR3 16GB",  "DDR4 512MB", "DDR4 1GB",   "DDR4 2GB",
    "DDR4 3GB",   "DDR4 4GB",   "DDR4 6GB",   "DDR4 8GB",   "DDR4 10GB",  "DDR4 12GB",
    "DDR4 14GB",  "DDR4 16GB",  "DDR4 20GB",  "DDR4 24GB",  "DDR4 28GB",  "DDR4 32GB",
    "DDR4 40GB",  "DDR4 48GB",  "DDR4 56GB",  "DDR4 64GB",  "DDR4 80GB",  "DDR4 96GB",
    "DDR4 128GB"};
constexpr float kModuleMining[] = {
    0.1f,  0.2f,  0.3f,  0.4f,  0.5f,  0.7f,  0.9f,  1.1f,  1.3f,  1.5f,  1.7f,  1.9f,  2.1f,
    2.3f,  2.6f,  2.9f,  3.2f,  3.5f,  3.8f,  4.1f,  4.4f,  4.7f,  5.0f,  5.3f,  5.6f,  5.9f,
    6.2f,  6.6f,  7.0f,  7.4f,  7.8f,  8.2f,  8.6f,  9.0f,  9.4f,  9.8f,  10.2f, 10.6f,
    11.0f, 11.4f, 11.8f, 12.2f, 12.6f, 13.0f, 13.4f, 13.8f, 14.2f, 14.6f, 15.0f};

// Both tables are read with the same module index, so a missing row in either would pair names
// with wrong rates or read past the end.
static_assert(std::size(kModuleNames) == kModules && std::size(kModuleMining) == kModules);

// The last shop has no unlock entry and ends with one module more.
constexpr const char* kTopModuleName = "DDR4 256GB";
constexpr float kTopModuleMining = 16.0f;

}  // namespace

// Fills fifty entries from 49 modules plus one extra, which is either the unlock entry or the top
// module. The object keeps a reference to kind, so kind must outlive it.
template <class Record>
RAMShop<Record>::RAMShop(const RamShopKind& kind)
    : bought(kEntries, false), owned(kEntries, 0), kind_(kind) {
  items.reserve(kEntries);
  prices.reserve(kEntries);
  mining.reserve(kEntries);
  float price = 50;
  for (int i = 0; i < kEntries; ++i) {
    const int u = kind.unlockIndex;
    if (i == u) {
      items.emplace_back(kind.unlockName);
      mining.push_back(0.0f);
    } else {
      // Entries after the unlock entry shift down by one module. With u = 24, entry 23 is module
      // 23, entry 24 is the unlock and entry 25 is module 24. With u = -1 nothing shifts, and
      // entry 49 runs past the table to the top module.
      const int module = u >= 0 && i > u ? i - 1 : i;
      if (module < kModules) {
        items.emplace_back(kModuleNames[module]);
        mining.push_back(kModuleMining[module]);
      } else {
        items.emplace_back(kTopModuleName);
        mining.push_back(kTopModuleMining);
      }
    }
    // The unlock entry takes its place in the doubling too: entry 0 costs 50, entry 1 costs 100,
    // and entry 24 costs 50 * 2^24 = 838860800.
    prices.push_back(price);
    price *= 2;
  }
}

// Expects prices as the constructor left them, since reapply multiplies them in place.
template <class Record>
void RAMShop<Record>::activate() {
  ramShopData = runtime().template extension<persistence::SaveLoad>().template load<Record>();
  purchaseSound_ = element().sound();
  // Measured before any row is removed, while the content still has its full height, and before
  // the early return, so that a later unlock purchase has it even when no record was loaded.
  removeHeight = shop::rowHeight(ramShopContent, kEntries);
  if (!ramShopData) return;
  if (ramShopData->bought) shop::adopt(bought, *ramShopData->bought);
  if (ramShopData->owned) shop::adopt(owned, *ramShopData->owned);
  const int u = kind_.unlockIndex;
  // Testing u first keeps -1 from being used as an index and keeps the last shop away from its
  // null unlockNextSlot.
  if (u >= 0 && bought[static_cast<std::size_t>(u)]) {
    (ramSlots->*kind_.unlockNextSlot)(true);
    removeUnlockRow();
  }
  const shop::Counted counted{prices, bought, owned, mining};
  for (int i = 0; i < kEntries; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // The unlock entry also passes through here, but its rate is 0, so it adds nothing to mining.
    if (const std::optional<float> rate = shop::reapply(counted, i)) (score->*kind_.addMining)(*rate);
    if (k < ramShopButtons.size() && ramShopButtons[k] != nullptr) {
      shop::writeCount(*ramShopButtons[k], owned[k], text_);
    }
  }
}

template <class Record>
void RAMShop<Record>::buyItem(runtime::Element* button) {
  // The first five characters of the button's name are skipped and the rest must be the entry
  // number.
  const std::optional<int> index = shop::buttonIndex(button, 5, kEntries, kind_.typeName, services().log);
  if (!index) return;
  const int i = *index;
  const auto k = static_cast<std::size_t>(i);
  if (!shop::affordable(*score, prices[k])) return;
  score->removeScore(prices[k]);
  (score->*kind_.addMining)(mining[k]);
  bought[k] = true;
  // Slots store the entry number plus one, and a purchase here never lowers it: buying entry 3
  // sets 4 unless the slot already holds 4 or more.
  if ((ramSlots->*kind_.installedIndex)() < i + 1) (ramSlots->*kind_.setInstalled)(i + 1);
  if (purchaseSound_ != nullptr) purchaseSound_->play();
  // Must come after the charge, which uses the old price, and before save, which writes the new
  // count.
  shop::countUnit({prices, bought, owned, mining}, i);
  save();
  if (i == kind_.unlockIndex) {
    // The slot keeps the module just below the unlock entry, whatever it held.
    (ramSlots->*kind_.setInstalled)(i);
    (ramSlots->*kind_.unlockNextSlot)(true);
    removeUnlockRow();
  }
  shop::writeCount(*button, owned[k], text_);
  // countUnit has already raised the price, so the label shows what the next unit costs.
  shop::writePrice(*button, prices[k], services().prefs, text_);
}

template <class Record>
void RAMShop<Record>::removeUnlockRow() {
  shop::removeRow(ramShopButtons, kind_.unlockIndex, ramShopContent, removeHeight);
}

// Writes just the flags and counts; activate derives the rest from them.
template <class Record>
void RAMShop<Record>::save() {
  Record record;
  record.bought = bought;
  record.owned = owned;
  runtime().template extension<persistence::SaveLoad>().save(record);
}

// The member functions are defined in this source file, so other files link against these
// instantiations. A further record type needs a line here and a matching extern declaration in the
// header.
template class RAMShop<persistence::RAMShopOneData>;
template class RAMShop<persistence::RAMShopTwoData>;
template class RAMShop<persistence::RAMShopThreeData>;
template class RAMShop<persistence::RAMShopFourData>;

}  // namespace coinrig::game
