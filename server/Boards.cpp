/*
 * Serves ranked score boards from Redis sorted sets, with the PostgreSQL store as the source they
 * are filled from and the fallback for views. Every public path first asks ensureBuilt, which
 * fills Redis when needed; if it says no, raise and rename do nothing and view reads the store.
 * Any RedisError goes to lost, which clears up_ and sets retryAt_, so Redis is left alone for a
 * second. Names sit in one hash shared by all boards, keyed by the same padded member as the sets.
 */
#include "server/Boards.h"

#include <chrono>
#include <cmath>
#include <map>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

namespace coinrig::server {
namespace {

constexpr const char* kBuiltKey = "boards:built";
constexpr const char* kRebuildingKey = "boards:rebuilding";
constexpr const char* kNamesKey = "boards:names";
// A week's set outlives its week by one, so last week's board can still be shown.
constexpr std::int64_t kWeekKeySeconds = 15 * 86400;
constexpr int kRebuildPage = 5000;

std::string setKey(const std::string& board, const std::string& period) { return "board:" + board + ":" + period; }

// Members sort as text on equal scores: the padding makes that the accounts' order, as the
// store's own ranking breaks ties.
std::string member(std::int64_t account) { return fmt::format("{:012}", account); }

std::int64_t steadyMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The reply alternates member and score, so entry i/2 starts at item i: with firstRank 6, the pair
// at items 4 and 5 has rank 8. Leading zeros are harmless because stoll reads base 10.
std::vector<BoardEntry> entriesOf(const RedisReply& reply, std::int64_t firstRank) {
  std::vector<BoardEntry> out;
  for (std::size_t i = 0; i + 1 < reply.items.size(); i += 2) {
    BoardEntry entry;
    entry.account = std::stoll(reply.items[i].text);
    entry.score = std::llround(std::stod(reply.items[i + 1].text));
    entry.rank = firstRank + static_cast<std::int64_t>(i / 2);
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace

void Boards::lost(const std::exception& error) {
  redis_.dropIdle();
  // exchange returns the old value, so only the call that turns up_ off logs; repeated failures
  // while down stay quiet.
  if (up_.exchange(false)) spdlog::warn("boards: Redis lost ({}); answering from PostgreSQL", error.what());
  retryAt_ = steadyMillis() + 1000;
}

bool Boards::ensureBuilt() {
  if (up_) return true;
  if (steadyMillis() < retryAt_) return false;
  // Requests never queue behind a rebuild: a thread that misses the lock returns at once, and a
  // view then reads the store.
  std::unique_lock lock(rebuilding_, std::try_to_lock);
  if (!lock.owns_lock()) return false;  // this server is filling it now
  // Another thread may have finished the rebuild between the first test and the lock.
  if (up_) return true;
  try {
    auto conn = redis_.acquire();
    const bool sawLoss = retryAt_ != 0;  // a loss this server saw: its raises since are in the store only
    if (!sawLoss && !conn->command({"GET", kBuiltKey}).nil()) {
      up_ = true;
      return true;
    }
    if (!sawLoss) {
      // A first start beside an empty Redis: one server fills it, the others wait for it.
      if (conn->command({"SET", kRebuildingKey, "1", "NX", "PX", "120000"}).nil()) {
        retryAt_ = steadyMillis() + 200;
        return false;
      }
    }
    rebuild(conn);
    // Set only after rebuild returns, so a fill that throws part way never sets the mark. The
    // claim on kRebuildingKey lapses by itself after two minutes if the DEL is not reached.
    conn->command({"SET", kBuiltKey, "1"});
    conn->command({"DEL", kRebuildingKey});
    retryAt_ = 0;
    up_ = true;
    return true;
  } catch (const RedisError& error) {
    lost(error);
  } catch (const StoreError& error) {
    spdlog::warn("boards: cannot rebuild from PostgreSQL: {}", error.what());
    retryAt_ = steadyMillis() + 1000;
  }
  return false;
}

void Boards::rebuild(RedisPool::Lease& conn) {
  const auto started = steadyMillis();
  std::size_t count = 0;
  const std::string lastWeek = civilDate(weekStart(clock_.now()) - 7 * 86'400'000LL);
  for (const auto& [board, period] : store_.periods(lastWeek)) {
    const std::string key = setKey(board, period);
    std::int64_t after = 0;
    for (;;) {
      const std::vector<BoardEntry> page = store_.bestsPage(board, period, after, kRebuildPage);
      if (page.empty()) break;
      // GT keeps the higher score, so a page read from the store cannot lower one already raised
      // in Redis.
      RedisCommand zadd{"ZADD", key, "GT"};
      RedisCommand hset{"HSET", kNamesKey};
      for (const BoardEntry& entry : page) {
        zadd.push_back(std::to_string(entry.score));
        zadd.push_back(member(entry.account));
        hset.push_back(member(entry.account));
        hset.push_back(entry.name);
      }
      std::vector<RedisCommand> commands{zadd, hset};
      // EXPIRE does nothing on a missing key, so it has to follow the ZADD that creates the set.
      if (period != allTime()) commands.push_back({"EXPIRE", key, std::to_string(kWeekKeySeconds)});
      // A command refused by Redis comes back here as a reply, so it is turned into an exception
      // to reach the caller's handler.
      for (const RedisReply& reply : conn->pipeline(commands)) {
        if (reply.type == RedisReply::Type::Error) throw RedisError("Redis: " + reply.text);
      }
      count += page.size();
      // The next page starts after this account, which relies on pages coming in account order.
      // The loop ends on an empty page, so a short last page still costs one more query.
      after = page.back().account;
    }
  }
  spdlog::info("boards: rebuilt {} entries from PostgreSQL in {} ms", count, steadyMillis() - started);
}

void Boards::raise(const std::string& board, std::int64_t account, const std::string& name, std::int64_t score) {
  if (!ensureBuilt()) return;
  try {
    auto conn = redis_.acquire();
    std::vector<RedisCommand> commands;
    // One score counts towards every current period, so each gets its own set. Writing a weekly
    // set also restarts its expiry.
    for (const std::string& period : periodsAt(clock_.now())) {
      const std::string key = setKey(board, period);
      commands.push_back({"ZADD", key, "GT", std::to_string(score), member(account)});
      if (period != allTime()) commands.push_back({"EXPIRE", key, std::to_string(kWeekKeySeconds)});
    }
    commands.push_back({"HSET", kNamesKey, member(account), name});
    for (const RedisReply& reply : conn->pipeline(commands)) {
      if (reply.type == RedisReply::Type::Error) throw RedisError("Redis: " + reply.text);
    }
  } catch (const RedisError& error) {
    lost(error);
  }
}

void Boards::rename(std::int64_t account, const std::string& name) {
  if (!ensureBuilt()) return;
  try {
    redis_.acquire()->command({"HSET", kNamesKey, member(account), name});
  } catch (const RedisError& error) {
    lost(error);
  }
}

BoardView Boards::view(const std::string& board, const std::string& period, std::optional<std::int64_t> account,
                       int top, int around) {
  if (!ensureBuilt()) return viewFromStore(board, period, account, top, around);
  try {
    auto conn = redis_.acquire();
    const std::string key = setKey(board, period);
    // The built mark is checked in the same round trip as the data, because an emptied Redis would
    // otherwise look like a board without players. The end index is inclusive: top 10 asks for 0
    // to 9.
    std::vector<RedisCommand> first{{"EXISTS", kBuiltKey},
                                    {"ZREVRANGE", key, "0", std::to_string(top - 1), "WITHSCORES"},
                                    {"ZCARD", key}};
    if (account) first.push_back({"ZREVRANK", key, member(*account)});
    std::vector<RedisReply> replies = conn->pipeline(first);
    for (const RedisReply& reply : replies) {
      if (reply.type == RedisReply::Type::Error) throw RedisError("Redis: " + reply.text);
    }
    if (replies[0].integer == 0) {
      // Emptied (flushed, or restarted without its files): filled again from the store.
      spdlog::warn("boards: Redis holds no boards; rebuilding from PostgreSQL");
      up_ = false;
      // Zero lifts the wait and also means no loss was seen, so ensureBuilt tries at once and
      // competes for the shared claim. This request is answered from the store whatever the
      // outcome.
      retryAt_ = 0;
      ensureBuilt();
      return viewFromStore(board, period, account, top, around);
    }
    replies.erase(replies.begin());
    BoardView view;
    view.top = entriesOf(replies[0], 1);
    view.entries = replies[1].integer;
    if (account && !replies[2].nil()) {
      const std::int64_t index = replies[2].integer;
      // Redis counts from 0 and ranks from 1. For index 7 and around 2 this asks for 5 to 9, which
      // become ranks 6 to 10, with the player at 8. Near the top the start is held at 0, since a
      // negative index would count from the end.
      const std::int64_t from = std::max<std::int64_t>(0, index - around);
      const RedisReply near = conn->command(
          {"ZREVRANGE", key, std::to_string(from), std::to_string(index + around), "WITHSCORES"});
      view.around = entriesOf(near, from + 1);
      // Scores can change between the two round trips, so the player is found by account, not
      // position, and stays unset if moved out of the window.
      for (const BoardEntry& entry : view.around) {
        if (entry.account == *account) view.player = entry;
      }
    }
    RedisCommand names{"HMGET", kNamesKey};
    for (const BoardEntry& entry : view.top) names.push_back(member(entry.account));
    for (const BoardEntry& entry : view.around) names.push_back(member(entry.account));
    // The command and key alone make two words, and HMGET without a field is an error.
    if (names.size() > 2) {
      const RedisReply got = conn->command(names);
      // HMGET answers once per field in the order asked, so one counter runs through top and then
      // around.
      std::size_t i = 0;
      for (BoardEntry& entry : view.top) entry.name = got.items.at(i++).text;
      for (BoardEntry& entry : view.around) entry.name = got.items.at(i++).text;
      // player was copied before names were known. With ranks starting at 6, rank 8 is element 2
      // of around.
      if (view.player) view.player->name = view.around[static_cast<std::size_t>(view.player->rank - view.around.front().rank)].name;
    }
    return view;
  } catch (const RedisError& error) {
    lost(error);
  }
  return viewFromStore(board, period, account, top, around);
}

BoardView Boards::viewFromStore(const std::string& board, const std::string& period,
                                std::optional<std::int64_t> account, int top, int around) {
  BoardView view;
  view.fromStore = true;
  view.top = store_.top(board, period, top);
  if (account) {
    // An account without a rank still gets the top list, with around and player left empty.
    if (const auto rank = store_.rank(*account, board, period)) {
      view.around = store_.range(board, period, *rank - around, *rank + around);
      for (const BoardEntry& entry : view.around) {
        if (entry.account == *account) view.player = entry;
      }
    }
  }
  return view;
}

}  // namespace coinrig::server
