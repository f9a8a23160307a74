#pragma once

#include <array>

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

// The graphics-card shop's page switch: one page per card slot, shown one at a time and made
// the content of the shop's scroll view.
class ChangeGPUContent : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "ChangeGPUContent";
  template <class V>
  static void describe(V& v) {
    v.authored("gpu_shop", &ChangeGPUContent::gpu_shop);
    v.authored("slot_one_content", &ChangeGPUContent::slot_one_content);
    v.authored("slot_two_content", &ChangeGPUContent::slot_two_content);
    v.op("changeOne", &ChangeGPUContent::changeOne);
    v.op("changeTwo", &ChangeGPUContent::changeTwo);
  }

  static constexpr double kResetDelay = 0.5;

  void activate() override;
  void changeOne() { showOnly(0, true); }
  void changeTwo() { showOnly(1, true); }

 private:
  void showOnly(std::size_t shown, bool scroll);

  runtime::ScrollView* gpu_shop = nullptr;
  runtime::Element* slot_one_content = nullptr;
  runtime::Element* slot_two_content = nullptr;
};

}  // namespace coinrig::game
