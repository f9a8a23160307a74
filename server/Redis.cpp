/*
 * Talks to Redis through hiredis and hands back replies as plain values the caller owns. A single
 * command is a pipeline of one, so both share the same sending and reading. A lost connection
 * throws and leaves an error on the context, which healthy reports, so the pool drops that
 * connection when its lease ends.
 */
#include "server/Redis.h"

#include <hiredis/hiredis.h>

namespace coinrig::server {
namespace {

// Nil, and kinds without a case here, stay Nil as RedisReply starts out; arrays are copied by
// recursion, nested ones included.
RedisReply copy(const redisReply* reply) {
  RedisReply out;
  switch (reply->type) {
    case REDIS_REPLY_INTEGER:
      out.type = RedisReply::Type::Integer;
      out.integer = reply->integer;
      break;
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
      out.type = RedisReply::Type::String;
      out.text.assign(reply->str, reply->len);
      break;
    case REDIS_REPLY_ERROR:
      out.type = RedisReply::Type::Error;
      out.text.assign(reply->str, reply->len);
      break;
    case REDIS_REPLY_ARRAY:
      out.type = RedisReply::Type::Array;
      out.items.reserve(reply->elements);
      for (std::size_t i = 0; i < reply->elements; ++i) out.items.push_back(copy(reply->element[i]));
      break;
    default:
      break;
  }
  return out;
}

// 1500 ms becomes 1 second and 500000 microseconds.
timeval toTimeval(std::chrono::milliseconds timeout) {
  return {static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
}

}  // namespace

RedisConnection::RedisConnection(const std::string& host, int port, std::chrono::milliseconds timeout)
    : context_(redisConnectWithTimeout(host.c_str(), port, toTimeval(timeout))) {
  if (context_ == nullptr || context_->err != 0) {
    const std::string message = context_ != nullptr ? context_->errstr : "out of memory";
    redisFree(context_);
    context_ = nullptr;
    throw RedisError("cannot connect to Redis: " + message);
  }
  // The timeout given above covers only connecting; this one bounds later reads and writes.
  redisSetTimeout(context_, toTimeval(timeout));
}

RedisConnection::~RedisConnection() { redisFree(context_); }

bool RedisConnection::healthy() const { return context_ != nullptr && context_->err == 0; }

RedisReply RedisConnection::command(const RedisCommand& args) {
  std::vector<RedisReply> replies = pipeline({args});
  // An error reply leaves the connection healthy, so it can be reused after this throw.
  if (replies[0].type == RedisReply::Type::Error) throw RedisError("Redis: " + replies[0].text);
  return std::move(replies[0]);
}

std::vector<RedisReply> RedisConnection::pipeline(const std::vector<RedisCommand>& commands) {
  if (!healthy()) throw RedisError("Redis: the connection is lost");
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const RedisCommand& args : commands) {
    argv.clear();
    lengths.clear();
    for (const std::string& arg : args) {
      argv.push_back(arg.data());
      lengths.push_back(arg.size());
    }
    // hiredis copies the arguments into its output buffer, so argv and lengths can be refilled for
    // the next command.
    if (redisAppendCommandArgv(context_, static_cast<int>(args.size()), argv.data(), lengths.data()) != REDIS_OK) {
      throw RedisError(std::string("Redis: ") + context_->errstr);
    }
  }
  std::vector<RedisReply> replies;
  replies.reserve(commands.size());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    void* raw = nullptr;
    // The first call sends what was buffered. One reply is read per command, since one left behind
    // would be taken for a later command's answer.
    if (redisGetReply(context_, &raw) != REDIS_OK || raw == nullptr) {
      throw RedisError(std::string("Redis: ") + (context_->err != 0 ? context_->errstr : "no reply"));
    }
    replies.push_back(copy(static_cast<redisReply*>(raw)));
    freeReplyObject(raw);
  }
  return replies;
}

// The lambda captures the timeout parameter, not timeout_, because the base class is built before
// that member.
RedisPool::RedisPool(std::string host, int port, std::size_t size, std::chrono::milliseconds timeout)
    : ConnectionPool([host = std::move(host), port, timeout] { return std::make_unique<RedisConnection>(host, port, timeout); },
                     size, "Redis: every connection is busy"),
      timeout_(timeout) {}

}  // namespace coinrig::server
