#include "coinrig/platform/FileSystem.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace coinrig::platform {
namespace {

namespace fs = std::filesystem;

// What an atomic write's temporary file adds to the target's name.
constexpr std::string_view kTempSuffix = ".tmp";

std::string describe(std::string_view action, std::string_view path, int errorNumber) {
  return fmt::format("cannot {} {}: {}", action, path, std::strerror(errorNumber));
}
std::string describe(std::string_view action, const fs::path& path, int errorNumber) {
  return describe(action, std::string_view(path.native()), errorNumber);
}

// A file name made of part of a path and a suffix, kept on the stack: writeAtomic runs for
// every save, on whichever thread writes, and a path object would allocate each time. Only
// a name too long for the buffer goes to the heap.
class NameBuffer {
 public:
  NameBuffer(std::string_view base, std::string_view suffix) {
    const std::size_t size = base.size() + suffix.size();
    char* out = stack_;
    if (size >= sizeof stack_) {
      heap_.resize(size);
      out = heap_.data();
    }
    // An empty view may hold no pointer at all, which memcpy must not be given.
    if (!base.empty()) std::memcpy(out, base.data(), base.size());
    if (!suffix.empty()) std::memcpy(out + base.size(), suffix.data(), suffix.size());
    out[size] = '\0';
    text_ = std::string_view(out, size);
  }
  NameBuffer(const NameBuffer&) = delete;
  NameBuffer& operator=(const NameBuffer&) = delete;
  const char* c_str() const { return text_.data(); }
  std::string_view view() const { return text_; }

 private:
  char stack_[1024];
  std::string heap_;
  std::string_view text_;
};

// The directory that holds `path`, as parent_path() names it ("." for a bare name).
NameBuffer directoryName(const fs::path& path) {
  const std::string_view text = path.native();
  const std::size_t slash = text.rfind('/');
  if (slash == std::string_view::npos) return {".", {}};
  return {text.substr(0, slash == 0 ? 1 : slash), {}};
}

// Closes the descriptor it holds when it goes out of scope, unless closed first.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  // Returns the errno of a failed close, 0 on success. The descriptor is released either
  // way; EINTR is not retried because Linux has already closed it.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

int openRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd = -1;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes every byte, carrying on after short writes and interruptions. Returns 0 or errno.
int writeFully(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A zero-byte write of a non-empty buffer would loop forever.
    if (count == 0) return EIO;
    written += static_cast<std::size_t>(count);
  }
  return 0;
}

int syncRetrying(int fd) {
  int result = 0;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result == 0 ? 0 : errno;
}

// Makes the rename itself durable. File systems that cannot sync a directory say EINVAL;
// there is nothing more to do on them.
int syncDirectory(const char* dir) {
  FileDescriptor fd(openRetrying(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return errno;
  const int syncError = syncRetrying(fd.get());
  return syncError == EINVAL ? 0 : syncError;
}

bool syncDirectoryOf(const fs::path& path, std::string& error) {
  const NameBuffer dir = directoryName(path);
  const int err = syncDirectory(dir.c_str());
  if (err == 0) return true;
  error = describe("sync directory", dir.view(), err);
  return false;
}

enum class TempFile { NotCreated, Broken, Written };

// Writes the whole temporary file and closes it; reports the first failure.
TempFile writeTempFile(const NameBuffer& temp, std::span<const std::uint8_t> bytes, bool sync,
                       std::string& error) {
  // Created new, never through what is already there: a stale temporary file, or a link
  // someone left in its place, is removed (the link itself, not what it points to) first.
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  FileDescriptor fd(openRetrying(temp.c_str(), kFlags, 0644));
  if (!fd.valid() && errno == EEXIST && ::unlink(temp.c_str()) == 0) {
    fd = FileDescriptor(openRetrying(temp.c_str(), kFlags, 0644));
  }
  if (!fd.valid()) {
    error = describe("create", temp.view(), errno);
    return TempFile::NotCreated;
  }
  if (const int err = writeFully(fd.get(), bytes); err != 0) {
    error = describe("write", temp.view(), err);
    return TempFile::Broken;
  }
  if (const int err = sync ? syncRetrying(fd.get()) : 0; err != 0) {
    error = describe("sync", temp.view(), err);
    return TempFile::Broken;
  }
  if (const int err = fd.close(); err != 0) {
    error = describe("close", temp.view(), err);
    return TempFile::Broken;
  }
  return TempFile::Written;
}

bool isNonEmptyAbsolute(const char* value) {
  return value != nullptr && value[0] != '\0' && fs::path(value).is_absolute();
}

fs::path homeDirectory() {
  if (const char* home = std::getenv("HOME"); isNonEmptyAbsolute(home)) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && isNonEmptyAbsolute(entry->pw_dir)) {
    return entry->pw_dir;
  }
  std::error_code ec;
  fs::path current = fs::current_path(ec);
  return ec ? fs::path(".") : current;
}

}  // namespace

fs::path atomicTempPath(const fs::path& target) {
  fs::path temp = target;
  temp += kTempSuffix;
  return temp;
}

bool RealFileSystem::exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

std::optional<std::vector<std::uint8_t>> RealFileSystem::readAll(const fs::path& path,
                                                                 std::string& error) {
  // Non-blocking, so that a named pipe in the file's place does not hang the open.
  FileDescriptor fd(openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    error = describe("open", path, errno);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    error = describe("inspect", path, errno);
    return std::nullopt;
  }
  if (S_ISDIR(info.st_mode)) {
    error = describe("read", path, EISDIR);
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    error = fmt::format("cannot read {}: not a regular file", path.string());
    return std::nullopt;
  }
  const auto tooLarge = [&] {
    error = fmt::format("cannot read {}: larger than {} bytes", path.string(), kMaxReadSize);
    return std::nullopt;
  };
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxReadSize) return tooLarge();
  if (info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    if (bytes.size() > kMaxReadSize) return tooLarge();  // it grew while being read
    const ssize_t count = ::read(fd.get(), chunk, sizeof chunk);
    if (count < 0) {
      if (errno == EINTR) continue;
      error = describe("read", path, errno);
      return std::nullopt;
    }
    if (count == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + count);
  }
  return bytes;
}

bool RealFileSystem::writeAtomic(const fs::path& path, std::span<const std::uint8_t> bytes,
                                 std::string& error) {
  // The name atomicTempPath gives, without a path object.
  const NameBuffer temp(path.native(), kTempSuffix);
  switch (writeTempFile(temp, bytes, sync_, error)) {
    case TempFile::NotCreated:
      return false;  // nothing of ours to remove
    case TempFile::Broken:
      ::unlink(temp.c_str());
      return false;
    case TempFile::Written:
      break;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    error = fmt::format("cannot rename {} to {}: {}", temp.view(), path.string(),
                        std::strerror(errno));
    ::unlink(temp.c_str());
    return false;
  }
  // Failing, the new bytes are in place, but the rename may not survive a power cut.
  return !sync_ || syncDirectoryOf(path, error);
}

bool RealFileSystem::rename(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) {
    error = fmt::format("cannot rename {} to {}: {}", from.string(), to.string(), ec.message());
    return false;
  }
  return true;
}

bool RealFileSystem::renameNoReplace(const fs::path& from, const fs::path& to, std::string& error) {
  const auto failed = [&](int errorNumber) {
    error = fmt::format("cannot rename {} to {}: {}", from.string(), to.string(),
                        std::strerror(errorNumber));
    return false;
  };
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return failed(errno);
#endif
  // A file system without the flag: a hard link fails on an existing name as the rename would.
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return true;
    const int err = errno;
    ::unlink(to.c_str());
    return failed(err);
  }
  if (errno == EEXIST) return failed(EEXIST);
  // No hard links either (or a directory): look first, then rename.
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) return failed(EEXIST);
  if (::rename(from.c_str(), to.c_str()) != 0) return failed(errno);
  return true;
}

bool RealFileSystem::remove(const fs::path& path, std::string& error) {
  if (::unlink(path.c_str()) != 0) {
    error = describe("remove", path, errno);
    return false;
  }
  return !sync_ || syncDirectoryOf(path, error);
}

bool RealFileSystem::createDirectories(const fs::path& path, std::string& error) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) {
    error = fmt::format("cannot create directory {}: {}", path.string(), ec.message());
    return false;
  }
  // create_directories is content when the path exists, even as a file.
  if (!fs::is_directory(path, ec)) {
    error = fmt::format("cannot create directory {}: {}", path.string(),
                        std::strerror(ENOTDIR));
    return false;
  }
  return true;
}

std::vector<FileEntry> RealFileSystem::list(const fs::path& dir) {
  std::vector<FileEntry> entries;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code entryError;
    if (!it->is_regular_file(entryError) || entryError) continue;
    const std::uintmax_t size = it->file_size(entryError);
    if (entryError) continue;  // gone between listing and asking
    entries.push_back({it->path().filename().string(), size});
  }
  std::sort(entries.begin(), entries.end(),
            [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; });
  return entries;
}

std::optional<VolumeSpace> RealFileSystem::volumeSpace(const fs::path& dir) {
  struct statvfs info {};
  if (::statvfs(dir.c_str(), &info) != 0) return std::nullopt;
  // The free count is in fragments, the unit files are given space in.
  return VolumeSpace{static_cast<std::uintmax_t>(info.f_bavail) * info.f_frsize, info.f_frsize};
}

std::optional<fs::path> keepAside(FileSystem& files, const fs::path& file, std::string_view suffix,
                                  std::string& error) {
  fs::path base = file;
  base += std::string(suffix);
  // Bounded only so that a file system that says every name exists cannot hold the game.
  for (long n = 0; n < 1'000'000; ++n) {
    fs::path aside = base;
    if (n > 0) aside += fmt::format(".{}", n);
    if (files.exists(aside)) continue;
    if (files.renameNoReplace(file, aside, error)) return aside;
    if (error.find(std::strerror(EEXIST)) == std::string::npos) return std::nullopt;
  }
  error = fmt::format("cannot keep {} aside: every name for it is taken", file.string());
  return std::nullopt;
}

namespace {

// The data directories this process holds: the tests' hosts in one process may share one,
// another process may not. A lock is taken on the directory itself, so it adds no file.
struct HeldDirectory {
  int fd = -1;
  int users = 0;
};
std::mutex heldMutex;
std::map<std::string, HeldDirectory>& heldDirectories() {
  static std::map<std::string, HeldDirectory> held;
  return held;
}

}  // namespace

DataDirectoryLock::DataDirectoryLock(const fs::path& dir) {
  std::error_code ec;
  key_ = fs::weakly_canonical(dir, ec).string();
  if (ec) key_ = dir.string();
  const std::lock_guard guard(heldMutex);
  auto& held = heldDirectories();
  if (auto it = held.find(key_); it != held.end()) {
    ++it->second.users;
    held_ = true;
    return;
  }
  FileDescriptor fd(openRetrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) {
    error_ = describe("open", dir, errno);
    return;
  }
  // Released by the kernel when the process ends, however it ends.
  int result = 0;
  do {
    result = ::flock(fd.get(), LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    heldElsewhere_ = errno == EWOULDBLOCK;
    error_ = heldElsewhere_ ? fmt::format("another Coin Rig process is using {}", dir.string())
                            : describe("lock", dir, errno);
    return;
  }
  held.emplace(key_, HeldDirectory{fd.release(), 1});
  held_ = true;
}

DataDirectoryLock::~DataDirectoryLock() {
  if (!held_) return;
  const std::lock_guard guard(heldMutex);
  auto& held = heldDirectories();
  auto it = held.find(key_);
  if (it == held.end() || --it->second.users > 0) return;
  ::close(it->second.fd);  // closing releases the lock
  held.erase(it);
}

fs::path defaultDataDirectory() {
  if (const char* dataHome = std::getenv("XDG_DATA_HOME"); isNonEmptyAbsolute(dataHome)) {
    return fs::path(dataHome) / "coinrig";
  }
  return homeDirectory() / ".local" / "share" / "coinrig";
}

}  // namespace coinrig::platform
