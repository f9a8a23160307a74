#include "coinrig/runtime/Table.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "coinrig/runtime/ScreenData.h"

namespace coinrig::runtime {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxRows = 10000;

[[noreturn]] void fail(const std::string& file, const std::string& what) {
  throw ScreenDataError(file + ": " + what);
}

bool plainName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

Table Table::read(const std::filesystem::path& path) {
  Table table;
  table.file_ = path.string();
  const std::string& file = table.file_;
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(file, "cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  json data;
  try {
    data = json::parse(text.str());
  } catch (const json::exception& e) {
    fail(file, std::string("not valid JSON: ") + e.what());
  }
  if (!data.is_object() || !data.contains("columns") || !data.contains("rows") || data.size() != 2)
    fail(file, "must be an object of \"columns\" and \"rows\"");
  const json& columns = data["columns"];
  if (!columns.is_object() || columns.empty()) fail(file, "\"columns\" must name each column's kind");
  for (const auto& [name, kind] : columns.items()) {
    Column column;
    if (kind == "text") {
      column.kind = Kind::Text;
    } else if (kind == "number") {
      column.kind = Kind::Number;
    } else {
      fail(file, "column '" + name + "' must be \"text\" or \"number\"");
    }
    table.order_.push_back(name);
    table.columns_.emplace(name, std::move(column));
  }
  const json& rows = data["rows"];
  if (!rows.is_array() || rows.size() > kMaxRows) fail(file, "\"rows\" must be an array of at most 10000 rows");
  table.rows_ = rows.size();
  for (auto& [name, column] : table.columns_) {
    column.cells.reserve(rows.size());
    if (column.kind == Kind::Text) column.texts.reserve(rows.size());
    else column.numbers.reserve(rows.size());
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const json& row = rows[r];
    const std::string where = "row " + std::to_string(r + 1);
    if (!row.is_object() || row.size() != table.columns_.size())
      fail(file, where + " must hold exactly the declared columns");
    for (auto& [name, column] : table.columns_) {
      const auto cell = row.find(name);
      if (cell == row.end()) fail(file, where + " has no '" + name + "'");
      if (column.kind == Kind::Text) {
        if (!cell->is_string()) fail(file, where + ": '" + name + "' must be a text");
        column.texts.push_back(cell->get<std::string>());
        column.cells.push_back(column.texts.back());
      } else {
        if (!cell->is_number()) fail(file, where + ": '" + name + "' must be a number");
        column.numbers.push_back(cell->get<double>());
        column.cells.push_back(cell->dump());
      }
    }
  }
  return table;
}

const Table::Column& Table::column(std::string_view name, Kind kind) const {
  const auto found = columns_.find(name);
  if (found == columns_.end()) fail(file_, "has no column '" + std::string(name) + "'");
  if (found->second.kind != kind)
    fail(file_, "column '" + std::string(name) + "' holds " + (kind == Kind::Text ? "numbers" : "texts"));
  return found->second;
}

Table::Kind Table::kind(std::string_view name) const {
  const auto found = columns_.find(name);
  if (found == columns_.end()) fail(file_, "has no column '" + std::string(name) + "'");
  return found->second.kind;
}

const std::vector<std::string>& Table::texts(std::string_view name) const { return column(name, Kind::Text).texts; }

const std::vector<double>& Table::numbers(std::string_view name) const { return column(name, Kind::Number).numbers; }

const std::string& Table::cell(std::string_view name, std::size_t row) const {
  const auto found = columns_.find(name);
  if (found == columns_.end()) fail(file_, "has no column '" + std::string(name) + "'");
  return found->second.cells.at(row);
}

const Table& Tables::get(std::string_view name) {
  if (const auto found = tables_.find(name); found != tables_.end()) return *found->second;
  if (!plainName(name)) throw ScreenDataError("a table's name must be a plain file name: '" + std::string(name) + "'");
  auto table = std::make_unique<Table>(Table::read(dir_ / (std::string(name) + ".json")));
  return *tables_.emplace(std::string(name), std::move(table)).first->second;
}

}  // namespace coinrig::runtime
