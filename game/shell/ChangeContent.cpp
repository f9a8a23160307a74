#include "shell/ChangeContent.h"

namespace coinrig::game {

void ChangeContent::activate() {
  // Page one whatever the layout showed; the scroll view keeps its authored content.
  delay(kResetDelay, [this] { showOnly(0, false); });
}

void ChangeContent::showOnly(std::size_t shown, bool scroll) {
  const auto all = pages();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] != nullptr) all[i]->setActive(i == shown);
  }
  if (scroll && ram_shop != nullptr) ram_shop->setContent(all[shown]);
}

}  // namespace coinrig::game
