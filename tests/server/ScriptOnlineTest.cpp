// `coinrig script --server URL` against the real server: the game signs in by itself, its
// rank and a link code come up in the leaderboard overlay, on either tab.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "LocalServices.h"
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
  const SystemClock clock;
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

}  // namespace
}  // namespace coinrig::server
