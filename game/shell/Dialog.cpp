/*
 * Loads the dialog's sentences and types them into a label. Loading accepts a list or a file
 * reference and reports bad input through ctx.fail(); the lines after such a call use the checked
 * value directly, so they count on it not returning. Playback is a chain of timers: typeFrom()
 * adds one character and schedules itself for the next. Taps move two counters, index for the step
 * and sentenceIndex for the sentence, and cancel the pending timer before another chain starts.
 */
#include "shell/Dialog.h"

#include <algorithm>
#include <filesystem>

#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Log.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "coinrig/runtime/Screen.h"

namespace coinrig::game {

namespace {

// A file name below the content folder: relative, and never stepping out of it.
bool staysInContent(const std::filesystem::path& relative) {
  // The root name test catches a Windows path such as "C:x.json", which is not absolute. Any ".."
  // is refused, even in "a/../x.json", which would end up inside.
  if (relative.empty() || relative.is_absolute() || relative.has_root_name()) return false;
  return std::none_of(relative.begin(), relative.end(), [](const auto& part) { return part == ".."; });
}

// `source` names the sentence file in messages ("" for a list in the screen data).
std::vector<std::string> readLines(const nlohmann::json& list, runtime::WireContext& ctx,
                                   const std::string& source = {}) {
  if (!list.is_array()) ctx.fail("expected a list of sentences" + source);
  std::vector<std::string> lines;
  lines.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_string()) ctx.fail("sentence " + std::to_string(i) + source + " is not a text");
    lines.push_back(list[i].get<std::string>());
  }
  return lines;
}

std::vector<std::string> readSentenceFile(const nlohmann::json& name, runtime::WireContext& ctx) {
  if (!name.is_string()) ctx.fail("'file' must be a file name");
  const std::filesystem::path relative(name.get<std::string>());
  // Checked before the join below, because joining an absolute path would replace the content
  // folder.
  if (!staysInContent(relative)) {
    ctx.fail("'file' must name a file below the content folder: '" + name.get<std::string>() + "'");
  }
  runtime::Runtime& runtime = ctx.screen().runtime();
  const std::filesystem::path file = runtime.resources().contentDir() / relative;
  std::string error;
  const auto bytes = runtime.services().files.readAll(file, error);
  if (!bytes) ctx.fail("sentence file '" + relative.string() + "' cannot be read: " + error);
  // The final false makes a syntax error return a discarded value instead of throwing.
  const auto list = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
  if (list.is_discarded()) ctx.fail("sentence file '" + relative.string() + "' is not valid JSON");
  return readLines(list, ctx, " in '" + relative.string() + "'");
}

// Length of the UTF-8 sequence that begins with `lead`, so a character is never cut in two.
std::size_t sequenceLength(unsigned char lead) {
  // 0xC3 gives 2 and 0xE2 gives 3. A stray continuation byte, 0x80 to 0xBF, counts as 1, so typing
  // still advances.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

void readAuthored(const nlohmann::json& value, DialogSentences& out, runtime::WireContext& ctx) {
  if (value.is_object()) {
    if (value.size() != 1 || !value.contains("file")) ctx.fail("expected a list of sentences or {\"file\": ...}");
    ctx.push("file");
    out.lines = readSentenceFile(value.at("file"), ctx);
    ctx.pop();
    return;
  }
  out.lines = readLines(value, ctx);
}

// Gives the loaded sentences even when they came from a file, since the file's name is not kept.
runtime::Json inspectValue(const DialogSentences& sentences) {
  runtime::Json out = runtime::Json::array();
  for (const auto& line : sentences.lines) out.push_back(line);
  return out;
}

void Dialog::activate() {
  if (sentences.lines.size() < kShownSentences) {
    services().log.info("Dialog on " + element().name() + " has " + std::to_string(sentences.lines.size()) +
                        " sentences; " + std::to_string(kShownSentences) + " are expected");
  }
  resetDialog();
}

void Dialog::resetDialog() {
  index = 0;
  sentenceIndex = 0;
  stopTyping();
  textDisplay->setText("");
  Type();
}

void Dialog::NextSentence() {
  const auto count = static_cast<std::int32_t>(sentences.lines.size());
  // An odd index means the last tap began a sentence; this tap shows it whole, even if typing had
  // finished. Taps from 0 give index 1 (sentence 1 begins), 2 (it is whole), 3 (sentence 2
  // begins), up to 12.
  if (index <= kLastIndex && index % 2 == 1) {
    stopTyping();
    index += 1;
    if (const std::string* sentence = currentSentence()) textDisplay->setText(*sentence);
  } else if (index < 2 * count - 1 && index <= kLastIndex && index % 2 == 0 &&
             sentenceIndex + 1 < count) {
    // The last guard keeps a short list from running past its end.
    index += 1;
    sentenceIndex += 1;
    // Cleared before Type(), which appends to the label.
    textDisplay->setText("");
    stopTyping();
    Type();
  } else {
    textDisplay->setText("");
  }
}

void Dialog::Type() { typeFrom(0); }

// The offset counts bytes, not characters: "Hé!" is typed from offsets 0, 1 and 3, and the call
// with 4 ends the chain.
void Dialog::typeFrom(std::size_t offset) {
  const std::string* sentence = currentSentence();
  if (sentence == nullptr || offset >= sentence->size()) {
    typing = false;
    return;
  }
  if (runtime().motion().reduced()) {
    // Reduced motion: the rest of the sentence at once, nothing typed out.
    textDisplay->setText(textDisplay->text() + sentence->substr(offset));
    typing = false;
    return;
  }
  typing = true;
  const std::size_t length = std::min(sequenceLength(static_cast<unsigned char>((*sentence)[offset])),
                                      sentence->size() - offset);
  // Appends to whatever the label holds now, so text set in between stays.
  textDisplay->setText(textDisplay->text() + sentence->substr(offset, length));
  typingTimer_ = delay(typeSpeed, [this, next = offset + length] { typeFrom(next); });
}

// The first activation comes here with an empty handle, before any timer exists.
void Dialog::stopTyping() {
  cancel(typingTimer_);
  typingTimer_ = {};
  typing = false;
}

// Null when the list is empty or too short. The pointer goes into the list itself, so use it
// before the list can change.
const std::string* Dialog::currentSentence() const {
  if (sentenceIndex < 0 || static_cast<std::size_t>(sentenceIndex) >= sentences.lines.size()) return nullptr;
  return &sentences.lines[static_cast<std::size_t>(sentenceIndex)];
}

}  // namespace coinrig::game
