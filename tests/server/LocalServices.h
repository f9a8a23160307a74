#pragma once

// PostgreSQL and Redis of the tests' own, started by scripts/services.sh in a temporary
// folder on free loopback ports, and stopped (the folder removed) when the last test ends.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace coinrig::test {

class LocalServices {
 public:
  LocalServices() {
    std::string pattern = (std::filesystem::temp_directory_path() / "coinrig-services-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    dir_ = pattern;
    if (run("start", "--ephemeral") != 0) throw std::runtime_error("scripts/services.sh could not start PostgreSQL and Redis");
    std::ifstream env(dir_ / "services.env");
    std::string line;
    while (std::getline(env, line)) {
      const auto equals = line.find('=');
      if (equals == std::string::npos) continue;
      std::string value = line.substr(equals + 1);
      if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
      values_[line.substr(0, equals)] = value;
    }
  }
  ~LocalServices() {
    run("stop", "");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  LocalServices(const LocalServices&) = delete;
  LocalServices& operator=(const LocalServices&) = delete;

  std::string database() const { return values_.at("DATABASE"); }
  int redisPort() const { return std::stoi(values_.at("REDIS_PORT")); }
  int pgPort() const { return std::stoi(values_.at("PG_PORT")); }
  const std::filesystem::path& dir() const { return dir_; }
  // Starts Redis again on its port after a test stopped it.
  void restartRedis() const {
    const std::string command = "redis-server --bind 127.0.0.1 --port " + std::to_string(redisPort()) +
                                " --daemonize yes --appendonly no --save '' --dir '" + (dir_ / "redis").string() +
                                "' --pidfile '" + (dir_ / "redis" / "redis.pid").string() + "' --logfile '" +
                                (dir_ / "redis" / "redis.log").string() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot start Redis again");
  }

 private:
  int run(const char* command, const char* option) const {
    const std::string line = std::string("'") + COINRIG_SOURCE_DIR "/scripts/services.sh' " + command + " '" +
                             dir_.string() + "' " + option;
    return std::system(line.c_str());
  }

  std::filesystem::path dir_;
  std::map<std::string, std::string> values_;
};

}  // namespace coinrig::test
