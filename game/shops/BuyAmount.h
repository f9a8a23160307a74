#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "coinrig/runtime/Component.h"
#include "economy/ScoreFormat.h"

namespace coinrig::game {

class Score;
class CPUShop;
class GPUShop;
class RAMShopOne;
class RAMShopTwo;
class RAMShopThree;
class RAMShopFour;

// The shops' bulk amount: x1, x10, x100 or MAX. A tap on a counted entry buys that many
// units as that many taps would, one purchase of the shop after another, and the entry's
// price label shows what they cost together. One-time and unlock entries still buy once.
// The amount is the player's choice, kept in the preference store under "buyAmount".
// At x10 and x100 the buttons' affordability pictures judge the total their labels show.
class BuyAmount : public runtime::Component, public TapCost {
 public:
  static constexpr std::string_view kTypeName = "BuyAmount";
  template <class V>
  static void describe(V& v) {
    v.state("amount", &BuyAmount::amount);
    v.authored("amountText", &BuyAmount::amountText);
    v.authored("score", &BuyAmount::score);
    v.authored("cpuShop", &BuyAmount::cpuShop);
    v.authored("gpuShop", &BuyAmount::gpuShop);
    v.authored("ramShopOne", &BuyAmount::ramShopOne);
    v.authored("ramShopTwo", &BuyAmount::ramShopTwo);
    v.authored("ramShopThree", &BuyAmount::ramShopThree);
    v.authored("ramShopFour", &BuyAmount::ramShopFour);
    v.optional("scoreFormat", &BuyAmount::scoreFormat);
    v.op("next", &BuyAmount::next);
    v.op("refresh", &BuyAmount::refresh);
    v.op("buyCpu", &BuyAmount::buyCpu);
    v.op("buyGpu", &BuyAmount::buyGpu);
    v.op("buyRamOne", &BuyAmount::buyRamOne);
    v.op("buyRamTwo", &BuyAmount::buyRamTwo);
    v.op("buyRamThree", &BuyAmount::buyRamThree);
    v.op("buyRamFour", &BuyAmount::buyRamFour);
  }

  static constexpr std::int32_t kMax = -1;  // "MAX", as stored
  static constexpr const char* kPreferenceKey = "buyAmount";
  // MAX never buys more than this in one tap, whatever the balance.
  static constexpr int kMaxUnits = 100000;

  void activate() override;

  // x1, x10, x100, MAX, x1, ...
  void next();
  // Rewrites every counted price label for the amount (after the number format changed).
  void refresh();
  void buyCpu(runtime::Element* button);
  void buyGpu(runtime::Element* button);
  void buyRamOne(runtime::Element* button);
  void buyRamTwo(runtime::Element* button);
  void buyRamThree(runtime::Element* button);
  void buyRamFour(runtime::Element* button);

  std::int32_t getAmount() const { return amount; }

  // What a tap at x10 or x100 costs: the amount's total, an unlock entry's single price.
  double tapCost(CountedList list, std::size_t n, float unitPrice) const override;

  // The units a tap at `amount` buys of an entry priced `price`, growing by the shop's factor,
  // and what they cost together; MAX counts the units `balance` covers (at least one, so a
  // label always shows a price).
  struct Units {
    int count = 1;
    double total = 0;
  };
  static Units unitsFor(std::int32_t amount, float price, double balance);

 private:
  // One list of counted entries: its buttons, and how to read and buy its entries.
  struct Line {
    const std::vector<runtime::Element*>* buttons = nullptr;
    std::function<float(int)> price;
    std::function<std::int32_t(int)> owned;
    std::function<void(runtime::Element*)> buy;
    int unlockRow = -1;  // the entry that unlocks a slot and leaves the list; -1 none
    std::size_t firstSlot = 0;  // where its buttons start in shownUnits_
  };

  void buyOn(std::size_t line, runtime::Element* button);
  void buyOn(std::size_t first, std::size_t last, runtime::Element* button);
  void writeLabel(const Line& line, int i);
  void writeAll();
  void refreshShownMax();
  void showAmount();
  // The pictures judge the amount's total at x10 and x100; one unit at x1 and under MAX,
  // whose label shows the units the balance covers.
  void judgePictures();
  static int indexOf(const Line& line, const runtime::Element* button);

  std::int32_t amount = 1;
  runtime::Label* amountText = nullptr;
  Score* score = nullptr;
  CPUShop* cpuShop = nullptr;
  GPUShop* gpuShop = nullptr;
  RAMShopOne* ramShopOne = nullptr;
  RAMShopTwo* ramShopTwo = nullptr;
  RAMShopThree* ramShopThree = nullptr;
  RAMShopFour* ramShopFour = nullptr;
  ScoreFormat* scoreFormat = nullptr;

  std::vector<Line> lines_;  // in the order of TapCost's lists: kCpu, kGpu1, ... kRam4
  // The units each counted label shows under MAX (0: not written for MAX yet), so the
  // periodic refresh rewrites only the labels whose count changed.
  std::vector<int> shownUnits_;
  std::string text_;
};

}  // namespace coinrig::game
