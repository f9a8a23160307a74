// `coinrig script --server URL` against the real server: the game signs in by itself, its
// rank and a link code come up in the leaderboard overlay, on either tab; a rig saved by
// another device since comes up beside this one for the player to choose.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "LocalServices.h"
#include "persistence/SaveSet.h"
#include "server/Clock.h"
#include "server/Service.h"

namespace coinrig::server {
extern test::LocalServices* services;

namespace {

using json = nlohmann::json;

std::vector<json> runScript(const std::string& url, const std::filesystem::path& dir, const std::string& script) {
  const std::filesystem::path file = dir / "script.txt";
  std::ofstream(file) << script;
  const std::string command = std::string("'") + COINRIG_EXECUTABLE + "' script --server " + url + " --data-dir '" +
                              (dir / "game").string() + "' '" + file.string() + "'";
  std::vector<json> lines;
  FILE* out = ::popen(command.c_str(), "r");
  if (out == nullptr) return lines;
  char buffer[65536];
  while (std::fgets(buffer, sizeof buffer, out) != nullptr) lines.push_back(json::parse(buffer, nullptr, false));
  ::pclose(out);
  return lines;
}

TEST(ScriptOnline, TheOverlayShowsTheRankAndALinkCode) {
  ServiceConfig config;
  config.database = services->database();
  config.redisPort = services->redisPort();
  config.port = 0;
  config.threads = 4;
  SystemClock clock;
  Service service(config, clock);
  service.start();
  std::thread thread([&] { service.run(); });
  std::string pattern = (std::filesystem::temp_directory_path() / "coinrig-script-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;

  const std::vector<json> out = runScript(service.url(), dir,
                                          "launch main\nadvance 1\ngames wait\nadvance 12\ngames wait\n"
                                          "tap leaderboard_button\nadvance 1\ngames wait\nadvance 0.1\n"
                                          "element leaderboard_rank\ntap account_link_code\ngames wait\nadvance 0.1\n"
                                          "element account_link_code\ntap leaderboard_tab_week\ngames wait\n"
                                          "advance 0.1\nelement leaderboard_rank\nelement leaderboard_row_1\n");
  service.stop();
  thread.join();

  std::vector<std::string> texts;
  for (const json& line : out) {
    if (line.is_object() && line.contains("element")) texts.push_back(line.value("text", ""));
    EXPECT_FALSE(line.is_object() && line.contains("error")) << line.dump();
  }
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "#1");
  EXPECT_EQ(texts[1].rfind("Link code: ", 0), 0u) << texts[1];
  EXPECT_EQ(texts[1].size(), std::string("Link code: ABCD-EFGH").size()) << texts[1];
  EXPECT_EQ(texts[2], "#1") << "this week's board";
  EXPECT_EQ(texts[3].rfind("1. Miner ", 0), 0u) << texts[3];
  const auto mode = std::filesystem::status(dir / "game" / "online.json").permissions();
  EXPECT_EQ(mode & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::remove_all(dir);
}

class ScriptConflict : public ::testing::Test {
 protected:
  void SetUp() override {
    ServiceConfig config;
    config.database = services->database();
    config.redisPort = services->redisPort();
    config.port = 0;
    config.threads = 4;
    service = std::make_unique<Service>(config, clock);
    service->start();
    thread = std::thread([this] { service->run(); });
    std::string pattern = (std::filesystem::temp_directory_path() / "coinrig-conflict-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override {
    service->stop();
    thread.join();
    std::filesystem::remove_all(root);
  }
  // A device's folder holding `scoreFixture` as its balance.
  std::filesystem::path device(const std::string& name, const std::string& scoreFixture) {
    const std::filesystem::path dir = root / name;
    std::filesystem::create_directories(dir / "game");
    std::filesystem::copy_file(std::filesystem::path(COINRIG_SOURCE_DIR) / "tests/fixtures/saves" / scoreFixture,
                               dir / "game" / "score.data");
    return dir;
  }
  static json games(const std::vector<json>& out, std::size_t nth) {
    for (const json& line : out) {
      if (line.is_object() && line.contains("games") && nth-- == 0) return line["games"];
    }
    return nullptr;
  }
  static json element(const std::vector<json>& out, const std::string& name, std::size_t nth = 0) {
    for (const json& line : out) {
      if (line.is_object() && line.value("element", "") == name && nth-- == 0) return line;
    }
    return nullptr;
  }

  SystemClock clock;
  std::unique_ptr<Service> service;
  std::thread thread;
  std::filesystem::path root;
};

TEST_F(ScriptConflict, BothRigsComeUpAndTheOneTakenIsCheckedAndInstalledWithABackup) {
  // The desk signs in and saves its rig.
  const std::filesystem::path desk = device("desk", "ScoreData_sample.data");
  const std::vector<json> first = runScript(service->url(), desk, "launch main\nadvance 1\ngames wait\nadvance 0.1\ngames wait\n");
  ASSERT_EQ(games(first, 1).value("saveVersion", 0), 1) << games(first, 1).dump();
  json account = json::parse(std::ifstream(desk / "game" / "online.json"));

  // The phone, signed into the same account, has a rig of its own and never saw the desk's.
  const std::filesystem::path phone = device("phone", "ScoreData_default.data");
  account["saveVersion"] = 0;
  std::ofstream(phone / "game" / "online.json") << account.dump();
  const std::vector<json> out = runScript(
      service->url(), phone,
      "launch main\nadvance 1\ngames wait\nadvance 0.1\ngames wait\nelement cloud_conflict\n"
      "element cloud_ours_device\nelement cloud_theirs_device\nelement cloud_theirs_balance\nelement cloud_theirs_saved\n"
      "tap cloud_take_theirs\ngames wait\nadvance 0.1\nelement cloud_conflict\ninspect Score\n");
  for (const json& line : out) EXPECT_FALSE(line.is_object() && line.contains("error")) << line.dump();
  const json conflict = games(out, 1).value("conflict", json());
  ASSERT_TRUE(conflict.is_object()) << games(out, 1).dump();
  EXPECT_EQ(conflict.value("device", ""), "script");  // the name `coinrig script` gives its saves
  EXPECT_TRUE(element(out, "cloud_conflict").value("shown", false));
  EXPECT_EQ(element(out, "cloud_ours_device").value("text", ""), "script");
  EXPECT_EQ(element(out, "cloud_theirs_device").value("text", ""), "script");
  EXPECT_NE(element(out, "cloud_theirs_balance").value("text", "").find(" coins"), std::string::npos);
  EXPECT_EQ(element(out, "cloud_theirs_saved").value("text", "").rfind("Saved 20", 0), 0u)
      << element(out, "cloud_theirs_saved").dump();

  // Taken: the desk's balance is the phone's now, the phone's own rig a backup, and the
  // choice is gone.
  EXPECT_FALSE(element(out, "cloud_conflict", 1).value("shown", true));
  const json score = [&] {
    for (const json& line : out) {
      if (line.is_object() && line.value("inspect", "") == "Score") return line["fields"];
    }
    return json();
  }();
  ASSERT_TRUE(score.is_object());
  EXPECT_GE(score.value("score", 0.0), conflict.value("balance", 0.0));
  EXPECT_FALSE(games(out, 2).contains("conflict"));
  EXPECT_EQ(games(out, 2).value("saveVersion", 0), conflict.value("version", -1)) << "the version taken";
  const auto backups = persistence::listBackups(phone / "game");
  ASSERT_FALSE(backups.empty());
  EXPECT_EQ(backups[0].reason, "import") << "the phone's own rig, kept";
}

// The player's name, typed on the game's own keys, is checked before it goes up and then
// shown in the board's rows; a code from another device signs this one into that account.
TEST_F(ScriptConflict, ANameTypedOnTheKeysIsCheckedAndShownInTheRows) {
  const std::filesystem::path desk = device("desk", "ScoreData_default.data");
  std::string erase;
  for (int i = 0; i < 12; ++i) erase += "tap name_erase\n";
  const std::vector<json> out = runScript(
      service->url(), desk,
      "launch main\nadvance 1\ngames wait\nadvance 12\ngames wait\ntap leaderboard_button\nadvance 1\ngames wait\n"
      "advance 0.1\ntap account_name\n" + erase +
      "tap name_key_R\ntap name_key_I\nadvance 0.1\ntap name_accept\nelement name_hint\nelement name_overlay\n"
      "tap name_key_G\ntap name_key_space\ntap name_shift\ntap name_key_B\ntap name_key_O\ntap name_shift\n"
      "tap name_key_S\nelement name_field\ntap name_accept\ngames wait\nadvance 0.1\nelement name_overlay\n"
      "element account_name\nelement leaderboard_row_1\nelement leaderboard_row_2\nelement leaderboard_row_3\n"
      "element leaderboard_row_4\nelement leaderboard_row_5\ntap account_link_code\ngames wait\nadvance 0.1\n"
      "element account_link_code\n");
  for (const json& line : out) EXPECT_FALSE(line.is_object() && line.contains("error")) << line.dump();
  EXPECT_EQ(element(out, "name_hint").value("text", ""), "A name has 3 to 24 letters, digits, spaces, - _ .")
      << "two letters are refused on the device";
  EXPECT_TRUE(element(out, "name_overlay").value("shown", false)) << "and the keys stay up";
  EXPECT_EQ(element(out, "name_field").value("text", ""), "RIG boS_");
  EXPECT_FALSE(element(out, "name_overlay", 1).value("shown", true));
  EXPECT_EQ(element(out, "account_name").value("text", ""), "Your name: RIG boS  (tap to change)");
  // The other tests' players share the board: the player's row is one of those shown.
  std::vector<std::string> rows;
  for (int i = 1; i <= 5; ++i) rows.push_back(element(out, "leaderboard_row_" + std::to_string(i)).value("text", ""));
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
    return row.find(". RIG boS  ") != std::string::npos;
  })) << rows[0] << " | " << rows[1] << " | " << rows[2];

  // A phone types the desk's code and is the same account: the same name.
  const std::string shown = element(out, "account_link_code").value("text", "");
  ASSERT_EQ(shown.rfind("Link code: ", 0), 0u) << shown;
  const std::string code = shown.substr(std::string("Link code: ").size());
  std::string typing;
  for (const char c : code) typing += c == '-' ? "tap name_key_dash\n" : std::string("tap name_key_") + c + "\n";
  const std::filesystem::path phone = device("phone", "ScoreData_default.data");
  const std::vector<json> linked = runScript(
      service->url(), phone,
      "launch main\nadvance 1\ngames wait\nadvance 0.1\ntap leaderboard_button\nadvance 0.1\ntap account_link_enter\n" + typing +
      "tap name_accept\ngames wait\nadvance 0.1\ngames wait\ntap leaderboard_button\nadvance 0.1\ngames wait\n"
      "advance 0.1\nelement account_name\n");
  for (const json& line : linked) EXPECT_FALSE(line.is_object() && line.contains("error")) << line.dump();
  EXPECT_EQ(element(linked, "account_name").value("text", ""), "Your name: RIG boS  (tap to change)");
}

}  // namespace
}  // namespace coinrig::server
