/*
 * Runs the on-screen keyboard for a player name or a link code. open sets mode_, the starting text
 * and the labels; the key handlers then change text_ and redraw the field, and accept checks the
 * text according to mode_ before handing it to the service. A refused text leaves the overlay open
 * with a changed hint, so the player can correct it.
 */
#include "online/NameEntry.h"

#include <cctype>

#include "coinrig/platform/OnlineGames.h"
#include "coinrig/platform/ServiceScreens.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"

namespace coinrig::game {

void NameEntry::activate() { overlay->setActive(false); }

void NameEntry::editName() { open(Mode::Name); }

void NameEntry::enterLinkCode() { open(Mode::LinkCode); }

void NameEntry::open(Mode mode) {
  platform::ServiceScreens* screens = services().screens;
  if (screens == nullptr) return;
  mode_ = mode;
  text_ = mode == Mode::Name ? screens->playerName() : std::string();
  // An overlong name is dropped whole, not cut. One of exactly 24 bytes is kept, and press then
  // adds nothing until erase makes room.
  if (text_.size() > kLongest) text_.clear();
  lower_ = false;
  title->setText(mode == Mode::Name ? nameTitle : linkTitle);
  hint->setText(mode == Mode::Name ? nameHint : linkHint);
  showCase();
  show();
  overlay->setActive(true);
}

void NameEntry::show() { field->setText(text_ + "_"); }

void NameEntry::showCase() {
  for (runtime::Element* key : letterKeys) {
    runtime::Label* label = key != nullptr ? key->label() : nullptr;
    // Only one-character labels change case, so "space" keeps the text that press compares with.
    // press types whatever the label shows, so relabelling is all that shift needs.
    if (label == nullptr || label->text().size() != 1) continue;
    const auto c = static_cast<unsigned char>(label->text()[0]);
    label->setText(std::string(1, static_cast<char>(lower_ ? std::tolower(c) : std::toupper(c))));
  }
}

void NameEntry::press(runtime::Element* key) {
  if (key == nullptr || key->label() == nullptr || text_.size() >= kLongest) return;
  const std::string& typed = key->label()->text();
  if (typed == "space") {
    text_.push_back(' ');
  } else if (typed.size() == 1) {
    text_.push_back(typed[0]);
  }
  show();
}

void NameEntry::erase() {
  if (!text_.empty()) text_.pop_back();
  show();
}

void NameEntry::shift() {
  if (mode_ != Mode::Name) return;
  lower_ = !lower_;
  showCase();
}

void NameEntry::accept() {
  platform::ServiceScreens* screens = services().screens;
  if (screens == nullptr) return;
  if (mode_ == Mode::Name) {
    if (!platform::validDisplayName(text_)) {
      hint->setText(badNameText);
      return;
    }
    screens->rename(text_);
  } else {
    // "ABCD-EFGH" as shown, typed with or without the dash.
    std::string code;
    for (const char c : text_) {
      if (c != '-' && c != ' ') code.push_back(c);
    }
    // ABCD-EFGH is nine characters as typed and eight here. Only the count is checked before link
    // gets the code.
    if (code.size() != 8) {
      hint->setText(badCodeText);
      return;
    }
    screens->link(code);
  }
  overlay->setActive(false);
}

void NameEntry::cancel() { overlay->setActive(false); }

}  // namespace coinrig::game
