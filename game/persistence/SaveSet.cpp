/*
 * Packs a save set into a tar archive and checks one on the way back, keeps numbered backups, and
 * swaps one set for another so that a crash part-way can be completed or dropped. In a
 * replacement, replaceSet settles earlier leftovers and stages the current set as a backup, then
 * installSet stages and verifies the new files and writes a journal. That journal is the commit
 * point: before it a failure deletes what was staged, after it applyJournal can be repeated until
 * it succeeds. finishInterruptedChange decides between the two by whether a journal exists.
 * Backups, archives and restores share unsoundReason as their test of a file.
 */
#include "persistence/SaveSet.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Log.h"
#include "coinrig/platform/SaveWriter.h"
#include "nrbf/SaveInspect.h"
#include "nrbf/SnapshotRecords.h"
#include "persistence/TarReader.h"

namespace coinrig::persistence {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The staging directory and the journal sit inside the data directory, so moving a staged file
// into place is a rename within one directory tree. Staged files without a journal belong to a
// change that never committed.
constexpr std::string_view kStagingDir = "import.new";
constexpr std::string_view kJournalFile = "import.journal";
constexpr std::string_view kBackupPrefix = "backup-";
constexpr std::string_view kBackupInfoFile = "backup.json";
constexpr std::size_t kBlock = 512;

// The common reflected CRC-32, with a table built once on first use. The start value and the final
// inversion are part of the result: the ASCII text "123456789" gives 0xCBF43926, and no bytes at
// all give 0. Archives store these values, so a change here makes existing archives fail their
// check.
std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::span<const std::uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool isSaveFile(std::string_view name) {
  // The names in kSaveFiles carry a leading character that joins them to the data path, so
  // substr(1) gives the bare name used in sets, archives and journals.
  return std::any_of(kSaveFiles.begin(), kSaveFiles.end(),
                     [&](const SaveFileInfo& info) { return info.fileName.substr(1) == name; });
}

bool inSet(std::string_view name) {
  const auto& names = saveSetNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// --- ustar ---------------------------------------------------------------------------------

void putOctal(std::uint8_t* field, std::size_t width, std::uint64_t value) {
  // width - 1 digits and a NUL, as tar writes them.
  for (std::size_t i = width - 1; i-- > 0;) {
    // Digits are filled from the right, three bits each: width 8 with 0644 gives "0000644" and the
    // NUL. Higher digits that do not fit are dropped, so a 12-byte field holds values below 8^11,
    // which is 8 GiB for a size.
    field[i] = static_cast<std::uint8_t>('0' + (value & 7));
    value >>= 3;
  }
  field[width - 1] = 0;
}

std::uint64_t headerSum(const std::uint8_t* header) {
  std::uint64_t sum = 0;
  // The checksum's own eight bytes count as spaces, as tar defines it, so the sum is the same
  // before and after the field is filled in.
  for (std::size_t i = 0; i < kBlock; ++i) sum += (i >= 148 && i < 156) ? ' ' : header[i];
  return sum;
}

void appendEntry(std::vector<std::uint8_t>& out, std::string_view name, std::span<const std::uint8_t> bytes,
                 std::int64_t mtime) {
  std::array<std::uint8_t, kBlock> header{};
  // At most 99 bytes are copied, so the 100-byte name field keeps a closing NUL from the zeroed
  // header. A longer name would be cut.
  std::memcpy(header.data(), name.data(), std::min<std::size_t>(name.size(), 99));
  putOctal(&header[100], 8, 0644);
  putOctal(&header[108], 8, 0);
  putOctal(&header[116], 8, 0);
  putOctal(&header[124], 12, bytes.size());
  putOctal(&header[136], 12, static_cast<std::uint64_t>(std::max<std::int64_t>(mtime, 0)));
  header[156] = '0';
  // Six bytes take in the literal's NUL, which is part of the ustar magic; the two '0' characters
  // after it are the format version.
  std::memcpy(&header[257], "ustar", 6);
  header[263] = '0';
  header[264] = '0';
  std::memcpy(&header[265], "coinrig", 7);
  std::memcpy(&header[297], "coinrig", 7);
  // The checksum comes last because it covers every other field. Width 7 gives six digits and a
  // NUL, and the space after them completes the usual layout; the largest possible sum, 512 * 255
  // = 130560, fits in six octal digits.
  putOctal(&header[148], 7, headerSum(header.data()));
  header[155] = ' ';
  out.insert(out.end(), header.begin(), header.end());
  out.insert(out.end(), bytes.begin(), bytes.end());
  // Pads the data with zeros to a whole block: 1000 bytes leave 488 in the last block, so 24 are
  // added. The outer remainder turns a full 512 into 0, so data that already ends on a block, or
  // is empty, gets no extra one.
  out.resize(out.size() + (kBlock - bytes.size() % kBlock) % kBlock, 0);
}

// --- staging and journal -------------------------------------------------------------------

bool removeAll(const fs::path& path, std::string& error) {
  std::error_code ec;
  // A path that does not exist is no error here, so callers can clear a place without checking it
  // first.
  fs::remove_all(path, ec);
  if (ec) error = "cannot remove " + path.string() + ": " + ec.message();
  return !ec;
}

// A committed change: the staged files to move over the set, the set's files to remove, and
// the staged backup of the set it replaces, if one was kept.
struct ChangeJournal {
  std::vector<std::string> files;
  std::vector<std::string> remove;
  std::string backup;  // "backup-NNNNNN", staged as "backup-NNNNNN.tmp"
};

// The backup sequence a name gives, when it is "backup-" and 1 to 9 digits, at least one
// above zero: a larger number is no backup of ours (and must not overflow the next one).
constexpr std::int64_t kMaxBackupSequence = 999'999'999;
std::optional<std::int64_t> backupSequence(std::string_view name) {
  if (!name.starts_with(kBackupPrefix)) return std::nullopt;
  const std::string_view digits = name.substr(kBackupPrefix.size());
  // Nine digits cannot overflow the 64-bit number, nor can the increment that makes the next name.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  std::int64_t sequence = 0;
  const auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), sequence);
  // The end check refuses trailing characters such as "12x" or "12.tmp", and the lower bound
  // refuses zero and a minus sign, which from_chars would accept. Leading zeros are fine:
  // "backup-000012" gives 12.
  if (err != std::errc() || end != digits.data() + digits.size() || sequence < 1 || sequence > kMaxBackupSequence) {
    return std::nullopt;
  }
  return sequence;
}

std::string backupName(std::int64_t sequence) {
  char digits[24];
  // Six digits are a minimum, not a limit: 12 becomes "backup-000012" and 1000000 takes seven
  // digits. Names therefore stop sorting as text at that point, and the code orders backups by
  // number instead.
  std::snprintf(digits, sizeof digits, "%06lld", static_cast<long long>(sequence));
  return std::string(kBackupPrefix) + digits;
}

// The journal as written by installSet, or why it is not one: every name one of the set's
// own files, once, never a copy kept aside or another journal.
std::optional<ChangeJournal> parseJournal(std::span<const std::uint8_t> bytes, std::string& error) {
  // With exceptions turned off, bad input comes back as a discarded value, so a damaged journal
  // ends as an error text rather than a throw.
  const json parsed = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  ChangeJournal journal;
  // Shared by both lists, so a name cannot stand in "files" and "remove" at once; applying such a
  // journal would move a new file in and then delete it.
  std::vector<std::string> seen;
  for (const auto& [key, list] : {std::pair{"files", &journal.files}, std::pair{"remove", &journal.remove}}) {
    const auto it = parsed.find(key);
    if (it == parsed.end() || !it->is_array()) {
      error = std::string("no list of ") + key;
      return std::nullopt;
    }
    for (const json& name : *it) {
      if (!name.is_string() || !inSet(name.get<std::string>())) {
        error = std::string("its ") + key + " names " + name.dump(-1, ' ', false, json::error_handler_t::replace) +
                ", which is none of the set's files";
        return std::nullopt;
      }
      if (std::find(seen.begin(), seen.end(), name.get<std::string>()) != seen.end()) {
        error = "it names " + name.get<std::string>() + " twice";
        return std::nullopt;
      }
      seen.push_back(name.get<std::string>());
      list->push_back(name.get<std::string>());
    }
  }
  // The backup is optional: a change that replaced an empty set has none, and journal.backup then
  // stays empty.
  if (const auto it = parsed.find("backup"); it != parsed.end()) {
    if (!it->is_string() || !backupSequence(it->get<std::string>())) {
      error = "its backup is not one of the backups' names";
      return std::nullopt;
    }
    journal.backup = it->get<std::string>();
  }
  return journal;
}

std::string journalText(const ChangeJournal& journal) {
  json text = {{"files", journal.files}, {"remove", journal.remove}};
  // Left out when empty, since parseJournal refuses a backup entry that is not a valid backup
  // name.
  if (!journal.backup.empty()) text["backup"] = journal.backup;
  return text.dump();
}

fs::path stagedBackup(const fs::path& dir, std::string_view name) {
  fs::path path = dir / kBackupsDir / name;
  // Appends to the last path component without a separator. The suffix makes backupSequence refuse
  // the name, so listBackups does not show the backup until it is renamed.
  path += ".tmp";
  return path;
}

// Backups beyond the kept number, oldest first to go.
void retireOldBackups(const fs::path& dir);

// Moves the staged files over the set and removes what the new set lacks; safe to repeat.
bool applyJournal(platform::FileSystem& files, const fs::path& dir, const ChangeJournal& journal, std::string& error) {
  const fs::path staging = dir / kStagingDir;
  if (!journal.backup.empty()) {
    const fs::path staged = stagedBackup(dir, journal.backup);
    // The replaced set's backup takes its final name before any of the set's files are
    // overwritten. A staged directory that is gone was moved by an earlier pass, so its absence
    // counts as done.
    if (files.exists(staged) && !files.rename(staged, dir / kBackupsDir / journal.backup, error)) return false;
  }
  for (const std::string& file : journal.files) {
    // The same rule lets a repeated pass skip files already moved. A failed rename returns with
    // the journal still in place, so a later pass can go on from there.
    if (files.exists(staging / file) && !files.rename(staging / file, dir / file, error)) return false;
  }
  for (const std::string& file : journal.remove) {
    std::error_code ec;
    // Removing a file that is already gone sets no error, which keeps this step repeatable too.
    fs::remove(dir / file, ec);
    if (ec) {
      error = "cannot remove " + (dir / file).string() + ": " + ec.message();
      return false;
    }
  }
  std::error_code ec;
  // The journal goes only after every move and removal has succeeded. Deleted earlier, a crash
  // would leave a mixed set with nothing to say how to complete it.
  fs::remove(dir / kJournalFile, ec);
  if (ec) {
    error = "cannot remove the journal: " + ec.message();
    return false;
  }
  // Retiring waits until the change is complete, and the count then includes the backup just
  // renamed into place.
  if (!journal.backup.empty()) retireOldBackups(dir);
  return removeAll(staging, error);
}

// Written and read back the same: a write that failed part-way, or a layer that only said it
// wrote, fails the change before it commits.
bool writeVerified(platform::FileSystem& files, const fs::path& path, std::span<const std::uint8_t> bytes,
                   std::string& error) {
  if (!files.writeAtomic(path, bytes, error)) return false;
  std::string readError;
  const auto back = files.readAll(path, readError);
  // The four-iterator form of equal compares lengths as well, so a truncated or longer file counts
  // as a mismatch.
  if (!back || !std::equal(back->begin(), back->end(), bytes.begin(), bytes.end())) {
    error = "cannot write " + path.string() + ": " + (back ? std::string("it reads back otherwise") : readError);
    return false;
  }
  return true;
}

// The set's sound files in `dir`: what a backup keeps.
FileSet soundSet(platform::FileSystem& files, const fs::path& dir) {
  // No error pointer is passed, so a file that cannot be read is left out just as a damaged one
  // is. The result can be empty, which callers have to handle.
  FileSet set = readSet(files, dir);
  for (auto file = set.begin(); file != set.end();) {
    // erase hands back the next iterator, which keeps the loop valid after a removal.
    file = unsoundReason(file->first, file->second) ? set.erase(file) : std::next(file);
  }
  return set;
}

// Writes `set` as the next backup, staged under its name and ".tmp", every file verified.
// Its name, or nothing with `error` (and nothing staged left behind).
std::optional<std::string> stageBackup(platform::FileSystem& files, const fs::path& dir, const FileSet& set,
                                       platform::DateTime now, std::string_view reason, std::string& error);

// A string member, empty when it is missing or not a string. Not json::value: g++ -O3 sees a
// null dereference inside it and the release build stops on the warning.
std::string stringMember(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The first ten characters of an ISO time are its date: "2024-03-05T10:00:00" gives "2024-03-05".
// An empty string stays empty and so matches no day.
std::string isoDay(const std::string& iso) { return iso.substr(0, 10); }

// Whole days counted from the tick origin: two times give the same number exactly when they fall
// on the same calendar day of the clock they came from.
std::int64_t dayOf(platform::DateTime time) { return time.ticks / platform::kTicksPerDay; }

}  // namespace

// The one list of names that sets, journals and archives accept, built once. Its order, save files
// first and then preferences and statistics, is also the order of the entries in an archive.
const std::vector<std::string>& saveSetNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    out.reserve(kSaveFiles.size() + 2);
    for (const SaveFileInfo& info : kSaveFiles) out.emplace_back(info.fileName.substr(1));
    out.emplace_back(kPrefsFile);
    out.emplace_back(kStatsFile);
    return out;
  }();
  return names;
}

// Nothing returned means the file is sound; otherwise the text is a phrase to follow the file's
// name, as in "x is not a JSON object". Save files must decode as the record their name calls for,
// while the preferences and statistics need only be a JSON object, with no check of their keys.
std::optional<std::string> unsoundReason(std::string_view name, std::span<const std::uint8_t> bytes) {
  if (isSaveFile(name)) {
    const SaveFileBytes file{name, bytes};
    for (const SaveFileReport& report : checkSaveFiles(std::span<const SaveFileBytes>(&file, 1))) {
      // Only the report for this name's own kind counts; those for other kinds say nothing about
      // the bytes given.
      if (saveFileInfo(report.kind).fileName.substr(1) != name) continue;
      if (report.status == SaveFileStatus::Ok) return std::nullopt;
      // A failed check without a detail still needs a text, because an empty result would mean the
      // file is sound.
      return report.detail.empty() ? std::string("cannot be decoded") : report.detail;
    }
    return std::string("is not a save file");
  }
  if (name == kPrefsFile || name == kStatsFile) {
    const json parsed = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::string("is not a JSON object");
    return std::nullopt;
  }
  return std::string("is not one of the game's files");
}

// A missing file is simply absent from the result. An unreadable one is left out too, with the
// first such reason put in `error` when the caller passes one. Callers test that string for being
// non-empty, so it has to be empty on entry.
FileSet readSet(platform::FileSystem& files, const fs::path& dir, std::string* error) {
  FileSet set;
  for (const std::string& name : saveSetNames()) {
    const fs::path path = dir / name;
    if (!files.exists(path)) continue;
    std::string reason;
    auto bytes = files.readAll(path, reason);
    if (!bytes) {
      if (error != nullptr && error->empty()) *error = reason;
      continue;
    }
    set.emplace(name, std::move(*bytes));
  }
  return set;
}

// Builds the manifest and then the entries from the same set in the same order. Every entry
// carries the same mtime, which readArchive hands back as the time of saving.
std::vector<std::uint8_t> writeArchive(const FileSet& set, std::int64_t mtime) {
  json manifest = {{"game", "coinrig"}, {"format", 1}, {"files", json::array()}};
  for (const std::string& name : saveSetNames()) {
    const auto file = set.find(name);
    if (file == set.end()) continue;
    manifest["files"].push_back({{"name", name}, {"size", file->second.size()}, {"crc32", crc32(file->second)}});
  }
  const std::string manifestText = manifest.dump(1) + "\n";
  std::vector<std::uint8_t> out;
  // The manifest has to be the first entry, or readArchive refuses the archive.
  appendEntry(out, kManifestFile, asBytes(manifestText), mtime);
  for (const std::string& name : saveSetNames()) {
    const auto file = set.find(name);
    if (file != set.end()) appendEntry(out, name, file->second, mtime);
  }
  // Two zero blocks mark the end of a tar archive.
  out.resize(out.size() + 2 * kBlock, 0);
  return out;
}

// Accepts an archive only when the manifest and the entries agree both ways: each listed file is
// present with its size, checksum and content in order, and nothing unlisted comes along. A single
// failure refuses the whole archive, so a partial set is not returned.
std::optional<FileSet> readArchive(std::span<const std::uint8_t> archive, std::string& error, std::int64_t* savedAt) {
  auto members = readTarMembers(archive, error);
  if (!members) return std::nullopt;
  FileSet entries;
  std::vector<std::string> order;
  std::int64_t newest = 0;
  for (TarMember& member : *members) {
    // Only the game's own files count towards the time, not the manifest or an unexpected entry.
    if (inSet(member.name)) newest = std::max(newest, member.mtime);
    if (entries.contains(member.name)) {
      error = "the archive holds '" + member.name + "' twice";
      return std::nullopt;
    }
    // The order is kept apart because the first entry matters and the set does not preserve it.
    // The name is copied here before the next line moves it away.
    order.push_back(member.name);
    entries.emplace(std::move(member.name), std::move(member.bytes));
  }
  if (order.empty() || order.front() != kManifestFile) {
    error = "not a Coin Rig save archive (no " + std::string(kManifestFile) + " first)";
    return std::nullopt;
  }
  const auto& manifestBytes = entries.at(std::string(kManifestFile));
  const json manifest = json::parse(manifestBytes.begin(), manifestBytes.end(), nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object() || stringMember(manifest, "game") != "coinrig" ||
      !manifest.contains("files") || !manifest["files"].is_array()) {
    error = "the archive's manifest is damaged";
    return std::nullopt;
  }
  FileSet set;
  for (const json& file : manifest["files"]) {
    if (!file.is_object() || !file.contains("name") || !file["name"].is_string() || !file.contains("size") ||
        !file["size"].is_number_unsigned() || !file.contains("crc32") || !file["crc32"].is_number_unsigned()) {
      error = "the archive's manifest is damaged";
      return std::nullopt;
    }
    const std::string name = file["name"].get<std::string>();
    if (!inSet(name)) {
      error = "the manifest names '" + name + "', which is not one of the game's files";
      return std::nullopt;
    }
    const auto entry = entries.find(name);
    if (entry == entries.end()) {
      error = name + " is missing from the archive";
      return std::nullopt;
    }
    // The size is compared first, so the checksum is computed only for an entry of the right
    // length.
    if (entry->second.size() != file["size"].get<std::uint64_t>() ||
        crc32(entry->second) != file["crc32"].get<std::uint32_t>()) {
      error = name + " is damaged (its size or checksum differs from the manifest's)";
      return std::nullopt;
    }
    // A matching checksum shows only that the bytes are those that were packed. This shows that
    // the game can decode them.
    if (const auto reason = unsoundReason(name, entry->second)) {
      error = name + " " + *reason;
      return std::nullopt;
    }
    // Moving the bytes leaves the entry empty, so a manifest that lists a file a second time with
    // its real size fails the size check above.
    set.emplace(name, std::move(entry->second));
  }
  for (const std::string& name : order) {
    if (name != kManifestFile && !set.contains(name)) {
      error = "the archive holds '" + name + "', which its manifest does not list";
      return std::nullopt;
    }
  }
  // Written on success alone; it is 0 when no file carries a later time.
  if (savedAt != nullptr) *savedAt = newest;
  return set;
}

// Gives nothing when the score file is absent, does not decode or has no score member, so a caller
// can tell an unknown balance from a balance of 0. The number is returned as decoded, without the
// finiteness check in SaveLoad::LoadScore.
std::optional<double> balanceOf(const FileSet& set) {
  const auto score = set.find("score.data");
  if (score == set.end()) return std::nullopt;
  const auto decoded = decodeRecord<ScoreData>(score->second);
  if (!decoded.record || !decoded.record->score) return std::nullopt;
  return *decoded.record->score;
}

namespace {

void retireOldBackups(const fs::path& dir) {
  std::vector<BackupInfo> all = listBackups(dir);
  std::string ignored;
  // The list is newest first, so everything from index kBackupsKept on is the oldest. A removal
  // that fails is ignored, and the next call meets the same directory again.
  for (std::size_t i = kBackupsKept; i < all.size(); ++i) removeAll(all[i].dir, ignored);
}

std::optional<std::string> stageBackup(platform::FileSystem& files, const fs::path& dir, const FileSet& set,
                                       platform::DateTime now, std::string_view reason, std::string& error) {
  const std::vector<BackupInfo> existing = listBackups(dir);
  // Counts on from the highest number rather than from how many there are: with 7, 6 and 5 present
  // the next is 8. Numbers freed by retired backups are thus not given out again while a newer one
  // exists.
  const std::int64_t sequence = existing.empty() ? 1 : existing.front().sequence + 1;
  if (sequence > kMaxBackupSequence) {
    error = "the backups are numbered up to the last number";
    return std::nullopt;
  }
  const std::string name = backupName(sequence);
  const fs::path temp = stagedBackup(dir, name);
  const auto failed = [&] {
    std::string ignored;
    removeAll(temp, ignored);
    return std::nullopt;
  };
  // A crash may have left a staged directory under this very number; clearing it keeps its files
  // out of the new backup.
  if (!removeAll(temp, error) || !files.createDirectories(temp, error)) return failed();
  for (const auto& [file, bytes] : set) {
    // A damaged file goes along under a name no restore takes: its bytes may be all the
    // player has of that part, and the new set is about to replace it.
    const std::string kept = unsoundReason(file, bytes) ? file + ".corrupt" : file;
    // Any one failure drops the whole staged backup, so a returned name stands for a complete
    // copy.
    if (!writeVerified(files, temp / kept, bytes, error)) return failed();
  }
  const std::string about = json{{"made", now.toIso()}, {"reason", reason}}.dump();
  if (!writeVerified(files, temp / kBackupInfoFile, asBytes(about), error)) return failed();
  // The backup is still under its ".tmp" name here. The caller has to rename it, as keepBackupOf
  // does, or name it in a journal so that applyJournal does.
  return name;
}

// Staged backups of changes that never committed, and a journal's own stale temporary file.
void dropUncommitted(platform::FileSystem& files, const fs::path& dir) {
  std::string ignored;
  const fs::path journalTemp = platform::atomicTempPath(dir / kJournalFile);
  if (files.exists(journalTemp)) files.remove(journalTemp, ignored);
  std::error_code ec;
  // With the error code overload a missing backups directory gives an empty loop instead of a
  // throw.
  for (const auto& entry : fs::directory_iterator(dir / kBackupsDir, ec)) {
    const std::string name = entry.path().filename().string();
    // Takes off the four characters of ".tmp" and requires the rest to be a backup name, so other
    // directories ending that way are left alone.
    if (name.ends_with(".tmp") && backupSequence(name.substr(0, name.size() - 4))) removeAll(entry.path(), ignored);
  }
}

}  // namespace

bool installSet(platform::FileSystem& files, const fs::path& dir, const FileSet& set, std::string& error) {
  return installSet(files, dir, set, std::string(), error);
}

// `backup` names a backup already staged by stageBackup, or is empty for none. Returning false
// before the commit means the old set is untouched; after it, the change stands and is still to be
// completed.
bool installSet(platform::FileSystem& files, const fs::path& dir, const FileSet& set, const std::string& backup,
                std::string& error) {
  const fs::path staging = dir / kStagingDir;
  // Undoes the staging, the staged backup included. It may run only while no journal is in place,
  // because a journal refers to these very files.
  const auto failed = [&] {
    std::string ignored;
    removeAll(staging, ignored);
    if (!backup.empty()) removeAll(stagedBackup(dir, backup), ignored);
    return false;
  };
  // Starting from an empty directory keeps the leftovers of an earlier attempt out of this set.
  if (!removeAll(staging, error) || !files.createDirectories(staging, error)) return failed();
  ChangeJournal journal;
  journal.backup = backup;
  for (const auto& [name, bytes] : set) {
    if (!inSet(name)) {
      error = name + " is not one of the set's files";
      return failed();
    }
    if (!writeVerified(files, staging / name, bytes, error)) return failed();
    journal.files.push_back(name);
  }
  for (const std::string& name : saveSetNames()) {
    // Only files that exist are listed for removal. Without this step a file the new set lacks
    // would survive and mix the two sets.
    if (!set.contains(name) && files.exists(dir / name)) journal.remove.push_back(name);
  }
  // The commit: from here on the new set is what a start finds.
  const std::string text = journalText(journal);
  if (!writeVerified(files, dir / kJournalFile, asBytes(text), error)) {
    std::string ignored;
    // The write may have put a journal in place even though its check failed. It has to go before
    // the staged files do, or the next start would act on a change reported as failed.
    if (files.exists(dir / kJournalFile)) files.remove(dir / kJournalFile, ignored);
    return failed();
  }
  // From here a failure cleans up nothing: the journal and the remaining staged files are what the
  // next start needs.
  if (!applyJournal(files, dir, journal, error)) {
    error = "the new files are in place only in part (" + error + "); the next start finishes the change";
    return false;
  }
  return true;
}

// Returns true when it found something to settle, even if that failed; `unresolved` is set when an
// obstacle remains, and callers about to change the set should stop on it. A readable journal is
// carried through, a damaged one is moved aside, and staged files without a journal are dropped.
bool finishInterruptedChange(platform::FileSystem& files, platform::Log& log, const fs::path& dir,
                             std::string* unresolved) {
  const fs::path staging = dir / kStagingDir;
  const fs::path journalPath = dir / kJournalFile;
  std::string error;
  bool found = false;
  if (files.exists(journalPath)) {
    found = true;
    std::optional<ChangeJournal> journal;
    // A journal that cannot be read leaves `journal` empty just as one that cannot be parsed does,
    // with the reason in `error`, so both take the path for a damaged one.
    if (const auto bytes = files.readAll(journalPath, error)) journal = parseJournal(*bytes, error);
    if (journal) {
      if (applyJournal(files, dir, *journal, error)) {
        log.info("Finished swapping in the save set that an interrupted change had begun");
      } else {
        log.error("Cannot finish swapping in the save set: " + error);
        if (unresolved != nullptr) *unresolved = "an interrupted change of the save set cannot be finished: " + error;
      }
      return true;
    }
    std::string asideError;
    if (const auto aside = platform::keepAside(files, journalPath, ".corrupt", asideError)) {
      log.error("The journal of a save-set change " + journalPath.string() + " is damaged (" + error + "); kept as " +
                aside->string() + ", the files are left as they are");
    } else {
      log.error("The journal of a save-set change " + journalPath.string() + " is damaged (" + error +
                ") and could not be kept aside (" + asideError + "); the files are left as they are");
      if (unresolved != nullptr) *unresolved = "the damaged journal " + journalPath.string() + " could not be kept aside";
      // Returns before the clean-up below, so the staged files stay as long as the journal that
      // may refer to them does.
      return true;
    }
  }
  // Reached only with no journal left in place, so no staged backup can belong to a committed
  // change.
  dropUncommitted(files, dir);
  if (files.exists(staging)) {
    removeAll(staging, error);
    log.info("Dropped the staged files of a save-set change that never completed; the set is unchanged");
    return true;
  }
  return found;
}

// Newest first by number; stageBackup and retireOldBackups rely on that order. A missing backups
// directory gives an empty list.
std::vector<BackupInfo> listBackups(const fs::path& dir) {
  std::vector<BackupInfo> backups;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir / kBackupsDir, ec)) {
    const std::string name = entry.path().filename().string();
    const std::optional<std::int64_t> sequence = backupSequence(name);
    if (!sequence || !entry.is_directory(ec)) continue;  // ".tmp" and strays
    BackupInfo info;
    info.sequence = *sequence;
    info.dir = entry.path();
    std::ifstream in(entry.path() / kBackupInfoFile);
    // A missing or damaged info file leaves `made` and `reason` empty, but the backup is still
    // listed, since its save files may be good.
    const json about = json::parse(in, nullptr, false);
    if (!about.is_discarded() && about.is_object()) {
      info.made = stringMember(about, "made");
      info.reason = stringMember(about, "reason");
    }
    for (const std::string& file : saveSetNames()) info.files += fs::exists(entry.path() / file, ec) ? 1 : 0;
    backups.push_back(std::move(info));
  }
  std::sort(backups.begin(), backups.end(),
            [](const BackupInfo& a, const BackupInfo& b) { return a.sequence > b.sequence; });
  return backups;
}

// All or nothing: one unreadable or damaged file refuses the backup. Files that stageBackup kept
// as ".corrupt" are not looked up by readSet, so they do not stand in the way. `error` has to be
// empty on entry.
std::optional<FileSet> readBackup(platform::FileSystem& files, const BackupInfo& backup, std::string& error) {
  FileSet set = readSet(files, backup.dir, &error);
  if (!error.empty()) return std::nullopt;
  if (set.empty()) {
    error = "it holds no save files";
    return std::nullopt;
  }
  for (const auto& [name, bytes] : set) {
    if (const auto reason = unsoundReason(name, bytes)) {
      error = name + " " + *reason;
      return std::nullopt;
    }
  }
  return set;
}

bool keepBackup(platform::FileSystem& files, const fs::path& dir, platform::DateTime now, std::string_view reason,
                std::string& error) {
  return keepBackupOf(files, dir, soundSet(files, dir), now, reason, error);
}

bool keepBackupOf(platform::FileSystem& files, const fs::path& dir, const FileSet& set, platform::DateTime now,
                  std::string_view reason, std::string& error) {
  if (set.empty()) {
    error = "there is no save set to keep";
    return false;
  }
  const std::optional<std::string> name = stageBackup(files, dir, set, now, reason, error);
  if (!name) return false;
  // The rename is what makes the backup visible to listBackups, so a crash before it leaves only a
  // staged directory for dropUncommitted to clear.
  if (!files.rename(stagedBackup(dir, *name), dir / kBackupsDir / *name, error)) {
    std::string ignored;
    removeAll(stagedBackup(dir, *name), ignored);
    return false;
  }
  retireOldBackups(dir);
  return true;
}

std::optional<std::vector<std::uint8_t>> exportSet(platform::FileSystem& files, const fs::path& dir,
                                                   std::int64_t mtime, std::string& error) {
  const FileSet set = readSet(files, dir, &error);
  // An unreadable file stops the export, as the archive would otherwise lack it without a word.
  // `error` has to be empty on entry.
  if (!error.empty()) return std::nullopt;
  return exportSet(set, dir, mtime, error);
}

std::optional<std::vector<std::uint8_t>> exportSet(const FileSet& set, const fs::path& dir, std::int64_t mtime,
                                                   std::string& error) {
  if (set.empty()) {
    error = "no save files in " + dir.string();
    return std::nullopt;
  }
  // Applies the same test as readArchive, so a file that would be refused on the way back in is
  // reported now.
  for (const auto& [name, bytes] : set) {
    if (const auto reason = unsoundReason(name, bytes)) {
      error = name + " " + *reason;
      return std::nullopt;
    }
  }
  return writeArchive(set, mtime);
}

bool replaceSet(platform::FileSystem& files, platform::Log& log, const fs::path& dir, const FileSet& set,
                platform::DateTime now, std::string_view reason, std::string& error) {
  // What a crash left is finished first: a purchase cut short belongs to the set that is
  // kept, and a journal left behind would write the old set over the new one later.
  std::string unresolved;
  finishInterruptedChange(files, log, dir, &unresolved);
  if (!unresolved.empty()) {
    error = unresolved;
    return false;
  }
  // Grouped saves have a journal of their own, which is settled before the current set is read so
  // that the backup holds their result.
  if (!platform::finishSaveJournal(files, log, platform::saveJournalPath(dir), saveSetNames(), error)) return false;
  std::string backup;
  if (const FileSet current = readSet(files, dir); !current.empty()) {
    // A backup that cannot be staged stops the replacement before any file of the set has changed.
    const std::optional<std::string> staged = stageBackup(files, dir, current, now, reason, error);
    if (!staged) {
      error = "cannot keep the current set as a backup: " + error;
      return false;
    }
    backup = *staged;
  }
  // The backup's name travels in the journal, so the backup and the new set are committed by the
  // same write.
  return installSet(files, dir, set, backup, error);
}

// The room a copy of `set` takes on a volume of `block`-byte blocks: each file whole blocks
// and one more, the directory one.
std::uintmax_t roomFor(const FileSet& set, std::uintmax_t block) {
  // With 4096-byte blocks, one file of 5000 bytes takes two blocks and one more, and the directory
  // another: 16384 bytes in all. `block` must not be zero, as it is a divisor.
  std::uintmax_t room = block;
  for (const auto& [name, bytes] : set) room += (bytes.size() + block - 1) / block * block + block;
  return room;
}

void DailyBackup::beforeSave(platform::DateTime now) {
  const std::int64_t day = dayOf(now);
  if (day == checkedDay_) return;
  // Noted before the work, so a backup that fails or is skipped is not tried again at every save
  // of the day. Saves call this each time, and the comparison above makes the later calls cheap.
  checkedDay_ = day;
  const std::string today = isoDay(now.toIso());
  for (const BackupInfo& backup : listBackups(dir_)) {
    // The day noted in memory is lost when the game ends, so the list on disk is asked as well.
    // Backups made for another reason do not count as the daily one.
    if (isoDay(backup.made) == today && backup.reason == "daily") return;
  }
  const FileSet set = soundSet(files_, dir_);
  if (set.empty()) return;
  // The saves come first: a backup only where, once it is written, a whole round of saves
  // (each file's temporary copy and the journal of a group) still has room.
  if (const auto space = files_.volumeSpace(dir_)) {
    // A volume that does not say its block size is taken to have the usual 4 KiB.
    const std::uintmax_t need = roomFor(set, space->block > 0 ? space->block : 4096) * 3;
    // The need is three copies of the set: in the example of one 5000-byte file, 3 * 16384 = 49152
    // bytes have to be free. When the volume's space cannot be learned, the backup is tried
    // anyway.
    if (space->free < need) {
      log_.info("Skipped the backup of " + today + ": " + std::to_string(space->free) + " bytes free, " +
                std::to_string(need) + " needed, and the saves come first");
      return;
    }
  }
  std::string error;
  if (keepBackup(files_, dir_, now, "daily", error)) {
    log_.info("Kept the save set of " + today + " as a backup");
  } else {
    // A failed backup is only logged, and the save that prompted it goes ahead.
    log_.error("Cannot keep a backup of the save set: " + error);
  }
}

}  // namespace coinrig::persistence
