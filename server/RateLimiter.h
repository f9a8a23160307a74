#pragma once

// Token buckets by key (an address, a token's hash): `burst` requests at once, refilled at
// `perMinute`. Kept in this process; each server of several limits on its own.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace coinrig::server {

class RateLimiter {
 public:
  RateLimiter(double perMinute, double burst) : perSecond_(perMinute / 60.0), burst_(burst) {}
  // True when a request of `key` may go ahead now (and takes its share).
  bool allow(const std::string& key);

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point at;
  };
  double perSecond_;
  double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  std::chrono::steady_clock::time_point swept_ = std::chrono::steady_clock::now();
};

}  // namespace coinrig::server
