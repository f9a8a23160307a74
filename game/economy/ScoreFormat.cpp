#include "economy/ScoreFormat.h"

#include <tuple>


#include "coinrig/platform/Preferences.h"
#include "coinrig/platform/Services.h"
#include "economy/NumberPattern.h"
#include "shops/CPUShop.h"
#include "shops/CoolingShop.h"
#include "shops/GPUShop.h"
#include "shops/PSUShop.h"
#include "shops/RAMShopFour.h"
#include "shops/RAMShopOne.h"
#include "shops/RAMShopThree.h"
#include "shops/RAMShopTwo.h"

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

// The shop's price of entry n; an index beyond its catalogue is left alone.
template <class Shop, class Get>
auto priceOf(const Shop* shop, Get get) {
  return [shop, get](std::size_t n, float& price) {
    if (shop == nullptr || n >= static_cast<std::size_t>(Shop::kEntries)) return false;
    price = (shop->*get)(static_cast<std::int32_t>(n));
    return true;
  };
}

}  // namespace

auto ScoreFormat::priceReaders() const {
  return std::tuple{priceOf(psuShop, &PSUShop::getPrice),         priceOf(coolingShop, &CoolingShop::getPrice),
                    priceOf(cpuShop, &CPUShop::getPrice),         priceOf(gpuShop, &GPUShop::getPrice),
                    priceOf(gpuShop, &GPUShop::getPrice2),        priceOf(RAMShop, &RAMShopOne::getPrice),
                    priceOf(RAMShopTwo, &RAMShopTwo::getPrice),   priceOf(RAMShopThree, &RAMShopThree::getPrice),
                    priceOf(RAMShopFour, &RAMShopFour::getPrice)};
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

template <class Price>
void ScoreFormat::pick(const std::vector<runtime::Element*>& buttons, std::size_t n, double score, Price price,
                       const std::string& affordable, const std::string& unaffordable, std::size_t slot) {
  runtime::Element* button = present(buttons, n);
  if (button == nullptr || button->image() == nullptr) return;
  // A price that is not a number matches neither picture.
  float p = 0;
  if (!price(n, p)) return;
  const std::string* picture = nullptr;
  if (score < static_cast<double>(p)) picture = &unaffordable;
  else if (score >= static_cast<double>(p)) picture = &affordable;
  if (picture == nullptr || shownPicture_[slot] == picture) return;
  shownPicture_[slot] = picture;
  button->image()->setPicture(*picture);
}

void ScoreFormat::checkAffordable(double score) {
  const auto [psu, cooling, cpu, gpu1, gpu2, ram1, ram2, ram3, ram4] = priceReaders();
  const std::size_t slots = psuShopButtons.size() + 8 * coolingShopButtons.size();
  if (shownPicture_.size() != slots) shownPicture_.assign(slots, nullptr);
  std::size_t slot = 0;
  for (std::size_t n = 0; n < psuShopButtons.size(); ++n) {
    pick(psuShopButtons, n, score, psu, affordable2, unaffordable2, slot++);
  }
  // The other shops are walked over the cooling shop's range: all hold fifty buttons.
  for (std::size_t n = 0; n < coolingShopButtons.size(); ++n) {
    pick(coolingShopButtons, n, score, cooling, affordable2, unaffordable2, slot++);
    pick(cpuShopButtons, n, score, cpu, affordable1, unaffordable1, slot++);
    pick(gpuShop1Buttons, n, score, gpu1, affordable1, unaffordable1, slot++);
    pick(gpuShop2Buttons, n, score, gpu2, affordable1, unaffordable1, slot++);
    pick(ramShop1Buttons, n, score, ram1, affordable1, unaffordable1, slot++);
    pick(ramShop2Buttons, n, score, ram2, affordable1, unaffordable1, slot++);
    pick(ramShop3Buttons, n, score, ram3, affordable1, unaffordable1, slot++);
    pick(ramShop4Buttons, n, score, ram4, affordable1, unaffordable1, slot++);
  }
}

}  // namespace coinrig::game
