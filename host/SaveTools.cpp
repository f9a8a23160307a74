#include "SaveTools.h"

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "coinrig/platform/FileSystem.h"
#include "nrbf/Nrbf.h"
#include "nrbf/SaveInspect.h"
#include "nrbf/SnapshotRecords.h"

namespace coinrig::app {

namespace {

namespace fs = std::filesystem;
using Line = nlohmann::ordered_json;
using persistence::SaveFileStatus;

// A path that is not UTF-8 must not stop the report: such bytes print as U+FFFD.
void print(std::ostream& out, const Line& line) {
  out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

std::string joined(const fs::path& dir, std::string_view fileName) {
  // As the game builds its paths: the directory text followed by "/score.data".
  return dir.string() + std::string(fileName);
}

// The bytes of every save file that exists in `dir`, and the reason for each one that
// exists but cannot be read.
struct DirectoryContents {
  std::vector<std::string> names;
  std::vector<std::vector<std::uint8_t>> bytes;
  std::map<persistence::RecordKind, std::string> unreadable;
};

DirectoryContents readSaveFiles(const fs::path& dir) {
  platform::RealFileSystem files;
  DirectoryContents contents;
  for (const persistence::SaveFileInfo& info : persistence::kSaveFiles) {
    const std::string path = joined(dir, info.fileName);
    if (!files.exists(path)) continue;
    std::string error;
    std::optional<std::vector<std::uint8_t>> bytes = files.readAll(path, error);
    if (!bytes) {
      contents.unreadable[info.kind] = error;
      continue;
    }
    contents.names.emplace_back(info.fileName);
    contents.bytes.push_back(std::move(*bytes));
  }
  return contents;
}

std::vector<persistence::SaveFileReport> check(const DirectoryContents& contents) {
  std::vector<persistence::SaveFileBytes> files;
  for (std::size_t i = 0; i < contents.names.size(); ++i) {
    files.push_back({contents.names[i], contents.bytes[i]});
  }
  std::vector<persistence::SaveFileReport> reports = persistence::checkSaveFiles(files);
  for (persistence::SaveFileReport& report : reports) {
    const auto unreadable = contents.unreadable.find(report.kind);
    if (unreadable == contents.unreadable.end()) continue;
    report.status = SaveFileStatus::Error;
    report.detail = unreadable->second;
  }
  return reports;
}

Line reportLine(const fs::path& dir, const persistence::SaveFileReport& report) {
  const persistence::SaveFileInfo& info = persistence::saveFileInfo(report.kind);
  Line line = {{"file", joined(dir, info.fileName)},
               {"class", info.className},
               {"status", persistence::saveFileStatusName(report.status)}};
  if (report.status == SaveFileStatus::Error) line["error"] = report.detail;
  if (!report.note.empty()) line["note"] = report.note;
  return line;
}

// The described members in the order the file holds them, which is part of its bytes.
Line inFileOrder(const std::vector<std::uint8_t>& bytes, const nlohmann::json& described) {
  const persistence::NrbfDecodeResult decoded = persistence::decode(bytes);
  if (!decoded.ok()) return described["members"];
  Line members = Line::object();
  for (const persistence::NrbfMember& member : decoded.object->members) {
    members[member.name] = described["members"][member.name];
  }
  return members;
}

}  // namespace

int saveShow(const fs::path& file, std::ostream& out) {
  platform::RealFileSystem files;
  std::string error;
  const std::optional<std::vector<std::uint8_t>> bytes = files.readAll(file, error);
  if (!bytes) {
    print(out, Line{{"file", file.string()}, {"error", error}});
    return 1;
  }
  const nlohmann::json described = persistence::describeSaveFile(*bytes);
  if (const auto reason = described.find("error"); reason != described.end()) {
    print(out, Line{{"file", file.string()}, {"error", *reason}});
    return 1;
  }
  Line line{{"class", described["class"]}, {"members", inFileOrder(*bytes, described)}};
  // As `save check` says it: the file was read as the .NET runtime reads it.
  if (const auto note = described.find("note"); note != described.end()) line["note"] = *note;
  print(out, line);
  return 0;
}

int saveCheck(const fs::path& dir, std::ostream& out) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    print(out, Line{{"dir", dir.string()}, {"error", "no such directory"}});
    return 1;
  }
  int status = 0;
  for (const persistence::SaveFileReport& report : check(readSaveFiles(dir))) {
    print(out, reportLine(dir, report));
    if (report.status == SaveFileStatus::Error) status = 1;
  }
  return status;
}

}  // namespace coinrig::app
