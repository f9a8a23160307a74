/*
 * Keeps an unlocked flag and a model number for each case-fan position, loads them from the save
 * once and writes all six back on a change. A new model goes through install, which sets the
 * picture or animation at once and unlocks the position. Visibility follows the flags at the next
 * setFans pass, though setRightOwned also applies it at once.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "coinrig/runtime/Component.h"
#include "persistence/RecordInspect.h"
#include "nrbf/SnapshotRecords.h"

namespace coinrig::game {

// The three case-fan positions (top, left, right): which are unlocked and which fan model
// each holds. Shows or hides the fans ten times a second.
class CaseFans : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "CaseFans";
  template <class V>
  static void describe(V& v) {
    v.authored("top_fan", &CaseFans::top_fan);
    v.authored("top_fan_anim", &CaseFans::top_fan_anim);
    v.authored("left_fan", &CaseFans::left_fan);
    v.authored("left_fan_anim", &CaseFans::left_fan_anim);
    v.authored("right_fan", &CaseFans::right_fan);
    v.authored("right_fan_anim", &CaseFans::right_fan_anim);
    v.state("topOwned", &CaseFans::topOwned);
    v.state("rightOwned", &CaseFans::rightOwned);
    v.state("leftOwned", &CaseFans::leftOwned);
    v.state("topInstalled", &CaseFans::topInstalled);
    v.state("rightInstalled", &CaseFans::rightInstalled);
    v.state("leftInstalled", &CaseFans::leftInstalled);
    v.state("data", &CaseFans::data);
    v.op("setFans", &CaseFans::setFans);
  }

  void activate() override;

  bool getTopOwned() const { return topOwned; }
  bool getRightOwned() const { return rightOwned; }
  bool getLeftOwned() const { return leftOwned; }
  std::int32_t getTopInstalled() const { return topInstalled; }
  std::int32_t getRightInstalled() const { return rightInstalled; }
  std::int32_t getLeftInstalled() const { return leftInstalled; }
  void setTopOwned(bool owned);
  void setLeftOwned(bool owned);
  void setRightOwned(bool owned);
  // An index above 0 also marks the position owned; 0 or less is stored and saved, but leaves
  // picture and ownership as they were.
  void setTopInstalled(std::int32_t index);
  void setLeftInstalled(std::int32_t index);
  void setRightInstalled(std::int32_t index);
  void setFans();

  persistence::CaseFanData snapshot() const {
    // Filled by position, right before left: swapping two neighbours of one type would still
    // compile.
    return {topOwned, rightOwned, leftOwned, topInstalled, rightInstalled, leftInstalled};
  }

 private:
  enum class Position { Top, Left, Right };
  void install(Position position, std::int32_t index);
  void restore();
  // Models 6, 8 and 10 are animated; other positive ones load a picture, so 7 gives
  // "CaseFans/casefan_7" on top and "CaseFans/casefan_7_vertical" at the sides.
  void showModel(Position position, std::int32_t index);
  void save();

  runtime::Image* top_fan = nullptr;
  runtime::Animation* top_fan_anim = nullptr;
  runtime::Image* left_fan = nullptr;
  runtime::Animation* left_fan_anim = nullptr;
  runtime::Image* right_fan = nullptr;
  runtime::Animation* right_fan_anim = nullptr;
  bool topOwned = false;
  bool rightOwned = false;
  bool leftOwned = false;
  std::int32_t topInstalled = 0;
  std::int32_t rightInstalled = 0;
  std::int32_t leftInstalled = 0;
  std::optional<persistence::CaseFanData> data;

  // Keeps restore to one run: install stores its index before setTopOwned calls restore again, and
  // a second load there could put the older index back.
  bool restored_ = false;
  std::string path_;  // reused for picture paths
};

}  // namespace coinrig::game
