#pragma once

#include <string>

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

class Overclock;
class Score;
class ScoreFormat;
class SystemHeat;

// The way on: whenever nothing in the shops is affordable and the rig earns nothing, or less
// and less, `goalText` says what to do next: the cheapest row and when the balance reaches it
// at the current rate, and, while heat holds the income at nothing, the ways out (the
// overclock ad, and leaving the game, which cools the rig and pays offline income).
class NextGoal : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "NextGoal";
  template <class V>
  static void describe(V& v) {
    v.authored("score", &NextGoal::score);
    v.authored("systemHeat", &NextGoal::systemHeat);
    v.authored("scoreFormat", &NextGoal::scoreFormat);
    v.authored("overclock", &NextGoal::overclock);
    v.authored("goalText", &NextGoal::goalText);
    v.optional("period", &NextGoal::period);
    v.state("lastRate", &NextGoal::lastRate);
  }

  // Below this the rate label reads 0.0/S.
  static constexpr float kShownAsZero = 0.05f;

  void activate() override;
  void check();

 private:
  std::string goal(const runtime::Element& row, float price, float rate) const;

  Score* score = nullptr;
  SystemHeat* systemHeat = nullptr;
  ScoreFormat* scoreFormat = nullptr;
  Overclock* overclock = nullptr;
  runtime::Label* goalText = nullptr;
  float period = 0.5f;
  float lastRate = -1;  // none yet
  std::string text_;
};

}  // namespace coinrig::game
