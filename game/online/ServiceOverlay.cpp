/*
 * Draws the service's ad, leaderboard, sign-in and online board screens, and the short notices
 * that answer a tap. Each gui pass calls refresh, whose three parts compare the service's state
 * with what was last drawn and leave early when nothing changed; a playing ad's progress bar is
 * the exception and moves on every pass. Tap handlers pass a choice to the service, or read its
 * state and show a notice when no screen came up. text_ is a scratch buffer shared by the drawing
 * methods, so its content lasts only until the next fill.
 */
#include "online/ServiceOverlay.h"

#include <algorithm>
#include <cmath>

#include "coinrig/platform/Games.h"
#include "coinrig/platform/Preferences.h"
#include "coinrig/platform/ServiceScreens.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "numbers/NumberPattern.h"

namespace coinrig::game {

namespace {

using Games = platform::ServiceScreens::Games;

// `pattern` with its first `token` replaced by `value`.
void fill(std::string& out, const std::string& pattern, std::string_view token, std::string_view value) {
  out = pattern;
  if (const auto at = out.find(token); at != std::string::npos) out.replace(at, token.size(), value);
}

}  // namespace

void ServiceOverlay::activate() {
  adOverlay->setActive(false);
  leaderboardOverlay->setActive(false);
  signInOverlay->setActive(false);
  notice->setActive(false);
  if (onlineBoard != nullptr) onlineBoard->setActive(false);
  refresh();
  listenGui();
}

void ServiceOverlay::gui() { refresh(); }

void ServiceOverlay::refresh() {
  refreshAd();
  refreshGames();
  refreshOnline();
}

void ServiceOverlay::refreshOnline() {
  platform::Services& s = services();
  const platform::OnlineBoard* board = s.screens != nullptr ? s.screens->onlineBoard() : nullptr;
  // Without an online board this returns before localBoard is touched, so the local board stays as
  // it is.
  if (board == nullptr || onlineBoard == nullptr) return;
  // The service counts its changes: nothing is redrawn between them (a few a minute).
  const std::uint64_t revision = s.screens->onlineRevision();
  if (revision == onlineShown_) return;
  onlineShown_ = revision;

  onlineBoard->setActive(true);
  if (localBoard != nullptr) localBoard->setActive(false);
  if (rankLabel != nullptr) rankLabel->setText(s.screens->rankText());
  const float lit = 1.0f;
  const float dim = 0.5f;
  const bool week = board->period == platform::BoardPeriod::Week;
  if (allTimeTab != nullptr) allTimeTab->setColor({week ? dim : lit, week ? dim : lit, week ? dim : lit, 1});
  if (weekTab != nullptr) weekTab->setColor({week ? lit : dim, week ? lit : dim, week ? lit : dim, 1});

  // The top of the board, then the player's neighbours when the player is further down.
  std::vector<const platform::OnlineBoardRow*> rows;
  const std::size_t slots = boardRows.size();
  const bool playerBelow = board->player && board->player->rank > static_cast<std::int64_t>(slots);
  // When the player ranks below the visible slots, room for the neighbours is taken from the top
  // rows. With 10 slots, 10 top rows, 3 neighbours and the player at rank 50, the first 7 rows
  // come from the top and the last 3 are ranks 49 to 51. The comparison comes before the
  // subtraction because the sizes are unsigned: with as many neighbours as slots, or more, no top
  // row is taken.
  const std::size_t fromTop = playerBelow ? std::min(board->top.size(), slots > board->around.size() ? slots - board->around.size() : 0)
                                          : std::min(board->top.size(), slots);
  for (std::size_t i = 0; i < fromTop; ++i) rows.push_back(&board->top[i]);
  if (playerBelow) {
    for (const platform::OnlineBoardRow& row : board->around) {
      // Neighbours whose rank the top rows already cover are skipped, so no player is listed
      // twice, and rows never outgrows the slots.
      if (rows.size() < slots && row.rank > static_cast<std::int64_t>(fromTop)) rows.push_back(&row);
    }
  }
  const std::string& format = s.prefs.getString("formatString");
  for (std::size_t i = 0; i < slots; ++i) {
    runtime::Element* element = boardRows[i];
    if (element == nullptr || element->label() == nullptr) continue;
    if (i >= rows.size()) {
      // Slots past the last row are blanked, or they would keep names from a longer board drawn
      // earlier.
      element->label()->setText("");
      continue;
    }
    const platform::OnlineBoardRow& row = *rows[i];
    fill(text_, rowText, "{rank}", std::to_string(row.rank));
    std::string line = text_;
    fill(text_, line, "{name}", row.name);
    line = text_;
    fill(text_, line, "{score}", formatNumber(static_cast<double>(row.score), format));
    element->label()->setText(text_);
  }
  if (nameLabel != nullptr) {
    nameLabel->element().setActive(true);
    fill(text_, nameText, "{name}", s.screens->playerName());
    nameLabel->setText(text_);
  }
  if (linkEnter != nullptr) linkEnter->setActive(true);
  if (linkCodeLabel != nullptr) {
    linkCodeLabel->element().setActive(true);
    const std::string code = s.screens->linkCode();
    if (code.empty()) {
      linkCodeLabel->setText(noLinkCodeText);
    } else {
      fill(text_, linkCodeText, "{code}", code);
      linkCodeLabel->setText(text_);
    }
  }
}

void ServiceOverlay::showAllTime() {
  // The refresh that follows redraws the board and its tabs only if the service's revision moved
  // with this choice.
  if (services().screens != nullptr) services().screens->choosePeriod(platform::BoardPeriod::AllTime);
  refresh();
}

void ServiceOverlay::showWeek() {
  if (services().screens != nullptr) services().screens->choosePeriod(platform::BoardPeriod::Week);
  refresh();
}

void ServiceOverlay::linkCodeTapped() {
  // Nothing is drawn here: refreshOnline writes the code once the revision has moved.
  if (services().screens != nullptr) services().screens->requestLinkCode();
}

void ServiceOverlay::refreshAd() {
  const platform::ServiceScreens* screens = services().screens;
  const void* ad = screens != nullptr ? screens->playingAd() : nullptr;
  const platform::Ticks now = runtime().loop().now();
  // A different pointer means another ad began or the last one ended, so the clock restarts. The
  // -1 can never equal a clamped countdown, which forces the first text to be written.
  if (ad != ad_) {
    ad_ = ad;
    adStart_ = now;
    adSecondsShown_ = -1;
    adOverlay->setActive(ad != nullptr);
  }
  if (ad == nullptr) return;
  const double length = screens->adPlaySeconds();
  const double played = platform::secondsFromTicks(now - adStart_);
  // Rounded up, so the count reaches 0 only when the full length has played: 5 seconds long with
  // 1.2 played leaves 3.8 and shows 4. Past the end it stays at 0.
  const int left = std::max(0, static_cast<int>(std::ceil(length - played)));
  if (left != adSecondsShown_) {
    adSecondsShown_ = left;
    fill(text_, countdownText, "{s}", std::to_string(left));
    adCountdown->setText(text_);
  }
  // The share played becomes the bar's horizontal scale, 0.25 after 5 of 20 seconds. A length of 0
  // gives a full bar instead of a division by zero.
  const float share = length > 0 ? static_cast<float>(std::clamp(played / length, 0.0, 1.0)) : 1.0f;
  const runtime::Vec3 scale = adProgress->localScale();
  adProgress->setLocalScale({share, scale.y, scale.z});
}

void ServiceOverlay::refreshGames() {
  platform::Services& s = services();
  const Games screen = s.screens != nullptr ? s.screens->gamesScreen() : Games::None;
  const bool nowSignedIn = s.games.isAuthenticated();
  // -1 stands for no score, so a best score of 0 is still shown as a number. Scores are read only
  // while the leaderboard is open.
  std::int64_t best = -1;
  if (screen == Games::Leaderboard)
    for (const auto& [board, score] : s.screens->bestScores()) best = std::max(best, score);
  // stateShown_ lets the first call through even if the other values happen to match. best is
  // compared too, so a new high score redraws an open leaderboard.
  if (static_cast<int>(screen) == gamesShown_ && nowSignedIn == signedIn && stateShown_ && best == bestShown_) return;
  gamesShown_ = static_cast<int>(screen);
  signedIn = nowSignedIn;
  stateShown_ = true;
  bestShown_ = best;

  signInButton->setPicture(signedIn ? signedInPicture : signedOutPicture);
  // Dimmed while the leaderboard cannot be opened.
  const float light = signedIn ? 1.0f : 0.45f;
  leaderboardButton->setColor({light, light, light, 1});

  leaderboardOverlay->setActive(screen == Games::Leaderboard);
  signInOverlay->setActive(screen == Games::SignIn);
  if (screen == Games::Leaderboard) {
    leaderboardPlayer->setText(signedIn ? signedInText : signedOutText);
    if (best < 0) {
      leaderboardScore->setText(noScoreText);
    } else {
      // In the number format the balance is shown in.
      fill(text_, scoreText, "{score}",
           formatNumber(static_cast<double>(best), s.prefs.getString("formatString")));
      leaderboardScore->setText(text_);
    }
  }
  if (screen == Games::SignIn) signInText->setText(signedIn ? signedInText : signInFailedText);
}

void ServiceOverlay::closeAd() {
  if (services().screens != nullptr) services().screens->closeAd();
  refresh();
}

void ServiceOverlay::closeLeaderboard() {
  if (services().screens != nullptr) services().screens->closeGamesScreen();
  refresh();
}

void ServiceOverlay::adTapped() {
  const platform::ServiceScreens* screens = services().screens;
  if (screens == nullptr) return;  // the platform's own ad screens answer
  // The count is taken before the wait and compared after it, so only a failure since this tap is
  // reported as one.
  const int failures = screens->adShowFailures();
  delay(kOutcomeDelay, [this, failures] {
    const platform::ServiceScreens* now = services().screens;
    if (now->playingAd() != nullptr) return;
    // The order decides which reason wins: a failed show first, then a boost whose timer still has
    // text, then a failed load. "Not ready" is what remains when none of these holds.
    if (now->adShowFailures() != failures) {
      showNotice(adShowFailedText);
    } else if (boostTimer != nullptr && !boostTimer->text().empty() && !boostRunningText.empty()) {
      showNotice(boostRunningText);
    } else if (now->lastAdLoadFailed()) {
      showNotice(adNoFillText);
    } else {
      showNotice(adNotReadyText);
    }
  });
}

void ServiceOverlay::leaderboardTapped() {
  platform::Services& s = services();
  if (s.screens == nullptr) return;
  // Refreshing first brings up a leaderboard the service has already opened; a notice is needed
  // only if there is none.
  refresh();
  if (s.screens->gamesScreen() == Games::Leaderboard) return;
  // Where the platform has no games service, signing in would not bring it either.
  const bool noService = s.platform != platform::PlatformId::Android && s.platform != platform::PlatformId::IOS;
  showNotice(s.games.isAuthenticated() || noService ? noLeaderboardText : signInFirstText);
}

void ServiceOverlay::signInTapped() {
  platform::Services& s = services();
  if (s.screens == nullptr) return;
  refresh();
  // A sign-in screen carries its own text, so the notice is kept for ending up signed out with no
  // screen open.
  if (s.screens->gamesScreen() == Games::None && !s.games.isAuthenticated()) showNotice(signedOutNotice);
}

void ServiceOverlay::showNotice(const std::string& text) {
  noticeText->setText(text);
  notice->setActive(true);
  // The earlier notice's timer must go, or it would hide this one too soon: with 3 seconds per
  // notice, a second one shown at 2 would vanish at 3 instead of 5.
  cancel(noticeHide_);
  noticeHide_ = delay(noticeSeconds, [this] {
    noticeHide_ = {};
    notice->setActive(false);
  });
}

}  // namespace coinrig::game
