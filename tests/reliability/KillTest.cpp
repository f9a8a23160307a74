// The game killed with SIGKILL at random instants while it plays and saves, many times over.
// After every kill a relaunch must find each file whole, the old version or a newer one:
// every save file decodes, the preference store reads, nothing is set aside as damaged, and
// the balance never goes back behind what a previous relaunch saw.
//
// COINRIG_KILL_ITERATIONS (default 40) and COINRIG_KILL_SEED change the run.

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

int envInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

// A coinrig process with its standard output on a pipe.
class Process {
 public:
  Process(const std::vector<std::string>& args, const fs::path& input) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<char*> argv;
    std::string binary = COINRIG_BINARY;
    argv.push_back(binary.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = ::posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
    if (spawned != 0) throw std::runtime_error("cannot start " + binary);
  }
  ~Process() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }

  // The next line of output, or "" when none comes within `timeout`.
  std::string line(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
      if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string first = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return first;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      pollfd p{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
      char chunk[4096];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  std::vector<std::string> lines() {
    std::vector<std::string> all;
    for (std::string l = line(std::chrono::seconds(60)); !l.empty(); l = line(std::chrono::seconds(60)))
      all.push_back(l);
    return all;
  }

  // Kills the process; true when it was still running (the kill landed).
  bool kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffer_;
};

class KillTest : public ::testing::Test {
 protected:
  KillTest()
      : root_(fs::temp_directory_path() / ("coinrig-kill-" + std::to_string(::getpid()))),
        data_(root_ / "data") {
    fs::create_directories(data_);
  }
  ~KillTest() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path writeScript(const std::string& name, const std::string& text) {
    const fs::path path = root_ / name;
    std::ofstream(path) << text;
    return path;
  }

  // Plays on and on: the balance is saved every game second, the preference store at every
  // tap of the mute button.
  std::string playScript() const {
    std::string text = "launch main\nscreen\n";
    for (int i = 0; i < 20000; ++i) text += "advance 1\ntap mute_button\n";
    return text;
  }

  fs::path root_;
  fs::path data_;
};

TEST_F(KillTest, EveryFileIsWholeAfterAKillAtARandomInstant) {
  const int iterations = envInt("COINRIG_KILL_ITERATIONS", 40);
  const auto seed = static_cast<unsigned>(envInt("COINRIG_KILL_SEED", 20261222));
  std::mt19937 random(seed);
  // Up to 100 ms after the game is up: tens of saves of each kind here, still several on a
  // slow machine under the sanitizers.
  std::uniform_int_distribution<int> delayMicros(0, 100000);
  RecordProperty("seed", static_cast<int>(seed));

  const fs::path play = writeScript("play.txt", playScript());
  const fs::path relaunch = writeScript("relaunch.txt", "launch main\nlog\nprefs\ninspect Score\n");
  const fs::path empty = writeScript("empty.txt", "");
  const std::vector<std::string> playArgs = {"script", "--data-dir", data_.string(), play.string()};

  double lastScore = 0;
  int killsLanded = 0;
  int scoreAdvanced = 0;
  std::set<std::int64_t> mutedSeen;
  for (int iteration = 0; iteration < iterations; ++iteration) {
    SCOPED_TRACE("iteration " + std::to_string(iteration) + ", seed " + std::to_string(seed));
    {
      Process game(playArgs, empty);
      // Stdin is the empty file; the script is the file argument.
      ASSERT_EQ(game.line(std::chrono::seconds(60)), R"({"screen":1})");
      std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
      if (game.kill()) ++killsLanded;
    }

    // Nothing was set aside, and every save file decodes.
    for (const auto& entry : fs::directory_iterator(data_)) {
      ASSERT_NE(entry.path().extension(), ".corrupt") << entry.path();
    }
    {
      Process check({"save", "check", data_.string()}, empty);
      const std::vector<std::string> lines = check.lines();
      ASSERT_EQ(check.wait(), 0) << testing::PrintToString(lines);
      ASSERT_EQ(lines.size(), 13u);
      for (const auto& l : lines) ASSERT_NE(json::parse(l).value("status", ""), "error") << l;
    }
    if (fs::exists(data_ / "prefs.json")) {
      std::ifstream in(data_ / "prefs.json");
      const json prefs = json::parse(in, nullptr, false);
      ASSERT_TRUE(prefs.is_object()) << "prefs.json is not whole";
    }

    // The game itself starts on them without a complaint, from the old state or a newer one.
    Process game({"script", "--data-dir", data_.string(), relaunch.string()}, empty);
    const std::vector<std::string> lines = game.lines();
    ASSERT_EQ(game.wait(), 0) << testing::PrintToString(lines);
    ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(lines);
    const json log = json::parse(lines[0]).at("log");
    for (const auto& logLine : log) {
      const std::string text = logLine.get<std::string>();
      for (const char* bad : {"damaged", "kept aside", "malformed", "cannot", "failed"})
        EXPECT_EQ(text.find(bad), std::string::npos) << text;
    }
    const json prefs = json::parse(lines[1]).at("prefs");
    if (prefs.contains("muted")) mutedSeen.insert(prefs["muted"].get<std::int64_t>());
    const json fields = json::parse(lines[2]).at("fields");
    ASSERT_TRUE(fields.at("score").is_number()) << fields.dump();
    const double score = fields["score"].get<double>();
    const double highscore = fields.at("highscore").get<double>();
    ASSERT_TRUE(std::isfinite(score) && std::isfinite(highscore));
    EXPECT_GE(highscore, score);
    EXPECT_GE(score, lastScore) << "an older balance came back";
    if (score > lastScore) ++scoreAdvanced;
    lastScore = score;
  }
  RecordProperty("killsLanded", killsLanded);
  RecordProperty("finalScore", static_cast<int>(lastScore));
  // Otherwise the test proved nothing: the kills must land while the game runs and saves.
  EXPECT_EQ(killsLanded, iterations);
  EXPECT_GT(scoreAdvanced, iterations / 4);
  EXPECT_EQ(mutedSeen.size(), 2u) << "the preference store was never caught in both states";
}

}  // namespace
