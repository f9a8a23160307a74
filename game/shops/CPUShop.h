/*
 * Declares the processor shop as a component that other parts read by index. Its lists run in
 * parallel, so one index gives a model's name, price, count and effects. Names and prices are
 * empty until created() has run, while the purchase lists have their full size from construction.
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
class CPUHeat;
class Installed;

// The processor shop: fifty counted models. Each unit adds its mining rate, the first unit of
// a model lowers the processor's heat growth, and the best model bought is installed.
class CPUShop : public runtime::Component, public PriceSource, public EntryNames {
 public:
  static constexpr std::string_view kTypeName = "CPUShop";
  static constexpr int kEntries = 50;

  template <class V>
  static void describe(V& v) {
    v.state("cpuShopData", &CPUShop::cpuShopData);
    v.state("items", &CPUShop::items);
    v.state("prices", &CPUShop::prices);
    v.state("bought", &CPUShop::bought);
    v.state("owned", &CPUShop::owned);
    v.state("mining", &CPUShop::mining);
    v.state("heatIncrease", &CPUShop::heatIncrease);
    v.authored("cpuShopButtons", &CPUShop::cpuShopButtons);
    v.authored("score", &CPUShop::score);
    v.authored("cpuHeat", &CPUShop::cpuHeat);
    v.authored("installed", &CPUShop::installed);
    v.op("buyItem", &CPUShop::buyItem);
  }

  CPUShop();
  void created() override;
  void activate() override;

  // Buys one unit, or changes nothing when the button has no valid index or the balance is too
  // small.
  void buyItem(runtime::Element* button);
  const std::vector<bool>& getBought() const { return bought; }
  const std::vector<std::int32_t>& getOwned() const { return owned; }
  // n is not checked: it must be from 0 to kEntries - 1, and the same holds for getPrice().
  const std::string& getName(std::int32_t n) const { return items[static_cast<std::size_t>(n)]; }
  float getPrice(std::int32_t n) const { return prices[static_cast<std::size_t>(n)]; }
  // The whole list, which the affordability pass compares with what it saw last.
  std::int32_t priceCount() const override { return kEntries; }
  // There is a single list, so the list number is ignored.
  const std::vector<float>& priceList(std::int32_t) const override { return prices; }
  std::int32_t nameCount() const override { return kEntries; }
  const std::string& nameOf(std::int32_t, std::int32_t n) const override { return getName(n); }
  // Returned by reference because BuyAmount keeps the vector's address.
  const std::vector<runtime::Element*>& buttons() const { return cpuShopButtons; }

 private:
  void save();

  // The record as read at activation; save() builds a new one from bought and owned and leaves
  // this as it was.
  std::optional<persistence::CPUShopData> cpuShopData;
  std::vector<std::string> items;
  // Price of the next unit, starting from the catalogue's figure.
  std::vector<float> prices;
  std::vector<bool> bought;
  std::vector<std::int32_t> owned;
  std::vector<float> mining;
  std::vector<float> heatIncrease;
  std::vector<runtime::Element*> cpuShopButtons;
  Score* score = nullptr;
  CPUHeat* cpuHeat = nullptr;
  Installed* installed = nullptr;
  // May be null, in which case a purchase is silent.
  runtime::SoundSource* purchaseSound_ = nullptr;
  // Scratch text reused by the label writers.
  std::string text_;
};

}  // namespace coinrig::game
