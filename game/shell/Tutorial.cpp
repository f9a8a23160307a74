/*
 * Steps a guided tour forward one tap at a time. MoveForward() counts the tap and, at certain
 * counts, applies the changes for that stage; whatever a stage doesn't set carries over from
 * earlier ones, so the stages depend on being reached in order. activate() finds the label whose
 * font size the stages change, and resetClicks() restores the opening pose and count.
 */
#include "shell/Tutorial.h"

#include <string>

#include "coinrig/platform/Log.h"
#include "coinrig/platform/Services.h"

namespace coinrig::game {

namespace {
constexpr runtime::Vec3 kOne{1, 1, 1};
constexpr runtime::Vec3 kMirrored{-1, 1, 1};
constexpr float kWide = 1.8f;
}  // namespace

void Tutorial::activate() {
  // The bubble's text label: on the bubble itself or on one of its children.
  bubbleLabel_ = dialogText->label();
  // The bubble's own label comes first, then the first direct child that has one. If there is
  // none, bubbleLabel_ stays null and setFontSize() does nothing.
  for (std::size_t i = 0; bubbleLabel_ == nullptr && i < dialogText->children().size(); ++i) {
    bubbleLabel_ = dialogText->children()[i]->label();
  }
}

void Tutorial::MoveForward() {
  clicks += 1;
  services().log.info(std::to_string(clicks));
  // Counts without a case, such as 2 or 4, change nothing on screen, so a stage lasts until the
  // next listed count.
  switch (clicks) {
    case 1:
      cpu_mask->setEnabled(true);
      setFontSize(35);
      setCharacter(1, kWide);
      dialogText->setLocalScale(kMirrored);
      tavikHolder->setLocalScale(kMirrored);
      tavikHolder->setLocalPosition({0, -850, 0});
      break;
    case 3:
      cpu_mask->setEnabled(false);
      shop_mask->setEnabled(true);
      setFontSize(33);
      tavikHolder->setLocalPosition({-50, 600, 0});
      break;
    // The holder's position isn't set here: it stays at {-50, 600, 0} from count 3 while the
    // mirroring from count 1 ends.
    case 7:
      shop_mask->setEnabled(false);
      taskmanager_mask->setEnabled(true);
      setFontSize(34);
      dialogText->setLocalScale(kOne);
      tavikHolder->setLocalScale(kOne);
      break;
    case 9:
      taskmanager_mask->setEnabled(false);
      score_mask->setEnabled(true);
      setCharacter(0, 1);
      tavikHolder->setLocalPosition({-50, 200, 0});
      break;
    case 11:
      score_mask->setEnabled(false);
      psu_mask->setEnabled(true);
      setCharacter(1, kWide);
      dialogText->setLocalScale(kMirrored);
      tavikHolder->setLocalScale(kMirrored);
      tavikHolder->setLocalPosition({0, -560, 0});
      break;
    case 13:
      psu_mask->setEnabled(false);
      starter_text->setActive(false);
      break;
    default:
      break;
  }
}

void Tutorial::resetClicks() {
  clicks = 0;
  setCharacter(0, 1);
  dialogText->setLocalScale(kOne);
  setFontSize(34);
  tavikHolder->setLocalScale(kOne);
  tavikHolder->setLocalPosition({0, 0, 0});
}

void Tutorial::setFontSize(float size) {
  if (bubbleLabel_ != nullptr) bubbleLabel_->setFontSize(size);
}

// The scale is applied even when the element has no animation; y and z go back to 1.
void Tutorial::setCharacter(int animationIndex, float scaleX) {
  if (runtime::Animation* animation = tavik_tech_tips->animation()) {
    animation->setInteger("index", animationIndex);
  }
  tavik_tech_tips->setLocalScale({scaleX, 1, 1});
}

}  // namespace coinrig::game
