#pragma once

// A small hold on libpq: connections, parameterised statements only, and a pool. Every value
// from outside reaches PostgreSQL as a parameter, never as part of the statement's text.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "server/Pool.h"

struct pg_conn;
struct pg_result;

namespace coinrig::server {

// The database could not be reached or refused a statement.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A parameter: text, binary (bytea) or SQL NULL.
struct PgParam {
  std::optional<std::string> value;
  bool binary = false;
  static PgParam text(std::string v) { return {std::move(v), false}; }
  static PgParam bytes(std::string v) { return {std::move(v), true}; }
  static PgParam number(std::int64_t v) { return {std::to_string(v), false}; }
  static PgParam null() { return {std::nullopt, false}; }
};

class PgResult {
 public:
  explicit PgResult(pg_result* result) : result_(result, &clear) {}
  int rows() const;
  bool isNull(int row, int column) const;
  // The column as text (a binary result's column as its bytes).
  std::string text(int row, int column) const;
  std::int64_t integer(int row, int column) const;
  double real(int row, int column) const;
  int affected() const;

 private:
  static void clear(pg_result* result);
  std::unique_ptr<pg_result, void (*)(pg_result*)> result_;
};

class PgConnection {
 public:
  explicit PgConnection(const std::string& conninfo);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  bool healthy() const;
  // Runs one statement with its parameters. `binaryResult` returns every column in binary
  // form (for bytea). Throws StoreError with PostgreSQL's message.
  PgResult exec(std::string_view sql, const std::vector<PgParam>& params = {}, bool binaryResult = false);
  // Several statements of the program's own, without parameters (the schema).
  void script(const std::string& sql);

 private:
  PgResult checked(pg_result* raw);
  pg_conn* conn_ = nullptr;
};

// A statement block in one transaction: committed by commit(), rolled back otherwise.
class PgTransaction {
 public:
  explicit PgTransaction(PgConnection& conn);
  ~PgTransaction();
  PgTransaction(const PgTransaction&) = delete;
  PgTransaction& operator=(const PgTransaction&) = delete;
  PgResult exec(std::string_view sql, const std::vector<PgParam>& params = {}, bool binaryResult = false) {
    return conn_.exec(sql, params, binaryResult);
  }
  void script(const std::string& sql) { conn_.script(sql); }
  void commit();

 private:
  PgConnection& conn_;
  bool done_ = false;
};

// PostgreSQL's connections, shared by the request threads (see ConnectionPool).
class PgPool : public ConnectionPool<PgConnection, StoreError> {
 public:
  PgPool(std::string conninfo, std::size_t size);
  // Throws StoreError when no connection can be had within the timeout.
  Lease acquire(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
    return ConnectionPool::acquire(timeout);
  }
};

}  // namespace coinrig::server
