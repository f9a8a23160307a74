#pragma once

// The online service over HTTP: accounts and sign-in, link codes, score submissions with
// their check, the boards and the cloud saves. Plain HTTP on a loopback address; TLS is a
// proxy's work in front of it (docs/online.md).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/Boards.h"
#include "server/Clock.h"
#include "server/Postgres.h"
#include "server/RateLimiter.h"
#include "server/Redis.h"
#include "server/Store.h"

namespace httplib {
class Server;
}

namespace coinrig::server {

struct ServiceConfig {
  std::string database;  // a libpq connection string
  std::string redisHost = "127.0.0.1";
  int redisPort = 6379;
  std::string listen = "127.0.0.1";
  int port = 8080;  // 0: any free port
  int threads = 32;
  int databaseConnections = 16;
  int redisConnections = 32;
  // The leaderboards scores may be submitted to.
  std::vector<std::string> boards{"coinrig_sim_leaderboard_highscore", "coinrig.sim.leaderboard.highscore"};
  // Requests a minute (and at once) per token and per address; new accounts per address.
  double perTokenPerMinute = 240;
  double perAddressPerMinute = 1200;
  double accountsPerAddressPerMinute = 10;
  double tokenBurst = 60;
  double addressBurst = 300;
  // The pages' origins ("https://play.example.com") whose scripts may call the service.
  std::vector<std::string> allowedOrigins;
  // Use the last address of X-Forwarded-For (set by the TLS proxy in front).
  bool trustForwardedFor = false;
  // Seconds of growth granted beyond the time measured between two scores: the client's
  // reports are late by up to its retry delay and the network's.
  double scoreSlackSeconds = 5;
  UnixMillis linkCodeLife = 10 * 60 * 1000;
};

class Service {
 public:
  Service(ServiceConfig config, const Clock& clock);
  ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Creates the tables, fills the boards and begins listening; returns the port.
  int start();
  // Serves until stop() (from another thread or a signal handler's thread).
  void run();
  void stop();
  std::string url() const;

  Store& store() { return *store_; }
  Boards& boards() { return *boards_; }

 private:
  void mount();

  ServiceConfig config_;
  const Clock& clock_;
  std::unique_ptr<PgPool> pg_;
  std::unique_ptr<RedisPool> redis_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Boards> boards_;
  std::unique_ptr<httplib::Server> http_;
  RateLimiter perToken_;
  RateLimiter perAddress_;
  RateLimiter accountsPerAddress_;
  int port_ = 0;
  std::atomic<bool> running_{false};
};

// The checks on what clients send, shared with the tests.
namespace validate {
// 3 to 24 characters: letters, digits, spaces (not at either end), '-', '_' and '.'.
bool name(const std::string& text);
// 1 to 40 characters of the same kind: the device a save came from.
bool device(const std::string& text);
// 64 lowercase hexadecimal digits.
bool token(const std::string& text);
}  // namespace validate

}  // namespace coinrig::server
