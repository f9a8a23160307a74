#pragma once

// A small hold on hiredis: commands as argument vectors (never formatted strings), pipelines,
// and a pool whose broken connections are made again on their next use.

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/Pool.h"

struct redisContext;

namespace coinrig::server {

class RedisError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A reply, copied out of hiredis: nil, an integer, a string (status, bulk) or an array.
struct RedisReply {
  enum class Type { Nil, Integer, String, Array, Error };
  Type type = Type::Nil;
  std::int64_t integer = 0;
  std::string text;
  std::vector<RedisReply> items;
  bool nil() const { return type == Type::Nil; }
};

using RedisCommand = std::vector<std::string>;

class RedisConnection {
 public:
  RedisConnection(const std::string& host, int port, std::chrono::milliseconds timeout);
  ~RedisConnection();
  RedisConnection(const RedisConnection&) = delete;
  RedisConnection& operator=(const RedisConnection&) = delete;

  bool healthy() const;
  // One command; an error reply throws RedisError, as does a lost connection.
  RedisReply command(const RedisCommand& args);
  // Several commands sent together, their replies in order (error replies included, as Error).
  std::vector<RedisReply> pipeline(const std::vector<RedisCommand>& commands);

 private:
  redisContext* context_ = nullptr;
};

// Redis's connections, shared by the request threads (see ConnectionPool); `timeout` bounds
// each connection's commands, and four of it a wait for a free one.
class RedisPool : public ConnectionPool<RedisConnection, RedisError> {
 public:
  RedisPool(std::string host, int port, std::size_t size,
            std::chrono::milliseconds timeout = std::chrono::milliseconds(500));
  Lease acquire() { return ConnectionPool::acquire(timeout_ * 4); }

 private:
  std::chrono::milliseconds timeout_;
};

}  // namespace coinrig::server
