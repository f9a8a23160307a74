#pragma once

#include <cstdint>

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

// Counts the taps of the tutorial and, at fixed counts, moves and mirrors the character and
// its speech bubble and moves the highlight from one area of the screen to the next.
class Tutorial : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "Tutorial";
  template <class V>
  static void describe(V& v) {
    v.authored("cpu_mask", &Tutorial::cpu_mask);
    v.authored("shop_mask", &Tutorial::shop_mask);
    v.authored("taskmanager_mask", &Tutorial::taskmanager_mask);
    v.authored("score_mask", &Tutorial::score_mask);
    v.authored("psu_mask", &Tutorial::psu_mask);
    v.authored("starter_text", &Tutorial::starter_text);
    v.authored("tavik_tech_tips", &Tutorial::tavik_tech_tips);
    v.authored("dialogText", &Tutorial::dialogText);
    v.authored("tavikHolder", &Tutorial::tavikHolder);
    v.state("clicks", &Tutorial::clicks);
    v.op("MoveForward", &Tutorial::MoveForward);
    v.op("resetClicks", &Tutorial::resetClicks);
  }

  void activate() override;
  void MoveForward();
  void resetClicks();
  std::int32_t getClicks() const { return clicks; }

 private:
  void setFontSize(float size);
  void setCharacter(int animationIndex, float scaleX);

  runtime::Image* cpu_mask = nullptr;
  runtime::Image* shop_mask = nullptr;
  runtime::Image* taskmanager_mask = nullptr;
  runtime::Image* score_mask = nullptr;
  runtime::Image* psu_mask = nullptr;
  runtime::Element* starter_text = nullptr;
  runtime::Element* tavik_tech_tips = nullptr;
  runtime::Element* dialogText = nullptr;
  runtime::Element* tavikHolder = nullptr;
  std::int32_t clicks = 0;
  runtime::Label* bubbleLabel_ = nullptr;
};

}  // namespace coinrig::game
