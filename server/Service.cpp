/*
 * Answers the game's HTTP requests on top of PostgreSQL and Redis. start() creates the tables,
 * tries to fill the boards, registers the routes and binds the port; run() then serves until
 * stop() is called. A request meets the origin check and the per-address limit first, then its
 * route, where signedIn turns a bearer token into an account or answers with the refusal itself. A
 * rename or an accepted score goes to the store before the boards, so Redis follows PostgreSQL.
 * Handlers run on several worker threads at once and share the store, the boards and the rate
 * limiters.
 */
#include "server/Service.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "coinrig/platform/OnlineGames.h"
#include "persistence/SaveSet.h"
#include "server/Crypto.h"
#include "server/RigRate.h"

namespace coinrig::server {

namespace validate {

// The rule itself lives in platform. The refusal texts in mount() spell out its lengths and
// characters, so they must change along with it.
bool name(const std::string& text) { return platform::validDisplayName(text); }
bool device(const std::string& text) { return platform::validDeviceName(text); }
// Uppercase digits are refused: the store looks a token up by the hash of its exact text, so "AB"
// and "ab" would be different tokens.
bool token(const std::string& text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}
}  // namespace validate

namespace {

using json = nlohmann::json;

// The save reader's own bound: no archive of the game is larger.
constexpr std::size_t kBodyLimit = 16 * 1024 * 1024;
// Letters and digits that cannot be mistaken for each other when read off a screen.
constexpr std::string_view kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
// The boards route spells this limit and the next one out in its refusal text; change them
// together.
constexpr int kTopLimit = 100;
constexpr int kAroundLimit = 25;

// Bytes that are not valid UTF-8 are replaced in the output; the default handler of dump() would
// throw on them instead.
void reply(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// A filled body also tells the error handler in mount() to leave this answer as it is.
void refuse(httplib::Response& res, int status, const std::string& reason) { reply(res, status, {{"error", reason}}); }

// On nothing the 400 is already written, so the caller just returns. The parse is told not to
// throw: bad JSON comes back as a discarded value and would otherwise end as a 500. An array or a
// bare number is refused too, which lets callers use find() for fields.
std::optional<json> bodyObject(const httplib::Request& req, httplib::Response& res) {
  json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) {
    refuse(res, 400, "the body is not a JSON object");
    return std::nullopt;
  }
  return body;
}

// "A1B2C3D4" shown as "A1B2-C3D4"; typed with or without the dash, in either case.
std::string normaliseCode(const std::string& typed) {
  // "k7mp-2xqr" becomes "K7MP2XQR", the text whose hash was stored. Other characters pass through
  // unchanged, so a mistyped code fails to match instead of being shortened into another one.
  std::string code;
  for (const char c : typed) {
    if (c == '-' || c == ' ') continue;
    code.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
  }
  return code;
}

// The account id an entry also carries is left out of what clients see.
json entryJson(const BoardEntry& entry) {
  return {{"rank", entry.rank}, {"name", entry.name}, {"score", entry.score}};
}

json saveJson(const SaveInfo& info) {
  return {{"version", info.version}, {"balance", info.balance}, {"saved", info.saved}, {"device", info.device}};
}

// Nothing means the value was malformed or out of range. The fallback is returned without a range
// check, so a caller can pass one outside the range to recognise a missing parameter, as PUT
// /v1/save does with -1. Only digits are accepted, so a sign or a space is refused before the
// conversion.
std::optional<std::int64_t> intParam(const httplib::Request& req, const char* name, std::int64_t fallback,
                                     std::int64_t lowest, std::int64_t highest) {
  if (!req.has_param(name)) return fallback;
  const std::string text = req.get_param_value(name);
  if (text.empty() || text.size() > 19 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const std::int64_t value = std::stoll(text);
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

}  // namespace

// The limiters read config_, not the parameter, which has been moved from by then; this relies on
// config_ being declared before them. The burst for new accounts is at least 1: a rate of 0.5 a
// minute gets a burst of 1, the default 10 a burst of 10. The clock is kept by reference and must
// outlive the service.
Service::Service(ServiceConfig config, const Clock& clock)
    : config_(std::move(config)),
      clock_(clock),
      perToken_(config_.perTokenPerMinute, config_.tokenBurst),
      perAddress_(config_.perAddressPerMinute, config_.addressBurst),
      accountsPerAddress_(config_.accountsPerAddressPerMinute, std::max(1.0, config_.accountsPerAddressPerMinute)) {
  // The pools come first because the store is built on one and the boards on the other and the
  // store.
  pg_ = std::make_unique<PgPool>(config_.database, static_cast<std::size_t>(config_.databaseConnections));
  redis_ = std::make_unique<RedisPool>(config_.redisHost, config_.redisPort,
                                       static_cast<std::size_t>(config_.redisConnections));
  store_ = std::make_unique<Store>(*pg_);
  boards_ = std::make_unique<Boards>(*redis_, *store_, clock_);
  http_ = std::make_unique<httplib::Server>();
}

// Defined here, where httplib::Server is a complete type; the header only declares it, and
// unique_ptr cannot delete an incomplete type.
Service::~Service() = default;

int Service::start() {
  // The tables must exist before the boards are filled from them. A Redis that is not ready does
  // not stop the start, while a store that fails throws out of start().
  store_->migrate();
  if (!boards_->ensureBuilt()) spdlog::warn("boards: Redis is not ready; answering from PostgreSQL for now");
  const std::size_t threads = static_cast<std::size_t>(std::max(1, config_.threads));
  // httplib calls this when it begins to listen and owns the pool it gets. A worker stays with a
  // connection while it is kept alive, so the thread count also bounds the connections served at
  // once.
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  http_->set_payload_max_length(kBodyLimit);
  http_->set_read_timeout(10);
  http_->set_write_timeout(10);
  http_->set_keep_alive_max_count(1'000'000);
  http_->set_keep_alive_timeout(60);
  // An answer goes out in more than one write: without this, a client's delayed
  // acknowledgement holds each one back by tens of milliseconds.
  http_->set_tcp_nodelay(true);
  // The routes are registered before the port is bound, so no connection can find the server
  // without them.
  mount();
  if (config_.port == 0) {
    port_ = http_->bind_to_any_port(config_.listen);
  } else {
    port_ = http_->bind_to_port(config_.listen, config_.port) ? config_.port : -1;
  }
  // Both ways of binding report failure as -1, so one test covers them. With port 0 the system
  // picks the port, and port_ holds the one it chose.
  if (port_ <= 0) throw std::runtime_error("cannot listen on " + config_.listen + ":" + std::to_string(config_.port));
  return port_;
}

void Service::run() {
  // Set before the accept loop starts, so that a stop() in between knows to wait for the loop.
  running_ = true;
  http_->listen_after_bind();
  running_ = false;
}

// The wait ends when the accept loop is up or when run() has returned, whichever comes first.
void Service::stop() {
  // A stop before the accept loop began would be lost, and the loop would never end.
  while (running_ && !http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  http_->stop();
}

// Holds a usable port after start() has succeeded; until then port_ is 0.
std::string Service::url() const { return "http://" + config_.listen + ":" + std::to_string(port_); }

// The helper lambdas are locals of this method, so the handlers capture them by copy; a reference
// would dangle once it returns. Handlers also hold the service's own pointer, so the service must
// outlive the last request.
void Service::mount() {
  httplib::Server& http = *http_;

  // The caller's address: the proxy's last hop when one is trusted.
  auto address = [this](const httplib::Request& req) {
    // A caller can write this header itself, so it counts only when the configuration says a proxy
    // sets it. The text after the last comma is used: "a, b" gives "b". The result is the key of
    // both address limiters.
    if (config_.trustForwardedFor && req.has_header("X-Forwarded-For")) {
      std::string forwarded = req.get_header_value("X-Forwarded-For");
      const auto comma = forwarded.rfind(',');
      if (comma != std::string::npos) forwarded = forwarded.substr(comma + 1);
      forwarded.erase(0, forwarded.find_first_not_of(' '));
      return forwarded;
    }
    return req.remote_addr;
  };

  // The origin headers are set before the limit is checked, so a page that may call can also read
  // a 429. A preflight is answered before the limiter and uses up no allowance. Handled ends the
  // request here; Unhandled lets it go on to its route.
  http.set_pre_routing_handler([this, address](const httplib::Request& req, httplib::Response& res) {
    // Pages of the origins configured may call; a page of another origin gets no leave to
    // read an answer. Tokens travel in a header, never as a cookie: no credentials mode.
    const std::string origin = req.get_header_value("Origin");
    const bool allowed = !origin.empty() && std::find(config_.allowedOrigins.begin(), config_.allowedOrigins.end(),
                                                      origin) != config_.allowedOrigins.end();
    // The answer's headers differ by origin, so a cache must not hand one origin's copy to
    // another.
    if (!origin.empty()) res.set_header("Vary", "Origin");
    if (allowed) {
      res.set_header("Access-Control-Allow-Origin", origin);
      // Browsers hide response headers like these from scripts unless they are named here; GET
      // /v1/save puts the version and details in them.
      res.set_header("Access-Control-Expose-Headers", "X-Save-Version, X-Save-Info");
    }
    if (req.method == "OPTIONS") {
      if (!allowed) {
        refuse(res, 403, "this origin may not call the service");
      } else {
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT");
        res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
        // In seconds: a browser may reuse this preflight answer for up to ten minutes.
        res.set_header("Access-Control-Max-Age", "600");
      }
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!perAddress_.allow(address(req))) {
      refuse(res, 429, "too many requests from this address");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Callers get a fixed text while the details go to the log. Store failures have their own 503,
  // which tells a client that trying again can help.
  http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const StoreError& e) {
      spdlog::error("store: {}", e.what());
      refuse(res, 503, "the store is unavailable; try again later");
    } catch (const std::exception& e) {
      spdlog::error("request failed: {}", e.what());
      refuse(res, 500, "internal error");
    }
  });
  // httplib calls this for error statuses, including those a route set through refuse(). A body
  // that is already there is kept, so the texts below are for errors httplib raised itself, such
  // as an unmatched path or an oversized body.
  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    if (res.status == 413) refuse(res, 413, "the body is larger than 16 MiB");
    else if (res.status == 404) refuse(res, 404, "no such resource");
    else refuse(res, res.status, "request refused");
  });
  // Method, path (never the query or a header: no token reaches the log), status, time.
  http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    spdlog::info("{} {} {}", req.method, req.path, res.status);
  });

  // The account the request's bearer token belongs to; nothing (and a 401 or 429) otherwise.
  auto signedIn = [this](const httplib::Request& req, httplib::Response& res) -> std::optional<Account> {
    // The form is checked first, then the limiter, then the database, so a malformed or throttled
    // token costs no query. The limiter is keyed by the hash and so holds no usable token. On
    // nothing the refusal is already written and the route must return without another reply.
    const std::string header = req.get_header_value("Authorization");
    constexpr std::string_view kBearer = "Bearer ";
    if (header.size() <= kBearer.size() || header.compare(0, kBearer.size(), kBearer) != 0 ||
        !validate::token(header.substr(kBearer.size()))) {
      refuse(res, 401, "sign in first: no valid token");
      return std::nullopt;
    }
    const std::string hash = sha256(header.substr(kBearer.size()));
    if (!perToken_.allow(hash)) {
      refuse(res, 429, "too many requests for this account");
      return std::nullopt;
    }
    std::optional<Account> account = store_->accountByToken(hash);
    if (!account) refuse(res, 401, "unknown token");
    return account;
  };
  auto knownBoard = [this](const std::string& board) {
    return std::find(config_.boards.begin(), config_.boards.end(), board) != config_.boards.end();
  };
  auto newToken = [this](std::int64_t account) {
    // Only the hash is stored, so the token can be handed out just this once. It must have the
    // form validate::token asks for, or it could never sign in.
    const std::string token = randomHex(32);
    store_->addToken(account, sha256(token), clock_.now());
    return token;
  };

  http.Get("/v1/health", [this](const httplib::Request&, httplib::Response& res) {
    // The status stays 200 when PostgreSQL is down, since the service itself still answers; the
    // "store" field tells the difference. The short wait for a connection keeps a busy pool from
    // holding the check up.
    bool store = true;
    try {
      pg_->acquire(std::chrono::milliseconds(500))->exec("SELECT 1");
    } catch (const StoreError&) {
      store = false;
    }
    reply(res, 200, {{"status", "ok"}, {"store", store}, {"boards", boards_->ensureBuilt() ? "redis" : "postgresql"}});
  });

  http.Post("/v1/accounts", [this, address](const httplib::Request& req, httplib::Response& res) {
    // This allowance comes on top of the general one per address. The body may be empty: the name
    // is then "Miner " and four random digits. Names need not be unique, since accounts are told
    // apart by id.
    if (!accountsPerAddress_.allow(address(req))) return refuse(res, 429, "too many new accounts from this address");
    std::string name = "Miner " + randomCode("0123456789", 4);
    if (!req.body.empty()) {
      const auto body = bodyObject(req, res);
      if (!body) return;
      if (body->contains("name")) {
        const json& given = (*body)["name"];
        if (!given.is_string() || !validate::name(given.get<std::string>())) {
          return refuse(res, 400, "a name has 3 to 24 letters, digits, spaces, '-', '_' or '.'");
        }
        name = given.get<std::string>();
      }
    }
    // newToken is not used here: createAccount stores the account and its token in one
    // transaction, so no account is left without a way to sign in.
    const std::string token = randomHex(32);
    const Account account = store_->createAccount(name, sha256(token), clock_.now());
    reply(res, 201, {{"token", token}, {"account", {{"id", account.id}, {"name", account.name}}}});
  });

  http.Get("/v1/account", [signedIn](const httplib::Request& req, httplib::Response& res) {
    const auto account = signedIn(req, res);
    if (!account) return;
    reply(res, 200, {{"id", account->id}, {"name", account->name}, {"created", account->created}});
  });

  http.Put("/v1/account", [this, signedIn](const httplib::Request& req, httplib::Response& res) {
    const auto account = signedIn(req, res);
    if (!account) return;
    const auto body = bodyObject(req, res);
    if (!body) return;
    const auto it = body->find("name");
    if (it == body->end() || !it->is_string() || !validate::name(it->get<std::string>())) {
      return refuse(res, 400, "a name has 3 to 24 letters, digits, spaces, '-', '_' or '.'");
    }
    // The store comes first: if it throws, the boards keep the old name and both still agree.
    store_->rename(account->id, it->get<std::string>());
    boards_->rename(account->id, it->get<std::string>());
    reply(res, 200, {{"id", account->id}, {"name", it->get<std::string>()}});
  });

  http.Post("/v1/account/link-code", [this, signedIn](const httplib::Request& req, httplib::Response& res) {
    const auto account = signedIn(req, res);
    if (!account) return;
    const std::string code = randomCode(kCodeAlphabet, 8);
    // One reading of the clock serves both the expiry and the clearing of stale codes.
    const UnixMillis now = clock_.now();
    store_->addLinkCode(account->id, sha256(code), now + config_.linkCodeLife, now);
    // The dash is for display only: the hash was taken of the eight characters without it, the
    // form normaliseCode restores. With the default life "expiresIn" is 600 seconds.
    reply(res, 200, {{"code", code.substr(0, 4) + "-" + code.substr(4)}, {"expiresIn", config_.linkCodeLife / 1000}});
  });

  http.Post("/v1/link", [this, address, newToken](const httplib::Request& req, httplib::Response& res) {
    // Guessing codes costs an account's worth of the address's allowance.
    if (!accountsPerAddress_.allow(address(req))) return refuse(res, 429, "too many sign-ins from this address");
    const auto body = bodyObject(req, res);
    if (!body) return;
    const auto it = body->find("code");
    // Sixteen characters leave room for dashes and spaces around the eight that count.
    if (it == body->end() || !it->is_string() || it->get<std::string>().size() > 16) {
      return refuse(res, 400, "\"code\" is the link code shown on the signed-in device");
    }
    const std::string code = normaliseCode(it->get<std::string>());
    // A code of another length cannot match, so it is refused without a query. Unknown, spent and
    // expired codes all end in the same 404.
    const auto account = code.size() == 8 ? store_->redeemLinkCode(sha256(code), clock_.now()) : std::nullopt;
    if (!account) return refuse(res, 404, "unknown or expired link code");
    const std::string token = newToken(*account);
    const auto names = store_->names({*account});
    reply(res, 200, {{"token", token},
                     {"account", {{"id", *account}, {"name", names.empty() ? "" : names.front().second}}}});
  });

  http.Post("/v1/scores", [this, signedIn, knownBoard](const httplib::Request& req, httplib::Response& res) {
    const auto account = signedIn(req, res);
    if (!account) return;
    const auto body = bodyObject(req, res);
    if (!body) return;
    const auto board = body->find("board");
    const auto score = body->find("score");
    if (board == body->end() || !board->is_string() || !knownBoard(board->get<std::string>())) {
      return refuse(res, 400, "\"board\" is not one of this game's leaderboards");
    }
    // JSON numbers without a sign parse as unsigned, so 9223372036854775808 would wrap to a
    // negative when read as signed; the second test catches it first. -1 falls to the third test,
    // and 5.0 to the first, since it is a floating-point number.
    if (score == body->end() || !score->is_number_integer() ||
        (score->is_number_unsigned() && score->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) ||
        score->get<std::int64_t>() < 0) {
      return refuse(res, 400, "\"score\" is a whole number from 0 to 2^63 - 1");
    }
    const std::string boardId = board->get<std::string>();
    const std::int64_t value = score->get<std::int64_t>();
    const UnixMillis now = clock_.now();

    // From here to recordScore the account's row is locked and a connection is held. A call in
    // between that updates or locks the same row, such as store_->rename, would take another
    // connection and wait for this very request.
    Store::Submission submission = store_->beginSubmission(account->id, boardId);
    // Stays empty when there is no save or it cannot be read; rigRate then counts the rig as a
    // fresh game's.
    persistence::FileSet rig;
    if (submission.save) {
      std::string error;
      const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(submission.save->archive.data()),
                                   submission.save->archive.size());
      if (auto set = persistence::readArchive(bytes, error)) rig = std::move(*set);
    }
    // The most the rig could have earned since the best accepted score, by this server's
    // clock: its best rate (overclocked, or away with the doubled payout) for that long. A
    // score below that best (another device's younger rig) is no growth to check.
    const double seconds = std::max<double>(0, static_cast<double>(now - submission.baseline.at) / 1000.0);
    // With a best of 1000 from 60 seconds ago, a highest rate of 10 and 5 seconds of slack, the
    // bound is 1000 + 10 * 65 = 1650.
    const double allowed = static_cast<double>(submission.baseline.score) +
                           rigRate(rig).highest() * (seconds + config_.scoreSlackSeconds);
    // The first test compares whole numbers, because doubles above 2^53 cannot tell all
    // neighbouring scores apart.
    const bool verified = value <= submission.baseline.score || static_cast<double>(value) <= allowed;
    // A score that fails the check is stored as well, marked unverified, and the client still gets
    // a 200. The boards are raised after the commit, so a failed write cannot leave a score in
    // Redis alone.
    store_->recordScore(submission, account->id, boardId, value, verified, now, Boards::periodsAt(now));
    if (verified) boards_->raise(boardId, account->id, account->name, value);
    reply(res, 200, {{"verified", verified}, {"score", value}});
  });

  http.Get(R"(/v1/boards/([A-Za-z0-9_.]{1,64}))", [this, signedIn, knownBoard](const httplib::Request& req,
                                                                              httplib::Response& res) {
    const std::string board = req.matches[1];
    if (!knownBoard(board)) return refuse(res, 404, "no such leaderboard");
    const std::string period = req.has_param("period") ? req.get_param_value("period") : "all";
    if (period != "all" && period != "week") return refuse(res, 400, "\"period\" is \"all\" or \"week\"");
    const auto top = intParam(req, "top", 10, 1, kTopLimit);
    const auto around = intParam(req, "around", 2, 0, kAroundLimit);
    if (!top || !around) return refuse(res, 400, "\"top\" is 1 to 100 and \"around\" 0 to 25");
    std::optional<std::int64_t> player;
    // Reading a board needs no sign-in, but a token that is sent must be good: a bad one is
    // refused, not ignored.
    if (req.has_header("Authorization")) {
      const auto account = signedIn(req, res);
      if (!account) return;
      player = account->id;
    }
    // Read once, so that the week's key and its reset time cannot fall on two sides of a week's
    // end.
    const UnixMillis now = clock_.now();
    const std::string key = period == "all" ? Boards::allTime() : Boards::week(now);
    const BoardView view = boards_->view(board, key, player, static_cast<int>(*top), static_cast<int>(*around));
    // Every field but "resets" is there from the start, so an empty board gives empty lists and a
    // null player.
    json out = {{"board", board}, {"period", period}, {"key", key}, {"top", json::array()}, {"around", json::array()},
                {"player", nullptr}};
    if (period == "week") out["resets"] = weekStart(now) + 7 * 86'400'000LL;
    for (const BoardEntry& entry : view.top) out["top"].push_back(entryJson(entry));
    for (const BoardEntry& entry : view.around) out["around"].push_back(entryJson(entry));
    if (view.player) out["player"] = entryJson(*view.player);
    reply(res, 200, out);
  });

  http.Get("/v1/save", [this, signedIn](const httplib::Request& req, httplib::Response& res) {
    const auto account = signedIn(req, res);
    if (!account) return;
    const auto save = store_->latestSave(account->id);
    if (!save) return refuse(res, 404, "no cloud save yet");
    res.status = 200;
    // A client sends this version back as "replaces" when it next saves.
    res.set_header("X-Save-Version", std::to_string(save->info.version));
    // Non-ASCII characters are escaped here, unlike in reply(), because this JSON travels in a
    // header.
    res.set_header("X-Save-Info", saveJson(save->info).dump(-1, ' ', true, json::error_handler_t::replace));
    res.set_content(save->archive, "application/x-tar");
  });

  http.Get("/v1/save/info", [this, signedIn](const httplib::Request& req, httplib::Response& res) {
    const auto account = signedIn(req, res);
    if (!account) return;
    const auto info = store_->saveInfo(account->id);
    if (!info) return refuse(res, 404, "no cloud save yet");
    reply(res, 200, saveJson(*info));
  });

  http.Put("/v1/save", [this, signedIn](const httplib::Request& req, httplib::Response& res) {
    const auto account = signedIn(req, res);
    if (!account) return;
    // The fallback -1 lies outside the range and marks a missing parameter, which is refused
    // below. The upper end leaves room for the store to add 1 to the version.
    const auto replaces = intParam(req, "replaces", -1, 0, std::numeric_limits<std::int64_t>::max() - 1);
    if (!replaces || *replaces < 0) return refuse(res, 400, "\"replaces\" is the version this save replaces (0: none)");
    const std::string device = req.has_param("device") ? req.get_param_value("device") : "device";
    if (!validate::device(device)) return refuse(res, 400, "\"device\" has 1 to 40 letters, digits, spaces, '-', '_' or '.'");
    std::string error;
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(req.body.data()), req.body.size());
    const auto set = persistence::readArchive(bytes, error);
    if (!set) return refuse(res, 400, "not a save archive of this game: " + error);
    // The balance comes out of the archive itself, so the one shown for a save matches its bytes.
    const RigRate rig = rigRate(*set);
    // If two devices both replace version 7, the first is stored as version 8 and the second gets
    // nothing here, hence the 409.
    const auto stored = store_->putSave(account->id, *replaces, req.body, rig.balance, device, clock_.now());
    if (stored) return reply(res, 200, saveJson(*stored));
    // Another device saved since: both rigs, for the player to choose.
    json conflict = {{"error", "another device saved since"}, {"yours", {{"balance", rig.balance}, {"device", device}}}};
    // Read after putSave has let go of its lock, so it may already show a later save. It is absent
    // when the account has no save at all, as when a client names version 3 for an empty account.
    if (const auto current = store_->saveInfo(account->id)) conflict["current"] = saveJson(*current);
    reply(res, 409, conflict);
  });
}

}  // namespace coinrig::server
