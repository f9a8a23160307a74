// Load for coinrig-server: CLIENTS connections, each sending its requests one after another
// (keep-alive) for SECONDS, then the rate and the latencies. One JSON line; with --timeline
// a line per second as well (requests and refusals that second), for the fault runs.
//
//   server_load --url URL --mode scores|saves|rank [--clients 500] [--seconds 20]
//               [--board ID] [--archive FILE] [--accounts N] [--timeline]
//
// scores: each client signs up, then sends a slowly rising score (within its rig's rate).
// saves: each client signs up, then uploads ARCHIVE over its last version, again and again.
// rank: the board of the seeded accounts (tokens from bench/server_seed.sql) read with a
// random one's token: its rank and neighbours.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

namespace {

using Clock = std::chrono::steady_clock;
using json = nlohmann::json;

// Rebuilds the token of seeded account i from its number alone: the lowercase hex SHA-256 of
// "bench" followed by i, 64 characters. This has to match the formula the seeding used, since no
// token is fetched in rank mode.
std::string seededToken(long i) {
  const std::string text = "bench" + std::to_string(i);
  unsigned char digest[32];
  unsigned int size = 0;
  EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned k = 0; k < size; ++k) {
    // High half of the byte first, so 0xaf becomes "af".
    hex.push_back(kHex[digest[k] >> 4]);
    hex.push_back(kHex[digest[k] & 15]);
  }
  return hex;
}

// What the client threads pool. The mutex guards all four containers while clients run; main reads
// them without it once every thread is joined.
struct Shared {
  std::mutex mutex;
  std::vector<double> latencies;  // milliseconds
  // Keyed by HTTP status, with 0 for a request that got no response at all.
  std::map<int, long> statuses;
  std::vector<long> perSecond;
  // Counts every answer other than 200, including the 0 of a failed connection.
  std::vector<long> refusedPerSecond;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"server_load: load and fault runs for coinrig-server"};
  std::string url;
  std::string mode = "scores";
  std::string board = "coinrig_sim_leaderboard_highscore";
  std::string archiveFile;
  int clients = 500;
  double seconds = 20;
  long accounts = 0;
  bool timeline = false;
  app.add_option("--url", url)->required();
  app.add_option("--mode", mode)->check(CLI::IsMember({"scores", "saves", "rank"}));
  app.add_option("--clients", clients);
  app.add_option("--seconds", seconds);
  app.add_option("--board", board);
  app.add_option("--archive", archiveFile);
  app.add_option("--accounts", accounts, "seeded accounts (rank)");
  app.add_flag("--timeline", timeline);
  CLI11_PARSE(app, argc, argv);

  std::string archive;
  if (mode == "saves") {
    std::error_code ec;
    // The error_code form reports a missing file through ec instead of throwing. ec is tested
    // before the resize because a failed call returns a huge size.
    const auto size = std::filesystem::file_size(archiveFile, ec);
    std::ifstream in(archiveFile, std::ios::binary);
    if (!ec && in) {
      archive.resize(static_cast<std::size_t>(size));
      in.read(archive.data(), static_cast<std::streamsize>(size));
    }
    // Catches an absent option, an unreadable file and an empty one alike.
    if (archive.empty()) {
      std::fprintf(stderr, "server_load: --archive FILE is needed for saves\n");
      return 2;
    }
  }
  // Also keeps the modulo that picks a random account from dividing by zero.
  if (mode == "rank" && accounts <= 0) {
    std::fprintf(stderr, "server_load: --accounts N is needed for rank\n");
    return 2;
  }

  Shared shared;
  // One bucket per whole second plus two spare, for a fractional last second and for answers that
  // arrive after the deadline: 20 seconds give 22 buckets. Sized before the threads start, so
  // clients only increment entries.
  const auto buckets = static_cast<std::size_t>(seconds) + 2;
  shared.perSecond.assign(buckets, 0);
  shared.refusedPerSecond.assign(buckets, 0);
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  // Not atomic itself: main writes it before setting go, and clients read it only after seeing go
  // true.
  Clock::time_point start;

  // One client's whole life: obtain a token, report ready, wait for the common start, then send
  // the next request only once the last has been answered. A slower server therefore receives
  // fewer requests.
  auto client = [&](int index) {
    httplib::Client http(url);
    http.set_keep_alive(true);
    http.set_tcp_nodelay(true);
    http.set_connection_timeout(5);
    http.set_read_timeout(30);
    std::string token;
    // A distinct fixed seed per client, so each repeats its own sequence of accounts from run to
    // run.
    std::mt19937_64 random(static_cast<std::uint64_t>(index) * 7919 + 1);
    if (mode == "rank") {
      token.clear();
    } else {
      // Sign-up is retried at once, up to 50 times, until a 201 brings a token. It happens before
      // the start, so it counts in neither the rate nor the latencies.
      for (int attempt = 0; attempt < 50 && token.empty(); ++attempt) {
        const auto made = http.Post("/v1/accounts", "{}", "application/json");
        if (made && made->status == 201) token = json::parse(made->body)["token"];
      }
    }
    ++ready;
    while (!go) std::this_thread::yield();
    std::vector<double> mine;
    std::map<int, long> statuses;
    std::int64_t version = 0;
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    // The deadline is checked only before sending, so a request already under way runs to its end
    // and is still counted.
    while (Clock::now() < end) {
      const auto sent = Clock::now();
      auto request = [&]() -> httplib::Result {
      if (mode == "scores") {
        // Five coins a second: within a fresh rig's six.
        const auto score = static_cast<long>(std::chrono::duration<double>(sent - start).count() * 5);
        return http.Post("/v1/scores", {{"Authorization", "Bearer " + token}},
                           json{{"board", board}, {"score", score}}.dump(), "application/json");
      } else if (mode == "saves") {
        // Names the version being replaced, 0 at first. A 200 supplies the next one; after any
        // other result the same version is named again.
        const std::string path = "/v1/save?replaces=" + std::to_string(version) + "&device=bench";
        httplib::Result put = http.Put(path.c_str(), {{"Authorization", "Bearer " + token}}, archive, "application/x-tar");
        if (put && put->status == 200) version = json::parse(put->body)["version"];
        return put;
      } else {
        // Accounts are numbered from 1, so the remainder is shifted to 1..accounts.
        const long who = static_cast<long>(random() % static_cast<std::uint64_t>(accounts)) + 1;
        const std::string path = "/v1/boards/" + board + "?period=all&top=10&around=2";
        return http.Get(path.c_str(), {{"Authorization", "Bearer " + seededToken(who)}});
      }
      };
      const httplib::Result result = request();
      const auto done = Clock::now();
      const int status = result ? result->status : 0;
      mine.push_back(std::chrono::duration<double, std::milli>(done - sent).count());
      ++statuses[status];
      const auto second = static_cast<std::size_t>(std::chrono::duration<double>(done - start).count());
      // Taken after the latency is measured, so waiting for the mutex does not inflate it.
      std::lock_guard lock(shared.mutex);
      if (second < buckets) {
        ++shared.perSecond[second];
        if (status != 200) ++shared.refusedPerSecond[second];
      }
    }
    // Latencies and statuses are gathered per thread and merged once here, which keeps the lock
    // held during the run down to the bucket counts.
    std::lock_guard lock(shared.mutex);
    shared.latencies.insert(shared.latencies.end(), mine.begin(), mine.end());
    for (const auto& [status, count] : statuses) shared.statuses[status] += count;
  };

  std::vector<std::thread> threads;
  threads.reserve(static_cast<std::size_t>(clients));
  for (int i = 0; i < clients; ++i) threads.emplace_back(client, i);
  while (ready < clients) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Set only when all clients are ready, so they share one time origin for scores, buckets and
  // deadline.
  start = Clock::now();
  go = true;
  for (std::thread& thread : threads) thread.join();

  std::vector<double>& l = shared.latencies;
  std::sort(l.begin(), l.end());
  // Reads a quantile from the sorted latencies by truncated index: with 10 values, 0.50 gives
  // l[5], the sixth smallest. The min keeps the index in range, and an empty list gives 0.
  auto at = [&](double q) { return l.empty() ? 0.0 : l[std::min(l.size() - 1, static_cast<std::size_t>(q * l.size()))]; };
  json statuses = json::object();
  for (const auto& [status, count] : shared.statuses) statuses[std::to_string(status)] = count;
  if (timeline) {
    // Leaves out the two spare buckets: 20 seconds print seconds 0 to 19.
    for (std::size_t s = 0; s + 2 < buckets; ++s) {
      std::printf("%s\n", json{{"second", s}, {"requests", shared.perSecond[s]}, {"refused", shared.refusedPerSecond[s]}}.dump().c_str());
    }
  }
  // The rate divides by the requested duration, though the count includes answers that came after
  // the deadline.
  std::printf("%s\n", json{{"mode", mode},
                           {"clients", clients},
                           {"seconds", seconds},
                           {"requests", l.size()},
                           {"perSecond", static_cast<double>(l.size()) / seconds},
                           {"p50ms", at(0.50)},
                           {"p99ms", at(0.99)},
                           {"maxms", l.empty() ? 0.0 : l.back()},
                           {"statuses", statuses}}
                          .dump()
                          .c_str());
  return 0;
}
