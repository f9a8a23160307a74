#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "coinrig/platform/Preferences.h"
#include "coinrig/runtime/Component.h"

namespace coinrig::game {

class Mute;
class ScoreFormat;

// The settings panel: sound, the number format (normal, engineering, letters), reduced
// motion and the text size. Sound and the format are the loose icons' own switches (Mute,
// ScoreFormat), so the icons and the panel always agree; reduced motion and the text size
// are preferences the runtime reads ("reducedMotion": 1 = reduce; "textSize": 100 or 125).
class Settings : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "Settings";
  template <class V>
  static void describe(V& v) {
    v.authored("mute", &Settings::mute);
    v.authored("scoreFormat", &Settings::scoreFormat);
    v.authored("soundText", &Settings::soundText);
    v.authored("motionText", &Settings::motionText);
    v.authored("notationButtons", &Settings::notationButtons);
    v.authored("textSizeButtons", &Settings::textSizeButtons);
    v.authored("choice", &Settings::choice);
    v.authored("choiceSelected", &Settings::choiceSelected);
    v.op("toggleSound", &Settings::toggleSound);
    v.op("setNotation", &Settings::setNotation);
    v.op("toggleMotion", &Settings::toggleMotion);
    v.op("setTextSize", &Settings::setTextSize);
    v.op("refresh", &Settings::refresh);
  }

  static constexpr std::string_view kMotionKey = "reducedMotion";
  static constexpr std::string_view kTextSizeKey = "textSize";
  // The text sizes offered, in percent; the first is the default.
  static constexpr std::int32_t kTextSizes[] = {100, 125};

  void activate() override;
  void toggleSound();
  void setNotation(std::int32_t n);
  void toggleMotion();
  void setTextSize(std::int32_t percent);
  // Shows the stored choices; the icons and keys change them too.
  void refresh();

  // The stored text size, 100 when absent or not one of kTextSizes.
  static std::int32_t textSize(const platform::PreferenceStore& prefs);

 private:
  void select(const std::vector<runtime::Element*>& buttons, std::size_t chosen);

  Mute* mute = nullptr;
  ScoreFormat* scoreFormat = nullptr;
  runtime::Label* soundText = nullptr;
  runtime::Label* motionText = nullptr;
  std::vector<runtime::Element*> notationButtons;  // normal, engineering, letters
  std::vector<runtime::Element*> textSizeButtons;  // in the order of kTextSizes
  std::string choice;
  std::string choiceSelected;
};

}  // namespace coinrig::game
