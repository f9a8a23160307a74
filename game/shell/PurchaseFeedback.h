#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

class Score;

// What a purchase changed, shown for a moment: the part it went to lights up in the case, and
// the income it added ("+1/S") rises from the tapped row and fades. A shop row's tap calls
// `before` ahead of the shop and `bought` after it; a tap that bought nothing shows nothing.
// Nothing of it moves under reduced motion (the system's or the setting).
class PurchaseFeedback : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "PurchaseFeedback";
  template <class V>
  static void describe(V& v) {
    v.authored("score", &PurchaseFeedback::score);
    v.authored("glow", &PurchaseFeedback::glow);
    v.authored("gain", &PurchaseFeedback::gain);
    v.authored("lists", &PurchaseFeedback::lists);
    v.authored("parts", &PurchaseFeedback::parts);
    v.op("before", &PurchaseFeedback::before);
    v.op("bought", &PurchaseFeedback::bought);
  }

  // How long the light and the rising gain last, and how far the gain rises (interface units).
  static constexpr double kSeconds = 0.8;
  static constexpr float kRise = 120;

  void activate() override;
  void gui() override;
  void before();
  void bought(runtime::Element* row);

 private:
  void stop();

  Score* score = nullptr;
  runtime::Element* glow = nullptr;
  runtime::Element* gain = nullptr;
  // The rows' name prefixes ("cpu_", "gpu1_", ...) and, in the same order, the part each
  // list's purchases go to.
  std::vector<std::string> lists;
  std::vector<runtime::Element*> parts;

  double balanceBefore_ = 0;
  float miningBefore_ = 0;
  bool playing_ = false;
  runtime::Ticks start_ = 0;
  float gainY_ = 0;
  runtime::Color glowColor_{};
  runtime::Color gainColor_{};
  std::string text_;
};

}  // namespace coinrig::game
