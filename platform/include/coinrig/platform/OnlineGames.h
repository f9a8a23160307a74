#pragma once

// The games service on our own server (coinrig-server), over HTTP. Requests go out through a
// transport that never waits (libcurl on a thread of its own on the desktop, the page's fetch
// in the browser); their answers reach the game through the scheduler, on the frame's thread,
// so nothing here ever waits inside a frame. A request the network fails (or that the server
// cannot answer now: 502, 503, 504) is tried again later (1 s, then twice as long each time,
// at most a minute); the game plays on meanwhile.
//
// The account's token lives in the data directory ("online.json", readable by its owner
// only; in the page, IndexedDB keeps the folder). Signing out forgets it on this device alone.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "coinrig/platform/Games.h"

namespace coinrig::platform {

class Log;
class Scheduler;

struct HttpRequest {
  std::string method;
  std::string path;  // "/v1/..." with its query
  std::string body;
  std::string contentType = "application/json";
  std::string token;  // sent as a bearer token unless empty
};

struct HttpResponse {
  long status = 0;  // 0: the server was not reached
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string error;  // why the server was not reached
};

// How the service reaches its server. start() only sends; the answer comes back from a later
// take(), on the frame's thread.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual void start(std::uint64_t id, HttpRequest request) = 0;
  // The answers that came in since the last call, with their requests' ids.
  virtual std::vector<std::pair<std::uint64_t, HttpResponse>> take() = 0;
  // Waits at most `seconds` for an answer, for the desktop's way out; false at once where
  // nothing may wait (the page, whose answers come between its frames).
  virtual bool wait(double seconds) = 0;
};

// libcurl on a thread of its own, one request at a time over one kept connection (native
// builds with the online client).
std::unique_ptr<HttpTransport> makeCurlTransport(std::string server);

// What the boards accept as a name, on the device and on the server alike: 3 to 24 letters,
// digits, spaces (not at either end), '-', '_' or '.'; and a device's name, 1 to 40 of them.
bool validDisplayName(std::string_view name);
bool validDeviceName(std::string_view name);

struct OnlineBoardRow {
  std::int64_t rank = 0;
  std::string name;
  std::int64_t score = 0;
};

enum class BoardPeriod { AllTime, Week };

// One period of a board as the server last answered.
struct OnlineBoard {
  BoardPeriod period = BoardPeriod::AllTime;
  std::vector<OnlineBoardRow> top;
  std::vector<OnlineBoardRow> around;
  std::optional<OnlineBoardRow> player;  // none: unranked (no score yet, or kept as unverified)
  bool loaded = false;
};

// A cloud save the server holds, as it describes it.
struct CloudSaveInfo {
  std::int64_t version = 0;
  double balance = 0;
  std::int64_t savedMs = 0;  // the server's time, milliseconds since 1970
  std::string device;
};

// Another device saved since this one last did: the two rigs, for the player to choose.
struct CloudSaveConflict {
  CloudSaveInfo theirs;
  double ourBalance = 0;
  std::int64_t ourSavedMs = 0;  // when this device's rig was saved
  std::string ourDevice;
  std::vector<std::uint8_t> ours;  // the archive that was refused
};

class OnlineGamesService final : public GamesService {
 public:
  struct Options {
    std::string server;  // "http://127.0.0.1:8080"
    std::filesystem::path dataDir;
    std::string device = "desktop";
    // Scores are sent at most this often (the game reports one every second).
    double scoreSeconds = 10;
  };
  OnlineGamesService(Scheduler& scheduler, Log& log, Options options, std::unique_ptr<HttpTransport> transport);
  ~OnlineGamesService() override;
  OnlineGamesService(const OnlineGamesService&) = delete;
  OnlineGamesService& operator=(const OnlineGamesService&) = delete;

  bool isAuthenticated() const override;
  void initialize() override {}
  void authenticate(bool silent, std::function<void(bool success)> done) override;
  void signOut() override;
  void showLeaderboard() override;
  void reportScore(std::int64_t score, const std::string& leaderboardId,
                   std::function<void(bool success)> done) override;

  // The screen the game draws for this service, as the simulated one's.
  SimulatedGamesService::Screen screen() const { return screen_; }
  void closeScreen() { screen_ = SimulatedGamesService::Screen::None; }
  const std::map<std::string, std::int64_t>& bestScores() const { return best_; }
  // The board shown and its period; choosing a period asks the server again.
  const OnlineBoard& board() const { return period_ == BoardPeriod::Week ? week_ : allTime_; }
  void choosePeriod(BoardPeriod period);
  // "#12", or "unranked"; empty before the board first answers.
  std::string rankText() const;
  // A short-lived code that signs a second device in, once asked for; empty until then.
  const std::string& linkCode() const { return linkCode_; }
  void requestLinkCode();
  // The player's name on the boards ("Miner 1234" until they choose one).
  const std::string& playerName() const { return name_; }
  // A name the player chose, checked (validDisplayName) before it is sent; `done` gets the
  // server's outcome.
  void rename(const std::string& name, std::function<void(bool success)> done);
  // Signs this device into the account a link code belongs to.
  void link(const std::string& code, std::function<void(bool success)> done);

  // Uploads a save archive over the version this device knows (one at a time; the newest
  // waits for the answer); a refusal because another device saved since leaves the two rigs
  // in conflict(), and uploads wait for the player's choice. `savedMs`: when it was saved.
  void uploadSave(std::vector<std::uint8_t> archive, double balance, std::int64_t savedMs = 0);
  const std::optional<CloudSaveConflict>& conflict() const { return conflict_; }
  // The player's choice: keep this device's rig, uploaded over the other, which first
  // reaches `keepTheirs` (to keep as a backup) ...
  void keepOurs(std::function<void(std::vector<std::uint8_t> theirs)> keepTheirs = {});
  // ... or take the other's: its archive reaches `take`, which checks it whole and installs it
  // (the rig it replaces kept as a backup). The conflict ends when `take` says it did.
  void takeTheirs(std::function<bool(std::vector<std::uint8_t> archive)> take);
  // An answer to either choice is awaited.
  bool choosing() const { return choosing_; }
  std::int64_t saveVersion() const { return saveVersion_; }
  // Counts the changes the screens show (the board, its period, the link code, a conflict
  // and its choice), from 1.
  std::uint64_t revision() const { return revision_; }

  // Waits (at most `seconds`) for the requests queued so far: the last save on the way out.
  void finish(double seconds);
  // The requests waiting or running.
  std::size_t pending() const;

 private:
  using Handler = std::function<void(const HttpResponse&)>;
  struct Request {
    HttpRequest http;
    Handler handler;
    double retry = 0;  // seconds before the next try, once the network failed it
  };
  void send(HttpRequest http, Handler handler);
  void start(Request request);
  void deliver();
  void startDueRetries();
  void poll();
  void store();
  void createAccount(std::function<void(bool)> done);
  bool adoptAccount(const HttpResponse& response, long status);
  void fetchBoard(BoardPeriod period);
  void fetchSaveInfo();
  void sendScore(const std::string& board);
  bool signedInRequest(const HttpResponse& response);

  Scheduler& scheduler_;
  Log& log_;
  Options options_;
  std::filesystem::path file_;
  std::unique_ptr<HttpTransport> transport_;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, Request> inFlight_;
  std::vector<std::pair<double, Request>> retries_;  // steady seconds when due

  std::string token_;
  std::string name_;
  bool signedIn_ = false;
  SimulatedGamesService::Screen screen_ = SimulatedGamesService::Screen::None;
  std::map<std::string, std::int64_t> best_;        // the best score reported per board
  std::map<std::string, std::int64_t> sent_;        // the last one the server took
  std::map<std::string, double> nextScoreAt_;       // steady seconds
  std::map<std::string, bool> scoreInFlight_;
  std::string lastBoard_;
  BoardPeriod period_ = BoardPeriod::AllTime;
  OnlineBoard allTime_;
  OnlineBoard week_;
  std::string linkCode_;
  std::int64_t saveVersion_ = 0;
  bool saveVersionKnown_ = false;
  std::optional<CloudSaveConflict> conflict_;
  bool choosing_ = false;
  struct Upload {
    std::vector<std::uint8_t> archive;
    double balance = 0;
    std::int64_t savedMs = 0;
  };
  bool uploading_ = false;
  std::optional<Upload> nextUpload_;
  bool polling_ = false;
  std::uint64_t revision_ = 1;
};

}  // namespace coinrig::platform
