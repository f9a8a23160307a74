#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "coinrig/runtime/Component.h"

namespace coinrig::game {

class Score;

// The statistics panel's save controls: export, import, the backups and the question that
// comes before a set replaces the player's. The game itself cannot pick a file or swap its
// own set: a tap leaves a request that the front end or the host takes (the window writes
// the archive beside the player's home folder and imports one dropped on it; the browser
// downloads and uploads it; the host answers restores and the question), and the answer is
// shown on `statusText`.
class SaveTransfer : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "SaveTransfer";
  template <class V>
  static void describe(V& v) {
    v.state("request", &SaveTransfer::request);
    v.authored("statusText", &SaveTransfer::statusText);
    v.authored("score", &SaveTransfer::score);
    v.authored("backupRows", &SaveTransfer::backupRows);
    v.authored("backupsNote", &SaveTransfer::backupsNote);
    v.authored("questionPanel", &SaveTransfer::questionPanel);
    v.authored("questionText", &SaveTransfer::questionText);
    v.authored("questionMine", &SaveTransfer::questionMine);
    v.authored("questionTheirs", &SaveTransfer::questionTheirs);
    v.op("exportSave", &SaveTransfer::exportSave);
    v.op("importSave", &SaveTransfer::importSave);
    v.op("ask", &SaveTransfer::ask);
    v.op("showBackups", &SaveTransfer::showBackups);
    v.op("restoreBackup", &SaveTransfer::restoreBackup);
    v.op("confirmImport", &SaveTransfer::confirmImport);
    v.op("cancelImport", &SaveTransfer::cancelImport);
  }

  void exportSave() { request = "export"; }
  void importSave() { request = "import"; }
  // A request only the front end knows the meaning of (the page's "update", ...).
  void ask(const std::string& what) { request = what; }
  // Fills the backup rows from the backups on disk, newest first: each one's date and
  // balance; rows beyond them are hidden.
  void showBackups();
  // A row of the list: "restore N" (N from 1, newest first) for the host to ask about.
  void restoreBackup(runtime::Element* row);
  void confirmImport() { request = "import_confirm"; }
  void cancelImport() { request = "import_cancel"; }

  // The request left by the last tap ("export", "import", "restore N", one asked for, or
  // empty), cleared once taken.
  std::string takeRequest() { return std::exchange(request, std::string()); }
  const std::string& pendingRequest() const { return request; }
  void showStatus(std::string_view text) {
    if (statusText != nullptr) statusText->setText(text);
  }

  // The question before a set replaces the player's: `incoming` names it ("the one in
  // FILE", "the backup of DATE"), with its balance (none: not known) and when it was saved
  // or kept (`when`, the word; `saved`, local time "YYYY-MM-DDTHH:MM:SS", empty: not known).
  void askToReplace(std::string_view incoming, std::optional<double> balance, std::string_view when,
                    std::string_view saved);
  void closeQuestion();
  bool questionOpen() const;

  // A balance as the main screen writes it, in the player's number format.
  std::string coins(double balance) const;
  // "2027-01-04 08:30" of an ISO local date-time; "an unknown date" for none.
  static std::string shortDate(std::string_view iso);

 private:
  std::string request;
  runtime::Label* statusText = nullptr;
  Score* score = nullptr;
  std::vector<runtime::Element*> backupRows;
  runtime::Label* backupsNote = nullptr;
  runtime::Element* questionPanel = nullptr;
  runtime::Label* questionText = nullptr;
  runtime::Label* questionMine = nullptr;
  runtime::Label* questionTheirs = nullptr;
};

}  // namespace coinrig::game
