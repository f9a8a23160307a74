/*
 * Turns the stored number format into label patterns and feeds the affordability pass. Shortly
 * after activation, and again on every change of format, the chosen notation rewrites the shop
 * price labels and stores two pattern strings that the balance label and later purchases read
 * back. The rewrite, the affordability pass and the search for the cheapest row share one set of
 * button lists, built once on first use in a fixed order that the rewrite depends on.
 */
#include "economy/ScoreFormat.h"

#include <string>

#include "coinrig/platform/Log.h"
#include "coinrig/platform/Preferences.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "coinrig/runtime/Screen.h"
#include "numbers/NumberPattern.h"

namespace coinrig::game {

namespace {

// The first two keys hold the player's choice and are read back here; the other two hold patterns
// derived from it, which are only written here and read by the ledger and the price labels.
constexpr const char* kFormatKey = "format";
constexpr const char* kNotationKey = "notation";
constexpr const char* kFormatStringKey = "formatString";
constexpr const char* kShopFormatKey = "shopFormat";
// A value no notation has: the labels are left as they are.
constexpr std::int32_t kNoNotation = -1;

// Some shops take a button out of the screen once its item is bought.
runtime::Element* present(const std::vector<runtime::Element*>& buttons, std::size_t n) {
  // An index past the end is normal: refreshPrices walks several lists by the first one's size,
  // and the others may be shorter.
  if (n >= buttons.size()) return nullptr;
  runtime::Element* button = buttons[n];
  return button != nullptr && !button->destroyed() ? button : nullptr;
}

}  // namespace

// The order is a contract with refreshPrices, which addresses the lists by number: 0 to 2 are the
// single shops, 3 and 4 the card lines, 5 to 8 the memory shops. Each list points at this
// component's own vectors and strings instead of copying them.
AffordabilityPass::Lists ScoreFormat::makeLists() const {
  const auto list = [](const std::vector<runtime::Element*>& buttons, const PriceSource* shop, std::int32_t line,
                       const std::string& affordable, const std::string& unaffordable, std::size_t counted) {
    AffordabilityPass::List l;
    l.buttons = &buttons;
    if (shop != nullptr) {
      l.prices = &shop->priceList(line);
      // Read once, when the lists are built, so a later change of the count would not reach the
      // pass.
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

// Whatever uses affordability_'s lists has to come through here first; later calls return the same
// set.
const AffordabilityPass::Lists& ScoreFormat::lists() {
  if (!affordability_.hasLists()) affordability_.setLists(makeLists());
  return affordability_.lists();
}

void ScoreFormat::activate() {
  // Until the delay ends, notation_ keeps its default, normal. `format` has to be loaded before
  // storedNotation, which falls back on it.
  delay(kApplyDelay, [this] {
    format = services().prefs.getInt(kFormatKey);
    notation_ = storedNotation();
    apply();
  });
}

std::int32_t ScoreFormat::storedNotation() const {
  // "notation" is ours; builds before the letters know only "format", kept at 0 or 1 for them.
  // Letters come from "notation" alone: a "format" of 2 is one that changes nothing.
  const std::int32_t fromFormat = format == kLetters ? kNoNotation : format;
  const platform::Services& s = services();
  // Asks whether the key exists, because a stored 0 is a valid choice, normal, and must be told
  // from no choice at all.
  if (!s.prefs.all().contains(kNotationKey)) return fromFormat;
  const std::int32_t notation = s.prefs.getInt(kNotationKey);
  // With "notation" at 7 and "format" at 1, the check fails, the value is logged and engineering
  // is used.
  if (notation >= kNormal && notation <= kLetters) return notation;
  s.log.info("Preference 'notation' holds " + std::to_string(notation) + ", no notation: 'format' decides");
  return fromFormat;
}

void ScoreFormat::changeFormat() {
  // Alternates normal and engineering, from letters too (to the other of the two "format"
  // holds), so the button and the settings agree.
  format = format == kEngineering ? kNormal : format + 1;
  platform::PreferenceStore& prefs = services().prefs;
  prefs.setInt(kFormatKey, format);
  // Without a stored "notation", "format" alone decides at the next start, so the key is not
  // created here; an existing one must follow, or it would override the toggle.
  if (prefs.all().contains(kNotationKey)) prefs.setInt(kNotationKey, format);
  notation_ = format;
  apply();
}

void ScoreFormat::setNotation(std::int32_t notation) {
  if (notation < kNormal || notation > kLetters) return;
  platform::PreferenceStore& prefs = services().prefs;
  prefs.setInt(kNotationKey, notation);
  // Letters leave `format` at its last value, which changeFormat continues from: engineering, then
  // letters, then the toggle gives normal.
  if (notation != kLetters) {
    format = notation;
    prefs.setInt(kFormatKey, format);
  }
  notation_ = notation;
  apply();
}

void ScoreFormat::apply() {
  // A stored value we never write leaves everything as it is.
  platform::PreferenceStore& prefs = services().prefs;
  // Each branch rewrites the shop labels and stores "shopFormat" through refreshPrices, then
  // stores "formatString" for the balance, which picks it up at its next refresh.
  if (notation_ == kNormal) {
    if (buttonImage != nullptr) buttonImage->setPicture(normal);
    shopNormal();
    prefs.setString(kFormatStringKey, "0.0");
  } else if (notation_ == kEngineering) {
    if (buttonImage != nullptr) buttonImage->setPicture(engineering);
    shopEngineering();
    prefs.setString(kFormatStringKey, "0.000E0");
  } else if (notation_ == kLetters) {
    // No picture is set for letters, so the button keeps the one it had.
    shopLetters();
    prefs.setString(kFormatStringKey, kLettersPattern);
  }
}

void ScoreFormat::shopNormal() { refreshPrices("0", price_label::formatRule(kNormalLimit, "0.000E0")); }

// A price of 25000 gets "0.000E0" here but "0" in the normal format. Exactly 10000 is still whole
// in this rewrite, while the purchase rule gives it the shop pattern.
void ScoreFormat::shopEngineering() { refreshPrices("0.000E0", price_label::formatRule(kEngineeringLimit, "0.000E0")); }

void ScoreFormat::shopLetters() {
  refreshPrices(kLettersPattern, price_label::formatRule(kEngineeringLimit, kLettersPattern));
}

// `shopFormat` is stored for labels written after later purchases; `rule` decides the labels
// written now.
void ScoreFormat::refreshPrices(std::string_view shopFormat, const PriceRule& rule) {
  services().prefs.setString(kShopFormatKey, shopFormat);
  const AffordabilityPass::Lists& all = lists();
  const auto write = [&](const AffordabilityPass::List& list, std::size_t n) {
    runtime::Element* button = present(*list.buttons, n);
    float price = 0;
    // A button that is gone, or an entry for which the list yields no price, keeps its label
    // untouched.
    if (button != nullptr && list.price(n, price)) price_label::writeUnitPrice(*button, price, rule, text_);
  };
  // The shops one after another, the two card lines and the four memory shops each in one
  // walk over the first one's indices.
  for (std::size_t l = 0; l < 3; ++l) {
    for (std::size_t n = 0; n < all[l].buttons->size(); ++n) write(all[l], n);
  }
  // The first list's size bounds the walk for both lines, so a button of the second line beyond it
  // would not be rewritten.
  for (std::size_t n = 0; n < gpuShop1Buttons.size(); ++n) {
    write(all[3], n);
    write(all[4], n);
  }
  for (std::size_t n = 0; n < ramShop1Buttons.size(); ++n) {
    for (std::size_t l = 5; l < 9; ++l) write(all[l], n);
  }
}

void ScoreFormat::checkAffordable(double score) {
  // Called for its effect alone: the pass needs its lists set before it runs, and this may be
  // their first use.
  lists();
  affordability_.run(score, runtime().skipUnchanged());
}

ScoreFormat::Cheapest ScoreFormat::cheapestRow() {
  lists();
  return affordability_.cheapest(screen().treeRevision(), runtime().skipUnchanged());
}

void ScoreFormat::setTapCost(const TapCost* cost) { affordability_.setTapCost(cost); }

}  // namespace coinrig::game
