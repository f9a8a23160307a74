#pragma once

#include <cstdint>

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

// Counts whole seconds on the opening screen, then replaces it with the main screen.
class Loading : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "Loading";
  static constexpr int kMainScreen = 1;
  template <class V>
  static void describe(V& v) {
    v.state("animationTime", &Loading::animationTime);
    v.op("animationCount", &Loading::animationCount);
  }

  void activate() override;
  void animationCount();

 private:
  std::int32_t animationTime = 3;
};

}  // namespace coinrig::game
