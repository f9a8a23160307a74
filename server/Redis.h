#pragma once

// A small hold on hiredis: commands as argument vectors (never formatted strings), pipelines,
// and a pool whose broken connections are made again on their next use.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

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

class RedisPool {
 public:
  RedisPool(std::string host, int port, std::size_t size,
            std::chrono::milliseconds timeout = std::chrono::milliseconds(500));

  class Lease {
   public:
    Lease(RedisPool& pool, std::unique_ptr<RedisConnection> conn) : pool_(&pool), conn_(std::move(conn)) {}
    Lease(Lease&&) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    ~Lease();
    RedisConnection* operator->() const { return conn_.get(); }

   private:
    RedisPool* pool_;
    std::unique_ptr<RedisConnection> conn_;
  };

  Lease acquire();
  // Drops the idle connections: after one failed, the others to the same server are as dead.
  void dropIdle();

 private:
  std::string host_;
  int port_;
  std::size_t size_;
  std::chrono::milliseconds timeout_;
  std::size_t made_ = 0;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<RedisConnection>> idle_;
};

}  // namespace coinrig::server
