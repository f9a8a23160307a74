/*
 * Turns one tap on a shop entry into several purchases and shows on its label what they cost
 * together. activate() builds one Line per button list; a buy op finds the tapped button in its
 * Line and repeats the shop's own purchase up to the chosen amount. Prices, counts and buttons
 * stay with the shops, and the lines only point and call into them. unitsFor() does the adding up
 * for both the labels and tapCost(). Timers write the first labels soon after activation and then
 * follow the balance while MAX is chosen.
 */
#include "shops/BuyAmount.h"

#include <algorithm>

#include "coinrig/platform/Preferences.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "economy/PriceLabel.h"
#include "economy/Score.h"
#include "persistence/SaveLoad.h"
#include "shops/CPUShop.h"
#include "shops/GPUShop.h"
#include "shops/RAMShopFour.h"
#include "shops/RAMShopOne.h"
#include "shops/RAMShopThree.h"
#include "shops/RAMShopTwo.h"
#include "shops/ShopPattern.h"

namespace coinrig::game {

namespace {

// Seconds after activation at which the labels get the amount's totals: after the number
// format's own rewrite of every price label.
constexpr double kFirstWrite = 0.1;
// How often the labels of the shown lists follow the balance under MAX.
constexpr double kMaxRefresh = 0.5;

bool known(std::int32_t amount) {
  return amount == 1 || amount == 10 || amount == 100 || amount == BuyAmount::kMax;
}

const char* amountName(std::int32_t amount) {
  switch (amount) {
    case 10: return "x10";
    case 100: return "x100";
    case BuyAmount::kMax: return "MAX";
    default: return "x1";
  }
}

// Button lists can hold null or destroyed entries, so this is asked before a button is touched.
bool listed(const runtime::Element* button) { return button != nullptr && !button->destroyed(); }

}  // namespace

// Adds up price, price * growth, price * growth * growth and so on, one term per unit. Under MAX
// the first unit counts whatever the balance: price 50 with balance 20 gives count 1 and total 50.
// An entry priced 0 would run up to kMaxUnits.
BuyAmount::Units BuyAmount::unitsFor(std::int32_t amount, float price, double balance) {
  Units units{0, 0};
  const int limit = amount == kMax ? kMaxUnits : std::max(amount, 1);
  float next = price;
  while (units.count < limit) {
    const auto cost = static_cast<double>(next);
    // Under MAX the next unit must be covered by what the earlier ones left.
    if (amount == kMax && units.count > 0 && !(units.total + cost <= balance)) break;
    units.total += cost;
    ++units.count;
    next *= shop::kPriceGrowth;
  }
  return units;
}

void BuyAmount::activate() {
  const std::int32_t stored = services().prefs.getInt(kPreferenceKey);
  // A stored value outside the four amounts, such as 7, falls back to x1.
  amount = known(stored) ? stored : 1;

  // Binds one shop's member functions into a Line. The button vector is kept by address, so it
  // must be the shop's own and outlive the line.
  auto counted = [](auto* shop, auto price, auto owned, const std::vector<runtime::Element*>& buttons,
                    int unlockRow) {
    Line line;
    line.buttons = &buttons;
    line.price = [shop, price](int i) { return (shop->*price)(i); };
    line.owned = [shop, owned](int i) { return (shop->*owned)()[static_cast<std::size_t>(i)]; };
    line.buy = [shop](runtime::Element* button) { shop->buyItem(button); };
    line.unlockRow = unlockRow;
    return line;
  };
  lines_.clear();
  // The order must match the CountedList values, as the buy ops and tapCost() index lines_ by
  // them. The two GPU lists must stay adjacent, because buyGpu() searches them as a range.
  lines_.push_back(counted(cpuShop, &CPUShop::getPrice, &CPUShop::getOwned, cpuShop->buttons(), -1));
  lines_.push_back(counted(gpuShop, &GPUShop::getPrice, &GPUShop::getOwned, gpuShop->buttons(), 34));
  lines_.push_back(counted(gpuShop, &GPUShop::getPrice2, &GPUShop::getOwned2, gpuShop->buttons2(), -1));
  lines_.push_back(counted(ramShopOne, &RAMShopOne::getPrice, &RAMShopOne::getOwned, ramShopOne->buttons(), 24));
  lines_.push_back(counted(ramShopTwo, &RAMShopTwo::getPrice, &RAMShopTwo::getOwned, ramShopTwo->buttons(), 39));
  lines_.push_back(
      counted(ramShopThree, &RAMShopThree::getPrice, &RAMShopThree::getOwned, ramShopThree->buttons(), 49));
  lines_.push_back(counted(ramShopFour, &RAMShopFour::getPrice, &RAMShopFour::getOwned, ramShopFour->buttons(), -1));
  std::size_t slots = 0;
  for (Line& line : lines_) {
    // Each list gets its own run in shownUnits_: lists of 50 and 35 buttons start at 0 and 50, and
    // the next at 85.
    line.firstSlot = slots;
    slots += line.buttons->size();
  }
  shownUnits_.assign(slots, 0);

  showAmount();
  judgePictures();
  delay(kFirstWrite, [this] {
    if (amount != 1) writeAll();
  });
  // Starts at 0.1 + 0.5 = 0.6 seconds, after the first write of the labels.
  repeat(kFirstWrite + kMaxRefresh, kMaxRefresh, [this] {
    if (amount == kMax) refreshShownMax();
  });
}

void BuyAmount::next() {
  switch (amount) {
    case 1: amount = 10; break;
    case 10: amount = 100; break;
    case 100: amount = kMax; break;
    default: amount = 1; break;
  }
  services().prefs.setInt(kPreferenceKey, amount);
  showAmount();
  judgePictures();
  // Needed at x1 too, unlike in refresh(): the labels still show the previous amount's totals.
  writeAll();
}

void BuyAmount::judgePictures() {
  if (scoreFormat != nullptr) scoreFormat->setTapCost(amount == 10 || amount == 100 ? this : nullptr);
}

double BuyAmount::tapCost(CountedList list, std::size_t n, float unitPrice) const {
  // Before activate() lines_ is empty, so the single price is returned.
  if (list >= lines_.size() || static_cast<int>(n) == lines_[list].unlockRow) return static_cast<double>(unitPrice);
  // The balance of 0 has no effect at x10 and x100, where unitsFor() does not look at it.
  return unitsFor(amount, unitPrice, 0).total;
}

void BuyAmount::refresh() {
  if (amount != 1) writeAll();
}

void BuyAmount::showAmount() {
  if (amountText != nullptr) amountText->setText(amountName(amount));
}

void BuyAmount::buyCpu(runtime::Element* button) { buyOn(kCpu, button); }
void BuyAmount::buyGpu(runtime::Element* button) { buyOn(kGpu1, kGpu2, button); }
void BuyAmount::buyRamOne(runtime::Element* button) { buyOn(kRam1, button); }
void BuyAmount::buyRamTwo(runtime::Element* button) { buyOn(kRam2, button); }
void BuyAmount::buyRamThree(runtime::Element* button) { buyOn(kRam3, button); }
void BuyAmount::buyRamFour(runtime::Element* button) { buyOn(kRam4, button); }

// Returns -1 for a button that is not in the list; check it before using it as an index.
int BuyAmount::indexOf(const Line& line, const runtime::Element* button) {
  const auto& buttons = *line.buttons;
  const auto found = std::find(buttons.begin(), buttons.end(), button);
  return found == buttons.end() ? -1 : static_cast<int>(found - buttons.begin());
}

// Searches the lines first to last, both included, for the one that holds the button.
void BuyAmount::buyOn(std::size_t first, std::size_t last, runtime::Element* button) {
  for (std::size_t l = first; l <= last; ++l) {
    if (indexOf(lines_[l], button) >= 0) return buyOn(l, button);
  }
  // Not one of ours: the shop decides, as a single tap.
  lines_[first].buy(button);
}

void BuyAmount::buyOn(std::size_t l, runtime::Element* button) {
  const Line& line = lines_[l];
  const int i = indexOf(line, button);
  if (amount == 1 || i < 0) {
    line.buy(button);
    return;
  }
  // The unlock entry is bought once even at x100 or MAX.
  const int limit = i == line.unlockRow ? 1 : amount == kMax ? kMaxUnits : amount;
  // Lives to the end of the function and so spans the whole run of purchases; CPUShop::buyItem(),
  // for one, saves after each unit.
  const persistence::SaveLoad::Batch batch(runtime().extension<persistence::SaveLoad>());
  // The button is checked before each unit, since a purchase may take its entry off the list.
  for (int unit = 0; unit < limit && listed(button); ++unit) {
    // The rest of the taps would find the entry unaffordable and do nothing.
    if (!shop::affordable(*score, line.price(i))) break;
    const std::int32_t before = line.owned(i);
    line.buy(button);
    // An unchanged count means the shop bought nothing. Going on would only repeat that, up to
    // 100000 times under MAX.
    if (line.owned(i) == before) break;
  }
  // The shop may have left a one-unit price on the label, as CPUShop does; this puts the amount's
  // total back.
  if (listed(button)) writeLabel(line, i);
}

void BuyAmount::writeLabel(const Line& line, int i) {
  runtime::Element* button = (*line.buttons)[static_cast<std::size_t>(i)];
  if (!listed(button)) return;
  const float price = line.price(i);
  const Units units = i == line.unlockRow ? Units{1, static_cast<double>(price)}
                                          : unitsFor(amount, price, score->getScore());
  // unitsFor() counts at least one unit, so the 0 stored at other amounts never matches and the
  // MAX refresh rewrites that label.
  shownUnits_[line.firstSlot + static_cast<std::size_t>(i)] = amount == kMax ? units.count : 0;
  price_label::writePurchasedTotal(*button, units.count, units.total, services().prefs, text_);
}

void BuyAmount::writeAll() {
  for (const Line& line : lines_) {
    for (std::size_t i = 0; i < line.buttons->size(); ++i) writeLabel(line, static_cast<int>(i));
  }
}

void BuyAmount::refreshShownMax() {
  const double balance = score->getScore();
  for (const Line& line : lines_) {
    const auto& buttons = *line.buttons;
    // A list out of sight is brought up to date within a refresh of being shown again.
    const auto row = std::find_if(buttons.begin(), buttons.end(), listed);
    // The first live button speaks for its whole list.
    if (row == buttons.end() || !(*row)->shown()) continue;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      // The unlock entry's label shows one unit's price and does not depend on the balance.
      if (!listed(buttons[i]) || static_cast<int>(i) == line.unlockRow) continue;
      const Units units = unitsFor(kMax, line.price(static_cast<int>(i)), balance);
      if (shownUnits_[line.firstSlot + i] != units.count) writeLabel(line, static_cast<int>(i));
    }
  }
}

}  // namespace coinrig::game
