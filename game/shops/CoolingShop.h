/*
 * Declares the shop that trades score for lower heat ceilings. created() reads the catalogue
 * columns, activate() replays the saved flags onto the heat components and drops the rows already
 * sold, and buyItem() charges the score, applies one entry and saves. The flags, prices and
 * cooling columns share one zero-based entry index, so created() has to fill the columns before
 * the other two read them.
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

namespace coinrig::game {

class Score;
class CPUHeat;
class GPUHeat;
class GPU2Heat;
class Installed;
class CaseFans;

// The cooling shop: fifty one-time coolers, case fans and fan unlocks. Each lowers the
// temperature ceilings of the processor, the cards or both; the best one bought is installed.
class CoolingShop : public runtime::Component, public PriceSource {
 public:
  static constexpr std::string_view kTypeName = "CoolingShop";
  static constexpr int kEntries = 50;

  template <class V>
  static void describe(V& v) {
    v.state("coolingShopData", &CoolingShop::coolingShopData);
    v.state("items", &CoolingShop::items);
    v.state("bought", &CoolingShop::bought);
    v.state("prices", &CoolingShop::prices);
    v.state("cpuCooling", &CoolingShop::cpuCooling);
    v.state("gpuCooling", &CoolingShop::gpuCooling);
    v.state("removeHeight", &CoolingShop::removeHeight);
    v.authored("coolingShopButtons", &CoolingShop::coolingShopButtons);
    v.authored("cpu_fan", &CoolingShop::cpu_fan);
    v.authored("coolingShopContent", &CoolingShop::coolingShopContent);
    v.authored("score", &CoolingShop::score);
    v.authored("cpuHeat", &CoolingShop::cpuHeat);
    v.optional("gpuHeat", &CoolingShop::gpuHeat);
    v.optional("gpu2Heat", &CoolingShop::gpu2Heat);
    v.authored("installed", &CoolingShop::installed);
    v.authored("caseFans", &CoolingShop::caseFans);
    v.op("buyItem", &CoolingShop::buyItem);
  }

  CoolingShop();
  void created() override;
  void activate() override;

  // Entry i counts as cooler i + 1 and is installed only if that beats the present one: entry 9
  // bought with cooler 12 in place still lowers the ceilings, but 12 stays.
  void buyItem(runtime::Element* button);
  const std::vector<bool>& getBought() const { return bought; }
  float getPrice(std::int32_t n) const { return prices[static_cast<std::size_t>(n)]; }
  // The whole list, which the affordability pass compares with what it saw last.
  std::int32_t priceCount() const override { return kEntries; }
  const std::vector<float>& priceList(std::int32_t) const override { return prices; }
  const std::vector<runtime::Element*>& buttons() const { return coolingShopButtons; }

 private:
  void save();

  // What activate() loaded, empty when there was no record; save() writes from bought and leaves
  // this copy as it was.
  std::optional<persistence::CoolingShopData> coolingShopData;
  std::vector<std::string> items;
  std::vector<bool> bought;
  std::vector<float> prices;
  std::vector<float> cpuCooling;
  // Taken off both cards' ceilings alike, for whichever of the two heat components is present.
  std::vector<float> gpuCooling;
  // Measured in activate() before any row goes, then reused for every removal.
  float removeHeight = 0;
  std::vector<runtime::Element*> coolingShopButtons;
  runtime::Element* cpu_fan = nullptr;
  runtime::Element* coolingShopContent = nullptr;
  Score* score = nullptr;
  CPUHeat* cpuHeat = nullptr;
  GPUHeat* gpuHeat = nullptr;
  GPU2Heat* gpu2Heat = nullptr;
  Installed* installed = nullptr;
  CaseFans* caseFans = nullptr;
  runtime::SoundSource* purchaseSound_ = nullptr;
  std::string text_;  // a price label being written
};

}  // namespace coinrig::game
