#pragma once

// A coinrig process for the reliability tests: its standard output on a pipe, its input a
// file or a pipe the test writes commands into, and, where file permissions must hold, run
// as the unprivileged user "nobody" when the tests run as root (as CI does).

#include <fcntl.h>
#include <pthread.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace coinrig::reliability {

inline constexpr uid_t kNobody = 65534;

// Whether a child must give up root so that mode bits hold for it.
inline bool dropsRoot() { return ::geteuid() == 0; }

// Hands `path` (and what is in it) to "nobody" when the test runs as root, so that such a
// child may change its modes.
inline void handOver(const std::filesystem::path& path) {
  if (!dropsRoot()) return;
  if (::chown(path.c_str(), kNobody, kNobody) != 0) throw std::runtime_error("cannot hand over " + path.string());
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(path))) return;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
    if (::lchown(entry.path().c_str(), kNobody, kNobody) != 0)
      throw std::runtime_error("cannot hand over " + entry.path().string());
  }
}

struct ProcessOptions {
  std::optional<std::filesystem::path> input;  // none: a pipe, written with send()
  bool unprivileged = false;                   // as "nobody" when the test is root
};

class Process {
 public:
  using Clock = std::chrono::steady_clock;

  explicit Process(const std::vector<std::string>& args, ProcessOptions options = {}) {
    int out[2];
    int in[2] = {-1, -1};
    if (::pipe(out) != 0) throw std::runtime_error("no pipe");
    if (!options.input && ::pipe(in) != 0) throw std::runtime_error("no pipe");
    std::vector<std::string> copies = args;
    std::string binary = COINRIG_BINARY;
    std::vector<char*> argv{binary.data()};
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string inputPath = options.input ? options.input->string() : std::string();
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("no fork");
    if (pid_ == 0) {
      // Only async-signal-safe calls from here to exec.
      const int input = options.input ? ::open(inputPath.c_str(), O_RDONLY) : in[0];
      const int null = ::open("/dev/null", O_WRONLY);
      if (input < 0 || null < 0 || ::dup2(input, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(null, 2) < 0) _exit(126);
      ::close(out[0]);
      if (in[1] >= 0) ::close(in[1]);
      if (options.unprivileged && dropsRoot()) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) _exit(125);
      }
      ::execv(binary.c_str(), argv.data());
      _exit(127);
    }
    ::close(out[1]);
    out_ = out[0];
    if (in[0] >= 0) ::close(in[0]);
    in_ = in[1];
  }
  ~Process() {
    closeInput();
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Writes command lines to the process's input pipe. False when the process closed its
  // input unread (it exited first, as a game that finds its directory taken does at start):
  // what it printed and its exit status still tell the test what happened.
  bool send(const std::string& text) {
    // A write to a pipe nobody reads raises SIGPIPE, which would end the whole test program:
    // held back on this thread for the write, and taken away if it came.
    sigset_t pipeSignal;
    sigset_t before;
    ::sigemptyset(&pipeSignal);
    ::sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    int error = 0;
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t n = ::write(in_, text.data() + at, text.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = n < 0 ? errno : EIO;
        break;
      }
      at += static_cast<std::size_t>(n);
    }
    if (error == EPIPE) {
      const timespec now{0, 0};
      while (::sigtimedwait(&pipeSignal, nullptr, &now) == SIGPIPE) {
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (error != 0 && error != EPIPE) throw std::runtime_error("the process does not take input");
    return error == 0;
  }
  void closeInput() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }

  // The next line of output, or "" when none comes within `timeout`.
  std::string line(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
      if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string first = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return first;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      pollfd p{out_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
      char chunk[4096];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Every line until the output ends (or none comes for a minute).
  std::vector<std::string> lines() {
    std::vector<std::string> all;
    for (std::string l = line(std::chrono::seconds(60)); !l.empty(); l = line(std::chrono::seconds(60)))
      all.push_back(l);
    return all;
  }

  // Kills the process; true when it was still running (the kill landed).
  bool kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  // The exit status (128 + the signal for a killed process).
  int wait() {
    closeInput();
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
  std::string buffer_;
};

}  // namespace coinrig::reliability
