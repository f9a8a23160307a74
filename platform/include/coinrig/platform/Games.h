#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace coinrig::platform {

class FileSystem;
class Log;
class Scheduler;

// The games service as the game uses it (Android's or the iOS one).
class GamesService {
 public:
  virtual ~GamesService() = default;
  virtual bool isAuthenticated() const = 0;
  // Client configuration, debug logging, initialisation and making it the default: one step.
  virtual void initialize() = 0;
  // `silent` asks for no sign-in screen. The callback runs once with the outcome.
  virtual void authenticate(bool silent, std::function<void(bool success)> done) = 0;
  virtual void signOut() = 0;
  virtual void showLeaderboard() = 0;
  virtual void reportScore(std::int64_t score, const std::string& leaderboardId,
                           std::function<void(bool success)> done) = 0;
};

// Local stand-in. The signed-in state and the best score per leaderboard are kept in a JSON
// file in the data directory, rewritten atomically (an unusable file is logged and read as
// signed out with no scores). A sign-in change and a leaderboard's first score are written
// at once; a better score for a known leaderboard (late in a game, every second) is written
// by flush() or when the service ends: a process killed before that loses only scores the
// game reports again from its own high score. In failing mode every authentication and
// report fails and changes nothing. State changes at the call; each callback follows
// through the scheduler with zero delay, so it must stay safe to run until then (the
// service too: it keeps the callbacks till their events). An interactive authentication
// while signed out puts the sign-in screen up.
class SimulatedGamesService final : public GamesService {
 public:
  SimulatedGamesService(Scheduler& scheduler, FileSystem& files, Log& log,
                        std::filesystem::path file);
  ~SimulatedGamesService() override;
  SimulatedGamesService(const SimulatedGamesService&) = delete;
  SimulatedGamesService& operator=(const SimulatedGamesService&) = delete;
  bool isAuthenticated() const override;
  void initialize() override;
  void authenticate(bool silent, std::function<void(bool success)> done) override;
  void signOut() override;
  void showLeaderboard() override;
  void reportScore(std::int64_t score, const std::string& leaderboardId,
                   std::function<void(bool success)> done) override;

  void setSignedIn(bool signedIn);
  // Writes scores not yet written.
  void flush();
  void setFailing(bool failing) { failing_ = failing; }
  const std::map<std::string, std::int64_t>& bestScores() const { return best_; }
  // How often each call was made; the script driver and tests read these.
  int authenticateCalls() const { return authenticateCalls_; }
  // Which of the service's own screens is up: its sign-in screen or the leaderboard.
  enum class Screen { None, SignIn, Leaderboard };
  Screen screen() const { return screen_; }
  // True while either screen is up.
  bool leaderboardShown() const { return screen_ != Screen::None; }
  void closeLeaderboard() { screen_ = Screen::None; }

 private:
  void store();
  // Hands `done` its outcome through the scheduler.
  void later(std::function<void(bool success)> done, bool success);
  void deliverThrough(std::uint32_t ticket);

  // Callbacks waiting for their events, in the order scheduled. An event holds only the
  // service and a ticket, small enough for std::function to keep without allocating (the
  // score is reported every game second); the queue's storage is reused.
  struct Outcome {
    std::function<void(bool success)> done;
    bool success = false;
  };
  std::vector<Outcome> outcomes_;
  std::size_t firstOutcome_ = 0;
  std::uint32_t scheduledOutcomes_ = 0;
  std::uint32_t deliveredOutcomes_ = 0;

  Scheduler& scheduler_;
  FileSystem& files_;
  Log& log_;
  std::filesystem::path file_;
  bool signedIn_ = false;
  bool failing_ = false;
  Screen screen_ = Screen::None;
  bool unwritten_ = false;
  int authenticateCalls_ = 0;
  std::map<std::string, std::int64_t> best_;
};

enum class AppServicesStatus { Available, UnavailableDisabled, UnavailableMissing, UnavailableOther };

std::string_view appServicesStatusName(AppServicesStatus status);

class AppServices {
 public:
  virtual ~AppServices() = default;
  virtual void checkAndFixDependencies(std::function<void(AppServicesStatus)> done) = 0;
};

// Completes with Available on the scheduler, asynchronously like the real check.
class SimulatedAppServices final : public AppServices {
 public:
  explicit SimulatedAppServices(Scheduler& scheduler) : scheduler_(scheduler) {}
  void checkAndFixDependencies(std::function<void(AppServicesStatus)> done) override;

 private:
  Scheduler& scheduler_;
};

}  // namespace coinrig::platform
