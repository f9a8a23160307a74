/*
 * Writes amounts into the shop buttons' labels. Each public function picks a PriceRule and ends in
 * one shared helper, which asks the rule for the amount's pattern and replaces the label's text.
 * The purchase functions read the stored shop pattern anew on each call, while the launch prices
 * use a fixed rule.
 */
#include "economy/PriceLabel.h"

#include "coinrig/platform/Preferences.h"
#include "coinrig/runtime/Element.h"
#include "numbers/NumberPattern.h"

namespace coinrig::game::price_label {

namespace {

void write(runtime::Element& button, double amount, Precision precision, const PriceRule& rule,
           std::string& scratch) {
  // A button without this child, or whose child has no label, is passed over silently.
  runtime::Element* child = button.child(1);
  runtime::Label* label = child != nullptr ? child->label() : nullptr;
  if (label == nullptr) return;
  scratch.clear();
  appendNumber(scratch, amount, precision, rule.patternFor(amount));
  label->setText(scratch);
}

}  // namespace

void writeUnitPrice(runtime::Element& button, float price, const PriceRule& rule, std::string& scratch) {
  write(button, static_cast<double>(price), Precision::Single, rule, scratch);
}

void writePurchasedPrice(runtime::Element& button, float price, const platform::PreferenceStore& prefs,
                         std::string& scratch) {
  // The rule holds only a view of this string, so it must stay a named local that outlives the
  // write.
  const std::string shopPattern = prefs.getString("shopFormat");
  writeUnitPrice(button, price, purchaseRule(shopPattern), scratch);
}

void writePurchasedTotal(runtime::Element& button, int units, double total, const platform::PreferenceStore& prefs,
                         std::string& scratch) {
  const std::string shopPattern = prefs.getString("shopFormat");
  if (units <= 1) writeUnitPrice(button, static_cast<float>(total), purchaseRule(shopPattern), scratch);
  else write(button, total, Precision::Double, purchaseRule(shopPattern), scratch);
}

void writeLaunchPrices(const std::vector<runtime::Element*>& buttons, const std::vector<float>& prices,
                       std::string& scratch) {
  // This rule has no lower band: 5000 and 1e15 itself both get "0", and 2e15 gets "0.000E0".
  constexpr PriceRule kLaunch = formatRule(kNormalLimit, "0.000E0");
  for (std::size_t k = 0; k < buttons.size() && k < prices.size(); ++k) {
    if (buttons[k] != nullptr) writeUnitPrice(*buttons[k], prices[k], kLaunch, scratch);
  }
}

}  // namespace coinrig::game::price_label
