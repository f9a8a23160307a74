#pragma once

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

// The boot sequence: the bar widens on every GUI pass; once it is full the boot text gives
// way to the loading element.
class BarScaler : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "BarScaler";
  template <class V>
  static void describe(V& v) {
    v.optional("endingScale", &BarScaler::endingScale);
    v.optional("startingScale", &BarScaler::startingScale);
    v.authored("loadingBar", &BarScaler::loadingBar);
    v.authored("biosBoot", &BarScaler::biosBoot);
    v.authored("loadingScreen", &BarScaler::loadingScreen);
  }

  void activate() override;
  void gui() override;

 private:
  float endingScale = 8;
  float startingScale = 1;
  runtime::Element* loadingBar = nullptr;
  runtime::Element* biosBoot = nullptr;
  runtime::Element* loadingScreen = nullptr;
  runtime::Element* barPlacement_ = nullptr;
};

}  // namespace coinrig::game
