#include "coinrig/platform/SaveWriter.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "coinrig/platform/Log.h"

namespace coinrig::platform {
namespace {

namespace fs = std::filesystem;

// A failing write is tried again at least this often, though nothing new is saved.
constexpr auto kRetryDelay = std::chrono::seconds(1);

// The journal: "CRJ1", a 32-bit count, then per file a 32-bit name length, the name (a file
// name in the journal's directory), a 32-bit byte count and the bytes; last a 64-bit FNV-1a
// hash of everything before it. All numbers little-endian.
constexpr std::string_view kJournalMagic = "CRJ1";

// Appends raw bytes (g++ 12 at -O3 warns falsely about vector::insert after clear).
void putBytes(std::vector<std::uint8_t>& out, const void* data, std::size_t size) {
  const std::size_t at = out.size();
  out.resize(at + size);
  if (size > 0) std::memcpy(out.data() + at, data, size);
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t fnv1a(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3ull;
  return hash;
}

struct JournalEntry {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// A name the journal may write: one plain file in its own directory.
bool plainFileName(std::string_view name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A name a group (and so a journal) may hold: one of the group's names when it has them,
// else any plain file of the directory but a journal, a temporary file or a copy kept aside,
// which a journal must never write.
bool groupable(std::string_view name, const std::vector<std::string>& names) {
  if (!names.empty()) return std::find(names.begin(), names.end(), name) != names.end();
  return plainFileName(name) && !endsWith(name, ".journal") && !endsWith(name, ".tmp") &&
         name.find(".corrupt") == std::string_view::npos && name.find(".unreadable") == std::string_view::npos;
}

std::optional<std::vector<JournalEntry>> decodeJournal(std::span<const std::uint8_t> bytes,
                                                       const std::vector<std::string>& names, std::string& error) {
  if (bytes.size() < kJournalMagic.size() + 4 + 8 ||
      std::memcmp(bytes.data(), kJournalMagic.data(), kJournalMagic.size()) != 0) {
    error = "not a save journal";
    return std::nullopt;
  }
  const auto body = bytes.first(bytes.size() - 8);
  std::uint64_t stored = 0;
  for (int i = 0; i < 8; ++i) stored |= std::uint64_t{bytes[body.size() + static_cast<std::size_t>(i)]} << (8 * i);
  if (fnv1a(body) != stored) {
    error = "its check sum does not match";
    return std::nullopt;
  }
  std::size_t at = kJournalMagic.size();
  const auto u32 = [&](std::uint32_t& value) {
    if (body.size() - at < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t{body[at + static_cast<std::size_t>(i)]} << (8 * i);
    at += 4;
    return true;
  };
  std::uint32_t count = 0;
  if (!u32(count)) return std::nullopt;
  std::vector<JournalEntry> entries;
  for (std::uint32_t n = 0; n < count; ++n) {
    std::uint32_t nameSize = 0;
    std::uint32_t size = 0;
    if (!u32(nameSize) || body.size() - at < nameSize) break;
    std::string name(reinterpret_cast<const char*>(body.data() + at), nameSize);
    at += nameSize;
    if (!u32(size) || body.size() - at < size) break;
    if (!plainFileName(name)) {
      error = "it names a file outside its directory";
      return std::nullopt;
    }
    if (!groupable(name, names)) {
      error = "it names " + name + ", which is none of the saved files";
      return std::nullopt;
    }
    entries.push_back({std::move(name), {body.begin() + static_cast<std::ptrdiff_t>(at),
                                         body.begin() + static_cast<std::ptrdiff_t>(at + size)}});
    at += size;
  }
  if (entries.size() != count || at != body.size()) {
    error = "its entries do not fill it";
    return std::nullopt;
  }
  return entries;
}

enum class Recovery { None, Finished, Unfinished, Stays };

// Writes out the journal a stop left, or keeps a damaged one aside; `failed` gets each entry
// that could not be written (the journal then stays on disk).
template <class Failed>
Recovery recover(FileSystem& files, Log& log, const fs::path& journal, const std::vector<std::string>& names,
                 Failed&& failed) {
  if (journal.empty() || !files.exists(journal)) return Recovery::None;
  std::string error;
  std::optional<std::vector<JournalEntry>> entries;
  if (auto bytes = files.readAll(journal, error)) entries = decodeJournal(*bytes, names, error);
  if (!entries) {
    std::string asideError;
    const auto aside = keepAside(files, journal, ".corrupt", asideError);
    log.error(fmt::format("Save journal {} is unusable ({}); {}", journal.string(), error,
                          aside ? "kept as " + aside->string()
                                : "could not keep it aside (" + asideError + "); no group is saved over it"));
    return aside ? Recovery::Finished : Recovery::Stays;
  }
  // The game stopped while writing a group: its files are written again, whole, before
  // anything reads them.
  std::size_t unwritten = 0;
  for (JournalEntry& entry : *entries) {
    const fs::path path = journal.parent_path() / entry.name;
    if (files.writeAtomic(path, entry.bytes, error)) continue;
    ++unwritten;
    log.error(fmt::format("Save failed for {}: {}", path.string(), error));
    failed(path, std::move(entry.bytes), error);
  }
  const bool removed = unwritten == 0 && files.remove(journal, error);
  log.info(fmt::format("Finished an interrupted save of {} files from {}", entries->size(), journal.string()));
  if (!removed && unwritten == 0) failed(fs::path(), std::vector<std::uint8_t>(), error);
  return removed ? Recovery::Finished : Recovery::Unfinished;
}

}  // namespace

bool finishSaveJournal(FileSystem& files, Log& log, const fs::path& journal, const std::vector<std::string>& names,
                       std::string& error) {
  std::string first;
  const Recovery outcome = recover(files, log, journal, names, [&](const fs::path&, auto&&, const std::string& why) {
    if (first.empty()) first = why;
  });
  if (outcome == Recovery::Stays) {
    error = "the damaged save journal " + journal.string() + " could not be kept aside";
    return false;
  }
  if (outcome == Recovery::Unfinished) {
    error = "an interrupted save could not be finished: " + first;
    return false;
  }
  return true;
}

fs::path saveJournalPath(const fs::path& dataDir) { return dataDir / "saves.journal"; }

struct SaveWriter::File {
  fs::path path;
  std::string name;  // its name in the journal
  bool grouped = false;  // directly in the journal's directory
  // The bytes queued in the group not yet ended, those of ended groups not yet taken, and
  // those being written (or failed, to be tried again). Each moves on by a swap, so their
  // buffers are reused and a save allocates nothing once a file has been saved.
  std::vector<std::uint8_t> open, sealed, writing;
  bool hasOpen = false, hasSealed = false, hasWriting = false;
  bool failing = false;  // a failure was logged; the success will be too
  // The outcome of the last write: only the writing thread touches these.
  bool written = false;
  std::string error;

  bool pending() const { return hasOpen || hasSealed || hasWriting; }
  const std::vector<std::uint8_t>& newest() const { return hasOpen ? open : hasSealed ? sealed : writing; }
};

SaveWriter::SaveWriter(FileSystem& inner, Log& log, fs::path journal, std::vector<std::string> groupNames)
    : inner_(inner), log_(log), journal_(std::move(journal)), groupNames_(std::move(groupNames)) {
  if (!journal_.empty() && journal_.has_parent_path()) dirPrefix_ = journal_.parent_path().native() + "/";
  recoverJournal();
}

SaveWriter::~SaveWriter() = default;

SaveWriter::File* SaveWriter::findFile(const fs::path& path) {
  for (auto& file : files_) {
    if (file->path.native() == path.native()) return file.get();
  }
  return nullptr;
}

SaveWriter::File& SaveWriter::fileFor(const fs::path& path) {
  if (File* file = findFile(path)) return *file;
  auto file = std::make_unique<File>();
  file->path = path;
  file->name = path.filename().string();
  file->grouped = !journal_.empty() && path.parent_path() == journal_.parent_path() && path != journal_ &&
                  groupable(file->name, groupNames_);
  files_.push_back(std::move(file));
  return *files_.back();
}

bool SaveWriter::hasWork(bool includeRetries) const {
  for (const auto& file : files_) {
    if (file->hasSealed || (includeRetries && file->hasWriting)) return true;
  }
  return false;
}

std::size_t SaveWriter::pendingFiles() {
  const std::lock_guard lock(mutex_);
  std::size_t count = 0;
  for (const auto& file : files_) count += file->pending() ? 1 : 0;
  return count;
}

void SaveWriter::sealOpenFiles() {
  for (auto& file : files_) {
    if (!file->hasOpen) continue;
    std::swap(file->open, file->sealed);
    file->hasSealed = true;
    file->hasOpen = false;
  }
}

void SaveWriter::endGroup() {
  // Most frames save nothing: they take no lock and walk no list.
  if (opened_.exchange(false)) {
    {
      const std::lock_guard lock(mutex_);
      sealOpenFiles();
    }
    groupEnded(false);
  }
  if (!reportOnlyAtFlush_) deliverReports();
}

bool SaveWriter::flush() {
  bool done = false;
  opened_ = false;
  {
    const std::lock_guard lock(mutex_);
    sealOpenFiles();
    done = !hasWork(true);
  }
  // Nothing waiting: the writer may still have news of writes it finished on its own.
  if (!done) groupEnded(true);
  deliverReports();
  return done || pendingFiles() == 0;
}

void SaveWriter::writeRound() {
  {
    const std::lock_guard lock(mutex_);
    batch_.clear();
    for (auto& file : files_) {
      if (file->hasSealed) {
        // Newer bytes replace whatever was waiting to be tried again.
        std::swap(file->sealed, file->writing);
        file->hasSealed = false;
        file->hasWriting = true;
      }
      if (file->hasWriting) batch_.push_back(file.get());
    }
  }
  if (batch_.empty()) return;
  writeBatch(batch_);
  const std::lock_guard lock(mutex_);
  if (!asideNote_.empty()) {
    infos_.push_back(std::move(asideNote_));
    asideNote_.clear();
    reportsWaiting_ = true;
  }
  for (File* file : batch_) {
    if (file->written) {
      file->hasWriting = false;
      if (file->failing) {
        file->failing = false;
        infos_.push_back(fmt::format("Save written for {} after failing earlier", file->path.string()));
        reportsWaiting_ = true;
      }
    } else if (!file->failing) {
      file->failing = true;
      errors_.push_back(fmt::format("Save failed for {}: {}", file->path.string(), file->error));
      reportsWaiting_ = true;
    }
  }
}

void SaveWriter::writeBatch(const std::vector<File*>& batch) {
  std::size_t grouped = 0;
  for (const File* file : batch) grouped += file->grouped ? 1 : 0;
  const bool useJournal = grouped > 1 || (grouped == 1 && journalOutstanding_);
  bool journalWritten = false;
  std::string journalError;
  if (useJournal && !journalInTheWay(journalError)) {
    // Sized once: a batch larger than any before grows the buffer by one allocation, not one
    // per entry appended.
    std::size_t size = kJournalMagic.size() + 4 + 8;
    for (const File* file : batch) size += file->grouped ? 8 + file->name.size() + file->writing.size() : 0;
    if (size > journalBytes_.capacity()) journalBytes_.reserve(size + size / 4 + 64);
    journalBytes_.clear();
    putBytes(journalBytes_, kJournalMagic.data(), kJournalMagic.size());
    putU32(journalBytes_, static_cast<std::uint32_t>(grouped));
    for (const File* file : batch) {
      if (!file->grouped) continue;
      putU32(journalBytes_, static_cast<std::uint32_t>(file->name.size()));
      putBytes(journalBytes_, file->name.data(), file->name.size());
      putU32(journalBytes_, static_cast<std::uint32_t>(file->writing.size()));
      putBytes(journalBytes_, file->writing.data(), file->writing.size());
    }
    const std::uint64_t hash = fnv1a(journalBytes_);
    for (int i = 0; i < 8; ++i) journalBytes_.push_back(static_cast<std::uint8_t>(hash >> (8 * i)));
    journalWritten = inner_.writeAtomic(journal_, journalBytes_, journalError);
    // Written or not, a journal from before may be on disk until one is removed.
    if (journalWritten) journalOutstanding_ = true;
  }
  bool allGroupedWritten = true;
  for (File* file : batch) {
    if (file->grouped && useJournal && !journalWritten) {
      // Without its journal the group would not land whole: none of it is written.
      file->written = false;
      file->error = journalError;
    } else {
      file->error.clear();
      file->written = inner_.writeAtomic(file->path, file->writing, file->error);
    }
    if (file->grouped && !file->written) allGroupedWritten = false;
  }
  if (journalWritten && allGroupedWritten) {
    std::string error;
    if (inner_.remove(journal_, error)) journalOutstanding_ = false;
  }
}

void SaveWriter::recoverJournal() {
  const Recovery outcome =
      recover(inner_, log_, journal_, groupNames_, [&](const fs::path& path, std::vector<std::uint8_t> bytes, const std::string&) {
        if (path.empty()) return;  // all written, the journal not removed
        File& file = fileFor(path);
        file.writing = std::move(bytes);
        file.hasWriting = true;
        file.failing = true;
      });
  journalOutstanding_ = outcome == Recovery::Unfinished;
  damagedJournalStays_ = outcome == Recovery::Stays;
}

bool SaveWriter::journalInTheWay(std::string& error) {
  if (!damagedJournalStays_) return false;
  std::string asideError;
  if (!inner_.exists(journal_)) {
    damagedJournalStays_ = false;
    return false;
  }
  if (const auto aside = keepAside(inner_, journal_, ".corrupt", asideError)) {
    damagedJournalStays_ = false;
    asideNote_ = fmt::format("Save journal {} kept as {} before the next group", journal_.string(), aside->string());
    return false;
  }
  error = fmt::format("the damaged save journal {} could not be kept aside ({})", journal_.string(), asideError);
  return true;
}

void SaveWriter::deliverReports() {
  if (!reportsWaiting_) return;
  std::vector<std::string> errors;
  std::vector<std::string> infos;
  {
    const std::lock_guard lock(mutex_);
    reportsWaiting_ = false;
    if (errors_.empty() && infos_.empty()) return;
    errors.swap(errors_);
    infos.swap(infos_);
  }
  for (const std::string& line : errors) log_.error(line);
  for (const std::string& line : infos) log_.info(line);
}

bool SaveWriter::exists(const fs::path& path) {
  {
    const std::lock_guard lock(mutex_);
    if (const File* file = findFile(path); file != nullptr && file->pending()) return true;
  }
  return inner_.exists(path);
}

std::optional<std::vector<std::uint8_t>> SaveWriter::readAll(const fs::path& path, std::string& error) {
  {
    const std::lock_guard lock(mutex_);
    if (const File* file = findFile(path); file != nullptr && file->pending()) return file->newest();
  }
  return inner_.readAll(path, error);
}

bool SaveWriter::writeAtomic(const fs::path& path, std::span<const std::uint8_t> bytes, std::string& error) {
  // Without a path object: this runs for every save.
  const std::string_view text = path.native();
  if (!dirPrefix_.empty() && text.starts_with(dirPrefix_) &&
      text.find('/', dirPrefix_.size()) != std::string_view::npos) {
    return inner_.writeAtomic(path, bytes, error);
  }
  const std::lock_guard lock(mutex_);
  File& file = fileFor(path);
  if (bytes.size() > file.open.capacity()) {
    // Room to spare, so that a file that grows by a few bytes now and then (a figure gaining
    // a digit) does not reallocate each time; and the file's other buffers that are free
    // (the writer touches `writing` only while hasWriting) grow with it, as they take turns
    // holding the bytes: otherwise each of its first saves would grow another one.
    const std::size_t room = bytes.size() + bytes.size() / 4 + 64;
    file.open.reserve(room);
    if (!file.hasSealed) file.sealed.reserve(room);
    if (!file.hasWriting) file.writing.reserve(room);
  }
  file.open.assign(bytes.begin(), bytes.end());
  file.hasOpen = true;
  opened_ = true;
  return true;
}

bool SaveWriter::rename(const fs::path& from, const fs::path& to, std::string& error) {
  flush();
  return inner_.rename(from, to, error);
}

bool SaveWriter::renameNoReplace(const fs::path& from, const fs::path& to, std::string& error) {
  flush();
  return inner_.renameNoReplace(from, to, error);
}

bool SaveWriter::remove(const fs::path& path, std::string& error) {
  flush();
  return inner_.remove(path, error);
}

bool SaveWriter::createDirectories(const fs::path& path, std::string& error) {
  flush();
  return inner_.createDirectories(path, error);
}

std::vector<FileEntry> SaveWriter::list(const fs::path& dir) {
  flush();
  return inner_.list(dir);
}

ImmediateSaveWriter::ImmediateSaveWriter(FileSystem& inner, Log& log, fs::path journal,
                                         std::function<void()> afterWrite, std::vector<std::string> groupNames)
    : SaveWriter(inner, log, std::move(journal), std::move(groupNames)), afterWrite_(std::move(afterWrite)) {}

ImmediateSaveWriter::~ImmediateSaveWriter() { flush(); }

void ImmediateSaveWriter::groupEnded(bool flush) {
  {
    // A failing write is tried again with the next group that saves anything, or a flush.
    const std::lock_guard lock(mutex_);
    if (!flush && !hasWork(false)) return;
  }
  writeRound();
  if (afterWrite_) afterWrite_();
}

BackgroundSaveWriter::BackgroundSaveWriter(FileSystem& inner, Log& log, fs::path journal,
                                           std::vector<std::string> groupNames)
    : SaveWriter(inner, log, std::move(journal), std::move(groupNames)) {}

BackgroundSaveWriter::~BackgroundSaveWriter() {
  flush();
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void BackgroundSaveWriter::wakeThread(std::unique_lock<std::mutex>& lock) {
  if (thread_.joinable()) {
    wake_.notify_one();
    return;
  }
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread to be had: this one writes, as on a platform without threads.
    writeRoundHere(lock);
  }
}

void BackgroundSaveWriter::writeRoundHere(std::unique_lock<std::mutex>& lock) {
  writing_ = true;
  lock.unlock();
  writeRound();
  lock.lock();
  writing_ = false;
  done_.notify_all();
}

void BackgroundSaveWriter::groupEnded(bool flush) {
  std::unique_lock lock(mutex_);
  if (!flush) {
    if (hasWork(false)) wakeThread(lock);
    return;
  }
  // What the thread is writing now may be older than what was sealed since: its round ends
  // first, then this one takes everything, retries too.
  done_.wait(lock, [&] { return !writing_; });
  writeRoundHere(lock);
  // A write that failed is tried again in the background, at least once a second.
  if (hasWork(true)) wakeThread(lock);
}

void BackgroundSaveWriter::run() {
  std::unique_lock lock(mutex_);
  const auto due = [&] { return stopping_ || (!writing_ && hasWork(false)); };
  for (;;) {
    if (!due()) {
      if (hasWork(true)) {
        wake_.wait_for(lock, kRetryDelay, due);  // a failed write: try again in a while
      } else {
        wake_.wait(lock, due);
      }
    }
    if (stopping_) return;
    if (writing_) continue;  // a flush is writing: it tells when it is done
    writeRoundHere(lock);
  }
}

}  // namespace coinrig::platform
