#pragma once

// The boards' ranks in Redis sorted sets, one per board and period, filled from the bests in
// PostgreSQL when Redis is empty or was lost. While Redis cannot be reached every answer comes
// from PostgreSQL, slower; the sets are rebuilt once it is back.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/Clock.h"
#include "server/Redis.h"
#include "server/Store.h"

namespace coinrig::server {

struct BoardView {
  std::vector<BoardEntry> top;
  std::optional<BoardEntry> player;  // the asking account, when it is ranked
  std::vector<BoardEntry> around;    // the entries around the player, the player included
  std::int64_t entries = 0;
  bool fromStore = false;            // answered by PostgreSQL (Redis away)
};

class Boards {
 public:
  Boards(RedisPool& redis, Store& store, const Clock& clock) : redis_(redis), store_(store), clock_(clock) {}

  // "all" and "week:2027-01-04" (the Monday that began the week of `t`).
  static std::string allTime() { return "all"; }
  static std::string week(UnixMillis t) { return "week:" + civilDate(weekStart(t)); }
  // The periods a score submitted at `t` counts for.
  static std::vector<std::string> periodsAt(UnixMillis t) { return {allTime(), week(t)}; }

  // A verified score: raises the sets (the store has it already).
  void raise(const std::string& board, std::int64_t account, const std::string& name, std::int64_t score);
  void rename(std::int64_t account, const std::string& name);
  BoardView view(const std::string& board, const std::string& period, std::optional<std::int64_t> account,
                 int top, int around);

  // Fills Redis from PostgreSQL unless it holds the boards already (or another server is
  // filling it). True when Redis holds them afterwards.
  bool ensureBuilt();
  bool redisUp() const { return up_.load(); }

 private:
  BoardView viewFromStore(const std::string& board, const std::string& period, std::optional<std::int64_t> account,
                          int top, int around);
  void rebuild(RedisPool::Lease& conn);
  void lost(const std::exception& error);

  RedisPool& redis_;
  Store& store_;
  const Clock& clock_;
  std::atomic<bool> up_{false};
  std::atomic<UnixMillis> retryAt_{0};
  std::mutex rebuilding_;
};

}  // namespace coinrig::server
