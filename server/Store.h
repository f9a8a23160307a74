#pragma once

// The store of record in PostgreSQL: accounts and the hashes of their tokens, link codes,
// cloud save sets with their versions, every score submitted and each account's best per
// board and period.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/Clock.h"
#include "server/Postgres.h"

namespace coinrig::server {

struct Account {
  std::int64_t id = 0;
  std::string name;
  UnixMillis created = 0;
};

struct SaveInfo {
  std::int64_t version = 0;
  double balance = 0;
  UnixMillis saved = 0;
  std::string device;
};

struct StoredSave {
  SaveInfo info;
  std::string archive;
};

// A board entry: the account, its name and its best score.
struct BoardEntry {
  std::int64_t account = 0;
  std::string name;
  std::int64_t score = 0;
  std::int64_t rank = 0;  // 1 for the best
};

struct ScoreBaseline {
  std::int64_t score = 0;
  UnixMillis at = 0;
};

class Store {
 public:
  explicit Store(PgPool& pool) : pool_(pool) {}

  // Creates the tables when they are missing; safe to run from several servers at once.
  void migrate();

  Account createAccount(const std::string& name, const std::string& tokenHash, UnixMillis now);
  std::optional<Account> accountByToken(const std::string& tokenHash);
  void rename(std::int64_t account, const std::string& name);
  void addToken(std::int64_t account, const std::string& tokenHash, UnixMillis now);
  void addLinkCode(std::int64_t account, const std::string& codeHash, UnixMillis expires, UnixMillis now);
  // The account the code signs in, once: the code is spent by this call.
  std::optional<std::int64_t> redeemLinkCode(const std::string& codeHash, UnixMillis now);

  std::optional<SaveInfo> saveInfo(std::int64_t account);
  std::optional<StoredSave> latestSave(std::int64_t account);
  // Stores `archive` as the version after `replaces`, when that is still the latest
  // (0: there is none yet). Nothing when another version came first.
  std::optional<SaveInfo> putSave(std::int64_t account, std::int64_t replaces, const std::string& archive,
                                  double balance, const std::string& device, UnixMillis now);

  // The account's row locked for one score submission, its best accepted score on `board`
  // and when it came (or 0 at the account's creation) and the latest save, in one transaction that
  // recordScore ends.
  struct Submission {
    PgPool::Lease conn;
    std::unique_ptr<PgTransaction> transaction;
    ScoreBaseline baseline;
    std::optional<StoredSave> save;
  };
  Submission beginSubmission(std::int64_t account, const std::string& board);
  // Keeps the submission; a verified one raises the account's bests for the periods given.
  void recordScore(Submission& submission, std::int64_t account, const std::string& board, std::int64_t score,
                   bool verified, UnixMillis now, const std::vector<std::string>& periods);

  std::optional<std::int64_t> best(std::int64_t account, const std::string& board, const std::string& period);
  // The board from PostgreSQL alone: what answers while Redis is away.
  std::vector<BoardEntry> top(const std::string& board, const std::string& period, int count);
  std::optional<std::int64_t> rank(std::int64_t account, const std::string& board, const std::string& period);
  std::vector<BoardEntry> range(const std::string& board, const std::string& period, std::int64_t firstRank,
                                std::int64_t lastRank);
  // Every best of a board and period, for rebuilding Redis, in pages after `afterAccount`.
  std::vector<BoardEntry> bestsPage(const std::string& board, const std::string& period, std::int64_t afterAccount,
                                    int limit);
  // The boards and periods that hold bests at or after `sinceWeek` (plus every all-time one).
  std::vector<std::pair<std::string, std::string>> periods(const std::string& oldestWeek);
  std::vector<std::pair<std::int64_t, std::string>> names(const std::vector<std::int64_t>& accounts);

 private:
  PgPool& pool_;
};

}  // namespace coinrig::server
