/*
 * Declares the shop that sells mining cards for two slots, with a parallel set of lists for each
 * line. created() fills names, prices and rates from two catalogues; activate() then restores the
 * saved flags and counts, replays their mining into the score and reopens the slots. buyItem()
 * reads the line digit from the button's name and passes the entry to buyLineOne() or
 * buyLineTwo(), which charge, count and save. The lists of a line share one zero-based entry
 * index.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "coinrig/runtime/Component.h"
#include "economy/PriceSource.h"
#include "persistence/RecordInspect.h"
#include "nrbf/SnapshotRecords.h"
#include "rig/EntryNames.h"

namespace coinrig::game {

class Score;
class Installed;
class GPUSlots;

// The graphics-card shop: two lines of fifty counted cards, line 1 for the first card slot
// and line 2 for the second. Line 1's entry 34 unlocks the second slot and leaves the list.
class GPUShop : public runtime::Component, public PriceSource, public EntryNames {
 public:
  static constexpr std::string_view kTypeName = "GPUShop";
  static constexpr int kEntries = 50;
  static constexpr int kUnlockIndex = 34;

  template <class V>
  static void describe(V& v) {
    v.state("gpuShopData", &GPUShop::gpuShopData);
    v.state("items", &GPUShop::items);
    v.state("items2", &GPUShop::items2);
    v.state("prices", &GPUShop::prices);
    v.state("prices2", &GPUShop::prices2);
    v.state("bought", &GPUShop::bought);
    v.state("bought2", &GPUShop::bought2);
    v.state("mining", &GPUShop::mining);
    v.state("mining2", &GPUShop::mining2);
    v.state("owned", &GPUShop::owned);
    v.state("owned2", &GPUShop::owned2);
    v.state("removeHeight", &GPUShop::removeHeight);
    v.authored("gpuShopButtons", &GPUShop::gpuShopButtons);
    v.authored("gpuShop2Buttons", &GPUShop::gpuShop2Buttons);
    v.authored("gpu", &GPUShop::gpu);
    v.authored("gpu2", &GPUShop::gpu2);
    v.authored("gpuDataText", &GPUShop::gpuDataText);
    v.authored("gpu2DataText", &GPUShop::gpu2DataText);
    v.authored("gpuShopContent", &GPUShop::gpuShopContent);
    v.authored("score", &GPUShop::score);
    v.authored("installed", &GPUShop::installed);
    v.authored("gpuSlots", &GPUShop::gpuSlots);
    v.op("buyItem", &GPUShop::buyItem);
  }

  GPUShop();
  void created() override;
  void activate() override;

  void buyItem(runtime::Element* button);
  const std::vector<bool>& getBought() const { return bought; }
  const std::vector<bool>& getBought2() const { return bought2; }
  const std::vector<std::int32_t>& getOwned() const { return owned; }
  const std::vector<std::int32_t>& getOwned2() const { return owned2; }
  const std::string& getGpu1(std::int32_t n) const { return items[static_cast<std::size_t>(n)]; }
  const std::string& getGpu2(std::int32_t n) const { return items2[static_cast<std::size_t>(n)]; }
  float getPrice(std::int32_t n) const { return prices[static_cast<std::size_t>(n)]; }
  float getPrice2(std::int32_t n) const { return prices2[static_cast<std::size_t>(n)]; }
  // Line 0 is the first card line, 1 the second.
  std::int32_t priceCount() const override { return kEntries; }
  // A line other than 0 gets the second list. The reference is to the live prices, not to a copy.
  const std::vector<float>& priceList(std::int32_t line) const override { return line == 0 ? prices : prices2; }
  std::int32_t nameCount() const override { return kEntries; }
  const std::string& nameOf(std::int32_t line, std::int32_t n) const override {
    return line == 0 ? getGpu1(n) : getGpu2(n);
  }
  const std::vector<runtime::Element*>& buttons() const { return gpuShopButtons; }
  const std::vector<runtime::Element*>& buttons2() const { return gpuShop2Buttons; }

 private:
  // Charges and adds the mining rate before countUnit() gets the lists, and writes the count and
  // price labels after it, so they show what it left. Entry 6 is stored as card 7, and only if the
  // installed number is lower.
  void buyLineOne(runtime::Element& button, int i);
  // Does not ask whether slot two is open: a card can be bought while it is locked, and
  // buyLineOne() shows it once the unlock is bought.
  void buyLineTwo(runtime::Element& button, int i);
  void save();

  std::optional<persistence::GPUShopData> gpuShopData;
  std::vector<std::string> items;
  std::vector<std::string> items2;
  std::vector<float> prices;
  std::vector<float> prices2;
  // A flag set here opens slot one at launch, and the one at kUnlockIndex opens slot two as well.
  std::vector<bool> bought;
  std::vector<bool> bought2;
  std::vector<float> mining;
  std::vector<float> mining2;
  // Units per entry, saved beside the flags because the same entry can be bought more than once.
  std::vector<std::int32_t> owned;
  std::vector<std::int32_t> owned2;
  float removeHeight = 0;
  std::vector<runtime::Element*> gpuShopButtons;
  std::vector<runtime::Element*> gpuShop2Buttons;
  runtime::Element* gpu = nullptr;
  runtime::Element* gpu2 = nullptr;
  runtime::Element* gpuDataText = nullptr;
  runtime::Element* gpu2DataText = nullptr;
  runtime::Element* gpuShopContent = nullptr;
  Score* score = nullptr;
  Installed* installed = nullptr;
  GPUSlots* gpuSlots = nullptr;
  runtime::SoundSource* purchaseSound_ = nullptr;
  std::string text_;
};

}  // namespace coinrig::game
