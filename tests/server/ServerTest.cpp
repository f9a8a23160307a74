// The online service against a real PostgreSQL and Redis: sign-in, a second device, scores
// and their check, the boards and their weekly reset, cloud saves, hostile requests.

#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "LocalServices.h"
#include "persistence/SaveSet.h"
#include "nrbf/SnapshotRecords.h"
#include "server/Clock.h"
#include "server/Redis.h"
#include "server/Service.h"

namespace coinrig::server {

// One PostgreSQL and Redis for every test of the program (ClientTest.cpp uses them too).
test::LocalServices* services = nullptr;

namespace {

using json = nlohmann::json;
using persistence::FileSet;

class ServicesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { services = new test::LocalServices(); }
  void TearDown() override {
    delete services;
    services = nullptr;
  }
};
const auto* const environment = ::testing::AddGlobalTestEnvironment(new ServicesEnvironment);

constexpr UnixMillis kSecond = 1000;
constexpr UnixMillis kMinute = 60 * kSecond;

FileSet rig(double score, int cpusOwned) {
  FileSet set;
  const auto bytes = [](const auto& record) { return persistence::encodeRecord(record); };
  set.emplace("score.data", bytes(persistence::ScoreData{score, score}));
  if (cpusOwned > 0) {
    persistence::CPUShopData cpu;
    cpu.bought = persistence::BoolArray(50, false);
    cpu.owned = persistence::Int32Array(50, 0);
    (*cpu.bought)[49] = true;  // the top processor, 50 coins a second each
    (*cpu.owned)[49] = cpusOwned;
    set.emplace("cpuShop.data", bytes(cpu));
  }
  return set;
}

std::string archiveOf(const FileSet& set) {
  const std::vector<std::uint8_t> bytes = persistence::writeArchive(set, 1'800'000'000);
  return {bytes.begin(), bytes.end()};
}

// One server per test on a port of its own, with a clock the test sets, and boards no other
// test writes to.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    board = "board_" + name;
    ServiceConfig config;
    config.database = services->database();
    config.redisPort = services->redisPort();
    config.port = 0;
    config.threads = 4;
    config.boards = {board};
    configure(config);
    service = std::make_unique<Service>(config, clock);
    service->start();
    thread = std::thread([this] { service->run(); });
    client = std::make_unique<httplib::Client>(service->url());
    client->set_read_timeout(10);
  }
  void TearDown() override {
    if (!thread.joinable()) return;
    service->stop();
    thread.join();
  }
  virtual void configure(ServiceConfig&) {}

  struct Answer {
    int status = 0;
    json body;
    std::string raw;
  };
  static Answer answer(const httplib::Result& result) {
    if (!result) return {0, nullptr, {}};
    return {result->status, json::parse(result->body, nullptr, false), result->body};
  }
  static httplib::Headers auth(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

  Answer post(const std::string& path, const json& body, const std::string& token = {}) {
    return answer(client->Post(path.c_str(), token.empty() ? httplib::Headers{} : auth(token), body.dump(),
                               "application/json"));
  }
  Answer get(const std::string& path, const std::string& token = {}) {
    return answer(client->Get(path.c_str(), token.empty() ? httplib::Headers{} : auth(token)));
  }
  Answer putSave(const std::string& token, std::int64_t replaces, const std::string& device, const std::string& archive) {
    const std::string path = "/v1/save?replaces=" + std::to_string(replaces) + "&device=" + device;
    return answer(client->Put(path.c_str(), auth(token), archive, "application/x-tar"));
  }
  // A new account: its token.
  std::string signUp(const std::string& name) {
    const Answer created = post("/v1/accounts", {{"name", name}});
    EXPECT_EQ(created.status, 201) << created.raw;
    return created.body.value("token", "");
  }
  Answer submit(const std::string& token, std::int64_t score) {
    return post("/v1/scores", {{"board", board}, {"score", score}}, token);
  }
  Answer view(const std::string& period, const std::string& token = {}, int top = 10, int around = 1) {
    return get("/v1/boards/" + board + "?period=" + period + "&top=" + std::to_string(top) +
                   "&around=" + std::to_string(around),
               token);
  }

  ManualClock clock{fromCivil(2027, 1, 6)};  // a Wednesday
  std::string board;
  std::unique_ptr<Service> service;
  std::thread thread;
  std::unique_ptr<httplib::Client> client;
};

TEST_F(ServerTest, HealthAnswers) {
  const Answer health = get("/v1/health");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body["store"], true);
  EXPECT_EQ(health.body["boards"], "redis");
}

TEST_F(ServerTest, SignInAndALinkCodeSignsASecondDeviceInOnce) {
  const std::string first = signUp("Ada Miner");
  ASSERT_EQ(first.size(), 64u);
  const Answer me = get("/v1/account", first);
  ASSERT_EQ(me.status, 200);
  EXPECT_EQ(me.body["name"], "Ada Miner");

  const Answer code = post("/v1/account/link-code", json::object(), first);
  ASSERT_EQ(code.status, 200) << code.raw;
  const std::string shown = code.body["code"];
  ASSERT_EQ(shown.size(), 9u);
  EXPECT_EQ(shown[4], '-');

  // Typed on the second device in lower case, without the dash.
  std::string typed = shown.substr(0, 4) + shown.substr(5);
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const Answer linked = post("/v1/link", {{"code", typed}});
  ASSERT_EQ(linked.status, 200) << linked.raw;
  const std::string second = linked.body["token"];
  EXPECT_NE(second, first);
  EXPECT_EQ(get("/v1/account", second).body["id"], me.body["id"]);
  EXPECT_EQ(post("/v1/link", {{"code", shown}}).status, 404) << "a code signs in one device only";

  // A code not used in time no longer works.
  const std::string late = post("/v1/account/link-code", json::object(), first).body["code"];
  clock.advance(11 * kMinute);
  EXPECT_EQ(post("/v1/link", {{"code", late}}).status, 404);
}

TEST_F(ServerTest, BoardShowsTopEntriesThePlayersRankAndItsNeighbours) {
  std::vector<std::string> tokens;
  for (int i = 0; i < 6; ++i) tokens.push_back(signUp("Player " + std::to_string(i)));
  clock.advance(10 * kMinute);
  for (int i = 0; i < 6; ++i) {
    const Answer sent = submit(tokens[static_cast<std::size_t>(i)], 100 * (i + 1));
    ASSERT_EQ(sent.status, 200) << sent.raw;
    EXPECT_EQ(sent.body["verified"], true);
  }
  // Player 2 (300) is fourth: 600, 500, 400, 300.
  const Answer shown = view("all", tokens[2], 3, 1);
  ASSERT_EQ(shown.status, 200) << shown.raw;
  ASSERT_EQ(shown.body["top"].size(), 3u);
  EXPECT_EQ(shown.body["top"][0]["name"], "Player 5");
  EXPECT_EQ(shown.body["top"][0]["score"], 600);
  EXPECT_EQ(shown.body["top"][2]["rank"], 3);
  EXPECT_EQ(shown.body["player"]["rank"], 4);
  EXPECT_EQ(shown.body["player"]["name"], "Player 2");
  ASSERT_EQ(shown.body["around"].size(), 3u);
  EXPECT_EQ(shown.body["around"][0]["name"], "Player 3");
  EXPECT_EQ(shown.body["around"][2]["name"], "Player 1");

  // A lower score later changes nothing; a higher one moves the player up.
  clock.advance(10 * kMinute);
  ASSERT_EQ(submit(tokens[2], 50).body["verified"], true);
  EXPECT_EQ(view("all", tokens[2]).body["player"]["rank"], 4);
  ASSERT_EQ(submit(tokens[2], 700).body["verified"], true);
  EXPECT_EQ(view("all", tokens[2]).body["player"]["rank"], 1);

  // A rename shows on the board.
  ASSERT_EQ(answer(client->Put("/v1/account", auth(tokens[2]), json{{"name", "Top Miner"}}.dump(), "application/json")).status, 200);
  EXPECT_EQ(view("all").body["top"][0]["name"], "Top Miner");
}

TEST_F(ServerTest, WeeklyBoardStartsAgainOnMondayAtMidnightUtc) {
  clock.set(fromCivil(2027, 1, 10) + 23 * 60 * kMinute);  // Sunday 23:00
  const std::string token = signUp("Week Miner");
  clock.advance(59 * kMinute);
  ASSERT_EQ(submit(token, 1000).body["verified"], true);
  Answer week = view("week", token);
  EXPECT_EQ(week.body["key"], "week:2027-01-04");
  EXPECT_EQ(week.body["player"]["rank"], 1);
  EXPECT_EQ(week.body["resets"], fromCivil(2027, 1, 11));

  clock.set(fromCivil(2027, 1, 11));  // Monday 00:00
  week = view("week", token);
  EXPECT_EQ(week.body["key"], "week:2027-01-11");
  EXPECT_TRUE(week.body["player"].is_null());
  EXPECT_TRUE(week.body["top"].empty());
  EXPECT_EQ(view("all", token).body["player"]["score"], 1000) << "the all-time board keeps it";

  clock.advance(kMinute);
  ASSERT_EQ(submit(token, 1200).body["verified"], true);
  EXPECT_EQ(view("week", token).body["player"]["score"], 1200);
}

TEST_F(ServerTest, ScoreBeyondWhatTheRigCanEarnIsKeptUnverifiedAndNotRanked) {
  const std::string token = signUp("Honest Miner");
  ASSERT_EQ(putSave(token, 0, "desk", archiveOf(rig(0, 0))).status, 200);
  // The fresh rig earns at most 1.5 × (3 + 1) = 6 coins a second: ten minutes give 3,600 and
  // a few seconds of grace.
  clock.advance(10 * kMinute);
  Answer sent = submit(token, 1'000'000);
  ASSERT_EQ(sent.status, 200) << sent.raw;
  EXPECT_EQ(sent.body["verified"], false);
  EXPECT_TRUE(view("all", token).body["player"].is_null()) << "unranked";
  sent = submit(token, 3'600);
  EXPECT_EQ(sent.body["verified"], true);
  EXPECT_EQ(view("all", token).body["player"]["score"], 3'600);

  // A rig with twenty top processors earns 1.5 × (3 + 1000 + 1) a second: it may grow faster.
  ASSERT_EQ(putSave(token, 1, "desk", archiveOf(rig(3'600, 20))).status, 200);
  clock.advance(10 * kMinute);
  EXPECT_EQ(submit(token, 3'600 + 1'506 * 600 + 1'000'000).body["verified"], false);
  EXPECT_EQ(submit(token, 3'600 + 1'506 * 600).body["verified"], true);
}

TEST_F(ServerTest, CloudSaveConflictAnswersWithBothRigs) {
  const std::string desk = signUp("Two Devices");
  const std::string code = post("/v1/account/link-code", json::object(), desk).body["code"];
  const std::string phone = post("/v1/link", {{"code", code}}).body["token"];
  EXPECT_EQ(get("/v1/save", desk).status, 404);

  const std::string first = archiveOf(rig(1234.5, 0));
  Answer saved = putSave(desk, 0, "desk", first);
  ASSERT_EQ(saved.status, 200) << saved.raw;
  EXPECT_EQ(saved.body["version"], 1);

  // The phone still thinks there is no save: refused, with both rigs to choose from.
  clock.advance(kMinute);
  const Answer conflict = putSave(phone, 0, "phone", archiveOf(rig(99.0, 0)));
  ASSERT_EQ(conflict.status, 409) << conflict.raw;
  EXPECT_EQ(conflict.body["current"]["version"], 1);
  EXPECT_EQ(conflict.body["current"]["balance"], 1234.5);
  EXPECT_EQ(conflict.body["current"]["device"], "desk");
  EXPECT_EQ(conflict.body["yours"]["balance"], 99.0);
  EXPECT_EQ(conflict.body["yours"]["device"], "phone");

  // It takes the desk's set, unchanged to the byte, then saves over it.
  const auto download = client->Get("/v1/save", auth(phone));
  ASSERT_TRUE(download);
  ASSERT_EQ(download->status, 200);
  EXPECT_EQ(download->body, first);
  EXPECT_EQ(download->get_header_value("X-Save-Version"), "1");
  EXPECT_EQ(putSave(phone, 1, "phone", archiveOf(rig(1300, 0))).body["version"], 2);
  EXPECT_EQ(get("/v1/save/info", desk).body["device"], "phone");
}

TEST_F(ServerTest, HostileRequestsAreRefusedAndChangeNothing) {
  const std::string token = signUp("Careful Miner");
  struct Case {
    const char* what;
    httplib::Result result;
    int status;
  };
  const std::string unknown(64, 'a');
  const std::string huge(17 * 1024 * 1024, 'x');
  std::string damaged = archiveOf(rig(10, 0));
  damaged[damaged.size() / 2] ^= 0x40;
  const Case cases[] = {
      {"no token", client->Get("/v1/account"), 401},
      {"a malformed token", client->Get("/v1/account", auth("' OR 1=1 --")), 401},
      {"an unknown token", client->Get("/v1/account", auth(unknown)), 401},
      {"SQL in a name", client->Post("/v1/accounts", R"({"name": "x'); DROP TABLE accounts; --"})", "application/json"), 400},
      {"a name too long", client->Post("/v1/accounts", json{{"name", std::string(25, 'a')}}.dump(), "application/json"), 400},
      {"a name that is a number", client->Post("/v1/accounts", R"({"name": 12345})", "application/json"), 400},
      {"not JSON", client->Post("/v1/scores", auth(token), "{score:", "application/json"), 400},
      {"a negative score", client->Post("/v1/scores", auth(token), json{{"board", board}, {"score", -5}}.dump(), "application/json"), 400},
      {"a fractional score", client->Post("/v1/scores", auth(token), json{{"board", board}, {"score", 1.5}}.dump(), "application/json"), 400},
      {"a score past 64 bits", client->Post("/v1/scores", auth(token), R"({"board": ")" + board + R"(", "score": 18446744073709551615})", "application/json"), 400},
      {"an unknown board", client->Post("/v1/scores", auth(token), json{{"board", "other"}, {"score", 5}}.dump(), "application/json"), 400},
      {"a board named with SQL", client->Get("/v1/boards/x';--"), 404},
      {"a body over 16 MiB", client->Put("/v1/save?replaces=0", auth(token), huge, "application/x-tar"), 413},
      {"a damaged archive", client->Put("/v1/save?replaces=0", auth(token), damaged, "application/x-tar"), 400},
      {"no archive at all", client->Put("/v1/save?replaces=0", auth(token), "not a tar", "application/x-tar"), 400},
      {"a device with quotes", client->Put("/v1/save?replaces=0&device=a'b", auth(token), archiveOf(rig(1, 0)), "application/x-tar"), 400},
      {"a version that is not a number", client->Put("/v1/save?replaces=1;DROP", auth(token), archiveOf(rig(1, 0)), "application/x-tar"), 400},
      {"too many neighbours", client->Get(("/v1/boards/" + board + "?around=1000000").c_str()), 400},
      {"an unknown link code", client->Post("/v1/link", R"({"code": "AAAA-AAAA"})", "application/json"), 404},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.result) << c.what;
    EXPECT_EQ(c.result->status, c.status) << c.what << ": " << c.result->body;
    const json body = json::parse(c.result->body, nullptr, false);
    EXPECT_TRUE(body.is_object() && body.contains("error")) << c.what << ": " << c.result->body;
  }
  // A name with SQL's words but only allowed characters is a name like any other.
  const std::string odd = signUp("DROP TABLE accounts");
  EXPECT_EQ(get("/v1/account", odd).body["name"], "DROP TABLE accounts");
  EXPECT_EQ(get("/v1/account", token).status, 200);
  EXPECT_EQ(get("/v1/save", token).status, 404) << "no refused archive was stored";
}

class PageOriginServerTest : public ServerTest {
  void configure(ServiceConfig& config) override { config.allowedOrigins = {"http://127.0.0.1:5000"}; }
};

// The page's origin may read answers and send its token; any other origin is given no leave,
// and nothing says "any origin" or invites credentials.
TEST_F(PageOriginServerTest, OnlyConfiguredOriginsMayCallFromAPage) {
  const std::string token = signUp("Page Miner");
  struct Case {
    const char* origin;
    bool allowed;
  };
  for (const Case& c : {Case{"http://127.0.0.1:5000", true}, Case{"http://127.0.0.1:5001", false},
                        Case{"https://127.0.0.1:5000", false}, Case{"null", false}}) {
    SCOPED_TRACE(c.origin);
    const auto preflight = client->Options("/v1/save", {{"Origin", c.origin},
                                                       {"Access-Control-Request-Method", "PUT"},
                                                       {"Access-Control-Request-Headers", "authorization,content-type"}});
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, c.allowed ? 204 : 403);
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), c.allowed ? c.origin : "");
    if (c.allowed) {
      EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
      EXPECT_NE(preflight->get_header_value("Access-Control-Allow-Methods").find("PUT"), std::string::npos);
    }
    EXPECT_FALSE(preflight->has_header("Access-Control-Allow-Credentials"));

    auto headers = auth(token);
    headers.emplace("Origin", c.origin);
    const auto account = client->Get("/v1/account", headers);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->status, 200) << "the origin decides what a browser may read, not what the server does";
    EXPECT_EQ(account->get_header_value("Access-Control-Allow-Origin"), c.allowed ? c.origin : "");
    EXPECT_EQ(account->get_header_value("Vary"), "Origin");
    if (c.allowed) {
      EXPECT_NE(account->get_header_value("Access-Control-Expose-Headers").find("X-Save-Version"), std::string::npos);
    }
  }
  const auto plain = client->Get("/v1/health");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->has_header("Access-Control-Allow-Origin")) << "a request from no page needs no leave";
}

class RateLimitedServerTest : public ServerTest {
  void configure(ServiceConfig& config) override {
    config.perTokenPerMinute = 1;
    config.tokenBurst = 3;
    config.accountsPerAddressPerMinute = 2;
  }
};

TEST_F(RateLimitedServerTest, TooManyRequestsPerTokenAndNewAccountsPerAddressAreRefused) {
  const std::string token = signUp("Busy Miner");
  signUp("Busy Miner Two");
  EXPECT_EQ(post("/v1/accounts", json::object()).status, 429);
  int refused = 0;
  for (int i = 0; i < 5; ++i) refused += get("/v1/account", token).status == 429 ? 1 : 0;
  EXPECT_EQ(refused, 2);
}

TEST_F(ServerTest, BoardsAnswerWithoutRedisAndAreRebuiltWhenItReturns) {
  std::vector<std::string> tokens;
  for (int i = 0; i < 3; ++i) tokens.push_back(signUp("Kept " + std::to_string(i)));
  clock.advance(10 * kMinute);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(submit(tokens[static_cast<std::size_t>(i)], 10 + i).body["verified"], true);

  // Redis emptied: the boards are filled again from PostgreSQL.
  RedisConnection(std::string("127.0.0.1"), services->redisPort(), std::chrono::milliseconds(500)).command({"FLUSHALL"});
  Answer shown = view("all", tokens[0]);
  EXPECT_EQ(shown.body["player"]["rank"], 3) << shown.raw;
  EXPECT_EQ(shown.body["top"][0]["name"], "Kept 2");

  // Redis gone: scores are still taken and the board answers from PostgreSQL.
  try {
    RedisConnection(std::string("127.0.0.1"), services->redisPort(), std::chrono::milliseconds(500)).command({"SHUTDOWN", "NOSAVE"});
  } catch (const RedisError&) {
    // The connection ends with the server.
  }
  clock.advance(kMinute);
  ASSERT_EQ(submit(tokens[0], 100).body["verified"], true);
  shown = view("all", tokens[0]);
  EXPECT_EQ(shown.body["player"]["rank"], 1) << shown.raw;
  EXPECT_EQ(get("/v1/health").body["boards"], "postgresql");

  // Back, empty: rebuilt, the score sent while it was away included.
  services->restartRedis();
  for (int i = 0; i < 100 && get("/v1/health").body["boards"] != "redis"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(get("/v1/health").body["boards"], "redis");
  shown = view("all", tokens[0]);
  EXPECT_EQ(shown.body["player"]["rank"], 1) << shown.raw;
  EXPECT_EQ(shown.body["top"][1]["name"], "Kept 2");
}

}  // namespace
}  // namespace coinrig::server
