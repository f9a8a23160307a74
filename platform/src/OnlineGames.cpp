/*
 * Keeps a device signed in to a games server and exchanges scores, leaderboards, link codes and
 * one cloud save with it. Public calls build a request and pass it to send; start gives it to the
 * transport, and a scheduled poll collects answers, runs their handlers or queues the request for
 * another try. Handlers change the account, board and save state, and store writes the lasting
 * part of it to a private JSON file. Nothing here takes a lock, so calls, polls and finish belong
 * on one thread. The short methods at the end present the ad and games services to the screens.
 */
#include "coinrig/platform/OnlineGames.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "coinrig/platform/Ads.h"
#include "coinrig/platform/Log.h"
#include "coinrig/platform/Scheduler.h"
#include "coinrig/platform/ServiceScreens.h"

namespace coinrig::platform {
namespace {

using json = nlohmann::json;
constexpr const char* kFileName = "online.json";
// The wait doubles after each failed try up to the last value: 1, 2, 4, 8, 16, 32, then 60
// seconds.
constexpr double kFirstRetrySeconds = 1;
constexpr double kLastRetrySeconds = 60;
constexpr Ticks kPollTicks = kTicksPerSecond / 20;

// Steady time, so that setting the device's clock neither hurries nor stalls retries and score
// intervals. Only differences between two readings mean anything.
double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Parsing runs with exceptions off, so a broken body yields a discarded value. That, like an array
// or a bare number, becomes an empty object, and callers can look up members without checking
// first.
json objectOf(const HttpResponse& response) {
  json parsed = json::parse(response.body, nullptr, false);
  return parsed.is_object() ? parsed : json::object();
}

// The server not reached, or unable to answer now: the same request again, later.
// The version a downloaded save names, else `fallback`.
std::int64_t savedVersion(const HttpResponse& response, std::int64_t fallback) {
  const auto version = response.headers.find("x-save-version");
  if (version == response.headers.end()) return fallback;
  // atoll gives 0 for text that does not start with a number, so such a header ends in the
  // fallback just as a missing one does.
  const std::int64_t value = std::atoll(version->second.c_str());
  return value > 0 ? value : fallback;
}

// Status 0 is a request that got no HTTP answer. Other errors, 500 included, count as final
// answers and go to the request's handler.
bool worthRetrying(long status) { return status == 0 || status == 502 || status == 503 || status == 504; }

// Written whole to a new file readable by its owner only, then renamed over the old one.
bool writePrivate(const std::filesystem::path& file, const std::string& text, std::string& error) {
  // Beside the target, so that the rename stays within one file system and replaces the old file
  // in one step.
  const std::filesystem::path temporary = file.string() + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  ::fchmod(fd, 0600);
  // A short write counts as a failure. The sync comes before the rename, so the final name is not
  // given to contents that have yet to reach the disk.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || std::rename(temporary.c_str(), file.c_str()) != 0) {
    error = std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool plainText(std::string_view text, std::size_t shortest, std::size_t longest) {
  // The length test must come first: both callers ask for at least one character, which is what
  // makes front() and back() valid below. Lengths are in bytes, equal to characters here because
  // only ASCII passes.
  if (text.size() < shortest || text.size() > longest) return false;
  if (text.front() == ' ' || text.back() == ' ') return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
           c == '_' || c == '.';
  });
}

}  // namespace

bool validDisplayName(std::string_view name) { return plainText(name, 3, 24); }
bool validDeviceName(std::string_view name) { return plainText(name, 1, 40); }

OnlineGamesService::OnlineGamesService(Scheduler& scheduler, Log& log, Options options,
                                       std::unique_ptr<HttpTransport> transport)
    : scheduler_(scheduler),
      log_(log),
      options_(std::move(options)),
      file_(options_.dataDir / kFileName),
      transport_(std::move(transport)) {
  while (!options_.server.empty() && options_.server.back() == '/') options_.server.pop_back();
  // The account is restored only if it was stored for this same server. A file for another server
  // leaves the device signed out, and because the file exists, a silent authenticate will not make
  // a new account either.
  std::ifstream in(file_);
  if (in) {
    const json saved = json::parse(in, nullptr, false);
    if (saved.is_object() && saved.value("server", "") == options_.server && saved.contains("token") &&
        saved["token"].is_string()) {
      token_ = saved["token"].get<std::string>();
      name_ = saved.value("name", "");
      saveVersion_ = saved.value("saveVersion", std::int64_t{0});
      // Signing out stores an empty token, so a file may be well formed and still mean signed out.
      signedIn_ = !token_.empty();
    } else if (!saved.is_object()) {
      log_.error(fmt::format("Online account file {} is unusable; starting signed out", file_.string()));
    }
  }
  if (signedIn_) fetchSaveInfo();
}

OnlineGamesService::~OnlineGamesService() = default;

bool OnlineGamesService::isAuthenticated() const { return signedIn_; }

// Requests waiting for their next try count as well, so polling goes on while the server is away.
std::size_t OnlineGamesService::pending() const { return inFlight_.size() + retries_.size(); }

void OnlineGamesService::send(HttpRequest http, Handler handler) {
  start({std::move(http), std::move(handler), kFirstRetrySeconds});
}

// Takes new requests and retries alike. Each try gets a fresh id, under which the request waits in
// inFlight_ with its handler until deliver matches the answer to it.
void OnlineGamesService::start(Request request) {
  const std::uint64_t id = nextId_++;
  transport_->start(id, request.http);
  inFlight_.emplace(id, std::move(request));
  // One chain of polls at most: poll schedules itself again and clears the flag only when nothing
  // is pending, so a request sent from a handler during a poll joins the running chain.
  if (!polling_) {
    polling_ = true;
    scheduler_.schedule(kPollTicks, [this] { poll(); });
  }
}

void OnlineGamesService::poll() {
  deliver();
  startDueRetries();
  if (pending() == 0) {
    polling_ = false;
    return;
  }
  scheduler_.schedule(kPollTicks, [this] { poll(); });
}

void OnlineGamesService::deliver() {
  for (auto& [id, response] : transport_->take()) {
    const auto found = inFlight_.find(id);
    if (found == inFlight_.end()) continue;
    // Taken out of the map before its handler runs, because the handler may send another request
    // and so insert into the same map.
    Request request = std::move(found->second);
    inFlight_.erase(found);
    if (worthRetrying(response.status)) {
      log_.info(fmt::format("Games service: {} {} failed ({}); trying again in {} s", request.http.method,
                            request.http.path, response.status == 0 ? response.error : std::to_string(response.status),
                            request.retry));
      // Due after the present wait, and only then is the wait doubled for the try after it: the
      // first failure waits 1 s, the second 2 s.
      const double due = steadySeconds() + request.retry;
      request.retry = std::min(request.retry * 2, kLastRetrySeconds);
      retries_.emplace_back(due, std::move(request));
      continue;
    }
    if (request.handler) request.handler(response);
  }
}

// Goes through start rather than send, so a request keeps its grown wait; send would set it back
// to the first one.
void OnlineGamesService::startDueRetries() {
  const double now = steadySeconds();
  std::vector<Request> due;
  for (auto it = retries_.begin(); it != retries_.end();) {
    if (it->first <= now) {
      due.push_back(std::move(it->second));
      it = retries_.erase(it);
    } else {
      ++it;
    }
  }
  for (Request& request : due) start(std::move(request));
}

// Drives the requests without the scheduler, for at most about `seconds`. Handlers run inside this
// call, and whatever is still pending at the deadline is left where it is.
void OnlineGamesService::finish(double seconds) {
  // An answer may send the next request (an account made asks for its cloud save), and a
  // failed one is tried again while there is time.
  const double deadline = steadySeconds() + seconds;
  while (true) {
    deliver();
    startDueRetries();
    const double now = steadySeconds();
    if (pending() == 0 || now >= deadline) return;
    double until = deadline;
    // With nothing in flight only a retry can bring progress, so the wait ends at the earliest
    // one. With the deadline 5 s away and retries due in 2 s and 4 s, it waits 2 s.
    if (inFlight_.empty()) {
      for (const auto& [due, request] : retries_) until = std::min(until, due);
    }
    if (!transport_->wait(std::max(0.0, until - now))) return;
  }
}

// Rewrites the whole file from the present state. A failure is only logged: the state in memory
// stays in force, but a restart would read the older file.
void OnlineGamesService::store() {
  const json saved = {{"server", options_.server}, {"token", token_}, {"name", name_}, {"saveVersion", saveVersion_}};
  std::string error;
  if (!writePrivate(file_, saved.dump(), error)) {
    log_.error(fmt::format("Cannot save the online account to {}: {}", file_.string(), error));
  }
}

// False (and signed out) when the server no longer knows the token.
bool OnlineGamesService::signedInRequest(const HttpResponse& response) {
  // Only 401 signs the device out; any other error returns true and is left to the caller.
  // Handlers therefore ask this before they use the body of an answer to a request that carried
  // the token.
  if (response.status != 401) return true;
  if (signedIn_) log_.info("Games service: the account's token was refused; signed out");
  token_.clear();
  signedIn_ = false;
  store();
  return false;
}

// A signed-in device has its token checked with the server. A signed-out one gets a new account if
// the player asked, or if it has no account file yet; otherwise a silent call reports failure. In
// each case `done` runs later, from the scheduler or from an answer, not inside this call.
void OnlineGamesService::authenticate(bool silent, std::function<void(bool success)> done) {
  if (!silent && !signedIn_) screen_ = SimulatedGamesService::Screen::SignIn;
  if (signedIn_) {
    send({"GET", "/v1/account", {}, "application/json", token_}, [this, done](const HttpResponse& response) {
            const bool known = signedInRequest(response) && response.status == 200;
            if (known) name_ = objectOf(response).value("name", name_);
            if (done) done(known);
          });
    return;
  }
  // A device signed out stays so until the player asks: no account made behind their back.
  if (silent && std::filesystem::exists(file_)) {
    scheduler_.schedule(0, [done] {
      if (done) done(false);
    });
    return;
  }
  createAccount(std::move(done));
}

// Sent without a token, since the answer is what brings one. `done` hears false if the answer is
// not the expected 201 with a token.
void OnlineGamesService::createAccount(std::function<void(bool)> done) {
  send({"POST", "/v1/accounts", "{}", "application/json", {}}, [this, done = std::move(done)](const HttpResponse& response) {
          const bool made = adoptAccount(response, 201);
          if (done) done(made);
        });
}

// An answer that signs this device into an account ({"token", "account": {"name"}}): kept,
// and the account's cloud save looked up. False for any other answer.
bool OnlineGamesService::adoptAccount(const HttpResponse& response, long status) {
  const json body = objectOf(response);
  if (response.status != status || !body.contains("token") || !body["token"].is_string()) return false;
  token_ = body["token"].get<std::string>();
  name_ = body.contains("account") && body["account"].is_object() ? body["account"].value("name", "") : "";
  signedIn_ = true;
  // Nothing of this account's save is known here yet. The first upload will say it replaces
  // version 0, so a rig already stored under the account is not named as the one being replaced.
  saveVersion_ = 0;
  // Another account's boards and code mean nothing now.
  linkCode_.clear();
  allTime_ = {};
  week_ = {BoardPeriod::Week, {}, {}, std::nullopt, false};
  ++revision_;
  store();
  fetchSaveInfo();
  return true;
}

// Local only: no request tells the server. The file is kept, with an empty token, and its presence
// is what stops a later silent authenticate from making an account.
void OnlineGamesService::signOut() {
  token_.clear();
  name_.clear();
  signedIn_ = false;
  linkCode_.clear();
  allTime_ = {};
  week_ = {BoardPeriod::Week, {}, {}, std::nullopt, false};
  ++revision_;
  store();
}

// Trades a code for the account it belongs to, which then takes the place of the one on this
// device. Success is 200 here, where a newly made account answers 201. A refused code leaves the
// present account untouched.
void OnlineGamesService::link(const std::string& code, std::function<void(bool success)> done) {
  send({"POST", "/v1/link", json{{"code", code}}.dump(), "application/json", {}}, [this, done = std::move(done)](const HttpResponse& response) {
          const bool linked = adoptAccount(response, 200);
          if (done) done(linked);
        });
}

void OnlineGamesService::rename(const std::string& name, std::function<void(bool success)> done) {
  // Refused without asking the server, yet still through the scheduler, so the caller gets its
  // answer after this call has returned, as it does for a name that was sent.
  if (!signedIn_ || !validDisplayName(name)) {
    scheduler_.schedule(0, [done = std::move(done)] {
      if (done) done(false);
    });
    return;
  }
  send({"PUT", "/v1/account", json{{"name", name}}.dump(), "application/json", token_},
       [this, name, done = std::move(done)](const HttpResponse& response) {
         const bool renamed = signedInRequest(response) && response.status == 200;
         if (renamed) {
           name_ = name;
           store();
           ++revision_;
           // The rows on show may still carry the old name, so an open leaderboard is loaded
           // again.
           if (screen_ == SimulatedGamesService::Screen::Leaderboard) fetchBoard(period_);
         } else {
           log_.info(fmt::format("Games service: the name was refused ({})", response.status));
         }
         if (done) done(renamed);
       });
}

void OnlineGamesService::showLeaderboard() {
  screen_ = SimulatedGamesService::Screen::Leaderboard;
  fetchBoard(period_);
}

void OnlineGamesService::choosePeriod(BoardPeriod period) {
  period_ = period;
  ++revision_;
  fetchBoard(period);
}

// Empty until a board has loaded, then "#12" for a player at rank 12, or "unranked" when the
// server's answer held no row for the player.
std::string OnlineGamesService::rankText() const {
  const OnlineBoard& shown = board();
  if (!shown.loaded) return {};
  return shown.player ? "#" + std::to_string(shown.player->rank) : "unranked";
}

void OnlineGamesService::fetchBoard(BoardPeriod period) {
  // lastBoard_ is set by an accepted reportScore, so until there is one there is no board to ask
  // for and the call does nothing.
  if (!signedIn_ || lastBoard_.empty()) return;
  const std::string path = "/v1/boards/" + lastBoard_ + "?period=" + (period == BoardPeriod::Week ? "week" : "all") +
                           "&top=5&around=2";
  // The period is captured with the request: the answer goes to the board it was asked for, even
  // if the player has switched periods meanwhile. A failed answer leaves the board loaded before
  // in place.
  send({"GET", path, {}, "application/json", token_}, [this, period](const HttpResponse& response) {
          if (!signedInRequest(response) || response.status != 200) return;
          const json body = objectOf(response);
          OnlineBoard next;
          next.period = period;
          next.loaded = true;
          // Entries that are not objects are skipped, and a missing member becomes 0 or an empty
          // name, so one odd row does not cost the rest of the list.
          auto rows = [](const json& list) {
            std::vector<OnlineBoardRow> out;
            if (!list.is_array()) return out;
            for (const json& row : list) {
              if (!row.is_object()) continue;
              out.push_back({row.value("rank", std::int64_t{0}), row.value("name", ""), row.value("score", std::int64_t{0})});
            }
            return out;
          };
          next.top = rows(body.value("top", json::array()));
          next.around = rows(body.value("around", json::array()));
          if (body.contains("player") && body["player"].is_object()) {
            const json& p = body["player"];
            next.player = OnlineBoardRow{p.value("rank", std::int64_t{0}), p.value("name", ""), p.value("score", std::int64_t{0})};
          }
          (period == BoardPeriod::Week ? week_ : allTime_) = std::move(next);
          ++revision_;
        });
}

void OnlineGamesService::reportScore(std::int64_t score, const std::string& leaderboardId,
                                     std::function<void(bool success)> done) {
  // `done` hears whether the score was accepted here, not what the server said of it. The server's
  // answer is handled in sendScore and only logged.
  const bool accepted = signedIn_ && score >= 0;
  if (accepted) {
    lastBoard_ = leaderboardId;
    // Keeps the highest score of each board: reports of 500, 300 and 800 leave 500, 500 and 800.
    auto [it, inserted] = best_.try_emplace(leaderboardId, score);
    if (!inserted && score > it->second) it->second = score;
    // Called even when the best did not rise, because an earlier best may have been held back by
    // the interval and goes out with a later report.
    sendScore(leaderboardId);
  }
  if (done) scheduler_.schedule(0, [done = std::move(done), accepted] { done(accepted); });
}

// Sends a board's best unless it was already answered, another send is in flight, or the interval
// since the last send has not passed. With scoreSeconds at 10, a 500 sent at 0 s holds back an 800
// reported at 4 s; the first report from 10 s on sends the 800. No timer does this, so a held
// score needs another report.
void OnlineGamesService::sendScore(const std::string& board) {
  const std::int64_t score = best_[board];
  const auto sent = sent_.find(board);
  if (sent != sent_.end() && sent->second >= score) return;
  if (scoreInFlight_[board] || steadySeconds() < nextScoreAt_[board]) return;
  scoreInFlight_[board] = true;
  // Counted from the sending, not from the answer, so a slow answer does not lengthen the
  // interval.
  nextScoreAt_[board] = steadySeconds() + options_.scoreSeconds;
  send({"POST", "/v1/scores", json{{"board", board}, {"score", score}}.dump(), "application/json", token_},
        [this, board, score](const HttpResponse& response) {
          // Cleared before anything can return, or a refused token would keep this board from
          // sending again.
          scoreInFlight_[board] = false;
          if (!signedInRequest(response)) return;
          if (response.status == 200) {
            // The score that was sent, not the present best, which may have risen while the answer
            // was on its way; the higher one still counts as unsent.
            sent_[board] = score;
            if (!objectOf(response).value("verified", false)) {
              log_.info(fmt::format("Games service: score {} kept as unverified", score));
            }
            if (screen_ == SimulatedGamesService::Screen::Leaderboard) fetchBoard(period_);
          } else {
            log_.info(fmt::format("Games service: score refused ({})", response.status));
            sent_[board] = score;  // the same score would be refused again
          }
        });
}

void OnlineGamesService::requestLinkCode() {
  if (!signedIn_) return;
  send({"POST", "/v1/account/link-code", "{}", "application/json", token_}, [this](const HttpResponse& response) {
          if (!signedInRequest(response) || response.status != 200) return;
          // An answer without a code empties the old one, while a failed request leaves it as it
          // was.
          linkCode_ = objectOf(response).value("code", "");
          ++revision_;
        });
}

// Checks the remembered save version against the server's; only the first usable answer can change
// it, and only downwards. Remembering 9 when the server has 7 gives 7. Remembering 5 when the
// server has 7 stays 5, so that the next upload shows the conflict instead of hiding it.
void OnlineGamesService::fetchSaveInfo() {
  send({"GET", "/v1/save/info", {}, "application/json", token_}, [this](const HttpResponse& response) {
          if (!signedInRequest(response)) return;
          if (response.status == 404) {
            saveVersionKnown_ = true;
          } else if (response.status == 200) {
            const std::int64_t version = objectOf(response).value("version", std::int64_t{0});
            // A version this device has not seen was saved elsewhere: the next upload names
            // the one it replaces as the last it knew, and the server answers with both.
            if (!saveVersionKnown_ && version < saveVersion_) saveVersion_ = version;
            saveVersionKnown_ = true;
          }
        });
}

// Sends the archive as the successor of saveVersion_. While a conflict is open nothing goes up,
// and an archive given then is dropped.
void OnlineGamesService::uploadSave(std::vector<std::uint8_t> archive, double balance, std::int64_t savedMs) {
  if (!signedIn_ || conflict_) return;
  // One at a time: a second one sent beside the first would name the same version and be
  // refused as if another device had saved. The newest waits for the answer.
  if (uploading_) {
    // Only the newest waits: with A in flight, B and then C leave just C to follow. uploading_
    // also stays set while A is being retried.
    nextUpload_ = Upload{std::move(archive), balance, savedMs};
    return;
  }
  uploading_ = true;
  // A copy for the request, since the archive itself moves into the handler, which needs it if the
  // server reports a conflict.
  std::string bytes(archive.begin(), archive.end());
  const std::string path = fmt::format("/v1/save?replaces={}&device={}", saveVersion_, options_.device);
  send({"PUT", path, std::move(bytes), "application/x-tar", token_},
       [this, upload = Upload{std::move(archive), balance, savedMs}](const HttpResponse& response) mutable {
         // Must be cleared before the waiting upload is started below, or that call would only
         // queue itself again.
         uploading_ = false;
         if (!signedInRequest(response)) return;
         const json body = objectOf(response);
         if (response.status == 200) {
           // The next upload names this version as the one it replaces, so it is stored at once to
           // hold across a restart.
           saveVersion_ = body.value("version", saveVersion_);
           store();
           log_.info(fmt::format("Cloud save: version {} stored", saveVersion_));
         } else if (response.status == 409 && body.contains("current") && body["current"].is_object()) {
           const json& current = body["current"];
           // Holds all the choice needs: the other rig's details from the server, and this
           // device's own with its archive, ready to be sent again by keepOurs.
           conflict_ = CloudSaveConflict{{current.value("version", std::int64_t{0}), current.value("balance", 0.0),
                                          current.value("saved", std::int64_t{0}), current.value("device", "")},
                                         upload.balance, upload.savedMs, options_.device, std::move(upload.archive)};
           nextUpload_.reset();  // the player's choice decides what goes up next
           ++revision_;
           log_.info(fmt::format("Cloud save: {} saved version {} since; choose a rig", conflict_->theirs.device,
                                 conflict_->theirs.version));
         } else {
           // Any other refusal drops this archive, though a newer one that waited is still tried
           // below.
           log_.info(fmt::format("Cloud save refused ({}): {}", response.status, body.value("error", "")));
         }
         if (nextUpload_ && !conflict_) {
           Upload next = std::move(*nextUpload_);
           nextUpload_.reset();
           uploadSave(std::move(next.archive), next.balance, next.savedMs);
         }
       });
}

void OnlineGamesService::keepOurs(std::function<void(std::vector<std::uint8_t> theirs)> keepTheirs) {
  // choosing_ is shared with takeTheirs, so a second choice made while the first is being fetched
  // does nothing.
  if (!conflict_ || choosing_) return;
  choosing_ = true;
  ++revision_;
  // The other rig first, for this device to keep as a backup; then this one goes up over it.
  send({"GET", "/v1/save", {}, "application/json", token_},
       [this, keepTheirs = std::move(keepTheirs)](const HttpResponse& response) {
         choosing_ = false;
         ++revision_;
         if (!signedInRequest(response) || !conflict_) return;
         if (response.status == 200 && keepTheirs) keepTheirs(std::vector<std::uint8_t>(response.body.begin(), response.body.end()));
         // Moved out and cleared before the upload, because uploadSave sends nothing while a
         // conflict is open.
         CloudSaveConflict chosen = std::move(*conflict_);
         conflict_.reset();
         ++revision_;
         // The download may be newer than the version in the conflict. If the conflict named 7 and
         // the header says 8, the upload says it replaces 8, the rig just handed to keepTheirs.
         saveVersion_ = std::max(saveVersion_, savedVersion(response, chosen.theirs.version));
         uploadSave(std::move(chosen.ours), chosen.ourBalance, chosen.ourSavedMs);
       });
}

// Fetches the other rig and offers it to `take`, whose true result closes the conflict. After a
// failed fetch or a false result the conflict stays open, and either choice can be made again.
void OnlineGamesService::takeTheirs(std::function<bool(std::vector<std::uint8_t> archive)> take) {
  if (!conflict_ || choosing_) return;
  choosing_ = true;
  ++revision_;
  send({"GET", "/v1/save", {}, "application/json", token_}, [this, take = std::move(take)](const HttpResponse& response) {
    choosing_ = false;
    ++revision_;
    if (!signedInRequest(response) || !conflict_) return;
    if (response.status != 200) {
      log_.info(fmt::format("Cloud save: the other rig could not be fetched ({})", response.status));
      return;
    }
    // The rig is taken only once the game has checked it whole and put it in place; until
    // then the choice stays open.
    if (!take || !take(std::vector<std::uint8_t>(response.body.begin(), response.body.end()))) return;
    // Set to the version taken even if that is lower than the one remembered, since it is now the
    // rig in place. It has to be read before the conflict is cleared, which holds the fallback.
    saveVersion_ = savedVersion(response, conflict_->theirs.version);
    conflict_.reset();
    ++revision_;
    store();
  });
}

// The address only tells one ad from another; it passes no ownership.
const void* OnlineServiceScreens::playingAd() const { return ads_.playing().get(); }

double OnlineServiceScreens::adPlaySeconds() const { return secondsFromTicks(kSimulatedAdPlayTime); }

void OnlineServiceScreens::closeAd() { ads_.closePlaying(); }

int OnlineServiceScreens::adShowFailures() const { return ads_.showFailures(); }

bool OnlineServiceScreens::lastAdLoadFailed() const { return ads_.lastLoadFailed(); }

// The online service uses the simulated one's Screen values, so this mapping is what the screens
// see of it; a value not listed shows no screen.
ServiceScreens::Games OnlineServiceScreens::gamesScreen() const {
  switch (games_.screen()) {
    case SimulatedGamesService::Screen::SignIn: return Games::SignIn;
    case SimulatedGamesService::Screen::Leaderboard: return Games::Leaderboard;
    case SimulatedGamesService::Screen::None: break;
  }
  return Games::None;
}

}  // namespace coinrig::platform
