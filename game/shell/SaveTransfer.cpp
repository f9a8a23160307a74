/*
 * Writes the texts of the backup list and of the replace question, and turns a tap on a backup
 * into a request. It replaces no save itself: `restoreBackup` only leaves text in `request`, which
 * the caller of `takeRequest` acts on. `showBackups` and `restoreBackup` depend on the same order,
 * with backup i in row i.
 */
#include "shell/SaveTransfer.h"

#include <algorithm>

#include "coinrig/platform/Clock.h"
#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Preferences.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Element.h"
#include "numbers/NumberPattern.h"
#include "economy/Score.h"
#include "persistence/SaveSet.h"

namespace coinrig::game {

namespace {

// A reason not listed here still gets a word, "kept", so a row's text is never left without one.
std::string_view why(std::string_view reason) {
  if (reason == "daily") return "daily";
  if (reason == "import") return "before an import";
  if (reason == "restore") return "before a restore";
  return "kept";
}

}  // namespace

std::string SaveTransfer::coins(double balance) const {
  // The balance label's own rule: one decimal below 10,000, the player's format above.
  const std::string pattern = balance >= 10000 ? services().prefs.getString("formatString") : std::string("0.0");
  return formatNumber(balance, pattern);
}

// Checks only the length, not the format: "2027-01-04T08:30:15" is cut to 16 characters and the
// "T" at index 10 becomes a space.
std::string SaveTransfer::shortDate(std::string_view iso) {
  if (iso.size() < 16) return "an unknown date";
  std::string out(iso.substr(0, 16));
  out[10] = ' ';
  return out;
}

void SaveTransfer::showBackups() {
  const std::vector<persistence::BackupInfo> backups = persistence::listBackups(services().dataPath);
  for (std::size_t i = 0; i < backupRows.size(); ++i) {
    runtime::Element* row = backupRows[i];
    if (row == nullptr) continue;
    // With five rows and three backups, rows 0 to 2 show and 3 and 4 are hidden; backups beyond
    // the last row are not listed.
    row->setActive(i < backups.size());
    if (i >= backups.size() || row->label() == nullptr) continue;
    const persistence::BackupInfo& backup = backups[i];
    // Only its score file is read: the list opens at once even on a slow disk.
    std::string ignored;
    std::string balance = "balance unknown";
    // A file that cannot be read, or that gives no balance, leaves "balance unknown" and the row
    // still shows its date and reason.
    if (auto bytes = services().files.readAll(backup.dir / "score.data", ignored)) {
      persistence::FileSet held;
      held.emplace("score.data", std::move(*bytes));
      if (const auto coinsHeld = persistence::balanceOf(held)) balance = coins(*coinsHeld) + " coins";
    }
    row->label()->setText(shortDate(backup.made) + "   " + balance + "   " + std::string(why(backup.reason)));
  }
  if (backupsNote != nullptr) {
    backupsNote->setText(backups.empty() ? "No backups yet: one is kept each day you play."
                                         : "Kept each day you play and before each import or restore. Tap one to bring it back.");
  }
}

void SaveTransfer::restoreBackup(runtime::Element* row) {
  const auto found = std::find(backupRows.begin(), backupRows.end(), row);
  if (found == backupRows.end()) return;
  // Counts from 1, so the third row leaves "restore 3". It overwrites a request not yet taken; a
  // row outside the list leaves the request as it was.
  request = "restore " + std::to_string(found - backupRows.begin() + 1);
}

void SaveTransfer::askToReplace(std::string_view incoming, std::optional<double> balance, std::string_view when,
                                std::string_view saved) {
  const double mine = score != nullptr ? score->getScore() : 0.0;
  const std::string theirs = balance ? coins(*balance) : std::string("balance unknown");
  if (questionText != nullptr) {
    questionText->setText("Replace this rig (" + coins(mine) + ") with " + std::string(incoming) + " (" + theirs +
                          ")? Yours is kept as a backup.");
  }
  if (questionMine != nullptr) {
    questionMine->setText("THIS RIG\n" + coins(mine) + " coins\nplaying now,\n" +
                          shortDate(services().clock.localNow().toIso()));
  }
  if (questionTheirs != nullptr) {
    // " coins" is added only to a known balance, so that the text never reads "balance unknown
    // coins".
    questionTheirs->setText("REPLACED BY\n" + theirs + (balance ? " coins" : "") + "\n" + std::string(when) + "\n" + shortDate(saved));
  }
  // Opened last, once the texts are filled in, so the panel does not appear with those of an
  // earlier question.
  if (questionPanel != nullptr) questionPanel->setActive(true);
}

void SaveTransfer::closeQuestion() {
  if (questionPanel != nullptr) questionPanel->setActive(false);
}

// There is no flag for this: the panel's own visibility is the state, and without a panel the
// answer is false.
bool SaveTransfer::questionOpen() const { return questionPanel != nullptr && questionPanel->shown(); }

}  // namespace coinrig::game
