// The desktop's games service against the real server: sign-in, a second device linked by
// its code, scores and the rank shown, cloud saves and their conflict, a server that cannot
// be reached. Outcomes come through the scheduler, as in the game's frame loop.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <thread>

#include "LocalServices.h"
#include "coinrig/platform/Log.h"
#include "coinrig/platform/OnlineGames.h"
#include "coinrig/platform/Scheduler.h"
#include "persistence/SaveSet.h"
#include "nrbf/SnapshotRecords.h"
#include "server/Clock.h"
#include "server/Service.h"

namespace coinrig::server {
extern test::LocalServices* services;

namespace {

using platform::OnlineGamesService;
namespace fs = std::filesystem;

// The frame loop's part: callbacks in the order of their due times, run when the test
// moves its clock.
class TestScheduler final : public platform::Scheduler {
 public:
  void schedule(platform::Ticks delay, std::function<void()> callback) override {
    due_.push_back({now_ + delay, std::move(callback)});
  }
  void step() {
    now_ += platform::kTicksPerSecond / 20;
    std::deque<Entry> later;
    std::deque<Entry> ready;
    for (Entry& entry : due_) (entry.at <= now_ ? ready : later).push_back(std::move(entry));
    due_ = std::move(later);
    for (Entry& entry : ready) entry.callback();
  }

 private:
  struct Entry {
    platform::Ticks at;
    std::function<void()> callback;
  };
  platform::Ticks now_ = 0;
  std::deque<Entry> due_;
};

std::vector<std::uint8_t> archive(double balance) {
  persistence::FileSet set;
  set.emplace("score.data", persistence::encodeRecord(persistence::ScoreData{balance, balance}));
  return persistence::writeArchive(set, 1'800'000'000);
}

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServiceConfig config;
    config.database = services->database();
    config.redisPort = services->redisPort();
    config.port = 0;
    config.threads = 4;
    config.boards = {board};
    service = std::make_unique<Service>(config, clock);
    service->start();
    thread = std::thread([this] { service->run(); });
    std::string pattern = (fs::temp_directory_path() / "coinrig-client-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override {
    service->stop();
    thread.join();
    fs::remove_all(root);
  }

  std::unique_ptr<OnlineGamesService> device(const std::string& name, const std::string& server = {}) {
    fs::create_directories(root / name);
    return std::make_unique<OnlineGamesService>(
        scheduler, log, OnlineGamesService::Options{server.empty() ? service->url() : server, root / name, name, 0},
        platform::makeCurlTransport(server.empty() ? service->url() : server));
  }
  // Runs the frame loop's part until `done` holds, for at most ten seconds of real time.
  template <class Condition>
  bool until(Condition done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      scheduler.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  bool logged(const std::string& text) const {
    for (const std::string& line : log.lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  const std::string board = "coinrig_client_board";
  ManualClock clock{fromCivil(2027, 1, 6)};
  std::unique_ptr<Service> service;
  std::thread thread;
  TestScheduler scheduler;
  platform::MemoryLog log;
  fs::path root;
};

TEST_F(ClientTest, SignsInRanksAndLinksASecondDevice) {
  auto desk = device("desk");
  EXPECT_FALSE(desk->isAuthenticated());
  int outcomes = 0;
  bool signedIn = false;
  desk->authenticate(false, [&](bool success) {
    ++outcomes;
    signedIn = success;
  });
  ASSERT_TRUE(until([&] { return outcomes == 1; }));
  EXPECT_TRUE(signedIn);
  EXPECT_TRUE(desk->isAuthenticated());

  // The token is kept for the owner alone.
  struct stat info {};
  ASSERT_EQ(::stat((root / "desk" / "online.json").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  clock.advance(60'000);
  bool reported = false;
  desk->reportScore(250, board, [&](bool success) { reported = success; });
  desk->showLeaderboard();
  ASSERT_TRUE(until([&] { return desk->rankText() == "#1"; })) << desk->rankText();
  EXPECT_TRUE(reported);
  ASSERT_EQ(desk->board().top.size(), 1u);
  EXPECT_EQ(desk->board().top[0].score, 250);

  desk->choosePeriod(platform::BoardPeriod::Week);
  ASSERT_TRUE(until([&] { return desk->board().loaded; }));
  EXPECT_EQ(desk->rankText(), "#1");

  desk->requestLinkCode();
  ASSERT_TRUE(until([&] { return !desk->linkCode().empty(); }));
  auto phone = device("phone");
  bool linked = false;
  phone->link(desk->linkCode(), [&](bool success) { linked = success; });
  ASSERT_TRUE(until([&] { return phone->isAuthenticated(); }));
  EXPECT_TRUE(linked);
  phone->reportScore(100, board, nullptr);
  phone->showLeaderboard();
  ASSERT_TRUE(until([&] { return phone->board().loaded; }));
  EXPECT_EQ(phone->rankText(), "#1") << "the same account: its best is the desk's";

  // Signing out forgets the token here only; a new launch stays signed out.
  phone->signOut();
  EXPECT_FALSE(phone->isAuthenticated());
  phone = device("phone");
  EXPECT_FALSE(phone->isAuthenticated());
  desk = device("desk");
  EXPECT_TRUE(desk->isAuthenticated());
}

TEST_F(ClientTest, ASaveFromAnotherDeviceIsAConflictWithBothRigs) {
  auto desk = device("desk");
  desk->authenticate(false, nullptr);
  ASSERT_TRUE(until([&] { return desk->isAuthenticated(); }));
  desk->requestLinkCode();
  ASSERT_TRUE(until([&] { return !desk->linkCode().empty(); }));
  auto phone = device("phone");
  phone->link(desk->linkCode(), nullptr);
  ASSERT_TRUE(until([&] { return phone->isAuthenticated() && phone->pending() == 0; }));

  const std::vector<std::uint8_t> deskRig = archive(5000);
  desk->uploadSave(deskRig, 5000);
  ASSERT_TRUE(until([&] { return desk->saveVersion() == 1; }));

  phone->uploadSave(archive(12), 12);
  ASSERT_TRUE(until([&] { return phone->conflict().has_value(); }));
  EXPECT_EQ(phone->conflict()->theirs.device, "desk");
  EXPECT_EQ(phone->conflict()->theirs.balance, 5000);
  EXPECT_EQ(phone->conflict()->ourBalance, 12);

  // A rig the game refuses to install leaves the choice open and nothing adopted.
  int offered = 0;
  phone->takeTheirs([&](std::vector<std::uint8_t>) {
    ++offered;
    return false;
  });
  ASSERT_TRUE(until([&] { return offered == 1 && !phone->choosing(); }));
  EXPECT_TRUE(phone->conflict());
  EXPECT_EQ(phone->saveVersion(), 0);

  // The phone takes the desk's rig: the very bytes the desk sent, and its version.
  std::vector<std::uint8_t> taken;
  phone->takeTheirs([&](std::vector<std::uint8_t> bytes) {
    taken = std::move(bytes);
    return true;
  });
  ASSERT_TRUE(until([&] { return !taken.empty(); }));
  EXPECT_EQ(taken, deskRig);
  EXPECT_FALSE(phone->conflict());
  EXPECT_EQ(phone->saveVersion(), 1);
  phone->uploadSave(archive(5100), 5100);
  ASSERT_TRUE(until([&] { return phone->saveVersion() == 2; }));

  // The desk, behind now, chooses its own rig: it goes up over the phone's.
  desk->uploadSave(archive(5050), 5050);
  ASSERT_TRUE(until([&] { return desk->conflict().has_value(); }));
  std::vector<std::uint8_t> kept;
  desk->keepOurs([&](std::vector<std::uint8_t> theirs) { kept = std::move(theirs); });
  ASSERT_TRUE(until([&] { return desk->saveVersion() == 3; }));
  EXPECT_EQ(kept, archive(5100)) << "the phone's rig, handed over to be kept as a backup";

  // Uploads close together go one after the other: the second names the first's version.
  desk->uploadSave(archive(6000), 6000);
  desk->uploadSave(archive(6001), 6001);
  ASSERT_TRUE(until([&] { return desk->pending() == 0; }));
  EXPECT_FALSE(desk->conflict()) << "a device is never in conflict with itself";
  EXPECT_EQ(desk->saveVersion(), 5);
}

TEST_F(ClientTest, AServerThatCannotBeReachedLeavesTheGamePlayingAndIsTriedAgain) {
  // A port nothing listens on: one the system just handed out and took back.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(probe);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  auto desk = device("away", url);
  bool called = false;
  desk->authenticate(false, [&](bool) { called = true; });
  // Each step of the frame loop returns at once while the request is tried again.
  const auto before = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) scheduler.step();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
  ASSERT_TRUE(until([&] { return logged("trying again in 1 s"); }));
  EXPECT_FALSE(called);
  EXPECT_FALSE(desk->isAuthenticated());
}

}  // namespace
}  // namespace coinrig::server
