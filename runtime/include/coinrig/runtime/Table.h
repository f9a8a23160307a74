#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace coinrig::runtime {

// A table of authored rows (content/catalogues/NAME.json): the columns it declares, each of
// texts or of numbers, and one object per row holding exactly those columns. Everything is
// checked when the file is read, so a reader of a column trusts it; a bad file is a
// ScreenDataError naming the file and the row.
class Table {
 public:
  enum class Kind { Text, Number };

  // Reads and checks `file`; throws ScreenDataError.
  static Table read(const std::filesystem::path& file);

  const std::string& file() const { return file_; }
  std::size_t rows() const { return rows_; }
  // The columns' names, in name order.
  const std::vector<std::string>& columns() const { return order_; }
  Kind kind(std::string_view column) const;

  // A column's values; a column the file does not declare, or of the other kind, throws
  // ScreenDataError naming the file (a reader asking for what the data lacks).
  const std::vector<std::string>& texts(std::string_view column) const;
  const std::vector<double>& numbers(std::string_view column) const;
  // A cell as the screen data's tokens take it: a text as it is, a number in its shortest
  // decimal form.
  const std::string& cell(std::string_view column, std::size_t row) const;

 private:
  struct Column {
    Kind kind = Kind::Text;
    std::vector<std::string> texts;
    std::vector<double> numbers;
    std::vector<std::string> cells;  // every value as text, for the tokens
  };
  const Column& column(std::string_view name) const;
  const Column& column(std::string_view name, Kind kind) const;

  std::string file_;
  std::size_t rows_ = 0;
  std::vector<std::string> order_;
  std::map<std::string, Column, std::less<>> columns_;
};

// The tables of one content folder, each read once on first use and kept.
class Tables {
 public:
  explicit Tables(std::filesystem::path dir) : dir_(std::move(dir)) {}
  // The table "NAME" (content/catalogues/NAME.json). A name that is not a plain file name
  // (letters, digits, '_' and '-') or a file that cannot be read throws ScreenDataError.
  const Table& get(std::string_view name);

 private:
  std::filesystem::path dir_;
  std::map<std::string, std::unique_ptr<Table>, std::less<>> tables_;
};

}  // namespace coinrig::runtime
