/*
 * Loads a JSON table into typed columns, then answers lookups by column name and row. Table::read
 * checks the whole file before it returns, so later lookups fail only on a wrong column name, kind
 * or row. Each row adds one entry to a column's cells and one to its texts or numbers, so an index
 * means the same row in both. Tables::get reads a file on first request and hands out the kept
 * table afterwards.
 */
#include "coinrig/runtime/Table.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include <nlohmann/json.hpp>

#include "coinrig/runtime/ScreenData.h"

namespace coinrig::runtime {

namespace {

using nlohmann::json;

// The refusal message in read spells this number out, so the two must change together.
constexpr std::size_t kMaxRows = 10000;

// "FILE: " and the parts of the message, in order.
[[noreturn]] void fail(const std::string& file, std::initializer_list<std::string_view> parts) {
  std::string message = file;
  message += ": ";
  for (const std::string_view part : parts) message += part;
  throw ScreenDataError(message);
}

// Tables::get puts the name into a path, so dots and slashes are refused: "../x" cannot leave the
// directory. Bytes of non-ASCII letters fall outside these ranges and fail too.
bool plainName(std::string_view name) {
  const auto plain = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  };
  return !name.empty() && name.size() <= 64 && std::all_of(name.begin(), name.end(), plain);
}

}  // namespace

Table Table::read(const std::filesystem::path& file) {
  Table table;
  table.file_ = file.string();
  const std::string& name = table.file_;
  std::ifstream in(file, std::ios::binary);
  if (!in) fail(name, {"cannot be read"});
  std::ostringstream text;
  text << in.rdbuf();
  json data;
  try {
    data = json::parse(text.str());
  } catch (const json::exception& e) {
    fail(name, {"not valid JSON: ", e.what()});
  }
  // The size test refuses extra keys, and the contains tests keep the data[...] lookups below from
  // inserting nulls.
  if (!data.is_object() || !data.contains("columns") || !data.contains("rows") || data.size() != 2)
    fail(name, {R"(must be an object of "columns" and "rows")"});
  const json& columns = data["columns"];
  if (!columns.is_object() || columns.empty()) fail(name, {R"("columns" must name each column's kind)"});
  for (const auto& [columnName, kind] : columns.items()) {
    Column column;
    if (kind == "text") {
      column.kind = Kind::Text;
    } else if (kind == "number") {
      column.kind = Kind::Number;
    } else {
      fail(name, {"column '", columnName, R"(' must be "text" or "number")"});
    }
    table.order_.push_back(columnName);
    table.columns_.emplace(columnName, std::move(column));
  }
  const json& rows = data["rows"];
  if (!rows.is_array() || rows.size() > kMaxRows) fail(name, {R"("rows" must be an array of at most 10000 rows)"});
  table.rows_ = rows.size();
  for (auto& [key, column] : table.columns_) {
    column.cells.reserve(rows.size());
    if (column.kind == Kind::Text) column.texts.reserve(rows.size());
    else column.numbers.reserve(rows.size());
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const json& row = rows[r];
    const std::string where = "row " + std::to_string(r + 1);
    // Equal size plus finding every declared key proves an exact match. With columns id and price,
    // a row of id and cost passes here but fails below on price.
    if (!row.is_object() || row.size() != table.columns_.size())
      fail(name, {where, " must hold exactly the declared columns"});
    for (auto& [key, column] : table.columns_) {
      const auto cell = row.find(key);
      if (cell == row.end()) fail(name, {where, " has no '", key, "'"});
      if (column.kind == Kind::Text) {
        if (!cell->is_string()) fail(name, {where, ": '", key, "' must be a text"});
        column.texts.push_back(cell->get<std::string>());
        column.cells.push_back(column.texts.back());
      } else {
        if (!cell->is_number()) fail(name, {where, ": '", key, "' must be a number"});
        column.numbers.push_back(cell->get<double>());
        // The cell keeps the number's JSON text: 5 gives "5" here and 5.0 in numbers. An integer
        // too large for a double is rounded there but stays exact here.
        column.cells.push_back(cell->dump());
      }
    }
  }
  return table;
}

const Table::Column& Table::column(std::string_view name, Kind kind) const {
  const Column& found = column(name);
  if (found.kind != kind) fail(file_, {"column '", name, "' holds ", kind == Kind::Text ? "numbers" : "texts"});
  return found;
}

const Table::Column& Table::column(std::string_view name) const {
  const auto found = columns_.find(name);
  if (found == columns_.end()) fail(file_, {"has no column '", name, "'"});
  return found->second;
}

Table::Kind Table::kind(std::string_view column) const { return this->column(column).kind; }

const std::vector<std::string>& Table::texts(std::string_view column) const { return this->column(column, Kind::Text).texts; }

const std::vector<double>& Table::numbers(std::string_view column) const {
  return this->column(column, Kind::Number).numbers;
}

// A row past the end throws std::out_of_range from at, not ScreenDataError.
const std::string& Table::cell(std::string_view column, std::size_t row) const { return this->column(column).cells.at(row); }

const Table& Tables::get(std::string_view name) {
  if (const auto found = tables_.find(name); found != tables_.end()) return *found->second;
  if (!plainName(name)) {
    std::string message = "a table's name must be a plain file name: '";
    message += name;
    message += "'";
    throw ScreenDataError(message);
  }
  // A read that throws leaves nothing in tables_, so the next call tries the file again. Holding
  // the table by pointer keeps its address fixed while the map grows.
  auto table = std::make_unique<Table>(Table::read(dir_ / (std::string(name) + ".json")));
  return *tables_.emplace(std::string(name), std::move(table)).first->second;
}

}  // namespace coinrig::runtime
