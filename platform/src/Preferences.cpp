#include "coinrig/platform/Preferences.h"

#include <utility>

#include <fmt/format.h>

#include "JsonFile.h"
#include "coinrig/platform/FileSystem.h"
#include "coinrig/platform/Log.h"

namespace coinrig::platform {
namespace {

using Values = std::map<std::string, PreferenceStore::Value, std::less<>>;

std::string describeUnusable(const nlohmann::json& value) {
  if (value.is_number_integer()) return "an integer outside the 32-bit range";
  return detail::describeType(value);
}

// Keeps the file's bytes for whoever wants to look at them, out of the store's way. False
// when it stays where it is: then it is never written over.
bool setAside(FileSystem& files, Log& log, const std::filesystem::path& file,
              std::string_view problem, std::string_view consequence) {
  // Never over an earlier kept copy, whatever their count.
  std::string error;
  if (const auto aside = keepAside(files, file, ".corrupt", error)) {
    log.error(fmt::format("Preferences file {} {}; kept aside as {}, {}", file.string(),
                          problem, aside->string(), consequence));
    return true;
  }
  log.error(fmt::format("Preferences file {} {}; could not keep it aside ({}), {}, and not saving "
                        "them until it can be kept aside",
                        file.string(), problem, error, consequence));
  return false;
}

// The usable entries of `object`; each other one is logged and counted in `skipped`.
Values readEntries(const nlohmann::json& object, Log& log, const std::filesystem::path& file,
                   int& skipped) {
  Values values;
  for (const auto& [key, value] : object.items()) {
    if (value.is_string()) {
      values.emplace(key, value.get<std::string>());
    } else if (const auto number = detail::asInt32(value)) {
      values.emplace(key, *number);
    } else {
      log.error(fmt::format("Preferences file {}: key \"{}\" holds {}, not an integer or a "
                            "string; skipped",
                            file.string(), key, describeUnusable(value)));
      ++skipped;
    }
  }
  return values;
}

}  // namespace

FilePreferenceStore::FilePreferenceStore(FileSystem& files, Log& log, std::filesystem::path file)
    : files_(files), log_(log), file_(std::move(file)) {
  load();
}

void FilePreferenceStore::reload() {
  values_.clear();
  keptInPlace_ = false;
  noteChange();
  load();
}

void FilePreferenceStore::load() {
  detail::JsonFile read = detail::readJsonObject(files_, file_);
  switch (read.status) {
    case detail::JsonStatus::Missing:
      return;
    case detail::JsonStatus::Unreadable:
      keptInPlace_ = !setAside(files_, log_, file_, fmt::format("cannot be read ({})", read.reason),
                               "starting empty");
      return;
    case detail::JsonStatus::Malformed:
      keptInPlace_ = !setAside(files_, log_, file_, fmt::format("is malformed ({})", read.reason),
                               "starting empty");
      return;
    case detail::JsonStatus::Object:
      break;
  }
  int skipped = 0;
  values_ = readEntries(read.object, log_, file_, skipped);
  if (skipped > 0) {
    // The next write would drop the skipped values for good; the original stays aside.
    keptInPlace_ = !setAside(files_, log_, file_, fmt::format("had {} unusable values", skipped),
                             "keeping the others");
    store();
  }
}

std::int32_t FilePreferenceStore::getInt(std::string_view key) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return 0;
  const auto* number = std::get_if<std::int32_t>(&it->second);
  return number ? *number : 0;
}

std::string FilePreferenceStore::getString(std::string_view key) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return {};
  const auto* text = std::get_if<std::string>(&it->second);
  return text ? *text : std::string();
}

void FilePreferenceStore::setInt(std::string_view key, std::int32_t value) {
  // A key already there is set in place: no copy of its name.
  if (const auto it = values_.find(key); it != values_.end()) {
    it->second = value;
  } else {
    values_.emplace(std::string(key), value);
  }
  noteChange();
  store();
}

void FilePreferenceStore::setString(std::string_view key, std::string_view value) {
  const auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::string(value));
  } else if (auto* text = std::get_if<std::string>(&it->second)) {
    text->assign(value);  // in the string's own storage
  } else {
    it->second = std::string(value);
  }
  noteChange();
  store();
}

void FilePreferenceStore::releaseWrites() {
  if (--holding_ == 0 && unstored_) store();
}

void FilePreferenceStore::store() {
  // A damaged file that could not be kept aside: the values live in memory only.
  if (keptInPlace_) return;
  if (holding_ > 0) {
    unstored_ = true;
    return;
  }
  unstored_ = false;
  detail::JsonTextWriter json(text_);
  json.beginObject();
  for (const auto& [key, value] : values_) {
    json.key(key);
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
      json.integer(*number);
    } else {
      json.string(std::get<std::string>(value));
    }
  }
  json.endObject();
  std::string error;
  bool written = false;
  if (json.finish()) {
    written = detail::writeJsonText(files_, file_, text_, error);
  } else {
    // A string that is not UTF-8: nlohmann writes it, with its replacement characters.
    nlohmann::json object = nlohmann::json::object();
    for (const auto& entry : values_) {
      std::visit([&](const auto& held) { object[entry.first] = held; }, entry.second);
    }
    written = detail::writeJson(files_, file_, object, error);
  }
  if (!written) {
    // The value stays in memory, so play goes on; the next write tries again.
    log_.error(fmt::format("Cannot save preferences to {}: {}", file_.string(), error));
  }
}

}  // namespace coinrig::platform
