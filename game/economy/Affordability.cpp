#include "economy/Affordability.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "coinrig/runtime/Element.h"

namespace coinrig::game {

namespace {

// Some shops take a button out of the screen once its item is bought.
runtime::Element* present(const std::vector<runtime::Element*>* buttons, std::size_t n) {
  if (buttons == nullptr || n >= buttons->size()) return nullptr;
  runtime::Element* button = (*buttons)[n];
  return button != nullptr && !button->destroyed() ? button : nullptr;
}

float priceOrNaN(const AffordabilityPass::List& list, std::size_t n) {
  float p = 0;
  return list.price(n, p) ? p : std::numeric_limits<float>::quiet_NaN();
}

std::size_t walkedBy(const AffordabilityPass::List& list) {
  return list.buttons != nullptr ? list.buttons->size() : 0;
}

}  // namespace

template <class F>
void AffordabilityPass::forEachButton(const Lists& lists, F f) {
  for (std::size_t n = 0; n < walkedBy(lists[0]); ++n) f(lists[0], n);
  for (std::size_t n = 0; n < walkedBy(lists[1]); ++n) {
    for (std::size_t l = 1; l < kLists; ++l) f(lists[l], n);
  }
}

void AffordabilityPass::judge(const List& list, std::size_t n, double balance, const std::string*& shown) {
  const float unit = priceOrNaN(list, n);
  runtime::Element* button = present(list.buttons, n);
  if (button == nullptr || button->image() == nullptr) return;
  const double p = tapCost_ != nullptr && list.countedList != kOneTime && !std::isnan(unit)
                       ? tapCost_->tapCost(static_cast<TapCost::CountedList>(list.countedList), n, unit)
                       : static_cast<double>(unit);
  // A price that is not a number matches neither picture.
  const std::string* picture = nullptr;
  if (balance < p) {
    picture = list.unaffordable;
    keepBelow_ = std::min(keepBelow_, p);
  } else if (balance >= p) {
    picture = list.affordable;
    keepFrom_ = std::max(keepFrom_, p);
  }
  if (picture == nullptr || shown == picture) return;
  shown = picture;
  button->image()->setPicture(*picture);
}

// Whole lists, bit for bit: cheaper than reading them button by button, and a list that
// changed anywhere only costs one whole pass.
bool AffordabilityPass::asSeen(const SeenPrices& seenPrices) const {
  for (std::size_t l = 0; l < kLists; ++l) {
    const std::vector<float>* prices = lists_[l].prices;
    const std::vector<float>& seen = seenPrices[l];
    if (prices == nullptr ? !seen.empty()
                          : prices->size() != seen.size() ||
                                (!seen.empty() &&
                                 std::memcmp(prices->data(), seen.data(), seen.size() * sizeof(float)) != 0))
      return false;
  }
  return true;
}

void AffordabilityPass::note(SeenPrices& seen) const {
  for (std::size_t l = 0; l < kLists; ++l) {
    if (lists_[l].prices == nullptr) seen[l].clear();
    else seen[l].assign(lists_[l].prices->begin(), lists_[l].prices->end());
  }
}

void AffordabilityPass::setLists(const Lists& lists) {
  lists_ = lists;
  hasLists_ = true;
  keepFrom_ = keepBelow_ = 0;  // an empty range: the next pass is whole
  cheapestTree_ = ~std::uint64_t{0};
}

void AffordabilityPass::run(double balance, bool skipUnchanged) {
  const std::size_t buttons = walkedBy(lists_[0]) + (kLists - 1) * walkedBy(lists_[1]);
  if (shownPicture_.size() != buttons) {
    shownPicture_.assign(buttons, nullptr);
    keepFrom_ = keepBelow_ = 0;  // an empty range: the first pass is whole
  }
  // Only a balance that crosses a price, or a price that moves, changes a picture. (Buttons
  // taken out of their list are left alone either way.)
  if (balance >= keepFrom_ && balance < keepBelow_ && skipUnchanged && asSeen(seenPrices_)) return;
  note(seenPrices_);
  // A balance that is not a number gives no button a picture: it keeps no range.
  keepFrom_ = -std::numeric_limits<double>::infinity();
  keepBelow_ = std::isnan(balance) ? keepFrom_ : std::numeric_limits<double>::infinity();
  std::size_t slot = 0;
  forEachButton(lists_, [&](const List& list, std::size_t n) { judge(list, n, balance, shownPicture_[slot++]); });
}

void AffordabilityPass::setTapCost(const TapCost* cost) {
  // The same cost may stand for another amount now.
  tapCost_ = cost;
  keepFrom_ = keepBelow_ = 0;  // an empty range: the next pass is whole
}

AffordabilityPass::Cheapest AffordabilityPass::cheapest(std::uint64_t treeRevision, bool skipUnchanged) {
  // The hint asks twice a second; the prices move only with purchases.
  if (treeRevision == cheapestTree_ && skipUnchanged && asSeen(cheapestPrices_)) return cheapest_;
  note(cheapestPrices_);
  cheapestTree_ = treeRevision;
  cheapest_ = findCheapest();
  return cheapest_;
}

AffordabilityPass::Cheapest AffordabilityPass::findCheapest() const {
  // List by list, each walked straight; a tie goes to the button the pass's walk meets
  // first, so `place` is that walk's position.
  Cheapest cheapest;
  std::size_t cheapestPlace = 0;
  const std::size_t power = walkedBy(lists_[0]);
  for (std::size_t l = 0; l < kLists; ++l) {
    const List& list = lists_[l];
    if (list.buttons == nullptr || list.prices == nullptr) continue;
    const std::vector<runtime::Element*>& buttons = *list.buttons;
    const std::size_t walked = l == 0 ? power : walkedBy(lists_[1]);
    const std::size_t priced = std::min({walked, buttons.size(), list.entries, list.prices->size()});
    const float* prices = list.prices->data();
    for (std::size_t n = 0; n < priced; ++n) {
      runtime::Element* button = buttons[n];
      const float unit = prices[n];
      if (button == nullptr || !(unit >= 0) || button->destroyed()) continue;
      if (cheapest.button != nullptr && !(unit <= cheapest.price)) continue;
      const std::size_t place = l == 0 ? n : power + n * (kLists - 1) + (l - 1);
      if (cheapest.button == nullptr || unit < cheapest.price || place < cheapestPlace) {
        cheapest = {button, unit};
        cheapestPlace = place;
      }
    }
  }
  return cheapest;
}

}  // namespace coinrig::game
