#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace coinrig::platform {

class FileSystem;
class Log;

// A persistent map from key to an integer or a string. Absent keys read as 0 and "".
// A key holds one type at a time; reading it as the other type gives the absent value.
class PreferenceStore {
 public:
  using Value = std::variant<std::int32_t, std::string>;

  virtual ~PreferenceStore() = default;
  virtual std::int32_t getInt(std::string_view key) const = 0;
  virtual std::string getString(std::string_view key) const = 0;
  virtual void setInt(std::string_view key, std::int32_t value) = 0;
  virtual void setString(std::string_view key, std::string_view value) = 0;
  virtual std::map<std::string, Value, std::less<>> all() const = 0;

  // Moves whenever a value may have changed (every set, every reload): a reader that polls a
  // key every frame keeps what it read while this stays.
  std::uint64_t revision() const { return revision_; }

  // While one lives, the values set are kept and written together when the last one ends:
  // values that belong together (the offline time stamps) cost one write, and the store
  // never holds one without the other.
  class Batch {
   public:
    explicit Batch(PreferenceStore& store) : store_(store) { store_.holdWrites(); }
    ~Batch() { store_.releaseWrites(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    PreferenceStore& store_;
  };

 protected:
  // A store that writes at once holds its writes between the two; the calls nest.
  virtual void holdWrites() {}
  virtual void releaseWrites() {}
  void noteChange() { ++revision_; }

 private:
  std::uint64_t revision_ = 0;
};

// Kept as one JSON file, rewritten atomically on every write. A missing file is an empty
// store; an unreadable one is logged, kept aside as "<file>.corrupt"
// (".corrupt.N" when that is taken: a kept copy is never overwritten), and read as empty.
class FilePreferenceStore final : public PreferenceStore {
 public:
  FilePreferenceStore(FileSystem& files, Log& log, std::filesystem::path file);
  std::int32_t getInt(std::string_view key) const override;
  std::string getString(std::string_view key) const override;
  void setInt(std::string_view key, std::int32_t value) override;
  void setString(std::string_view key, std::string_view value) override;
  std::map<std::string, Value, std::less<>> all() const override { return values_; }
  // Reads the file again (after the save set was swapped in under the game).
  void reload();

 protected:
  void holdWrites() override { ++holding_; }
  void releaseWrites() override;

 private:
  void load();
  void store();

  FileSystem& files_;
  Log& log_;
  std::filesystem::path file_;
  std::map<std::string, Value, std::less<>> values_;
  int holding_ = 0;
  bool unstored_ = false;  // set while held
  bool keptInPlace_ = false;  // damaged and not movable aside: never written over
  std::string text_;  // the file's text, kept: the time stamps rewrite it every few seconds
};

}  // namespace coinrig::platform
