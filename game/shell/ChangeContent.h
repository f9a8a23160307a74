#pragma once

#include <array>

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

// The memory shop's page switch: one page per memory slot, shown one at a time and made the
// content of the shop's scroll view.
class ChangeContent : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "ChangeContent";
  template <class V>
  static void describe(V& v) {
    v.authored("ram_shop", &ChangeContent::ram_shop);
    v.authored("slot_one_content", &ChangeContent::slot_one_content);
    v.authored("slot_two_content", &ChangeContent::slot_two_content);
    v.authored("slot_three_content", &ChangeContent::slot_three_content);
    v.authored("slot_four_content", &ChangeContent::slot_four_content);
    v.op("changeOne", &ChangeContent::changeOne);
    v.op("changeTwo", &ChangeContent::changeTwo);
    v.op("changeThree", &ChangeContent::changeThree);
    v.op("changeFour", &ChangeContent::changeFour);
  }

  static constexpr double kResetDelay = 0.5;

  void activate() override;
  void changeOne() { change(0); }
  void changeTwo() { change(1); }
  void changeThree() { change(2); }
  void changeFour() { change(3); }

 private:
  std::array<runtime::Element*, 4> pages() const {
    return {slot_one_content, slot_two_content, slot_three_content, slot_four_content};
  }
  // Shows page `shown`, hides the others; the scroll view is left alone when `scroll` is false.
  void showOnly(std::size_t shown, bool scroll);
  void change(std::size_t page) { showOnly(page, true); }

  runtime::ScrollView* ram_shop = nullptr;
  runtime::Element* slot_one_content = nullptr;
  runtime::Element* slot_two_content = nullptr;
  runtime::Element* slot_three_content = nullptr;
  runtime::Element* slot_four_content = nullptr;
};

}  // namespace coinrig::game
