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

// The player's choice of number format, normal or engineering: it picks the pattern of the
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
  }

  static constexpr std::int32_t kNormal = 0;
  static constexpr std::int32_t kEngineering = 1;
  // Seconds after activation at which the stored format is applied: the shops have set
  // their prices by then.
  static constexpr double kApplyDelay = 0.05;
  // Prices above these are written in "0.000E0", the rest as whole numbers. The normal
  // limit is 1e15 in single precision, 999999986991104.
  static constexpr float kNormalLimit = price_label::kNormalLimit;
  static constexpr float kEngineeringLimit = price_label::kShortLimit;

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
  using Cheapest = AffordabilityPass::Cheapest;
  Cheapest cheapestRow();

  std::int32_t getFormat() const { return format; }

 private:
  // The nine button lists with their shops' prices, in the order of the pass, made at the
  // first use (the references are wired by then, whatever the order of activations).
  const AffordabilityPass::Lists& lists();
  AffordabilityPass::Lists makeLists() const;
  // What both the delayed routine and a toggle do for formats 0 and 1.
  void apply();
  void refreshPrices(std::string_view shopFormat, float limit);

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
  AffordabilityPass affordability_;
};

}  // namespace coinrig::game
