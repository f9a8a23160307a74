/*
 * Keeps one token bucket per key and refills it by elapsed time when the key is next seen, with no
 * timer; one mutex guards the whole table.
 */
#include "server/RateLimiter.h"

#include <algorithm>

namespace coinrig::server {

bool RateLimiter::allow(const std::string& key) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  // Full buckets say nothing: drop them now and then so the table stays small.
  if (now - swept_ > std::chrono::minutes(1)) {
    std::erase_if(buckets_, [&](const auto& entry) {
      const double seconds = std::chrono::duration<double>(now - entry.second.at).count();
      return entry.second.tokens + seconds * perSecond_ >= burst_;
    });
    swept_ = now;
  }
  auto [it, inserted] = buckets_.try_emplace(key, Bucket{burst_, now});
  Bucket& bucket = it->second;
  if (!inserted) {
    const double seconds = std::chrono::duration<double>(now - bucket.at).count();
    // At 60 a minute with burst 5, an empty bucket seen after 2.5 seconds holds 2.5 tokens: two
    // requests pass, a third at once is refused.
    bucket.tokens = std::min(burst_, bucket.tokens + seconds * perSecond_);
    bucket.at = now;
  }
  if (bucket.tokens < 1) return false;
  bucket.tokens -= 1;
  return true;
}

}  // namespace coinrig::server
