#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "coinrig/runtime/Component.h"
#include "economy/Affordability.h"
#include "economy/PriceLabel.h"
#include "economy/PriceSource.h"

namespace coinrig::game {

// The player's choice of number format, normal, engineering or letters: it picks the pattern of the
// balance (through "formatString") and of every shop price label. Five times a second it
// also runs the affordability pass over every shop button, whose lists it is given in the
// screen data.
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
    v.op("shopLetters", &ScoreFormat::shopLetters);
    v.op("notationNormal", &ScoreFormat::notationNormal);
    v.op("notationEngineering", &ScoreFormat::notationEngineering);
    v.op("notationLetters", &ScoreFormat::notationLetters);
  }

  static constexpr std::int32_t kNormal = 0;
  static constexpr std::int32_t kEngineering = 1;
  // Thousands, millions, ... in letters (1.23K, 4.56M, 1.00aa): a notation kept under
  // "notation" only, which older builds do not read; "format" keeps 0 or 1 for them.
  static constexpr std::int32_t kLetters = 2;
  // Seconds after activation at which the stored format is applied: the shops have set
  // their prices by then.
  static constexpr double kApplyDelay = 0.05;
  // Prices above these are written in "0.000E0", the rest as whole numbers. The normal
  // limit is 1e15 in single precision, 999999986991104.
  static constexpr float kNormalLimit = price_label::kNormalLimit;
  static constexpr float kEngineeringLimit = price_label::kShortLimit;

  void activate() override;

  void changeFormat();
  // The settings' choice, 0 to 2: written to "notation" (and to "format" for 0 and 1, so an
  // older build shows the last of those) and applied at once. Others are ignored. The
  // bulk totals follow with BuyAmount's refresh, as after changeFormat.
  void setNotation(std::int32_t notation);
  void notationNormal() { setNotation(kNormal); }
  void notationEngineering() { setNotation(kEngineering); }
  void notationLetters() { setNotation(kLetters); }
  void shopNormal();
  void shopEngineering();
  void shopLetters();
  void checkAffordable(double score);
  // Null (the start): every button is judged by one unit's price. Called again whenever
  // what the cost gives has changed.
  void setTapCost(const TapCost* cost);

  // The shop row on the screen with the lowest unit price, for the way-on hint: its button
  // (null when every row is gone) and that price.
  using Cheapest = AffordabilityPass::Cheapest;
  Cheapest cheapestRow();

  std::int32_t getFormat() const { return format; }
  // What the labels follow: "notation" when it holds one of the three, else "format".
  std::int32_t getNotation() const { return notation_; }

 private:
  // The nine button lists with their shops' prices, in the order of the pass, made at the
  // first use (the references are wired by then, whatever the order of activations).
  const AffordabilityPass::Lists& lists();
  AffordabilityPass::Lists makeLists() const;
  // What both the delayed routine and a toggle do for formats 0 and 1.
  void apply();
  // "notation" when it holds one of the three, else `format`.
  std::int32_t storedNotation() const;
  void refreshPrices(std::string_view shopFormat, const PriceRule& rule);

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

  std::int32_t notation_ = kNormal;
  std::string text_;  // every price label is written through this one buffer
  AffordabilityPass affordability_;
};

}  // namespace coinrig::game
