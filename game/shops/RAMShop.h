#pragma once

// What the four memory shops share: one progression of modules, each shop selling it for its
// own memory slot, the first three with an entry that unlocks the next slot.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "coinrig/runtime/Component.h"
#include "economy/PriceSource.h"
#include "persistence/RecordInspect.h"
#include "nrbf/SnapshotRecords.h"
#include "rig/EntryNames.h"

namespace coinrig::game {

class Score;
class RamSlots;

// How one memory shop differs from the others.
struct RamShopKind {
  std::string_view typeName;  // for log lines
  std::string_view catalogue;  // content/catalogues/NAME.json
  // The entry that unlocks the next slot, or -1 in the last shop.
  int unlockIndex;
  void (Score::*addMining)(float);
  std::int32_t (RamSlots::*installedIndex)() const;
  void (RamSlots::*setInstalled)(std::int32_t);
  void (RamSlots::*unlockNextSlot)(bool);  // null in the last shop
};

// One memory shop: fifty counted entries. `Record` is its snapshot record.
template <class Record>
class RAMShop : public runtime::Component, public PriceSource, public EntryNames {
 public:
  static constexpr int kEntries = 50;

  void created() override;
  void activate() override;

  void buyItem(runtime::Element* button);
  const std::vector<bool>& getBought() const { return bought; }
  const std::vector<std::int32_t>& getOwned() const { return owned; }
  const std::string& getRam(std::int32_t n) const { return items[static_cast<std::size_t>(n)]; }
  float getPrice(std::int32_t n) const { return prices[static_cast<std::size_t>(n)]; }
  // The whole list, which the affordability pass compares with what it saw last.
  std::int32_t priceCount() const override { return kEntries; }
  const std::vector<float>& priceList(std::int32_t) const override { return prices; }
  std::int32_t nameCount() const override { return kEntries; }
  const std::string& nameOf(std::int32_t, std::int32_t n) const override { return getRam(n); }
  const std::vector<runtime::Element*>& buttons() const { return ramShopButtons; }

 protected:
  explicit RAMShop(const RamShopKind& kind);

  // The fields of shop `Shop`; the slot-two shop lists its content before its buttons.
  template <class Shop, class V>
  static void describeFields(V& v, bool contentBeforeButtons) {
    v.state("ramShopData", &Shop::ramShopData);
    v.state("items", &Shop::items);
    v.state("bought", &Shop::bought);
    v.state("prices", &Shop::prices);
    v.state("mining", &Shop::mining);
    v.state("owned", &Shop::owned);
    v.state("removeHeight", &Shop::removeHeight);
    if (contentBeforeButtons) {
      v.authored("ramShopContent", &Shop::ramShopContent);
      v.authored("ramShopButtons", &Shop::ramShopButtons);
    } else {
      v.authored("ramShopButtons", &Shop::ramShopButtons);
      v.authored("ramShopContent", &Shop::ramShopContent);
    }
    v.authored("score", &Shop::score);
    v.authored("ramSlots", &Shop::ramSlots);
    v.op("buyItem", &Shop::buyItem);
  }

 private:
  void save();
  void removeUnlockRow();

  std::optional<Record> ramShopData;
  std::vector<std::string> items;
  std::vector<bool> bought;
  std::vector<float> prices;
  std::vector<float> mining;
  std::vector<std::int32_t> owned;
  float removeHeight = 0;
  std::vector<runtime::Element*> ramShopButtons;
  runtime::Element* ramShopContent = nullptr;
  Score* score = nullptr;
  RamSlots* ramSlots = nullptr;
  runtime::SoundSource* purchaseSound_ = nullptr;
  const RamShopKind& kind_;
  std::string text_;
};

extern template class RAMShop<persistence::RAMShopOneData>;
extern template class RAMShop<persistence::RAMShopTwoData>;
extern template class RAMShop<persistence::RAMShopThreeData>;
extern template class RAMShop<persistence::RAMShopFourData>;

}  // namespace coinrig::game
