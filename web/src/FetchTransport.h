#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "coinrig/platform/OnlineGames.h"

namespace coinrig::web {

// The games service's requests as the page's fetch() calls (web/page/online.js): start()
// hands one to the page and returns; the page answers through coinrig_online_answer between
// frames, and the service takes the answers at its next look.
class FetchTransport final : public platform::HttpTransport {
 public:
  explicit FetchTransport(std::string server);
  ~FetchTransport() override;
  FetchTransport(const FetchTransport&) = delete;
  FetchTransport& operator=(const FetchTransport&) = delete;

  void start(std::uint64_t id, platform::HttpRequest request) override;
  std::vector<std::pair<std::uint64_t, platform::HttpResponse>> take() override;
  bool wait(double) override { return false; }  // answers come between frames, never inside one

  // The page's answer to request `id`.
  void answer(std::uint64_t id, platform::HttpResponse response);
  // The transport of the running game, for the page's answers; null before there is one.
  static FetchTransport* current();

 private:
  std::string server_;
  std::vector<std::pair<std::uint64_t, platform::HttpResponse>> answers_;
};

}  // namespace coinrig::web
