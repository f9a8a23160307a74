#pragma once

#include <string>
#include <vector>

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

// Text typed on keys of the game's own, the same in the window, the page and a script: the
// player's name on the boards (checked as the boards check it before it is sent), or a link
// code from another device, which signs this one into that account.
class NameEntry : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "NameEntry";
  template <class V>
  static void describe(V& v) {
    v.authored("overlay", &NameEntry::overlay);
    v.authored("title", &NameEntry::title);
    v.authored("field", &NameEntry::field);
    v.authored("hint", &NameEntry::hint);
    v.authored("letterKeys", &NameEntry::letterKeys);
    v.authored("nameTitle", &NameEntry::nameTitle);
    v.authored("nameHint", &NameEntry::nameHint);
    v.authored("badNameText", &NameEntry::badNameText);
    v.authored("linkTitle", &NameEntry::linkTitle);
    v.authored("linkHint", &NameEntry::linkHint);
    v.authored("badCodeText", &NameEntry::badCodeText);
    v.op("editName", &NameEntry::editName);
    v.op("enterLinkCode", &NameEntry::enterLinkCode);
    v.op("press", &NameEntry::press);
    v.op("erase", &NameEntry::erase);
    v.op("shift", &NameEntry::shift);
    v.op("accept", &NameEntry::accept);
    v.op("cancel", &NameEntry::cancel);
  }

  static constexpr std::size_t kLongest = 24;

  void activate() override;
  void editName();
  void enterLinkCode();
  // A key: its label is the character it types ("space" types a space).
  void press(runtime::Element* key);
  void erase();
  // Letters in lower case, or upper case again (names only; codes are upper case).
  void shift();
  void accept();
  void cancel();

 private:
  enum class Mode { Name, LinkCode };
  void open(Mode mode);
  void show();
  void showCase();

  runtime::Element* overlay = nullptr;
  runtime::Label* title = nullptr;
  runtime::Label* field = nullptr;
  runtime::Label* hint = nullptr;
  std::vector<runtime::Element*> letterKeys;
  std::string nameTitle;
  std::string nameHint;
  std::string badNameText;
  std::string linkTitle;
  std::string linkHint;
  std::string badCodeText;

  Mode mode_ = Mode::Name;
  std::string text_;
  bool lower_ = false;
};

}  // namespace coinrig::game
