/*
 * Shows the two rigs of a cloud save conflict and passes the player's pick on to the service.
 * activate and each gui pass call refresh, which copies the service's conflict into the labels
 * only when the service's revision differs from shown_. The two choice handlers reset shown_
 * before refreshing, so the same path draws their result too. Without service screens the labels
 * are left alone.
 */
#include "online/CloudConflict.h"

#include "coinrig/platform/Clock.h"
#include "coinrig/platform/Preferences.h"
#include "coinrig/platform/ServiceScreens.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "numbers/NumberPattern.h"

namespace coinrig::game {

namespace {

// Only the first token is replaced, and a pattern without it comes back unchanged: "Balance
// {balance}" with "1.23K" gives "Balance 1.23K".
std::string filled(const std::string& pattern, std::string_view token, std::string_view value) {
  std::string out = pattern;
  if (const auto at = out.find(token); at != std::string::npos) out.replace(at, token.size(), value);
  return out;
}

}  // namespace

void CloudConflict::activate() {
  overlay->setActive(false);
  refresh();
  listenGui();
}

void CloudConflict::gui() { refresh(); }

void CloudConflict::refresh() {
  platform::ServiceScreens* screens = services().screens;
  if (screens == nullptr) return;
  // The service counts its changes: nothing is looked at again between them.
  const std::uint64_t revision = screens->onlineRevision();
  if (revision == shown_) return;
  // Recorded before the null test, so a revision without a conflict is also looked at just once.
  shown_ = revision;
  const platform::CloudSaveConflict* conflict = screens->cloudConflict();
  overlay->setActive(conflict != nullptr);
  if (conflict == nullptr) return;
  const std::string& format = services().prefs.getString("formatString");
  ourDevice->setText(conflict->ourDevice);
  ourBalance->setText(filled(balanceText, "{balance}", formatNumber(conflict->ourBalance, format)));
  ourSaved->setText(dateText(conflict->ourSavedMs));
  theirDevice->setText(conflict->theirs.device);
  theirBalance->setText(filled(balanceText, "{balance}", formatNumber(conflict->theirs.balance, format)));
  theirSaved->setText(dateText(conflict->theirs.savedMs));
  status->setText(screens->choosingRig() ? choosingText : "");
}

// When the rig was saved, in the device's local time.
std::string CloudConflict::dateText(std::int64_t savedMs) const {
  if (savedMs <= 0) return unknownDateText;
  const platform::Clock& clock = services().clock;
  const platform::Ticks zone = clock.localNow().ticks - clock.utcNow().ticks;
  const platform::DateTime epoch = platform::DateTime::fromCivil(1970, 1, 1);
  // Milliseconds since 1970 become ticks, then shift by the device's present offset from UTC: with
  // an offset of two hours, 90000 gives 1970-01-01 02:01.
  const platform::DateTime local{epoch.ticks + savedMs * (platform::kTicksPerSecond / 1000) + zone};
  std::string iso = local.toIso().substr(0, 16);  // "2027-01-04T07:10"
  iso[10] = ' ';
  return filled(savedText, "{date}", iso);
}

void CloudConflict::keepOurs() {
  if (services().screens == nullptr) return;
  services().screens->chooseRig(true);
  shown_ = 0;  // the choice shows at once
  refresh();
}

void CloudConflict::takeTheirs() {
  if (services().screens == nullptr) return;
  services().screens->chooseRig(false);
  shown_ = 0;
  refresh();
}

}  // namespace coinrig::game
