/*
 * Connects the settings panel to the places where the choices are kept. Each control changes the
 * owner of its value (Mute, ScoreFormat or the preferences) and then calls `refresh`, which reads
 * everything back, so the panel holds no copy that could drift. `activate` first repairs unusable
 * stored values and then starts a repeated refresh for changes made outside the panel.
 */
#include "shell/Settings.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <variant>

#include "coinrig/platform/Log.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Element.h"
#include "economy/ScoreFormat.h"
#include "shell/Mute.h"

namespace coinrig::game {

namespace {

bool offered(std::int32_t percent) {
  return std::find(std::begin(Settings::kTextSizes), std::end(Settings::kTextSizes), percent) !=
         std::end(Settings::kTextSizes);
}

// A key that holds a value we never write (a number `valid` refuses, or a text) is logged and
// written again as its default, so the log line comes once; an absent key is the default.
template <class Valid>
void keepValid(platform::PreferenceStore& prefs, platform::Log& log, std::string_view key, Valid valid,
               std::int32_t fallback, std::string_view meaning) {
  // Works on its own copy of the map, so `found` and `n` stay valid. Searching it tells an absent
  // key from a stored one, and the variant tells a number from a text.
  const auto all = prefs.all();
  const auto found = all.find(key);
  if (found == all.end()) return;
  // Null when the key holds a text, which is then logged as "a text" and replaced like a refused
  // number.
  const auto* n = std::get_if<std::int32_t>(&found->second);
  if (n != nullptr && valid(*n)) return;
  log.info("Preferences: \"" + std::string(key) + "\" holds " + (n != nullptr ? std::to_string(*n) : "a text") +
           "; " + std::string(meaning) + " used");
  prefs.setInt(key, fallback);
}

// `refresh` runs again and again while the panel is shown, so a label that already has the text is
// left alone.
void setText(runtime::Label* label, std::string_view text) {
  if (label != nullptr && label->text() != text) label->setText(text);
}

}  // namespace

// Only reads: a stored 110 gives 100 here but stays in the store until `keepValid` replaces it.
std::int32_t Settings::textSize(const platform::PreferenceStore& prefs) {
  const std::int32_t percent = prefs.getInt(kTextSizeKey);
  return offered(percent) ? percent : kTextSizes[0];
}

void Settings::activate() {
  platform::PreferenceStore& prefs = services().prefs;
  keepValid(prefs, services().log, kMotionKey, [](std::int32_t n) { return n == 0 || n == 1; }, 0, "full motion");
  keepValid(prefs, services().log, kTextSizeKey, offered, kTextSizes[0], "text size 100 %");
  // The icons and keys change sound and the format while the panel is open, too.
  repeat(0, 0.25, [this] {
    // A hidden panel is skipped and catches up on the first repeat after it is shown.
    if (element().shown()) refresh();
  });
}

void Settings::toggleSound() {
  mute->mute();
  refresh();
}

void Settings::setNotation(std::int32_t n) {
  scoreFormat->setNotation(n);
  refresh();
}

void Settings::toggleMotion() {
  platform::PreferenceStore& prefs = services().prefs;
  // Any value but 1 counts as full motion, so the toggle turns it into 1.
  prefs.setInt(kMotionKey, prefs.getInt(kMotionKey) == 1 ? 0 : 1);
  refresh();
}

void Settings::setTextSize(std::int32_t percent) {
  // Refused before the write, so this path stores only sizes that have a button position.
  if (!offered(percent)) {
    services().log.info("Settings: no text size " + std::to_string(percent) + " %; the size stays");
    return;
  }
  services().prefs.setInt(kTextSizeKey, percent);
  refresh();
}

void Settings::refresh() {
  const platform::PreferenceStore& prefs = services().prefs;
  setText(soundText, mute->isMuted() ? "OFF" : "ON");
  setText(motionText, prefs.getInt(kMotionKey) == 1 ? "REDUCED" : "FULL");
  // The value is used as an index, so the buttons have to stay in the order of the notation
  // numbers.
  select(notationButtons, static_cast<std::size_t>(scoreFormat->getNotation()));
  // `textSize` returns only offered sizes, so the search below always finds one: 125 gives index
  // 1.
  const std::int32_t size = textSize(prefs);
  select(textSizeButtons, static_cast<std::size_t>(std::find(std::begin(kTextSizes), std::end(kTextSizes), size) -
                                                   std::begin(kTextSizes)));
}

// An index past the end selects nothing and gives every button the plain picture. Null buttons and
// those without an image are skipped but keep their position.
void Settings::select(const std::vector<runtime::Element*>& buttons, std::size_t chosen) {
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    runtime::Image* image = buttons[i] != nullptr ? buttons[i]->image() : nullptr;
    if (image == nullptr) continue;
    const std::string& picture = i == chosen ? choiceSelected : choice;
    if (image->picture() != picture) image->setPicture(picture);
  }
}

}  // namespace coinrig::game
