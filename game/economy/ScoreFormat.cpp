#include "economy/ScoreFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <utility>

#include "coinrig/platform/Preferences.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "coinrig/runtime/Screen.h"
#include "numbers/NumberPattern.h"

namespace coinrig::game {

namespace {

constexpr const char* kFormatKey = "format";
constexpr const char* kFormatStringKey = "formatString";
constexpr const char* kShopFormatKey = "shopFormat";

// Some shops take a button out of the screen once its item is bought.
runtime::Element* present(const std::vector<runtime::Element*>& buttons, std::size_t n) {
  if (n >= buttons.size()) return nullptr;
  runtime::Element* button = buttons[n];
  return button != nullptr && !button->destroyed() ? button : nullptr;
}

// The prices of one of the shop's lines; an index beyond its catalogue is left alone.
struct PriceList {
  const std::vector<float>* list = nullptr;  // null without the shop
  std::size_t entries = 0;
  bool operator()(std::size_t n, float& price) const {
    if (list == nullptr || n >= entries || n >= list->size()) return false;
    price = (*list)[n];
    return true;
  }
};

PriceList priceOf(const PriceSource* shop, std::int32_t line) {
  if (shop == nullptr) return {};
  return {&shop->priceList(line), static_cast<std::size_t>(shop->priceCount())};
}

}  // namespace

auto ScoreFormat::priceReaders() const {
  return std::tuple{priceOf(psuShop, 0),    priceOf(coolingShop, 0), priceOf(cpuShop, 0),
                    priceOf(gpuShop, 0),    priceOf(gpuShop, 1),     priceOf(RAMShop, 0),
                    priceOf(RAMShopTwo, 0), priceOf(RAMShopThree, 0), priceOf(RAMShopFour, 0)};
}

void ScoreFormat::activate() {
  delay(kApplyDelay, [this] {
    format = services().prefs.getInt(kFormatKey);
    apply();
  });
}

void ScoreFormat::changeFormat() {
  format = format == kEngineering ? kNormal : format + 1;
  services().prefs.setInt(kFormatKey, format);
  apply();
}

void ScoreFormat::apply() {
  // A stored value we never write leaves everything as it is.
  platform::PreferenceStore& prefs = services().prefs;
  if (format == kNormal) {
    if (buttonImage != nullptr) buttonImage->setPicture(normal);
    shopNormal();
    prefs.setString(kFormatStringKey, "0.0");
  } else if (format == kEngineering) {
    if (buttonImage != nullptr) buttonImage->setPicture(engineering);
    shopEngineering();
    prefs.setString(kFormatStringKey, "0.000E0");
  }
}

void ScoreFormat::shopNormal() { refreshPrices("0", kNormalLimit); }

void ScoreFormat::shopEngineering() { refreshPrices("0.000E0", kEngineeringLimit); }

template <class Price>
void ScoreFormat::writePrices(const std::vector<runtime::Element*>& buttons, std::size_t n, float limit,
                              Price price) {
  runtime::Element* button = present(buttons, n);
  if (button == nullptr) return;
  float p = 0;
  if (!price(n, p)) return;
  runtime::Element* priceLabel = button->child(1);
  if (priceLabel == nullptr || priceLabel->label() == nullptr) return;
  text_.clear();
  appendNumber(text_, static_cast<double>(p), Precision::Single, p > limit ? "0.000E0" : "0");
  priceLabel->label()->setText(text_);
}

void ScoreFormat::refreshPrices(std::string_view shopFormat, float limit) {
  services().prefs.setString(kShopFormatKey, shopFormat);
  const auto [psu, cooling, cpu, gpu1, gpu2, ram1, ram2, ram3, ram4] = priceReaders();
  for (std::size_t n = 0; n < psuShopButtons.size(); ++n) writePrices(psuShopButtons, n, limit, psu);
  for (std::size_t n = 0; n < coolingShopButtons.size(); ++n) writePrices(coolingShopButtons, n, limit, cooling);
  for (std::size_t n = 0; n < cpuShopButtons.size(); ++n) writePrices(cpuShopButtons, n, limit, cpu);
  for (std::size_t n = 0; n < gpuShop1Buttons.size(); ++n) {
    writePrices(gpuShop1Buttons, n, limit, gpu1);
    writePrices(gpuShop2Buttons, n, limit, gpu2);
  }
  for (std::size_t n = 0; n < ramShop1Buttons.size(); ++n) {
    writePrices(ramShop1Buttons, n, limit, ram1);
    writePrices(ramShop2Buttons, n, limit, ram2);
    writePrices(ramShop3Buttons, n, limit, ram3);
    writePrices(ramShop4Buttons, n, limit, ram4);
  }
}

namespace {

// The one-time lists (power supplies, coolers) are never bought in bulk.
constexpr std::size_t kOneTime = TapCost::kLines;

}  // namespace

template <class F>
void ScoreFormat::forEachSlot(F f) {
  const auto [psu, cooling, cpu, gpu1, gpu2, ram1, ram2, ram3, ram4] = priceReaders();
  for (std::size_t n = 0; n < psuShopButtons.size(); ++n)
    f(psuShopButtons, n, psu, affordable2, unaffordable2, kOneTime);
  // The other shops are walked over the cooling shop's range: all hold fifty buttons.
  for (std::size_t n = 0; n < coolingShopButtons.size(); ++n) {
    f(coolingShopButtons, n, cooling, affordable2, unaffordable2, kOneTime);
    f(cpuShopButtons, n, cpu, affordable1, unaffordable1, TapCost::kCpu);
    f(gpuShop1Buttons, n, gpu1, affordable1, unaffordable1, TapCost::kGpu1);
    f(gpuShop2Buttons, n, gpu2, affordable1, unaffordable1, TapCost::kGpu2);
    f(ramShop1Buttons, n, ram1, affordable1, unaffordable1, TapCost::kRam1);
    f(ramShop2Buttons, n, ram2, affordable1, unaffordable1, TapCost::kRam2);
    f(ramShop3Buttons, n, ram3, affordable1, unaffordable1, TapCost::kRam3);
    f(ramShop4Buttons, n, ram4, affordable1, unaffordable1, TapCost::kRam4);
  }
}

namespace {

float priceOrNaN(const auto& price, std::size_t n) {
  float p = 0;
  return price(n, p) ? p : std::numeric_limits<float>::quiet_NaN();
}

}  // namespace

template <class Price>
void ScoreFormat::pick(const std::vector<runtime::Element*>& buttons, std::size_t n, double score, Price price,
                       const std::string& affordable, const std::string& unaffordable, std::size_t line,
                       std::size_t slot) {
  const float unit = priceOrNaN(price, n);
  runtime::Element* button = present(buttons, n);
  if (button == nullptr || button->image() == nullptr) return;
  const double p = tapCost_ != nullptr && line != kOneTime && !std::isnan(unit)
                       ? tapCost_->tapCost(static_cast<TapCost::CountedList>(line), n, unit)
                       : static_cast<double>(unit);
  // A price that is not a number matches neither picture.
  const std::string* picture = nullptr;
  if (score < p) {
    picture = &unaffordable;
    keepBelow_ = std::min(keepBelow_, p);
  } else if (score >= p) {
    picture = &affordable;
    keepFrom_ = std::max(keepFrom_, p);
  }
  if (picture == nullptr || shownPicture_[slot] == picture) return;
  shownPicture_[slot] = picture;
  button->image()->setPicture(*picture);
}

// Whole lists, bit for bit: cheaper than reading them slot by slot, and a list that changed
// anywhere only costs one whole pass.
template <std::size_t... I>
bool ScoreFormat::listsAsSeen(const auto& readers, std::index_sequence<I...>, const SeenLists& seenLists) const {
  const auto same = [](const std::vector<float>* list, const std::vector<float>& seen) {
    if (list == nullptr) return seen.empty();
    return list->size() == seen.size() &&
           (seen.empty() || std::memcmp(list->data(), seen.data(), seen.size() * sizeof(float)) == 0);
  };
  return (same(std::get<I>(readers).list, seenLists[I]) && ...);
}

template <std::size_t... I>
void ScoreFormat::noteLists(const auto& readers, std::index_sequence<I...>, SeenLists& seenLists) {
  const auto note = [](const std::vector<float>* list, std::vector<float>& seen) {
    if (list == nullptr) seen.clear();
    else seen.assign(list->begin(), list->end());
  };
  (note(std::get<I>(readers).list, seenLists[I]), ...);
}

void ScoreFormat::checkAffordable(double score) {
  const std::size_t slots = psuShopButtons.size() + 8 * coolingShopButtons.size();
  if (shownPicture_.size() != slots) {
    shownPicture_.assign(slots, nullptr);
    keepFrom_ = keepBelow_ = 0;  // an empty range: the first pass is whole
  }
  // Only a balance that crosses a price, or a price that moves, changes a picture. (Buttons
  // taken out of their list are left alone either way.)
  const auto readers = priceReaders();
  constexpr auto lists = std::make_index_sequence<std::tuple_size_v<decltype(readers)>>();
  if (score >= keepFrom_ && score < keepBelow_ && runtime().skipUnchanged() && listsAsSeen(readers, lists, seenLists_)) return;
  noteLists(readers, lists, seenLists_);
  // A balance that is not a number gives no button a picture: it keeps no range.
  keepFrom_ = -std::numeric_limits<double>::infinity();
  keepBelow_ = std::isnan(score) ? keepFrom_ : std::numeric_limits<double>::infinity();
  std::size_t slot = 0;
  forEachSlot([&](const std::vector<runtime::Element*>& buttons, std::size_t n, const auto& price,
                  const std::string& affordable, const std::string& unaffordable, std::size_t line) {
    pick(buttons, n, score, price, affordable, unaffordable, line, slot++);
  });
}

ScoreFormat::Cheapest ScoreFormat::cheapestRow() {
  // The same prices and the same tree (a row taken out of the screen moves it) give the same
  // row: the hint asks twice a second, the prices move only with purchases.
  const auto readers = priceReaders();
  constexpr auto lists = std::make_index_sequence<std::tuple_size_v<decltype(readers)>>();
  const std::uint64_t tree = screen().treeRevision();
  if (tree == cheapestTree_ && runtime().skipUnchanged() && listsAsSeen(readers, lists, cheapestLists_))
    return cheapest_;
  noteLists(readers, lists, cheapestLists_);
  cheapestTree_ = tree;
  Cheapest& cheapest = cheapest_;
  cheapest = {};
  forEachSlot([&](const std::vector<runtime::Element*>& buttons, std::size_t n, const auto& price, const std::string&,
                  const std::string&, std::size_t) {
    runtime::Element* button = present(buttons, n);
    const float unit = priceOrNaN(price, n);
    if (button == nullptr || !(unit >= 0)) return;
    if (cheapest.button == nullptr || unit < cheapest.price) cheapest = {button, unit};
  });
  return cheapest;
}

void ScoreFormat::setTapCost(const TapCost* cost) {
  // The same cost may stand for another amount now.
  tapCost_ = cost;
  keepFrom_ = keepBelow_ = 0;  // an empty range: the next pass is whole
}

}  // namespace coinrig::game
