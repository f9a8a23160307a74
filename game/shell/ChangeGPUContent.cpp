/*
 * Shows one of two pages and hides the other, optionally handing the shown one to the scroll view;
 * activation schedules a delayed return to page one.
 */
#include "shell/ChangeGPUContent.h"

namespace coinrig::game {

void ChangeGPUContent::activate() {
  delay(kResetDelay, [this] { showOnly(0, false); });
}

void ChangeGPUContent::showOnly(std::size_t shown, bool scroll) {
  const std::array<runtime::Element*, 2> pages{slot_one_content, slot_two_content};
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i] != nullptr) pages[i]->setActive(i == shown);
  }
  if (scroll && gpu_shop != nullptr) gpu_shop->setContent(pages[shown]);
}

}  // namespace coinrig::game
