/*
 * Keeps accounts, tokens, link codes, saves and scores in PostgreSQL and ranks the boards from
 * them. Each method takes its own connection from the pool, and steps that must hold together
 * share a transaction. The account's row serves as the lock for saves and score submissions, so
 * these run one after the other for one account. A submission spans two calls: beginSubmission
 * locks the row and reads what the score is checked against, and recordScore writes the outcome
 * and commits. Accepted scores also raise the bests table, which the ranking queries read.
 */
#include "server/Store.h"

#include <fmt/format.h>

#include "server/Crypto.h"

namespace coinrig::server {
namespace {

// Times are the server's clock in milliseconds since 1970; tokens and codes are SHA-256
// hashes; a save's bytes are the archive as the game exports it.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  id         bigserial PRIMARY KEY,
  name       text NOT NULL,
  created_ms bigint NOT NULL
);
CREATE TABLE IF NOT EXISTS tokens (
  hash       bytea PRIMARY KEY,
  account_id bigint NOT NULL REFERENCES accounts(id),
  created_ms bigint NOT NULL
);
CREATE TABLE IF NOT EXISTS link_codes (
  hash       bytea PRIMARY KEY,
  account_id bigint NOT NULL REFERENCES accounts(id),
  created_ms bigint NOT NULL,
  expires_ms bigint NOT NULL
);
CREATE TABLE IF NOT EXISTS saves (
  account_id bigint NOT NULL REFERENCES accounts(id),
  version    bigint NOT NULL,
  archive    bytea NOT NULL,
  balance    double precision NOT NULL,
  device     text NOT NULL,
  saved_ms   bigint NOT NULL,
  PRIMARY KEY (account_id, version)
);
CREATE TABLE IF NOT EXISTS scores (
  id           bigserial PRIMARY KEY,
  account_id   bigint NOT NULL REFERENCES accounts(id),
  board        text NOT NULL,
  score        bigint NOT NULL,
  submitted_ms bigint NOT NULL,
  verified     boolean NOT NULL
);
CREATE INDEX IF NOT EXISTS scores_accepted ON scores (account_id, board, score DESC, id DESC) WHERE verified;
CREATE TABLE IF NOT EXISTS bests (
  board      text NOT NULL,
  period     text NOT NULL,
  account_id bigint NOT NULL REFERENCES accounts(id),
  score      bigint NOT NULL,
  PRIMARY KEY (board, period, account_id)
);
CREATE INDEX IF NOT EXISTS bests_ranked ON bests (board, period, score DESC, account_id DESC);
)sql";

// The versions of a save set kept besides the latest: a set another device overwrote can
// still be found.
constexpr int kSavesKept = 5;

// Writes ids as a PostgreSQL array: 4 and 9 give "{4,9}", no ids give "{}", which matches no row.
// A length above 1 means an id already follows the brace, so a comma is due.
std::string arrayLiteral(const std::vector<std::int64_t>& ids) {
  std::string text = "{";
  for (const std::int64_t id : ids) fmt::format_to(std::back_inserter(text), "{}{}", text.size() > 1 ? "," : "", id);
  text.push_back('}');
  return text;
}

// Reads columns by position: account id, name, score, rank. The queries in range() and bestsPage()
// must select them in this order.
std::vector<BoardEntry> entries(const PgResult& rows) {
  std::vector<BoardEntry> out;
  out.reserve(static_cast<std::size_t>(rows.rows()));
  for (int r = 0; r < rows.rows(); ++r) {
    out.push_back({rows.integer(r, 0), rows.text(r, 1), rows.integer(r, 2), rows.integer(r, 3)});
  }
  return out;
}

}  // namespace

// Runs at each start and changes nothing when the tables exist. It does not alter them either: a
// column added to the schema text does not reach a table created earlier.
void Store::migrate() {
  auto conn = pool_.acquire();
  PgTransaction tx(*conn);
  // One server at a time creates the tables.
  tx.exec("SELECT pg_advisory_xact_lock(7310)");
  tx.script(kSchema);
  tx.commit();
}

// Both rows are written in one transaction, so a failure on the token leaves no account behind
// that nobody can sign in to.
Account Store::createAccount(const std::string& name, const std::string& tokenHash, UnixMillis now) {
  auto conn = pool_.acquire();
  PgTransaction tx(*conn);
  const PgResult row = tx.exec("INSERT INTO accounts (name, created_ms) VALUES ($1, $2) RETURNING id",
                               {PgParam::text(name), PgParam::number(now)});
  Account account{row.integer(0, 0), name, now};
  tx.exec("INSERT INTO tokens (hash, account_id, created_ms) VALUES ($1, $2, $3)",
          {PgParam::bytes(tokenHash), PgParam::number(account.id), PgParam::number(now)});
  tx.commit();
  return account;
}

// The last argument asks for binary results, so the hash arrives as raw bytes that compare
// directly with the one given. The integers then arrive as raw bytes too, which is why this method
// decodes them itself.
std::optional<Account> Store::accountByToken(const std::string& tokenHash) {
  auto conn = pool_.acquire();
  const PgResult row = conn->exec(
      "SELECT a.id, a.name, a.created_ms, t.hash FROM tokens t JOIN accounts a ON a.id = t.account_id "
      "WHERE t.hash = $1",
      {PgParam::bytes(tokenHash)}, true);
  if (row.rows() != 1 || !equalConstantTime(row.text(0, 3), tokenHash)) return std::nullopt;
  // A bigint in binary form is eight bytes, highest first: a value ending in 01 02 gives 1 * 256 +
  // 2 = 258. Without the cast to unsigned char a byte of 0x80 or more could be sign-extended and
  // overwrite the higher bits.
  auto bigEndian = [&](int column) {
    const std::string bytes = row.text(0, column);
    std::int64_t value = 0;
    for (const char c : bytes) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
  };
  return Account{bigEndian(0), row.text(0, 1), bigEndian(2)};
}

// An unknown id changes no row and is not reported. The board queries join accounts for the name,
// so they show the new one at once.
void Store::rename(std::int64_t account, const std::string& name) {
  auto conn = pool_.acquire();
  conn->exec("UPDATE accounts SET name = $1 WHERE id = $2", {PgParam::text(name), PgParam::number(account)});
}

// Adds to the account's tokens and removes none, so devices signed in earlier stay signed in.
void Store::addToken(std::int64_t account, const std::string& tokenHash, UnixMillis now) {
  auto conn = pool_.acquire();
  conn->exec("INSERT INTO tokens (hash, account_id, created_ms) VALUES ($1, $2, $3)",
             {PgParam::bytes(tokenHash), PgParam::number(account), PgParam::number(now)});
}

void Store::addLinkCode(std::int64_t account, const std::string& codeHash, UnixMillis expires, UnixMillis now) {
  auto conn = pool_.acquire();
  PgTransaction tx(*conn);
  // One live code per account, and no spent or stale ones kept.
  tx.exec("DELETE FROM link_codes WHERE account_id = $1 OR expires_ms <= $2",
          {PgParam::number(account), PgParam::number(now)});
  tx.exec("INSERT INTO link_codes (hash, account_id, created_ms, expires_ms) VALUES ($1, $2, $3, $4)",
          {PgParam::bytes(codeHash), PgParam::number(account), PgParam::number(now), PgParam::number(expires)});
  tx.commit();
}

// Deleting and reading in one statement makes a code work once: of two requests with the same
// code, just one gets the row back. An expired code is deleted as well but gives nothing. A code
// is already expired at the exact millisecond of its expiry, the same limit addLinkCode clears by.
std::optional<std::int64_t> Store::redeemLinkCode(const std::string& codeHash, UnixMillis now) {
  auto conn = pool_.acquire();
  const PgResult row = conn->exec("DELETE FROM link_codes WHERE hash = $1 RETURNING account_id, expires_ms",
                                  {PgParam::bytes(codeHash)});
  if (row.rows() != 1 || row.integer(0, 1) <= now) return std::nullopt;
  return row.integer(0, 0);
}

// Leaves the archive out, so asking about a save does not load its bytes.
std::optional<SaveInfo> Store::saveInfo(std::int64_t account) {
  auto conn = pool_.acquire();
  const PgResult row = conn->exec(
      "SELECT version, balance, saved_ms, device FROM saves WHERE account_id = $1 ORDER BY version DESC LIMIT 1",
      {PgParam::number(account)});
  if (row.rows() != 1) return std::nullopt;
  return SaveInfo{row.integer(0, 0), row.real(0, 1), row.integer(0, 2), row.text(0, 3)};
}

// Binary results spare the archive a conversion to text and back. That setting covers the whole
// row, so the numbers are cast to text in the query and parsed here.
std::optional<StoredSave> Store::latestSave(std::int64_t account) {
  auto conn = pool_.acquire();
  const PgResult row = conn->exec(
      "SELECT version::text, balance::text, saved_ms::text, device, archive FROM saves WHERE account_id = $1 "
      "ORDER BY version DESC LIMIT 1",
      {PgParam::number(account)}, true);
  if (row.rows() != 1) return std::nullopt;
  return StoredSave{{std::stoll(row.text(0, 0)), std::stod(row.text(0, 1)), std::stoll(row.text(0, 2)), row.text(0, 3)},
                    row.text(0, 4)};
}

// Stores the archive only if `replaces` is still the latest version, 0 standing for no save yet;
// otherwise nothing is returned and nothing is written. Without the row lock two devices could
// both read version 7 and both try to insert version 8, and one would fail on the primary key
// instead of getting a conflict.
std::optional<SaveInfo> Store::putSave(std::int64_t account, std::int64_t replaces, const std::string& archive,
                                       double balance, const std::string& device, UnixMillis now) {
  auto conn = pool_.acquire();
  PgTransaction tx(*conn);
  // The account's row is the lock that orders two devices saving at once.
  tx.exec("SELECT id FROM accounts WHERE id = $1 FOR UPDATE", {PgParam::number(account)});
  const PgResult latest = tx.exec("SELECT coalesce(max(version), 0) FROM saves WHERE account_id = $1",
                                  {PgParam::number(account)});
  if (latest.integer(0, 0) != replaces) return std::nullopt;
  const std::int64_t version = replaces + 1;
  // The balance is sent as text; fmt writes the shortest digits that read back as the same double.
  tx.exec("INSERT INTO saves (account_id, version, archive, balance, device, saved_ms) VALUES ($1, $2, $3, $4, $5, $6)",
          {PgParam::number(account), PgParam::number(version), PgParam::bytes(archive),
           PgParam::text(fmt::format("{}", balance)), PgParam::text(device), PgParam::number(now)});
  // Storing version 8 deletes versions 3 and below, so 4 to 8 remain.
  tx.exec("DELETE FROM saves WHERE account_id = $1 AND version <= $2",
          {PgParam::number(account), PgParam::number(version - kSavesKept)});
  tx.commit();
  return SaveInfo{version, balance, now, device};
}

// Returns with the transaction still open: the Submission carries the connection, and the lock
// lasts until recordScore commits. Two scores sent at once for one account are thus checked in
// turn, the second against the baseline the first has left.
Store::Submission Store::beginSubmission(std::int64_t account, const std::string& board) {
  Submission s{pool_.acquire(), nullptr, {}, std::nullopt};
  s.transaction = std::make_unique<PgTransaction>(*s.conn);
  const PgResult created = s.transaction->exec("SELECT created_ms FROM accounts WHERE id = $1 FOR UPDATE",
                                               {PgParam::number(account)});
  if (created.rows() != 1) throw StoreError("no such account");
  // Without an accepted score on this board, growth is counted from 0 coins at the account's
  // creation.
  s.baseline = {0, created.integer(0, 0)};
  const PgResult last = s.transaction->exec(
      "SELECT score, submitted_ms FROM scores WHERE account_id = $1 AND board = $2 AND verified "
      "ORDER BY score DESC, id DESC LIMIT 1",
      {PgParam::number(account), PgParam::text(board)});
  // The highest accepted score counts, not the latest. Among equal scores the newest row wins, so
  // sending the best score again moves the baseline's time forward, while a lower one leaves it
  // alone.
  if (last.rows() == 1) s.baseline = {last.integer(0, 0), last.integer(0, 1)};
  // putSave waits for the same row lock, so this save stays the latest until the submission ends.
  // The numbers are cast to text for the same reason as in latestSave.
  const PgResult save = s.transaction->exec(
      "SELECT version::text, balance::text, saved_ms::text, device, archive FROM saves WHERE account_id = $1 "
      "ORDER BY version DESC LIMIT 1",
      {PgParam::number(account)}, true);
  if (save.rows() == 1) {
    s.save = StoredSave{{std::stoll(save.text(0, 0)), std::stod(save.text(0, 1)), std::stoll(save.text(0, 2)),
                         save.text(0, 3)},
                        save.text(0, 4)};
  }
  return s;
}

// Needs the Submission that beginSubmission returned for the same account and board, and can be
// used once, since it commits.
void Store::recordScore(Submission& s, std::int64_t account, const std::string& board, std::int64_t score,
                        bool verified, UnixMillis now, const std::vector<std::string>& periods) {
  // Scores that failed the check are kept here too, but the baseline query and the bests skip
  // them.
  s.transaction->exec(
      "INSERT INTO scores (account_id, board, score, submitted_ms, verified) VALUES ($1, $2, $3, $4, $5)",
      {PgParam::number(account), PgParam::text(board), PgParam::number(score), PgParam::number(now),
       PgParam::text(verified ? "true" : "false")});
  if (verified) {
    for (const std::string& period : periods) {
      // A best never goes down: with 900 stored, an accepted 700 leaves 900. The same 700 can
      // still be the first entry of a new week, as each period has its own row.
      s.transaction->exec(
          "INSERT INTO bests (board, period, account_id, score) VALUES ($1, $2, $3, $4) "
          "ON CONFLICT (board, period, account_id) DO UPDATE SET score = greatest(bests.score, excluded.score)",
          {PgParam::text(board), PgParam::text(period), PgParam::number(account), PgParam::number(score)});
    }
  }
  // Makes the score and its bests visible together and releases the account's row.
  s.transaction->commit();
}

// Nothing means no accepted score in that period, which differs from a best of 0.
std::optional<std::int64_t> Store::best(std::int64_t account, const std::string& board, const std::string& period) {
  auto conn = pool_.acquire();
  const PgResult row = conn->exec("SELECT score FROM bests WHERE board = $1 AND period = $2 AND account_id = $3",
                                  {PgParam::text(board), PgParam::text(period), PgParam::number(account)});
  if (row.rows() != 1) return std::nullopt;
  return row.integer(0, 0);
}

// A count of 0 or less gives an empty list, as range() then ends before it begins.
std::vector<BoardEntry> Store::top(const std::string& board, const std::string& period, int count) {
  return range(board, period, 1, count);
}

// Counts the entries ahead and adds 1. Equal scores rank the higher account id first: with 500 for
// accounts 3 and 8, account 8 is ahead of account 3. range() sorts by the same rule; if the two
// differed, a player's rank would not match the list around it.
std::optional<std::int64_t> Store::rank(std::int64_t account, const std::string& board, const std::string& period) {
  auto conn = pool_.acquire();
  const PgResult row = conn->exec(
      "SELECT 1 + (SELECT count(*) FROM bests o WHERE o.board = b.board AND o.period = b.period AND "
      "(o.score > b.score OR (o.score = b.score AND o.account_id > b.account_id))) "
      "FROM bests b WHERE b.board = $1 AND b.period = $2 AND b.account_id = $3",
      {PgParam::text(board), PgParam::text(period), PgParam::number(account)});
  if (row.rows() != 1) return std::nullopt;
  return row.integer(0, 0);
}

std::vector<BoardEntry> Store::range(const std::string& board, const std::string& period, std::int64_t firstRank,
                                     std::int64_t lastRank) {
  // A window around a player near the top may begin below rank 1; it is cut there, and its end
  // stays where it was.
  if (firstRank < 1) firstRank = 1;
  if (lastRank < firstRank) return {};
  auto conn = pool_.acquire();
  // Ranks 4 to 8 become OFFSET 3 LIMIT 5. The row numbers are given over the whole board before
  // the offset applies, so the first row returned carries rank 4, not 1.
  return entries(conn->exec(
      "SELECT b.account_id, a.name, b.score, row_number() OVER (ORDER BY b.score DESC, b.account_id DESC) "
      "FROM bests b JOIN accounts a ON a.id = b.account_id WHERE b.board = $1 AND b.period = $2 "
      "ORDER BY b.score DESC, b.account_id DESC OFFSET $3::bigint - 1 LIMIT $4",
      {PgParam::text(board), PgParam::text(period), PgParam::number(firstRank),
       PgParam::number(lastRank - firstRank + 1)}));
}

// Walks a board in pages by account id: pass the last id of one page to get the next. Ids do not
// change as scores do, so no entry moves between pages during the walk. The rank is a constant 0
// here, since the page is not in rank order.
std::vector<BoardEntry> Store::bestsPage(const std::string& board, const std::string& period,
                                         std::int64_t afterAccount, int limit) {
  auto conn = pool_.acquire();
  return entries(conn->exec(
      "SELECT b.account_id, a.name, b.score, 0 FROM bests b JOIN accounts a ON a.id = b.account_id "
      "WHERE b.board = $1 AND b.period = $2 AND b.account_id > $3 ORDER BY b.account_id LIMIT $4",
      {PgParam::text(board), PgParam::text(period), PgParam::number(afterAccount), PgParam::number(limit)}));
}

// Takes the week without its "week:" prefix, which is added here. Periods are compared as text, so
// the week keys must sort in order of time. The period "all" is asked for by name because it is no
// week and would not pass that comparison.
std::vector<std::pair<std::string, std::string>> Store::periods(const std::string& oldestWeek) {
  auto conn = pool_.acquire();
  const PgResult rows = conn->exec(
      "SELECT DISTINCT board, period FROM bests WHERE period = 'all' OR period >= $1",
      {PgParam::text("week:" + oldestWeek)});
  std::vector<std::pair<std::string, std::string>> out;
  for (int r = 0; r < rows.rows(); ++r) out.emplace_back(rows.text(r, 0), rows.text(r, 1));
  return out;
}

// Rows come back in no set order, an unknown id is left out and a repeated one appears once, so
// match the results by id and not by position.
std::vector<std::pair<std::int64_t, std::string>> Store::names(const std::vector<std::int64_t>& accounts) {
  auto conn = pool_.acquire();
  const PgResult rows = conn->exec("SELECT id, name FROM accounts WHERE id = ANY($1::bigint[])",
                                   {PgParam::text(arrayLiteral(accounts))});
  std::vector<std::pair<std::int64_t, std::string>> out;
  for (int r = 0; r < rows.rows(); ++r) out.emplace_back(rows.integer(r, 0), rows.text(r, 1));
  return out;
}

}  // namespace coinrig::server
