#pragma once

// The one writer of the shops' price labels (child 1 of every shop button), for one unit's
// price and for the total of a bulk tap alike. Which number pattern a label gets is a
// PriceRule: the number format's rewrite of every label and the label written after a
// purchase follow different bands, and both are kept as they are.

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "numbers/NumberPattern.h"

namespace coinrig::platform {
class PreferenceStore;
}  // namespace coinrig::platform

namespace coinrig::runtime {
class Element;
}  // namespace coinrig::runtime

namespace coinrig::game {

// Three bands of amounts: below `wholeBelow` a whole number, above `middleUpTo` the
// `above` pattern, the `middle` pattern between (both ends included). An amount that is not
// a number falls in the middle band.
struct PriceRule {
  float wholeBelow;
  std::string_view middle;
  float middleUpTo;
  std::string_view above;

  std::string_view patternFor(double amount) const {
    if (amount < static_cast<double>(wholeBelow)) return "0";
    return amount > static_cast<double>(middleUpTo) ? above : middle;
  }
};

namespace price_label {

// Prices up to this are whole numbers in the normal format; it is 999999986991104 as a float.
inline constexpr float kNormalLimit = 1e15f;
// Prices up to this are whole numbers in the engineering and letters formats.
inline constexpr float kShortLimit = 10000.0f;

// The number format's rewrite of every label, and the shops' first labels at launch (the
// normal format's, until that rewrite): whole numbers up to `limit`, `above` past it.
constexpr PriceRule formatRule(float limit, std::string_view above) {
  return {-std::numeric_limits<float>::infinity(), "0", limit, above};
}
// After a purchase, and for a bulk tap's total: whole numbers below 10000, "0.000E0" past
// 1e15, the player's shop pattern ("shopFormat") between. Letters name every size, so they
// go on past 1e15.
constexpr PriceRule purchaseRule(std::string_view shopPattern) {
  return {kShortLimit, shopPattern, kNormalLimit, shopPattern == kLettersPattern ? kLettersPattern : "0.000E0"};
}

// One unit's price, a float: written with a float's seven significant digits.
void writeUnitPrice(runtime::Element& button, float price, const PriceRule& rule, std::string& scratch);
// A bought entry's new price, by the purchase rule with the player's shop pattern.
void writePurchasedPrice(runtime::Element& button, float price, const platform::PreferenceStore& prefs,
                         std::string& scratch);
// What a tap buying `units` units charges, `total` being their prices summed as the balance
// pays them: one unit as its price above; more by the same rule as coins, a double with
// fifteen significant digits, so that the label shows what the tap takes (a float's seven
// would show 27397340 for 27397342).
void writePurchasedTotal(runtime::Element& button, int units, double total, const platform::PreferenceStore& prefs,
                         std::string& scratch);
// Every button's label at launch, entry by entry, in the normal format's terms until the
// format's first rewrite writes the player's own.
void writeLaunchPrices(const std::vector<runtime::Element*>& buttons, const std::vector<float>& prices,
                       std::string& scratch);

}  // namespace price_label
}  // namespace coinrig::game
