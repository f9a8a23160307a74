/*
 * Wraps libpq so that results and connections free themselves and failures arrive as StoreError.
 * Statements go through exec or script, and both hand libpq's raw result to checked, which either
 * throws or passes ownership to a PgResult. A PgTransaction brackets statements on one borrowed
 * connection, which must outlive it. The pool opens connections from a stored connection string.
 */
#include "server/Postgres.h"

#include <cstdlib>

#include <libpq-fe.h>

namespace coinrig::server {

void PgResult::clear(pg_result* result) { PQclear(result); }

int PgResult::rows() const { return PQntuples(result_.get()); }

bool PgResult::isNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) == 1; }

std::string PgResult::text(int row, int column) const {
  return {PQgetvalue(result_.get(), row, column),
          static_cast<std::size_t>(PQgetlength(result_.get(), row, column))};
}

// Parses decimal text, so the result must not be binary; SQL NULL reads as 0, and isNull tells the
// two apart.
std::int64_t PgResult::integer(int row, int column) const {
  return std::strtoll(PQgetvalue(result_.get(), row, column), nullptr, 10);
}

double PgResult::real(int row, int column) const {
  return std::strtod(PQgetvalue(result_.get(), row, column), nullptr);
}

int PgResult::affected() const { return std::atoi(PQcmdTuples(result_.get())); }

PgConnection::PgConnection(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
  if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
    // The text belongs to the connection, so it is copied before PQfinish frees it.
    std::string message = conn_ != nullptr ? PQerrorMessage(conn_) : "out of memory";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    PQfinish(conn_);
    conn_ = nullptr;
    throw StoreError("cannot connect to PostgreSQL: " + message);
  }
  // PostgreSQL's notices ("already exists, skipping") are no news to anyone.
  PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() { PQfinish(conn_); }

bool PgConnection::healthy() const { return conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK; }

PgResult PgConnection::exec(std::string_view sql, const std::vector<PgParam>& params, bool binaryResult) {
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;
  values.reserve(params.size());
  for (const PgParam& param : params) {
    // A null pointer is how libpq takes SQL NULL; an empty string keeps its own non-null pointer.
    // The pointers reach into params, which outlives the call.
    values.push_back(param.value ? param.value->data() : nullptr);
    lengths.push_back(param.value ? static_cast<int>(param.value->size()) : 0);
    formats.push_back(param.binary ? 1 : 0);
  }
  // libpq wants a terminated string, which a string_view does not promise.
  const std::string statement(sql);
  pg_result* raw = PQexecParams(conn_, statement.c_str(), static_cast<int>(params.size()), nullptr,
                                values.data(), lengths.data(), formats.data(), binaryResult ? 1 : 0);
  return checked(raw);
}

// PQexec accepts several statements in one string, which PQexecParams refuses.
void PgConnection::script(const std::string& sql) { checked(PQexec(conn_, sql.c_str())); }

PgResult PgConnection::checked(pg_result* raw) {
  // No result at all counts as a fatal error; the message then comes from the connection.
  const ExecStatusType status = raw != nullptr ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    std::string message = raw != nullptr ? PQresultErrorMessage(raw) : PQerrorMessage(conn_);
    if (message.empty()) message = PQerrorMessage(conn_);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    PQclear(raw);
    throw StoreError("PostgreSQL: " + message);
  }
  return PgResult(raw);
}

PgTransaction::PgTransaction(PgConnection& conn) : conn_(conn) { conn_.exec("BEGIN"); }

PgTransaction::~PgTransaction() {
  if (done_ || !conn_.healthy()) return;
  try {
    conn_.exec("ROLLBACK");
  } catch (const StoreError&) {
    // The connection is gone; the pool makes a new one.
  }
}

void PgTransaction::commit() {
  conn_.exec("COMMIT");
  // Set only once COMMIT went through: if it throws, the destructor still tries a ROLLBACK on a
  // healthy connection.
  done_ = true;
}

PgPool::PgPool(std::string conninfo, std::size_t size)
    : ConnectionPool([conninfo = std::move(conninfo)] { return std::make_unique<PgConnection>(conninfo); }, size,
                     "PostgreSQL: every connection is busy") {}

}  // namespace coinrig::server
