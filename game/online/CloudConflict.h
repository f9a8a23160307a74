#pragma once

#include <cstdint>
#include <string>

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

// Another device saved to the cloud since this one did: both rigs side by side (balance, when
// saved, which device) until the player keeps one. The other is kept as a backup; uploads
// wait for the choice. Hidden where the games service keeps no cloud saves.
class CloudConflict : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "CloudConflict";
  template <class V>
  static void describe(V& v) {
    v.authored("overlay", &CloudConflict::overlay);
    v.authored("ourDevice", &CloudConflict::ourDevice);
    v.authored("ourBalance", &CloudConflict::ourBalance);
    v.authored("ourSaved", &CloudConflict::ourSaved);
    v.authored("theirDevice", &CloudConflict::theirDevice);
    v.authored("theirBalance", &CloudConflict::theirBalance);
    v.authored("theirSaved", &CloudConflict::theirSaved);
    v.authored("status", &CloudConflict::status);
    v.authored("balanceText", &CloudConflict::balanceText);
    v.authored("savedText", &CloudConflict::savedText);
    v.authored("unknownDateText", &CloudConflict::unknownDateText);
    v.authored("choosingText", &CloudConflict::choosingText);
    v.op("keepOurs", &CloudConflict::keepOurs);
    v.op("takeTheirs", &CloudConflict::takeTheirs);
  }

  void activate() override;
  void gui() override;
  // The player's choice: this device's rig, or the other device's.
  void keepOurs();
  void takeTheirs();

 private:
  void refresh();
  std::string dateText(std::int64_t savedMs) const;

  runtime::Element* overlay = nullptr;
  runtime::Label* ourDevice = nullptr;
  runtime::Label* ourBalance = nullptr;
  runtime::Label* ourSaved = nullptr;
  runtime::Label* theirDevice = nullptr;
  runtime::Label* theirBalance = nullptr;
  runtime::Label* theirSaved = nullptr;
  runtime::Label* status = nullptr;
  std::string balanceText = "{balance}";  // "{balance}" in the balance's number format
  std::string savedText = "{date}";       // "{date}": the local date and time, to the minute
  std::string unknownDateText;
  std::string choosingText;

  std::uint64_t shown_ = 0;  // the games service's revision last shown
};

}  // namespace coinrig::game
