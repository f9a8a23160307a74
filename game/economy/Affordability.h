#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace coinrig::runtime {
class Element;
}  // namespace coinrig::runtime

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

// Gives every shop button the affordable or unaffordable background, judged against the
// balance. It remembers what the last whole pass saw, so a pass whose balance crosses no
// price and whose prices did not move touches nothing.
class AffordabilityPass {
 public:
  // The one-time lists (power supplies, coolers): never bought in bulk.
  static constexpr std::size_t kOneTime = TapCost::kLines;
  static constexpr std::size_t kLists = 9;

  // One list of shop buttons and the prices they are judged by.
  struct List {
    const std::vector<runtime::Element*>* buttons = nullptr;
    const std::vector<float>* prices = nullptr;  // null without the shop
    std::size_t entries = 0;                      // the shop's catalogue: no price read past it
    const std::string* affordable = nullptr;
    const std::string* unaffordable = nullptr;
    std::size_t countedList = kOneTime;  // a TapCost list, or kOneTime

    // Entry n's unit price; false when the list has none there.
    bool price(std::size_t n, float& out) const {
      if (prices == nullptr || n >= entries || n >= prices->size()) return false;
      out = (*prices)[n];
      return true;
    }
  };
  // In the order the pass walks them: the power supplies over their own buttons, then one
  // walk over the coolers' indices that takes, at each index, the cooler and then the
  // processor, the two card lines and the four memory shops.
  using Lists = std::array<List, kLists>;

  // The lists to judge, given once: the buttons, the price lists and the pictures are read
  // through them on every pass.
  void setLists(const Lists& lists);
  bool hasLists() const { return hasLists_; }
  const Lists& lists() const { return lists_; }

  // `skipUnchanged` off makes every pass whole (the runtime's switch for checking shortcuts).
  void run(double balance, bool skipUnchanged);
  // Null (the start): every button is judged by one unit's price. Set again whenever what
  // the cost gives has changed.
  void setTapCost(const TapCost* cost);

  // The button on the screen with the lowest unit price (null when every row is gone). The
  // same prices and the same tree (a row taken out of the screen moves it) give the same
  // row, so the last answer is kept with the lists and the tree revision it was found in.
  struct Cheapest {
    runtime::Element* button = nullptr;
    float price = 0;
  };
  Cheapest cheapest(std::uint64_t treeRevision, bool skipUnchanged);

 private:
  template <class F>
  static void forEachButton(const Lists& lists, F f);
  using SeenPrices = std::array<std::vector<float>, kLists>;
  bool asSeen(const SeenPrices& seen) const;
  void note(SeenPrices& seen) const;
  Cheapest findCheapest() const;
  void judge(const List& list, std::size_t n, double balance, const std::string*& shown);

  Lists lists_{};
  bool hasLists_ = false;
  const TapCost* tapCost_ = nullptr;
  // The picture each button was last given (null: none yet), list after list: only this
  // pass sets them, so one that is already shown is not set again.
  std::vector<const std::string*> shownPicture_;
  // What the last whole pass saw: every list's prices, and the balances that give every
  // button the picture it has now, from keepFrom_ up to but not including keepBelow_.
  SeenPrices seenPrices_;
  double keepFrom_ = 0;
  double keepBelow_ = 0;
  // The cheapest row's last answer, with the lists and the tree revision it was found in.
  Cheapest cheapest_;
  SeenPrices cheapestPrices_;
  std::uint64_t cheapestTree_ = ~std::uint64_t{0};
};

}  // namespace coinrig::game
