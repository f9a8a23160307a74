#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "coinrig/runtime/Component.h"
#include "coinrig/runtime/Inspect.h"
#include "coinrig/runtime/ScreenData.h"

namespace coinrig::game {

// The dialog's sentences. The screen data gives them as a list, or as {"file": "dialog/x.json"}
// naming a list kept with the content (the path is relative to the content folder), so the
// words can be edited without touching the layout.
struct DialogSentences {
  std::vector<std::string> lines;
};
void readAuthored(const nlohmann::json& value, DialogSentences& out, runtime::WireContext& ctx);
runtime::Json inspectValue(const DialogSentences& sentences);

// Types the authored sentences into a label one character at a time. A tap completes the
// sentence being typed or begins the next one.
class Dialog : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "Dialog";
  template <class V>
  static void describe(V& v) {
    v.authored("textDisplay", &Dialog::textDisplay);
    v.authored("sentences", &Dialog::sentences);
    v.state("index", &Dialog::index);
    v.state("sentenceIndex", &Dialog::sentenceIndex);
    v.optional("typeSpeed", &Dialog::typeSpeed);
    v.state("typing", &Dialog::typing);
    v.op("resetDialog", &Dialog::resetDialog);
    v.op("NextSentence", &Dialog::NextSentence);
  }

  // The dialog shows sentences 0 to 6; `index` counts two steps per sentence.
  static constexpr std::int32_t kLastIndex = 11;
  static constexpr std::size_t kShownSentences = 7;

  void activate() override;
  void resetDialog();
  void NextSentence();
  // Begins typing the current sentence from its first character.
  void Type();

 private:
  void typeFrom(std::size_t offset);
  void stopTyping();
  const std::string* currentSentence() const;

  runtime::Label* textDisplay = nullptr;
  DialogSentences sentences;
  std::int32_t index = 0;
  std::int32_t sentenceIndex = 0;
  float typeSpeed = 0.04f;
  bool typing = false;
  runtime::TimerHandle typingTimer_;
};

}  // namespace coinrig::game
