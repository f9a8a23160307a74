#pragma once

#include <cstdint>
#include <string>

#include "coinrig/platform/Time.h"
#include "coinrig/runtime/Component.h"

namespace coinrig::game {

// The screens of the simulated phone services, drawn as screen data: the rewarded ad with
// its running countdown, the leaderboard and the sign-in screen, each with a close control.
// It also shows whether the player is signed in on the sign-in and leaderboard buttons, and
// a short notice that hides itself when a tap on an ad or leaderboard control leads nowhere.
// On a platform whose services draw their own screens the overlays stay hidden.
class ServiceOverlay : public runtime::Component {
 public:
  static constexpr std::string_view kTypeName = "ServiceOverlay";
  template <class V>
  static void describe(V& v) {
    v.authored("adOverlay", &ServiceOverlay::adOverlay);
    v.authored("adCountdown", &ServiceOverlay::adCountdown);
    v.authored("adProgress", &ServiceOverlay::adProgress);
    v.authored("countdownText", &ServiceOverlay::countdownText);
    v.authored("leaderboardOverlay", &ServiceOverlay::leaderboardOverlay);
    v.authored("leaderboardPlayer", &ServiceOverlay::leaderboardPlayer);
    v.authored("leaderboardScore", &ServiceOverlay::leaderboardScore);
    v.authored("scoreText", &ServiceOverlay::scoreText);
    v.authored("noScoreText", &ServiceOverlay::noScoreText);
    v.authored("signInOverlay", &ServiceOverlay::signInOverlay);
    v.authored("signInText", &ServiceOverlay::signInText);
    v.authored("signedInText", &ServiceOverlay::signedInText);
    v.authored("signedOutText", &ServiceOverlay::signedOutText);
    v.authored("signInFailedText", &ServiceOverlay::signInFailedText);
    v.authored("notice", &ServiceOverlay::notice);
    v.authored("noticeText", &ServiceOverlay::noticeText);
    v.optional("noticeSeconds", &ServiceOverlay::noticeSeconds);
    v.authored("adNotReadyText", &ServiceOverlay::adNotReadyText);
    v.authored("adNoFillText", &ServiceOverlay::adNoFillText);
    v.authored("adShowFailedText", &ServiceOverlay::adShowFailedText);
    v.optional("boostTimer", &ServiceOverlay::boostTimer);
    v.optional("boostRunningText", &ServiceOverlay::boostRunningText);
    v.authored("signInFirstText", &ServiceOverlay::signInFirstText);
    v.authored("noLeaderboardText", &ServiceOverlay::noLeaderboardText);
    v.authored("signedOutNotice", &ServiceOverlay::signedOutNotice);
    v.authored("signInButton", &ServiceOverlay::signInButton);
    v.authored("signedInPicture", &ServiceOverlay::signedInPicture);
    v.authored("signedOutPicture", &ServiceOverlay::signedOutPicture);
    v.authored("leaderboardButton", &ServiceOverlay::leaderboardButton);
    v.optional("onlineBoard", &ServiceOverlay::onlineBoard);
    v.optional("localBoard", &ServiceOverlay::localBoard);
    v.optional("rankLabel", &ServiceOverlay::rankLabel);
    v.optional("boardRows", &ServiceOverlay::boardRows);
    v.optional("allTimeTab", &ServiceOverlay::allTimeTab);
    v.optional("weekTab", &ServiceOverlay::weekTab);
    v.optional("rowText", &ServiceOverlay::rowText);
    v.optional("linkCodeLabel", &ServiceOverlay::linkCodeLabel);
    v.optional("linkCodeText", &ServiceOverlay::linkCodeText);
    v.optional("noLinkCodeText", &ServiceOverlay::noLinkCodeText);
    v.optional("nameLabel", &ServiceOverlay::nameLabel);
    v.optional("nameText", &ServiceOverlay::nameText);
    v.optional("linkEnter", &ServiceOverlay::linkEnter);
    v.state("signedIn", &ServiceOverlay::signedIn);
    v.op("closeAd", &ServiceOverlay::closeAd);
    v.op("closeLeaderboard", &ServiceOverlay::closeLeaderboard);
    v.op("adTapped", &ServiceOverlay::adTapped);
    v.op("leaderboardTapped", &ServiceOverlay::leaderboardTapped);
    v.op("signInTapped", &ServiceOverlay::signInTapped);
    v.op("showAllTime", &ServiceOverlay::showAllTime);
    v.op("showWeek", &ServiceOverlay::showWeek);
    v.op("linkCodeTapped", &ServiceOverlay::linkCodeTapped);
  }

  // How long after a tap the outcome is looked at: a failure to show arrives at once, but
  // through the frame loop.
  static constexpr double kOutcomeDelay = 0.05;

  void activate() override;
  void gui() override;

  void closeAd();
  // Closes the leaderboard or the sign-in screen, whichever is up.
  void closeLeaderboard();
  // After a control that shows an ad: a notice when none plays.
  void adTapped();
  // After the leaderboard control: a notice when the leaderboard did not come up.
  void leaderboardTapped();
  // After the sign-in control: a notice when it signed the player out.
  void signInTapped();
  void showNotice(const std::string& text);
  // The tabs of a server's board, and the request for a code that signs another device in.
  void showAllTime();
  void showWeek();
  void linkCodeTapped();

 private:
  void refresh();
  void refreshAd();
  void refreshGames();
  void refreshOnline();

  runtime::Element* adOverlay = nullptr;
  runtime::Label* adCountdown = nullptr;
  runtime::Element* adProgress = nullptr;
  std::string countdownText;  // "{s}" stands for the seconds left
  runtime::Element* leaderboardOverlay = nullptr;
  runtime::Label* leaderboardPlayer = nullptr;
  runtime::Label* leaderboardScore = nullptr;
  std::string scoreText;  // "{score}" stands for the best score
  std::string noScoreText;
  runtime::Element* signInOverlay = nullptr;
  runtime::Label* signInText = nullptr;
  std::string signedInText;
  std::string signedOutText;
  std::string signInFailedText;
  runtime::Element* notice = nullptr;
  runtime::Label* noticeText = nullptr;
  float noticeSeconds = 2.5f;
  std::string adNotReadyText;
  std::string adNoFillText;
  std::string adShowFailedText;
  runtime::Label* boostTimer = nullptr;  // not empty while a boost runs
  std::string boostRunningText;
  std::string signInFirstText;
  std::string noLeaderboardText;
  std::string signedOutNotice;
  runtime::Image* signInButton = nullptr;
  std::string signedInPicture;
  std::string signedOutPicture;
  runtime::Image* leaderboardButton = nullptr;
  // A server's board, shown instead of the local best score where there is one.
  runtime::Element* onlineBoard = nullptr;
  runtime::Element* localBoard = nullptr;
  runtime::Label* rankLabel = nullptr;
  std::vector<runtime::Element*> boardRows;
  runtime::Image* allTimeTab = nullptr;
  runtime::Image* weekTab = nullptr;
  std::string rowText = "{rank}. {name}  {score}";
  runtime::Label* linkCodeLabel = nullptr;
  std::string linkCodeText = "Link code: {code}";
  std::string noLinkCodeText = "Tap for a link code";
  runtime::Label* nameLabel = nullptr;  // the player's name on the boards, tapped to change it
  std::string nameText = "{name}";
  runtime::Element* linkEnter = nullptr;  // where a code from another device is typed
  bool signedIn = false;

  const void* ad_ = nullptr;  // the ad on screen
  platform::Ticks adStart_ = 0;
  int adSecondsShown_ = -1;
  int gamesShown_ = -1;  // the games screen last shown, as its number
  std::int64_t bestShown_ = -1;
  bool stateShown_ = false;
  runtime::TimerHandle noticeHide_;
  std::string text_;
  std::uint64_t onlineShown_ = 0;  // the server board's revision last shown
};

}  // namespace coinrig::game
