/*
 * Polls the rig on a repeating timer and shows or hides one line of advice. A check looks up the
 * cheapest row only when income is near zero or dropping, and builds the sentence only if the
 * balance is short of that row's price. The wording depends on heat first, then on the rate, and a
 * waiting time is given only when neither has stopped the income.
 */
#include "boosts/NextGoal.h"

#include <cmath>
#include <cstdint>

#include "boosts/Duration.h"
#include "boosts/Overclock.h"
#include "numbers/NumberPattern.h"
#include "economy/Score.h"
#include "economy/ScoreFormat.h"
#include "thermal/SystemHeat.h"

namespace coinrig::game {

namespace {

// A row's first child names it.
std::string nameOf(const runtime::Element& row) {
  const runtime::Element* part = row.child(0);
  return part != nullptr && part->label() != nullptr ? part->label()->text() : row.name();
}

}  // namespace

void NextGoal::activate() {
  goalText->element().setActive(false);
  repeat(period, period, [this] { check(); });
}

// A fall is measured against the previous check alone: a rate going from 8 to 6 can show the text,
// but holding at 6 hides it one check later. The starting -1 keeps the first check from counting
// as a fall.
void NextGoal::check() {
  const float rate = score->getRate();
  const bool falling = lastRate >= 0 && rate < lastRate;
  lastRate = rate;
  // The rows are walked only for a rig that earns nothing or less and less: a goal needs both.
  const bool slowing = rate < kShownAsZero || falling;
  const ScoreFormat::Cheapest cheapest = slowing ? scoreFormat->cheapestRow() : ScoreFormat::Cheapest{};
  const bool stuck = cheapest.button != nullptr && score->getScore() < static_cast<double>(cheapest.price);
  runtime::Element& shown = goalText->element();
  if (!stuck) {
    if (shown.activeSelf()) shown.setActive(false);
    return;
  }
  text_ = goal(*cheapest.button, cheapest.price, rate);
  if (goalText->text() != text_) goalText->setText(text_);
  if (!shown.activeSelf()) shown.setActive(true);
}

std::string NextGoal::goal(const runtime::Element& row, float price, float rate) const {
  // One unit's price, whatever the bulk amount makes the row's label show.
  std::string cost;
  const PriceRule rule = scoreFormat->getNotation() == ScoreFormat::kLetters
                             ? price_label::formatRule(ScoreFormat::kEngineeringLimit, kLettersPattern)
                             : price_label::formatRule(ScoreFormat::kNormalLimit, "0.000E0");
  const auto amount = static_cast<double>(price);
  appendNumber(cost, amount, Precision::Single, rule.patternFor(amount));
  const std::string next = "Next: " + nameOf(row) + " for " + cost + " coins";
  const float heat = systemHeat->getSystemHeat();
  // Negated so that a NaN heat lands here too.
  if (!(heat / 100.0f < 1.0f)) {
    // At 100 % heat the income tick pays nothing, whatever the multiplier.
    return "Too hot: the rig stopped. Leave the game a while (on a phone, switch to another app): "
           "it comes back cool" +
           std::string(score->getOffline() > 0 ? " and pays offline income" : "") + ". " + next + ".";
  }
  // Has to return before the division below, where a zero rate would give an infinity that cannot
  // be cast to an integer.
  if (rate < kShownAsZero) {
    const std::string ad = overclock->isOverClocked() ? "" : "Watch the lightning ad (x1.5 for 15 min) or ";
    return "Heat takes the income. " + ad + (ad.empty() ? "Leave" : "leave") +
           " the game a while to cool the rig. " + next + ".";
  }
  const double missing = static_cast<double>(price) - score->getScore();
  // Rounded up so the wait is not understated: 150 coins missing at 4 per second is 37.5, told as
  // 38 s.
  const auto seconds = static_cast<std::int64_t>(std::ceil(missing / static_cast<double>(rate)));
  return next + " in " + spokenDuration(seconds) + ".";
}

}  // namespace coinrig::game
