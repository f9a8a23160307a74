/*
 * Passes each request to a JavaScript function and queues the answers until they are fetched. The
 * id given to start() travels to the page and comes back with the answer, so answers may arrive in
 * another order than the requests. The page's answers find their object through current(), one
 * shared pointer that the newest transport holds.
 */
#include "FetchTransport.h"

#include <emscripten/emscripten.h>

// The page's side: Module.coinrigFetch (web/page/online.js) sends it and answers later.
// clang-format off
EM_JS(void, coinrig_fetch, (double id, const char* method, const char* url, const char* type, const char* token,
                            const std::uint8_t* body, int size), {
  const bytes = size > 0 ? HEAPU8.slice(body, body + size) : null;
  if (!Module.coinrigFetch) {
    // With no sender on the page, the id is answered at once with status 0, before start()
    // returns.
    Module._coinrig_online_answer(id, 0, 0, 0, 0, 0);
    return;
  }
  Module.coinrigFetch(id, UTF8ToString(method), UTF8ToString(url), UTF8ToString(type), UTF8ToString(token), bytes);
});
// clang-format on

namespace coinrig::web {
namespace {
FetchTransport* running = nullptr;
}

FetchTransport::FetchTransport(std::string server) : server_(std::move(server)) {
  while (!server_.empty() && server_.back() == '/') server_.pop_back();
  running = this;
}

FetchTransport::~FetchTransport() {
  // A newer transport may have registered since; its pointer must outlive this one.
  if (running == this) running = nullptr;
}

FetchTransport* FetchTransport::current() { return running; }

void FetchTransport::start(std::uint64_t id, platform::HttpRequest request) {
  const std::string url = server_ + request.path;
  const std::string& body = request.body;
  coinrig_fetch(static_cast<double>(id), request.method.c_str(), url.c_str(), request.contentType.c_str(),
                request.token.c_str(), reinterpret_cast<const std::uint8_t*>(body.data()), static_cast<int>(body.size()));
}

std::vector<std::pair<std::uint64_t, platform::HttpResponse>> FetchTransport::take() {
  std::vector<std::pair<std::uint64_t, platform::HttpResponse>> out;
  // The swap leaves the queue empty, so an answer is handed out once.
  out.swap(answers_);
  return out;
}

void FetchTransport::answer(std::uint64_t id, platform::HttpResponse response) {
  answers_.emplace_back(id, std::move(response));
}

}  // namespace coinrig::web
