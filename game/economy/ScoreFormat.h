#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "coinrig/runtime/Component.h"
#include "economy/PriceSource.h"

namespace coinrig::game {

// What one tap on an entry of a counted list costs when it buys more than one unit (the
// shops' bulk amount): the affordability pictures then judge that total, the price its label
// shows, rather than one unit's price.
class TapCost {
 public:
  // The counted lists, in the order of the affordability pass.
  enum CountedList : std::size_t { kCpu, kGpu1, kGpu2, kRam1, kRam2, kRam3, kRam4, kLines };
  virtual double tapCost(CountedList list, std::size_t n, float unitPrice) const = 0;

 protected:
  ~TapCost() = default;
};

// The player's choice of number format, normal or engineering: it picks the pattern of the
// balance (through "formatString") and of every shop price label. Five times a second it
// also gives every shop button its affordable or unaffordable background.
class ScoreFormat : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "ScoreFormat";
  template <class V>
  static void describe(V& v) {
    v.authored("engineering", &ScoreFormat::engineering);
    v.authored("scientific", &ScoreFormat::scientific);
    v.authored("normal", &ScoreFormat::normal);
    v.authored("affordable1", &ScoreFormat::affordable1);
    v.authored("affordable2", &ScoreFormat::affordable2);
    v.authored("unaffordable1", &ScoreFormat::unaffordable1);
    v.authored("unaffordable2", &ScoreFormat::unaffordable2);
    v.authored("buttonImage", &ScoreFormat::buttonImage);
    v.state("format", &ScoreFormat::format);
    v.authored("psuShopButtons", &ScoreFormat::psuShopButtons);
    v.authored("psuShop", &ScoreFormat::psuShop);
    v.authored("coolingShopButtons", &ScoreFormat::coolingShopButtons);
    v.authored("coolingShop", &ScoreFormat::coolingShop);
    v.authored("cpuShopButtons", &ScoreFormat::cpuShopButtons);
    v.authored("cpuShop", &ScoreFormat::cpuShop);
    v.authored("gpuShop1Buttons", &ScoreFormat::gpuShop1Buttons);
    v.authored("gpuShop2Buttons", &ScoreFormat::gpuShop2Buttons);
    v.authored("gpuShop", &ScoreFormat::gpuShop);
    v.authored("ramShop1Buttons", &ScoreFormat::ramShop1Buttons);
    v.authored("ramShop2Buttons", &ScoreFormat::ramShop2Buttons);
    v.authored("ramShop3Buttons", &ScoreFormat::ramShop3Buttons);
    v.authored("ramShop4Buttons", &ScoreFormat::ramShop4Buttons);
    v.authored("RAMShop", &ScoreFormat::RAMShop);
    v.authored("RAMShopTwo", &ScoreFormat::RAMShopTwo);
    v.authored("RAMShopThree", &ScoreFormat::RAMShopThree);
    v.authored("RAMShopFour", &ScoreFormat::RAMShopFour);
    v.op("changeFormat", &ScoreFormat::changeFormat);
    v.op("shopNormal", &ScoreFormat::shopNormal);
    v.op("shopEngineering", &ScoreFormat::shopEngineering);
  }

  static constexpr std::int32_t kNormal = 0;
  static constexpr std::int32_t kEngineering = 1;
  // Seconds after activation at which the stored format is applied: the shops have set
  // their prices by then.
  static constexpr double kApplyDelay = 0.05;
  // Prices above these are written in "0.000E0", the rest as whole numbers. The normal
  // limit is 1e15 in single precision, 999999986991104.
  static constexpr float kNormalLimit = 1e15f;
  static constexpr float kEngineeringLimit = 10000.0f;

  void activate() override;

  void changeFormat();
  void shopNormal();
  void shopEngineering();
  void checkAffordable(double score);
  // Null (the start): every button is judged by one unit's price. Called again whenever
  // what the cost gives has changed.
  void setTapCost(const TapCost* cost);

  // The shop row on the screen with the lowest unit price, for the way-on hint: its button
  // (null when every row is gone) and that price.
  struct Cheapest {
    runtime::Element* button = nullptr;
    float price = 0;
  };
  Cheapest cheapestRow();

  std::int32_t getFormat() const { return format; }

 private:
  // The price readers of the nine button lists: psu, cooling, cpu, the two card lines and
  // the four memory shops.
  auto priceReaders() const;
  // What both the delayed routine and a toggle do for formats 0 and 1.
  void apply();
  void refreshPrices(std::string_view shopFormat, float limit);
  template <class Price>
  void writePrices(const std::vector<runtime::Element*>& buttons, std::size_t n, float limit, Price price);
  template <class Price>
  void pick(const std::vector<runtime::Element*>& buttons, std::size_t n, double score, Price price,
            const std::string& affordable, const std::string& unaffordable, std::size_t line, std::size_t slot);
  // Calls f(buttons, n, price reader, affordable, unaffordable, counted line or kOneTime)
  // for every slot, in slot order.
  template <class F>
  void forEachSlot(F f);
  // The nine price lists as read, in the order of priceReaders.
  using SeenLists = std::array<std::vector<float>, 9>;
  // Whether every price list reads as it was noted, and noting them.
  template <std::size_t... I>
  bool listsAsSeen(const auto& readers, std::index_sequence<I...>, const SeenLists& seenLists) const;
  template <std::size_t... I>
  void noteLists(const auto& readers, std::index_sequence<I...>, SeenLists& seenLists);

  std::string engineering;
  std::string scientific;
  std::string normal;
  std::string affordable1;
  std::string affordable2;
  std::string unaffordable1;
  std::string unaffordable2;
  runtime::Image* buttonImage = nullptr;
  std::int32_t format = 0;
  std::vector<runtime::Element*> psuShopButtons;
  PriceSource* psuShop = nullptr;
  std::vector<runtime::Element*> coolingShopButtons;
  PriceSource* coolingShop = nullptr;
  std::vector<runtime::Element*> cpuShopButtons;
  PriceSource* cpuShop = nullptr;
  std::vector<runtime::Element*> gpuShop1Buttons;
  std::vector<runtime::Element*> gpuShop2Buttons;
  PriceSource* gpuShop = nullptr;
  std::vector<runtime::Element*> ramShop1Buttons;
  std::vector<runtime::Element*> ramShop2Buttons;
  std::vector<runtime::Element*> ramShop3Buttons;
  std::vector<runtime::Element*> ramShop4Buttons;
  // Named like the shops' types, as the screen data knows them.
  PriceSource* RAMShop = nullptr;
  PriceSource* RAMShopTwo = nullptr;
  PriceSource* RAMShopThree = nullptr;
  PriceSource* RAMShopFour = nullptr;

  std::string text_;  // every price label is written through this one buffer
  // The picture each shop button was last given by a pass (null: none yet), so a pass that
  // changes nothing leaves the pictures alone: only this component sets them.
  std::vector<const std::string*> shownPicture_;
  // What the last whole pass saw: the nine price lists, in the order of priceReaders, and
  // the balances that give every button the picture it has now, from keepFrom_ up to but not
  // including keepBelow_. A pass with a balance in there and the same prices changes nothing.
  SeenLists seenLists_;
  double keepFrom_ = 0;
  double keepBelow_ = 0;
  const TapCost* tapCost_ = nullptr;
  // The cheapest row's last answer, with the lists and the tree revision it was found in.
  Cheapest cheapest_;
  SeenLists cheapestLists_;
  std::uint64_t cheapestTree_ = ~std::uint64_t{0};
};

}  // namespace coinrig::game
