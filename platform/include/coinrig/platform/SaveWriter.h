#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "coinrig/platform/FileSystem.h"

namespace coinrig::platform {

class Log;

// Where the game's saves go so that the frame never waits on the disk. To the game it is a
// file system whose writeAtomic only queues the bytes (and so always succeeds: the bytes
// will be written, retried until they are); the writer replaces each file whole later,
// through the file system it wraps. A file saved again before its write began is written
// once, with its newest bytes.
//
// Saves queued between two endGroup() calls (one frame's: a purchase's balance, shop record
// and installed parts) land together or not at all. A group of more than one file is first
// written whole to the journal file in the data directory, then file by file; the journal
// is removed once every file is in place, and a journal found at start (the game stopped
// in between) is written out again before anything reads the files.
//
// Reads see the queued bytes: a file read back while its write waits gives the newest bytes,
// as the disk will hold them. rename, list and createDirectories first write what is queued.
// A file in a folder beneath the journal's directory (a staged set, a backup) is no save of
// a frame: it is written at once, and the call says whether it is on disk.
//
// A write that fails is logged once (and its later success once more) and retried: at the
// next group and at least every second in the background, until it succeeds. Log lines from
// the writing go out on the game's thread, at endGroup() and flush().
class SaveWriter : public FileSystem {
 public:
  // `journal` is the group journal's path; files outside its directory are never grouped.
  // `groupNames`: the only file names a group (and so a journal) may hold; none given, any
  // plain file of the directory but a journal, a temporary file or a copy kept aside.
  SaveWriter(FileSystem& inner, Log& log, std::filesystem::path journal,
             std::vector<std::string> groupNames = {});
  ~SaveWriter() override;
  SaveWriter(const SaveWriter&) = delete;
  SaveWriter& operator=(const SaveWriter&) = delete;

  // Ends the group of saves queued since the last call: they may now be written.
  void endGroup();
  // Ends the group and writes and syncs everything queued, now (quit, the window losing
  // focus, the page hidden, the process ending). True when all of it is on disk.
  bool flush();
  // Files whose newest bytes are not known to be on disk yet.
  std::size_t pendingFiles();
  // Log lines wait for flush(), not endGroup(): where they appear then depends only on
  // what the game did, not on when the writer got to it (`coinrig script`'s output).
  void reportOnlyAtFlush(bool onlyAtFlush) { reportOnlyAtFlush_ = onlyAtFlush; }

  bool exists(const std::filesystem::path& path) override;
  std::optional<std::vector<std::uint8_t>> readAll(const std::filesystem::path& path,
                                                   std::string& error) override;
  bool writeAtomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                   std::string& error) override;
  bool rename(const std::filesystem::path& from, const std::filesystem::path& to,
              std::string& error) override;
  bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::string& error) override;
  bool remove(const std::filesystem::path& path, std::string& error) override;
  bool createDirectories(const std::filesystem::path& path, std::string& error) override;
  std::vector<FileEntry> list(const std::filesystem::path& dir) override;
  std::optional<VolumeSpace> volumeSpace(const std::filesystem::path& dir) override { return inner_.volumeSpace(dir); }

 protected:
  // A group has ended; `flush` asks for the writing to happen before the call returns.
  virtual void groupEnded(bool flush) = 0;
  // Takes what is due, writes it through the inner file system and settles the outcome.
  // Runs on one thread at a time; the lock is free while the files are written.
  void writeRound();
  bool hasWork(bool includeRetries) const;  // with mutex_ held

  std::mutex mutex_;

 private:
  struct File;
  File& fileFor(const std::filesystem::path& path);  // with mutex_ held
  File* findFile(const std::filesystem::path& path);  // with mutex_ held
  void sealOpenFiles();  // with mutex_ held: the open group's bytes become the ones to write
  void recoverJournal();
  // The journal on disk is damaged and could not be kept aside: it is tried again before a
  // journal is written, and while it stays no group is written over it.
  bool journalInTheWay(std::string& error);
  void writeBatch(const std::vector<File*>& batch);
  void deliverReports();

  FileSystem& inner_;
  Log& log_;
  std::filesystem::path journal_;
  std::vector<std::string> groupNames_;
  std::string dirPrefix_;  // the journal's directory and a slash
  bool damagedJournalStays_ = false;  // the writing thread's
  std::string asideNote_;              // the writing thread's, handed on in writeRound
  std::vector<std::unique_ptr<File>> files_;
  std::vector<File*> batch_;  // reused by writeRound
  std::vector<std::uint8_t> journalBytes_;
  // A journal may be on disk naming files not all in place: every write goes through a new
  // journal until one is removed, so that rolling it forward never brings back old bytes.
  bool journalOutstanding_ = false;
  std::vector<std::string> errors_;  // log lines waiting for the game's thread
  std::vector<std::string> infos_;
  // Checked without the lock at every group's end: a file queued since the last one, and
  // log lines waiting (both set with mutex_ held).
  std::atomic<bool> opened_ = false;
  std::atomic<bool> reportsWaiting_ = false;
  bool reportOnlyAtFlush_ = false;
};

// Writes on the game's thread at the end of each group: for a platform without threads
// (the browser). `afterWrite` runs after each round that wrote anything, there to make
// the files persistent where the platform needs a step of its own (the browser's storage).
class ImmediateSaveWriter final : public SaveWriter {
 public:
  ImmediateSaveWriter(FileSystem& inner, Log& log, std::filesystem::path journal,
                      std::function<void()> afterWrite = {}, std::vector<std::string> groupNames = {});
  ~ImmediateSaveWriter() override;

 protected:
  void groupEnded(bool flush) override;

 private:
  std::function<void()> afterWrite_;
};

// Writes when told, in a task of the platform's own after the frame (the browser's page,
// which has one thread): a group's end only marks its files due, so the frame that saved
// pays for none of the writing. writePending() writes them; a flush writes at once.
class DeferredSaveWriter final : public SaveWriter {
 public:
  DeferredSaveWriter(FileSystem& inner, Log& log, std::filesystem::path journal,
                     std::vector<std::string> groupNames = {});
  ~DeferredSaveWriter() override;

  // A group has ended with files to write since the last writePending().
  bool writesPending() const { return pending_; }
  // Writes the ended groups now (and tries again what failed). True when it wrote anything.
  bool writePending();

 protected:
  void groupEnded(bool flush) override;

 private:
  bool pending_ = false;
};

// Writes on a thread of its own: the desktop game and `coinrig script`. The thread starts
// with the first group that leaves files to write; a flush, which waits for the writing
// anyway, writes on the caller's thread once the writer's thread is between rounds, so that
// it waits for no thread to be woken and scheduled (a headless launch flushes three times).
class BackgroundSaveWriter final : public SaveWriter {
 public:
  BackgroundSaveWriter(FileSystem& inner, Log& log, std::filesystem::path journal,
                       std::vector<std::string> groupNames = {});
  // Writes what is left, then stops the thread.
  ~BackgroundSaveWriter() override;

 protected:
  void groupEnded(bool flush) override;

 private:
  void run();
  // With the lock held: work is left for the thread (a failed write to try again, or files
  // sealed meanwhile); starts it the first time.
  void wakeThread(std::unique_lock<std::mutex>& lock);
  // With the lock held: one round written on the calling thread, the lock released meanwhile;
  // a flush waiting for the round's end is told.
  void writeRoundHere(std::unique_lock<std::mutex>& lock);

  std::condition_variable wake_;  // the thread: work, the end of a flush's round, or the end
  std::condition_variable done_;  // a flush: the thread's round has finished
  bool writing_ = false;          // a round is being written, by the thread or a flush
  bool stopping_ = false;
  std::thread thread_;
};

// The group journal in a data directory: "saves.journal".
std::filesystem::path saveJournalPath(const std::filesystem::path& dataDir);

// What a start does with a group journal left by a stop, for a process that writes no saves
// of its own (`coinrig save import`, `restore`, `export`): its files written out and the
// journal removed; a damaged one kept aside as "<journal>.corrupt" (numbered), named in one
// log line. False with `error` when the journal is still there (a write failed, or it could
// not be kept aside): nothing may replace the files then.
bool finishSaveJournal(FileSystem& files, Log& log, const std::filesystem::path& journal,
                       const std::vector<std::string>& groupNames, std::string& error);

}  // namespace coinrig::platform
