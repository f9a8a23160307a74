#pragma once

#include <string>
#include <string_view>

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

// The export and import controls of the statistics panel. The game itself cannot pick a file:
// a tap leaves a request that the front end takes (the window writes the archive beside the
// player's home folder and imports one dropped on it; the browser downloads and uploads it),
// and the front end's answer is shown on `statusText`.
class SaveTransfer : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "SaveTransfer";
  template <class V>
  static void describe(V& v) {
    v.state("request", &SaveTransfer::request);
    v.authored("statusText", &SaveTransfer::statusText);
    v.op("exportSave", &SaveTransfer::exportSave);
    v.op("importSave", &SaveTransfer::importSave);
    v.op("ask", &SaveTransfer::ask);
  }

  void exportSave() { request = "export"; }
  void importSave() { request = "import"; }
  // A request only the front end knows the meaning of (the page's "update", ...).
  void ask(const std::string& what) { request = what; }

  // The request left by the last tap ("export", "import", one asked for, or empty), cleared once taken.
  std::string takeRequest() { return std::exchange(request, std::string()); }
  void showStatus(std::string_view text) {
    if (statusText != nullptr) statusText->setText(text);
  }

 private:
  std::string request;
  runtime::Label* statusText = nullptr;
};

}  // namespace coinrig::game
