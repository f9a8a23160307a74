#include "economy/ScoreFormat.h"

#include "coinrig/platform/Preferences.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "coinrig/runtime/Screen.h"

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

}  // namespace

AffordabilityPass::Lists ScoreFormat::makeLists() const {
  const auto list = [](const std::vector<runtime::Element*>& buttons, const PriceSource* shop, std::int32_t line,
                       const std::string& affordable, const std::string& unaffordable, std::size_t counted) {
    AffordabilityPass::List l;
    l.buttons = &buttons;
    if (shop != nullptr) {
      l.prices = &shop->priceList(line);
      l.entries = static_cast<std::size_t>(shop->priceCount());
    }
    l.affordable = &affordable;
    l.unaffordable = &unaffordable;
    l.countedList = counted;
    return l;
  };
  constexpr std::size_t kOneTime = AffordabilityPass::kOneTime;
  return {list(psuShopButtons, psuShop, 0, affordable2, unaffordable2, kOneTime),
          list(coolingShopButtons, coolingShop, 0, affordable2, unaffordable2, kOneTime),
          list(cpuShopButtons, cpuShop, 0, affordable1, unaffordable1, TapCost::kCpu),
          list(gpuShop1Buttons, gpuShop, 0, affordable1, unaffordable1, TapCost::kGpu1),
          list(gpuShop2Buttons, gpuShop, 1, affordable1, unaffordable1, TapCost::kGpu2),
          list(ramShop1Buttons, RAMShop, 0, affordable1, unaffordable1, TapCost::kRam1),
          list(ramShop2Buttons, RAMShopTwo, 0, affordable1, unaffordable1, TapCost::kRam2),
          list(ramShop3Buttons, RAMShopThree, 0, affordable1, unaffordable1, TapCost::kRam3),
          list(ramShop4Buttons, RAMShopFour, 0, affordable1, unaffordable1, TapCost::kRam4)};
}

const AffordabilityPass::Lists& ScoreFormat::lists() {
  if (!affordability_.hasLists()) affordability_.setLists(makeLists());
  return affordability_.lists();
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

void ScoreFormat::refreshPrices(std::string_view shopFormat, float limit) {
  services().prefs.setString(kShopFormatKey, shopFormat);
  const PriceRule rule = price_label::formatRule(limit, "0.000E0");
  const AffordabilityPass::Lists& all = lists();
  const auto write = [&](const AffordabilityPass::List& list, std::size_t n) {
    runtime::Element* button = present(*list.buttons, n);
    float price = 0;
    if (button != nullptr && list.price(n, price)) price_label::writeUnitPrice(*button, price, rule, text_);
  };
  // The shops one after another, the two card lines and the four memory shops each in one
  // walk over the first one's indices.
  for (std::size_t l = 0; l < 3; ++l) {
    for (std::size_t n = 0; n < all[l].buttons->size(); ++n) write(all[l], n);
  }
  for (std::size_t n = 0; n < gpuShop1Buttons.size(); ++n) {
    write(all[3], n);
    write(all[4], n);
  }
  for (std::size_t n = 0; n < ramShop1Buttons.size(); ++n) {
    for (std::size_t l = 5; l < 9; ++l) write(all[l], n);
  }
}

void ScoreFormat::checkAffordable(double score) {
  lists();
  affordability_.run(score, runtime().skipUnchanged());
}

ScoreFormat::Cheapest ScoreFormat::cheapestRow() {
  lists();
  return affordability_.cheapest(screen().treeRevision(), runtime().skipUnchanged());
}

void ScoreFormat::setTapCost(const TapCost* cost) { affordability_.setTapCost(cost); }

}  // namespace coinrig::game
