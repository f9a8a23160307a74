#include "coinrig/platform/OnlineGames.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include <curl/curl.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "coinrig/platform/Log.h"
#include "coinrig/platform/Scheduler.h"
#include "coinrig/platform/Ads.h"
#include "coinrig/platform/ServiceScreens.h"

namespace coinrig::platform {
namespace {

using json = nlohmann::json;
constexpr const char* kFileName = "online.json";
constexpr double kFirstRetrySeconds = 1;
constexpr double kLastRetrySeconds = 60;
constexpr Ticks kPollTicks = kTicksPerSecond / 20;

double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* out) {
  const std::string line(data, size * count);
  const auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    (*static_cast<std::map<std::string, std::string>*>(out))[name] = value;
  }
  return size * count;
}

// Written whole to a new file readable by its owner only, then renamed over the old one.
bool writePrivate(const std::filesystem::path& file, const std::string& text, std::string& error) {
  const std::filesystem::path temporary = file.string() + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  ::fchmod(fd, 0600);
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written || std::rename(temporary.c_str(), file.c_str()) != 0) {
    error = std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

struct OnlineGamesService::Response {
  long status = 0;  // 0: the server was not reached
  std::string body;
  std::map<std::string, std::string> headers;
  std::string error;
  json object() const {
    json parsed = json::parse(body, nullptr, false);
    return parsed.is_object() ? parsed : json::object();
  }
};

struct OnlineGamesService::Request {
  std::string method;
  std::string path;
  std::string body;
  std::string contentType = "application/json";
  std::string token;
  Handler handler;
};

// The thread that talks to the server, one request at a time, over one kept connection.
struct OnlineGamesService::Worker {
  struct Done {
    Handler handler;
    Response response;
    std::string notice;  // a line for the log, from the frame's thread
  };

  explicit Worker(std::string server) : server_(std::move(server)) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    thread_ = std::thread([this] { run(); });
  }
  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  void push(Request request) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(request));
      ++busy_;
    }
    wake_.notify_all();
  }
  std::deque<Done> take() {
    std::lock_guard lock(mutex_);
    std::deque<Done> out;
    out.swap(done_);
    return out;
  }
  std::size_t busy() const {
    std::lock_guard lock(mutex_);
    return busy_;
  }
  bool waitIdle(double seconds) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return queue_.empty() && running_ == 0; });
  }

 private:
  void run() {
    CURL* curl = curl_easy_init();
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) break;
      Request request = std::move(queue_.front());
      queue_.pop_front();
      ++running_;
      lock.unlock();
      Response response = perform(curl, request);
      double retry = kFirstRetrySeconds;
      // The server not reached, or unable to answer now: the same request again, later.
      while (response.status == 0 || response.status == 502 || response.status == 503 || response.status == 504) {
        {
          std::lock_guard notice(mutex_);
          done_.push_back({nullptr, {}, fmt::format("Games service: {} {} failed ({}); trying again in {} s",
                                                    request.method, request.path,
                                                    response.status == 0 ? response.error : std::to_string(response.status),
                                                    retry)});
        }
        std::unique_lock sleep(mutex_);
        if (wake_.wait_for(sleep, std::chrono::duration<double>(retry), [&] { return stopping_; })) break;
        sleep.unlock();
        retry = std::min(retry * 2, kLastRetrySeconds);
        response = perform(curl, request);
      }
      lock.lock();
      if (stopping_) break;
      done_.push_back({std::move(request.handler), std::move(response), {}});
      --running_;
      --busy_;
      idle_.notify_all();
    }
    lock.unlock();
    curl_easy_cleanup(curl);
  }

  Response perform(CURL* curl, const Request& request) {
    Response response;
    curl_easy_reset(curl);
    const std::string url = server_ + request.path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 15000L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response.headers);
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).c_str());
    if (!request.token.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + request.token).c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.method != "GET") {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    if (code != CURLE_OK) {
      response.status = 0;
      response.error = curl_easy_strerror(code);
      return response;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
  }

  std::string server_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Request> queue_;
  std::deque<Done> done_;
  std::size_t running_ = 0;
  std::size_t busy_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

OnlineGamesService::OnlineGamesService(Scheduler& scheduler, Log& log, Options options)
    : scheduler_(scheduler), log_(log), options_(std::move(options)), file_(options_.dataDir / kFileName) {
  while (!options_.server.empty() && options_.server.back() == '/') options_.server.pop_back();
  std::ifstream in(file_);
  if (in) {
    const json saved = json::parse(in, nullptr, false);
    if (saved.is_object() && saved.value("server", "") == options_.server && saved.contains("token") &&
        saved["token"].is_string()) {
      token_ = saved["token"].get<std::string>();
      name_ = saved.value("name", "");
      saveVersion_ = saved.value("saveVersion", std::int64_t{0});
      signedIn_ = !token_.empty();
    } else if (!saved.is_object()) {
      log_.error(fmt::format("Online account file {} is unusable; starting signed out", file_.string()));
    }
  }
  worker_ = std::make_unique<Worker>(options_.server);
  if (signedIn_) fetchSaveInfo();
}

OnlineGamesService::~OnlineGamesService() = default;

bool OnlineGamesService::isAuthenticated() const { return signedIn_; }

std::size_t OnlineGamesService::pending() const { return worker_->busy(); }

void OnlineGamesService::send(Request request) {
  worker_->push(std::move(request));
  if (!polling_) {
    polling_ = true;
    scheduler_.schedule(kPollTicks, [this] { poll(); });
  }
}

void OnlineGamesService::poll() {
  deliver();
  if (worker_->busy() == 0) {
    polling_ = false;
    return;
  }
  scheduler_.schedule(kPollTicks, [this] { poll(); });
}

void OnlineGamesService::deliver() {
  for (Worker::Done& done : worker_->take()) {
    if (!done.notice.empty()) log_.info(done.notice);
    if (done.handler) done.handler(done.response);
  }
}

void OnlineGamesService::finish(double seconds) {
  // An outcome may send the next request (an account made asks for its cloud save).
  const double deadline = steadySeconds() + seconds;
  do {
    worker_->waitIdle(std::max(0.0, deadline - steadySeconds()));
    deliver();
  } while (worker_->busy() > 0 && steadySeconds() < deadline);
}

void OnlineGamesService::store() {
  const json saved = {{"server", options_.server}, {"token", token_}, {"name", name_}, {"saveVersion", saveVersion_}};
  std::string error;
  if (!writePrivate(file_, saved.dump(), error)) {
    log_.error(fmt::format("Cannot save the online account to {}: {}", file_.string(), error));
  }
}

// False (and signed out) when the server no longer knows the token.
bool OnlineGamesService::signedInRequest(const Response& response) {
  if (response.status != 401) return true;
  if (signedIn_) log_.info("Games service: the account's token was refused; signed out");
  token_.clear();
  signedIn_ = false;
  store();
  return false;
}

void OnlineGamesService::authenticate(bool silent, std::function<void(bool success)> done) {
  if (!silent && !signedIn_) screen_ = SimulatedGamesService::Screen::SignIn;
  if (signedIn_) {
    send({"GET", "/v1/account", {}, "application/json", token_, [this, done](const Response& response) {
            const bool known = signedInRequest(response) && response.status == 200;
            if (known) name_ = response.object().value("name", name_);
            if (done) done(known);
          }});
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

void OnlineGamesService::createAccount(std::function<void(bool)> done) {
  send({"POST", "/v1/accounts", "{}", "application/json", {}, [this, done = std::move(done)](const Response& response) {
          const bool made = adoptAccount(response, 201);
          if (done) done(made);
        }});
}

// An answer that signs this device into an account ({"token", "account": {"name"}}): kept,
// and the account's cloud save looked up. False for any other answer.
bool OnlineGamesService::adoptAccount(const Response& response, long status) {
  const json body = response.object();
  if (response.status != status || !body.contains("token") || !body["token"].is_string()) return false;
  token_ = body["token"].get<std::string>();
  name_ = body.contains("account") && body["account"].is_object() ? body["account"].value("name", "") : "";
  signedIn_ = true;
  saveVersion_ = 0;
  store();
  fetchSaveInfo();
  return true;
}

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

void OnlineGamesService::link(const std::string& code, std::function<void(bool success)> done) {
  send({"POST", "/v1/link", json{{"code", code}}.dump(), "application/json", {}, [this, done = std::move(done)](const Response& response) {
          const bool linked = adoptAccount(response, 200);
          if (done) done(linked);
        }});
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

std::string OnlineGamesService::rankText() const {
  const OnlineBoard& shown = board();
  if (!shown.loaded) return {};
  return shown.player ? "#" + std::to_string(shown.player->rank) : "unranked";
}

void OnlineGamesService::fetchBoard(BoardPeriod period) {
  if (!signedIn_ || lastBoard_.empty()) return;
  const std::string path = "/v1/boards/" + lastBoard_ + "?period=" + (period == BoardPeriod::Week ? "week" : "all") +
                           "&top=5&around=2";
  send({"GET", path, {}, "application/json", token_, [this, period](const Response& response) {
          if (!signedInRequest(response) || response.status != 200) return;
          const json body = response.object();
          OnlineBoard next;
          next.period = period;
          next.loaded = true;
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
        }});
}

void OnlineGamesService::reportScore(std::int64_t score, const std::string& leaderboardId,
                                     std::function<void(bool success)> done) {
  const bool accepted = signedIn_ && score >= 0;
  if (accepted) {
    lastBoard_ = leaderboardId;
    auto [it, inserted] = best_.try_emplace(leaderboardId, score);
    if (!inserted && score > it->second) it->second = score;
    sendScore(leaderboardId);
  }
  if (done) scheduler_.schedule(0, [done = std::move(done), accepted] { done(accepted); });
}

void OnlineGamesService::sendScore(const std::string& board) {
  const std::int64_t score = best_[board];
  const auto sent = sent_.find(board);
  if (sent != sent_.end() && sent->second >= score) return;
  if (scoreInFlight_[board] || steadySeconds() < nextScoreAt_[board]) return;
  scoreInFlight_[board] = true;
  nextScoreAt_[board] = steadySeconds() + options_.scoreSeconds;
  send({"POST", "/v1/scores", json{{"board", board}, {"score", score}}.dump(), "application/json", token_,
        [this, board, score](const Response& response) {
          scoreInFlight_[board] = false;
          if (!signedInRequest(response)) return;
          if (response.status == 200) {
            sent_[board] = score;
            if (!response.object().value("verified", false)) {
              log_.info(fmt::format("Games service: score {} kept as unverified", score));
            }
            if (screen_ == SimulatedGamesService::Screen::Leaderboard) fetchBoard(period_);
          } else {
            log_.info(fmt::format("Games service: score refused ({})", response.status));
            sent_[board] = score;  // the same score would be refused again
          }
        }});
}

void OnlineGamesService::requestLinkCode() {
  if (!signedIn_) return;
  send({"POST", "/v1/account/link-code", "{}", "application/json", token_, [this](const Response& response) {
          if (!signedInRequest(response) || response.status != 200) return;
          linkCode_ = response.object().value("code", "");
          ++revision_;
        }});
}

void OnlineGamesService::fetchSaveInfo() {
  send({"GET", "/v1/save/info", {}, "application/json", token_, [this](const Response& response) {
          if (!signedInRequest(response)) return;
          if (response.status == 404) {
            saveVersionKnown_ = true;
          } else if (response.status == 200) {
            const std::int64_t version = response.object().value("version", std::int64_t{0});
            // A version this device has not seen was saved elsewhere: the next upload names
            // the one it replaces as the last it knew, and the server answers with both.
            if (!saveVersionKnown_ && version < saveVersion_) saveVersion_ = version;
            saveVersionKnown_ = true;
          }
        }});
}

void OnlineGamesService::uploadSave(std::vector<std::uint8_t> archive, double balance) {
  if (!signedIn_ || conflict_) return;
  std::string bytes(archive.begin(), archive.end());
  const std::string path = fmt::format("/v1/save?replaces={}&device={}", saveVersion_, options_.device);
  send({"PUT", path, std::move(bytes), "application/x-tar", token_,
        [this, archive = std::move(archive), balance](const Response& response) mutable {
          if (!signedInRequest(response)) return;
          const json body = response.object();
          if (response.status == 200) {
            saveVersion_ = body.value("version", saveVersion_);
            store();
            log_.info(fmt::format("Cloud save: version {} stored", saveVersion_));
          } else if (response.status == 409 && body.contains("current") && body["current"].is_object()) {
            const json& current = body["current"];
            conflict_ = CloudSaveConflict{{current.value("version", std::int64_t{0}), current.value("balance", 0.0),
                                           current.value("saved", std::int64_t{0}), current.value("device", "")},
                                          balance, std::move(archive)};
            log_.info(fmt::format("Cloud save: {} saved version {} since; choose a rig", conflict_->theirs.device,
                                  conflict_->theirs.version));
          } else {
            log_.info(fmt::format("Cloud save refused ({}): {}", response.status, body.value("error", "")));
          }
        }});
}

void OnlineGamesService::keepOurs() {
  if (!conflict_) return;
  CloudSaveConflict chosen = std::move(*conflict_);
  conflict_.reset();
  saveVersion_ = chosen.theirs.version;
  uploadSave(std::move(chosen.ours), chosen.ourBalance);
}

void OnlineGamesService::takeTheirs(std::function<void(std::vector<std::uint8_t> archive)> take) {
  if (!conflict_) return;
  conflict_.reset();
  send({"GET", "/v1/save", {}, "application/json", token_, [this, take = std::move(take)](const Response& response) {
          if (!signedInRequest(response) || response.status != 200) return;
          const auto version = response.headers.find("x-save-version");
          if (version != response.headers.end()) saveVersion_ = std::atoll(version->second.c_str());
          store();
          if (take) take(std::vector<std::uint8_t>(response.body.begin(), response.body.end()));
        }});
}

const void* OnlineServiceScreens::playingAd() const { return ads_.playing().get(); }

double OnlineServiceScreens::adPlaySeconds() const { return secondsFromTicks(kSimulatedAdPlayTime); }

void OnlineServiceScreens::closeAd() { ads_.closePlaying(); }

int OnlineServiceScreens::adShowFailures() const { return ads_.showFailures(); }

bool OnlineServiceScreens::lastAdLoadFailed() const { return ads_.lastLoadFailed(); }

ServiceScreens::Games OnlineServiceScreens::gamesScreen() const {
  switch (games_.screen()) {
    case SimulatedGamesService::Screen::SignIn: return Games::SignIn;
    case SimulatedGamesService::Screen::Leaderboard: return Games::Leaderboard;
    case SimulatedGamesService::Screen::None: break;
  }
  return Games::None;
}

}  // namespace coinrig::platform
