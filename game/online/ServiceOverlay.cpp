/*
 * Shows the ad, leaderboard and sign-in overlays according to what the platform's service screens
 * report, and puts up a short notice when a tap led to no screen. gui() polls that state through
 * refresh(), and the fields holding what was last shown keep the countdown and the games overlays
 * from being rewritten without a change. The close operations change the service's state first and
 * refresh afterwards, so the overlay follows at once. Without service screens the taps do nothing
 * here.
 */
#include "online/ServiceOverlay.h"

#include <algorithm>
#include <cmath>

#include "coinrig/platform/Games.h"
#include "coinrig/platform/Preferences.h"
#include "coinrig/platform/ServiceScreens.h"
#include "coinrig/platform/Services.h"
#include "coinrig/runtime/Runtime.h"
#include "economy/NumberPattern.h"

namespace coinrig::game {

namespace {

using Games = platform::ServiceScreens::Games;

// `pattern` with its first `token` replaced by `value`.
void fill(std::string& out, const std::string& pattern, std::string_view token, std::string_view value) {
  out = pattern;
  // A pattern without the token is shown as it stands.
  if (const auto at = out.find(token); at != std::string::npos) out.replace(at, token.size(), value);
}

}  // namespace

// Everything is hidden first, so that refresh() can then switch on a screen that is already open.
void ServiceOverlay::activate() {
  adOverlay->setActive(false);
  leaderboardOverlay->setActive(false);
  signInOverlay->setActive(false);
  notice->setActive(false);
  refresh();
  listenGui();
}

void ServiceOverlay::gui() { refresh(); }

void ServiceOverlay::refresh() {
  refreshAd();
  refreshGames();
}

void ServiceOverlay::refreshAd() {
  const platform::ServiceScreens* screens = services().screens;
  const void* ad = screens != nullptr ? screens->playingAd() : nullptr;
  const platform::Ticks now = runtime().loop().now();
  // A different pointer means another ad, or none. Its time runs from the pass that first sees it,
  // and -1, which no countdown reaches, forces the first text to be written.
  if (ad != ad_) {
    ad_ = ad;
    adStart_ = now;
    adSecondsShown_ = -1;
    adOverlay->setActive(ad != nullptr);
  }
  if (ad == nullptr) return;
  const double length = screens->adPlaySeconds();
  const double played = platform::secondsFromTicks(now - adStart_);
  // Rounded up, so 0 appears only once the full length has played: with 15 seconds, 14.2 played
  // still shows 1. Past the end the count stays at 0.
  const int left = std::max(0, static_cast<int>(std::ceil(length - played)));
  if (left != adSecondsShown_) {
    adSecondsShown_ = left;
    fill(text_, countdownText, "{s}", std::to_string(left));
    adCountdown->setText(text_);
  }
  // A length of zero gives a full bar instead of a division by zero.
  const float share = length > 0 ? static_cast<float>(std::clamp(played / length, 0.0, 1.0)) : 1.0f;
  const runtime::Vec3 scale = adProgress->localScale();
  adProgress->setLocalScale({share, scale.y, scale.z});
}

void ServiceOverlay::refreshGames() {
  platform::Services& s = services();
  const Games screen = s.screens != nullptr ? s.screens->gamesScreen() : Games::None;
  const bool nowSignedIn = s.games.isAuthenticated();
  // -1 stands for no score, so a best score of 0 is still shown as a score.
  std::int64_t best = -1;
  if (screen == Games::Leaderboard)
    for (const auto& [board, score] : s.screens->bestScores()) best = std::max(best, score);
  // stateShown_ lets the first pass through even if the other values happen to match their initial
  // ones.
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

// The failure count is taken at the tap and compared after the delay: 2 before and 3 after means
// that showing the ad failed in between. An ad that is playing by then needs no notice. Otherwise
// the first matching reason wins, with a running boost ahead of a failed load.
void ServiceOverlay::adTapped() {
  const platform::ServiceScreens* screens = services().screens;
  if (screens == nullptr) return;  // the platform's own ad screens answer
  const int failures = screens->adShowFailures();
  delay(kOutcomeDelay, [this, failures] {
    const platform::ServiceScreens* now = services().screens;
    if (now->playingAd() != nullptr) return;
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
  refresh();
  // An open leaderboard is answer enough; a notice is for a tap that opened nothing.
  if (s.screens->gamesScreen() == Games::Leaderboard) return;
  showNotice(s.games.isAuthenticated() ? noLeaderboardText : signInFirstText);
}

void ServiceOverlay::signInTapped() {
  platform::Services& s = services();
  if (s.screens == nullptr) return;
  refresh();
  if (s.screens->gamesScreen() == Games::None && !s.games.isAuthenticated()) showNotice(signedOutNotice);
}

void ServiceOverlay::showNotice(const std::string& text) {
  noticeText->setText(text);
  notice->setActive(true);
  // Drops the previous notice's timer, which would otherwise hide this one early: with a 3-second
  // notice and a second one 2 seconds later, the new text would vanish after 1 second.
  cancel(noticeHide_);
  noticeHide_ = delay(noticeSeconds, [this] {
    noticeHide_ = {};
    notice->setActive(false);
  });
}

}  // namespace coinrig::game
