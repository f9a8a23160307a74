/*
 * Sells one-time upgrades that act through Score and PSUTime. created() loads the catalogue
 * columns, activate() replays each saved purchase in entry order and removes its row, and
 * buyItem() applies a new one after charging for it, then saves the flags. Columns and flags share
 * the entry index, and the columns must be filled before a purchase is replayed.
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
class PSUTime;

// The power-supply shop: seventeen one-time entries that mine nothing. Each raises the offline
// percentage and shortens the heat-clearing countdown; the first one starts the countdown.
class PSUShop : public runtime::Component, public PriceSource, public EntryNames {
 public:
  static constexpr std::string_view kTypeName = "PSUShop";
  static constexpr int kEntries = 17;

  template <class V>
  static void describe(V& v) {
    v.state("items", &PSUShop::items);
    v.state("prices", &PSUShop::prices);
    v.state("bought", &PSUShop::bought);
    // Seconds passed to PSUTime::removeTime(), which shortens both the running count and the
    // period: 2 s off a count of 12 in a period of 30 leaves 10 and 28. A count pushed below zero
    // resets at the next tick.
    v.state("timer", &PSUShop::timer);
    v.state("offline", &PSUShop::offline);
    v.state("removeHeight", &PSUShop::removeHeight);
    v.authored("psuShopButtons", &PSUShop::psuShopButtons);
    v.authored("psuShopContent", &PSUShop::psuShopContent);
    v.state("data", &PSUShop::data);
    v.authored("score", &PSUShop::score);
    v.authored("installed", &PSUShop::installed);
    v.authored("psuTime", &PSUShop::psuTime);
    v.op("buyItem", &PSUShop::buyItem);
  }

  PSUShop();
  void created() override;
  void activate() override;

  void buyItem(runtime::Element* button);
  const std::vector<bool>& getBought() const { return bought; }
  const std::string& getPsu(std::int32_t n) const { return items[static_cast<std::size_t>(n)]; }
  float getPrice(std::int32_t n) const { return prices[static_cast<std::size_t>(n)]; }
  // The whole list, which the affordability pass compares with what it saw last.
  std::int32_t priceCount() const override { return kEntries; }
  const std::vector<float>& priceList(std::int32_t) const override { return prices; }
  std::int32_t nameCount() const override { return kEntries; }
  // There is one list, so the line argument is ignored.
  const std::string& nameOf(std::int32_t, std::int32_t n) const override { return getPsu(n); }
  const std::vector<runtime::Element*>& buttons() const { return psuShopButtons; }

 private:
  void save();

  std::vector<std::string> items;
  std::vector<float> prices;
  std::vector<bool> bought;
  std::vector<float> timer;
  std::vector<float> offline;
  float removeHeight = 0;
  std::vector<runtime::Element*> psuShopButtons;
  runtime::Element* psuShopContent = nullptr;
  // Holds what activate() loaded, empty when nothing was saved. Later purchases reach the save
  // through bought, not through this copy.
  std::optional<persistence::PSUShopData> data;
  Score* score = nullptr;
  Installed* installed = nullptr;
  PSUTime* psuTime = nullptr;
  runtime::SoundSource* purchaseSound_ = nullptr;
  std::string text_;  // a price label being written
};

}  // namespace coinrig::game
