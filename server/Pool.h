#pragma once

// Connections made when first needed, at most `size`, handed to one thread at a time. One
// found broken when handed back is dropped and made again on a later use, so a restarted
// database is taken up without restarting the server.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace coinrig::server {

// `Connection` has healthy(); `Error` is what a wait that found no connection throws.
template <class Connection, class Error>
class ConnectionPool {
 public:
  using Make = std::function<std::unique_ptr<Connection>()>;
  // `busy` is the message of a wait that timed out.
  ConnectionPool(Make make, std::size_t size, std::string busy)
      : make_(std::move(make)), size_(size), busy_(std::move(busy)) {}

  class Lease {
   public:
    Lease(ConnectionPool& pool, std::unique_ptr<Connection> conn) : pool_(&pool), conn_(std::move(conn)) {}
    Lease(Lease&& other) noexcept = default;
    Lease& operator=(Lease&&) = delete;
    Lease(const Lease&) = delete;
    ~Lease() {
      if (pool_ != nullptr && conn_) pool_->giveBack(std::move(conn_));
    }
    Connection& operator*() const { return *conn_; }
    Connection* operator->() const { return conn_.get(); }

   private:
    ConnectionPool* pool_;
    std::unique_ptr<Connection> conn_;
  };

  // Throws Error when none is free within `wait`, or what making one throws.
  Lease acquire(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    if (!freed_.wait_for(lock, wait, [&] { return !idle_.empty() || made_ < size_; })) throw Error(busy_);
    if (!idle_.empty()) {
      std::unique_ptr<Connection> conn = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(conn));
    }
    ++made_;
    lock.unlock();
    try {
      return Lease(*this, make_());
    } catch (...) {
      lock.lock();
      --made_;
      freed_.notify_one();
      throw;
    }
  }

  // Drops the idle connections: after one failed, the others to the same server are as dead.
  void dropIdle() {
    std::lock_guard lock(mutex_);
    made_ -= idle_.size();
    idle_.clear();
    freed_.notify_all();
  }

 private:
  void giveBack(std::unique_ptr<Connection> conn) {
    std::lock_guard lock(mutex_);
    if (conn->healthy()) {
      idle_.push_back(std::move(conn));
    } else {
      --made_;
    }
    freed_.notify_one();
  }

  Make make_;
  std::size_t size_;
  std::string busy_;
  std::size_t made_ = 0;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace coinrig::server
