#pragma once

#include <cstdint>
#include <string_view>

#include "coinrig/platform/Preferences.h"
#include "coinrig/platform/Time.h"

namespace coinrig::runtime {

using platform::Ticks;
using platform::kTicksPerSecond;

// Whether the game should hold still for a player who asks for less motion: the system's
// preference (the page's `prefers-reduced-motion`, handed in by the frontend; the window
// has none to read and leaves it off) or the player's own setting, the preference
// "reducedMotion" (1 = reduce). With reduced motion animations hold their first frame,
// graphs redraw at most once a second, and nothing rises, counts up or types itself out:
// each of those asks `reduced()` where it would move.
//
// The setting is read from the store again whenever the store has changed, so a settings
// panel that writes the key, or a save set swapped in under the game, takes effect at the
// next frame.
class MotionPreference {
 public:
  static constexpr std::string_view kKey = "reducedMotion";
  // The longest a graph or any other changing picture waits between redraws: once a second.
  static constexpr Ticks kStillRedraw = kTicksPerSecond;

  explicit MotionPreference(const platform::PreferenceStore& prefs) : prefs_(prefs) {}

  // The system's preference, as the frontend last read it.
  void setSystemReduced(bool reduced) { system_ = reduced; }
  bool systemReduced() const { return system_; }
  // The player's setting alone.
  bool settingReduced() const {
    if (readAt_ != prefs_.revision()) {
      setting_ = prefs_.getInt(kKey) == 1;
      readAt_ = prefs_.revision();
    }
    return setting_;
  }
  bool reduced() const { return system_ || settingReduced(); }

  // For something that redraws on its own timer (a graph): whether a redraw at `now` may
  // happen, given the last one at `last` (negative: none yet). Always with full motion.
  bool mayRedraw(Ticks now, Ticks last) const { return last < 0 || now - last >= kStillRedraw || !reduced(); }

 private:
  const platform::PreferenceStore& prefs_;
  bool system_ = false;
  mutable bool setting_ = false;
  mutable std::uint64_t readAt_ = ~std::uint64_t{0};  // the store's revision when read
};

}  // namespace coinrig::runtime
