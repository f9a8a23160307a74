/*
 * Sends HTTP requests from a worker thread, so the caller waits for the network only when it asks
 * to. start() queues a request under the caller's id; the worker performs requests in that order,
 * and each answer stays in a second queue until take() collects it. Both queues and the stop flag
 * are guarded by one mutex, which is free while a request runs.
 */
#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <curl/curl.h>

#include "coinrig/platform/OnlineGames.h"

namespace coinrig::platform {
namespace {

// May run several times for one body, so it appends. Returning any count but the one handed in
// would make curl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* out) {
  const std::string line(data, size * count);
  // The status line has no colon and is skipped. Names are lowercased because their case carries
  // no meaning: "ETag: abc" is stored as "etag" with "abc". A repeated header keeps its last
  // value.
  const auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    (*static_cast<std::map<std::string, std::string>*>(out))[name] = value;
  }
  return size * count;
}

// The thread that talks to the server, one request at a time, over one kept connection.
class CurlTransport final : public HttpTransport {
 public:
  explicit CurlTransport(std::string server) : server_(std::move(server)) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    thread_ = std::thread([this] { run(); });
  }
  // Requests still queued are dropped without an answer. One already running is finished first, so
  // the join can last until its timeout.
  ~CurlTransport() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  void start(std::uint64_t id, HttpRequest request) override {
    {
      std::lock_guard lock(mutex_);
      queue_.emplace_back(id, std::move(request));
    }
    wake_.notify_all();
  }

  std::vector<std::pair<std::uint64_t, HttpResponse>> take() override {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::uint64_t, HttpResponse>> out(std::make_move_iterator(done_.begin()),
                                                            std::make_move_iterator(done_.end()));
    done_.clear();
    return out;
  }

  // Returns at once if an answer is already waiting. The result is true even when the time runs
  // out, so only take() tells whether anything arrived.
  bool wait(double seconds) override {
    std::unique_lock lock(mutex_);
    answered_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return !done_.empty(); });
    return true;
  }

 private:
  void run() {
    CURL* curl = curl_easy_init();
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) break;
      auto [id, request] = std::move(queue_.front());
      queue_.pop_front();
      // Holding the lock through the transfer would block start() and take() until the server
      // answered.
      lock.unlock();
      HttpResponse response = perform(curl, request);
      lock.lock();
      done_.emplace_back(id, std::move(response));
      answered_.notify_all();
    }
    lock.unlock();
    curl_easy_cleanup(curl);
  }

  HttpResponse perform(CURL* curl, const HttpRequest& request) {
    HttpResponse response;
    // Clears the previous request's options but keeps the open connection for reuse.
    curl_easy_reset(curl);
    const std::string url = server_ + request.path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 3000L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 15000L);
    // Keeps curl from using signals for its timeouts, which is unsafe in a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &response.headers);
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).c_str());
    if (!request.token.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + request.token).c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (request.method != "GET") {
      // Curl does not copy the body, so the request must outlive the transfer. The explicit size
      // lets it contain zero bytes.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    if (code != CURLE_OK) {
      // Status 0 means the transfer itself failed; the body may then be partial. An HTTP error
      // such as 404 counts as a completed transfer and keeps its own status.
      response.status = 0;
      response.error = curl_easy_strerror(code);
      return response;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    return response;
  }

  std::string server_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable answered_;
  std::deque<std::pair<std::uint64_t, HttpRequest>> queue_;
  std::deque<std::pair<std::uint64_t, HttpResponse>> done_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<HttpTransport> makeCurlTransport(std::string server) {
  while (!server.empty() && server.back() == '/') server.pop_back();
  return std::make_unique<CurlTransport>(std::move(server));
}

}  // namespace coinrig::platform
