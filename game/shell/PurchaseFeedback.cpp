/*
 * Measures a purchase as the difference between two readings of the score, then animates the
 * result. `before` takes the first reading, `bought` compares it with the second and places the
 * light and the gain text, and `gui` fades both until `stop` hides them. `activate` has to run
 * first, because every fade starts from the colours it keeps.
 */
#include "shell/PurchaseFeedback.h"

#include <algorithm>
#include <cmath>

#include "coinrig/platform/Preferences.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "economy/Score.h"
#include "numbers/NumberPattern.h"

namespace coinrig::game {

void PurchaseFeedback::activate() {
  // The authored colours are the look at the start of the moment; it fades from there.
  if (glow->image() != nullptr) glowColor_ = glow->image()->color();
  if (gain->label() != nullptr) gainColor_ = gain->label()->color();
  glow->setActive(false);
  gain->setActive(false);
  listenGui();
}

void PurchaseFeedback::before() {
  balanceBefore_ = score->getScore();
  miningBefore_ = score->getMiningTotal();
}

void PurchaseFeedback::bought(runtime::Element* row) {
  // Nothing bought (the balance did not cover it): nothing to show.
  if (!(score->getScore() < balanceBefore_)) return;
  // `stop` also ends a moment still playing from an earlier purchase.
  if (runtime().motion().reduced()) {
    stop();
    return;
  }
  const std::string_view name = row->name();
  runtime::Element* part = nullptr;
  // The loop does not break, so the last matching prefix wins; entries without a partner in the
  // other list are ignored.
  for (std::size_t i = 0; i < lists.size() && i < parts.size(); ++i) {
    if (name.starts_with(lists[i])) part = parts[i];
  }
  if (part != nullptr) {
    const runtime::Vec3 scale = part->worldScale();
    glow->setPosition(part->position());
    // The part's size is multiplied by its world scale: 200 wide at scale 0.5 gives a light 100
    // wide.
    glow->setSize({part->size().x * scale.x, part->size().y * scale.y});
    glow->setActive(true);
  } else {
    glow->setActive(false);
  }

  const float added = score->getMiningTotal() - miningBefore_;
  if (added > 0 && gain->label() != nullptr) {
    text_ = "+";
    // The rows' effects come in tenths; the sum's own rounding is left out ("+0.1/S", not
    // "+0.0999999/S"). Big gains in the player's number format.
    const double tenths = std::round(static_cast<double>(added) * 10) / 10;
    const std::string pattern = tenths < 10000 ? std::string() : services().prefs.getString("formatString");
    appendNumber(text_, tenths, Precision::Single, pattern);
    text_ += "/S";
    gain->label()->setText(text_);
    runtime::Vec3 at = row->position();
    at.x += row->size().x * 0.25f;
    gain->setPosition(at);
    // The start height is kept so that each pass computes the rise from it instead of adding to
    // the last position.
    gainY_ = at.y;
    gain->setActive(true);
  } else {
    gain->setActive(false);
  }
  start_ = runtime().loop().now();
  playing_ = true;
  // Draws the first state at once; otherwise the faded colours of the previous moment could show
  // until the next pass.
  gui();
}

void PurchaseFeedback::gui() {
  if (!playing_) return;
  if (runtime().motion().reduced()) {
    stop();
    return;
  }
  const double t = platform::secondsFromTicks(runtime().loop().now() - start_) / kSeconds;
  if (t >= 1) {
    stop();
    return;
  }
  const auto fade = static_cast<float>(1 - t);
  if (glow->activeSelf() && glow->image() != nullptr) {
    runtime::Color c = glowColor_;
    // Scales the kept colour, not the current one, or the fade would compound from pass to pass.
    c[3] *= fade;
    glow->image()->setColor(c);
  }
  if (gain->activeSelf() && gain->label() != nullptr) {
    runtime::Vec3 at = gain->position();
    at.y = gainY_ + kRise * static_cast<float>(t);
    gain->setPosition(at);
    runtime::Color c = gainColor_;
    // Full strength for the first half, then a fade: at t = 0.25 the factor is min(1, 1.5) = 1, at
    // t = 0.75 it is 0.5.
    c[3] *= std::min(1.0f, 2 * fade);
    gain->label()->setColor(c);
  }
}

void PurchaseFeedback::stop() {
  playing_ = false;
  glow->setActive(false);
  gain->setActive(false);
}

}  // namespace coinrig::game
