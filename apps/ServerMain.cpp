// coinrig-server: accounts, leaderboards and cloud saves for Coin Rig, over PostgreSQL and Redis.

#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include <CLI/CLI.hpp>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "server/Clock.h"
#include "server/Service.h"

namespace {

// Waits for SIGINT or SIGTERM on a thread of its own, then stops the server: the handler's
// own context may do nothing of the kind.
void stopOnSignal(coinrig::server::Service& service) {
  static sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([&service] {
    int received = 0;
    sigwait(&signals, &received);
    spdlog::info("stopping on signal {}", received);
    service.stop();
  }).detach();
}

int run(int argc, char** argv) {
  CLI::App app{"coinrig-server: sign-in, leaderboards and cloud saves for Coin Rig"};
  app.set_version_flag("--version", "coinrig-server " COINRIG_VERSION);
  coinrig::server::ServiceConfig config;
  config.database = "host=127.0.0.1 port=5432 dbname=coinrig";
  app.add_option("--database", config.database, "PostgreSQL connection string (libpq)")->capture_default_str();
  app.add_option("--redis-host", config.redisHost, "Redis host")->capture_default_str();
  app.add_option("--redis-port", config.redisPort, "Redis port")->capture_default_str();
  app.add_option("--listen", config.listen, "Address to listen on (plain HTTP: keep it loopback behind a TLS proxy)")
      ->capture_default_str();
  app.add_option("--port", config.port, "Port to listen on (0: any free one)")->capture_default_str();
  app.add_option("--threads", config.threads, "Request threads")->capture_default_str();
  app.add_option("--database-connections", config.databaseConnections, "PostgreSQL connections")->capture_default_str();
  app.add_option("--board", config.boards, "A leaderboard identifier scores may be sent to (repeatable)")
      ->capture_default_str();
  app.add_option("--per-token-per-minute", config.perTokenPerMinute, "Requests a minute per account token")
      ->capture_default_str();
  app.add_option("--per-address-per-minute", config.perAddressPerMinute, "Requests a minute per address")
      ->capture_default_str();
  app.add_option("--accounts-per-address-per-minute", config.accountsPerAddressPerMinute,
                 "New accounts and link sign-ins a minute per address")
      ->capture_default_str();
  app.add_option("--token-burst", config.tokenBurst, "Requests at once per token before its per-minute limit applies")
      ->capture_default_str();
  app.add_option("--address-burst", config.addressBurst, "Requests at once per address before its limit applies")
      ->capture_default_str();
  app.add_option("--allow-origin", config.allowedOrigins,
                 "The origin of a page that may call the service, as \"https://host[:port]\" (repeatable)")
      ->check([](const std::string& origin) -> std::string {
        // An origin exactly, never a pattern: "*" would let any site's page use a player's token.
        const bool scheme = origin.rfind("http://", 0) == 0 || origin.rfind("https://", 0) == 0;
        const std::size_t host = origin.find("//") + 2;
        if (!scheme || origin.size() == host || origin.find_first_of("/*?# ", host) != std::string::npos) {
          return "an origin is http(s)://host[:port], with no path or pattern";
        }
        return {};
      });
  app.add_flag("--trust-forwarded-for", config.trustForwardedFor,
               "Take the caller's address from X-Forwarded-For (behind a proxy only)");
  CLI11_PARSE(app, argc, argv);

  // Standard output carries the address alone; the log goes to standard error.
  spdlog::set_default_logger(spdlog::stderr_logger_mt("coinrig-server"));
  const coinrig::server::SystemClock clock;
  try {
    coinrig::server::Service service(config, clock);
    stopOnSignal(service);
    service.start();
    spdlog::info("listening on {}", service.url());
    // The address alone on standard output, for scripts that start the server.
    std::cout << service.url() << std::endl;
    service.run();
  } catch (const std::exception& error) {
    spdlog::error("coinrig-server: {}", error.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever escapes the service (a bad option's text, the logger) ends the process with a line.
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "coinrig-server: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "coinrig-server: unknown error\n";
  }
  return 1;
}
