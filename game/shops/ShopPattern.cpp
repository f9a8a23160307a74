/*
 * Turns button names into checked entry indices, reads catalogue columns, and keeps counts, prices
 * and list rows in step with purchases. The functions hold no state: Counted carries references,
 * so reapply and countUnit change the caller's arrays even through a const Counted. Both take the
 * index as already checked, which parseIndex does. After a load, adopt has to come before reapply,
 * which reads the restored flags and counts.
 */
#include "shops/ShopPattern.h"

#include <charconv>
#include <cmath>

#include "coinrig/platform/Log.h"
#include "coinrig/runtime/Element.h"
#include "coinrig/runtime/Runtime.h"
#include "coinrig/runtime/ScreenData.h"
#include "coinrig/runtime/Table.h"
#include "economy/Score.h"

namespace coinrig::game::shop {

std::optional<int> parseIndex(std::string_view name, std::size_t skip, int entries) {
  // Also guards the read of *first below. With skip 3 and 25 entries, "Buy12" gives 12, while
  // "Buy" and "Buy25" give nothing.
  if (name.size() <= skip) return std::nullopt;
  const char* first = name.data() + skip;
  const char* last = name.data() + name.size();
  if (*first == '+') ++first;  // a sign is part of a decimal integer
  int index = 0;
  const auto [end, error] = std::from_chars(first, last, index);
  // Text left after the digits, as in "12a", is refused, and so is a number too large for int.
  if (error != std::errc() || end != last) return std::nullopt;
  if (index < 0 || index >= entries) return std::nullopt;
  return index;
}

std::optional<int> buttonIndex(const runtime::Element* button, std::size_t skip, int entries,
                               std::string_view shop, platform::Log& log) {
  // A null button is treated as an empty name, so it fails to parse and is logged like a bad one.
  const std::string_view name = button != nullptr ? std::string_view(button->name()) : std::string_view();
  std::optional<int> index = parseIndex(name, skip, entries);
  if (!index) {
    std::string line(shop);
    line += ": button '";
    line += name;
    line += "' names no entry of the catalogue; tap ignored";
    log.info(line);
  }
  return index;
}

bool affordable(const Score& score, float price) {
  return score.getScore() >= static_cast<double>(price);
}

namespace {

runtime::Label* childLabel(runtime::Element& button, std::size_t child) {
  const auto& children = button.children();
  if (child >= children.size()) return nullptr;
  return children[child]->label();
}

}  // namespace

const runtime::Table& catalogue(runtime::Runtime& runtime, std::string_view name, int entries) {
  const runtime::Table& table = runtime.tables().get(name);
  // Entries are matched to rows by index, so a length mismatch has to stop here, before a column
  // is read.
  if (table.rows() != static_cast<std::size_t>(entries))
    throw runtime::ScreenDataError(table.file() + ": holds " + std::to_string(table.rows()) + " entries, the list has " +
                                   std::to_string(entries));
  return table;
}

std::vector<float> floats(const runtime::Table& table, std::string_view column) {
  const std::vector<double>& numbers = table.numbers(column);
  std::vector<float> out;
  out.reserve(numbers.size());
  for (const double n : numbers) out.push_back(static_cast<float>(n));
  return out;
}

void writeCount(runtime::Element& button, std::int32_t owned, std::string& scratch) {
  runtime::Label* label = childLabel(button, 2);
  if (label == nullptr) return;
  scratch = std::to_string(owned);
  label->setText(scratch);
}

void adopt(std::vector<bool>& own, const persistence::BoolArray& record) {
  // Entries beyond the shorter length keep what they held, so `own` must arrive at catalogue
  // length and already cleared.
  const std::size_t n = std::min(own.size(), record.size());
  for (std::size_t i = 0; i < n; ++i) own[i] = record[i];
}

void adopt(std::vector<std::int32_t>& own, const persistence::Int32Array& record) {
  const std::size_t n = std::min(own.size(), record.size());
  for (std::size_t i = 0; i < n; ++i) own[i] = record[i];
}

std::optional<float> reapply(const Counted& shop, int i) {
  const auto k = static_cast<std::size_t>(i);
  if (!shop.bought[k]) return std::nullopt;
  if (shop.owned[k] == 0) {
    shop.owned[k] = 1;
    shop.prices[k] *= kPriceGrowth;
    return shop.mining[k];
  }
  if (shop.owned[k] > 0) {
    const auto units = static_cast<float>(shop.owned[k]);
    shop.prices[k] *= static_cast<float>(std::pow(static_cast<double>(kPriceGrowth), static_cast<double>(units)));
    return shop.mining[k] * units;
  }
  // A negative count adds no rate and leaves the price alone.
  return std::nullopt;
}

// Leaves `bought` to the caller; without that flag reapply skips the entry, whatever its count.
void countUnit(const Counted& shop, int i) {
  const auto k = static_cast<std::size_t>(i);
  shop.owned[k] += 1;
  shop.prices[k] *= kPriceGrowth;
}

void removeRow(const std::vector<runtime::Element*>& rows, int r, runtime::Element* content,
               float removeHeight) {
  // Row r always counts as listed, so the backward search below stops there at the latest. With
  // row 2 gone and r = 1, row 3 moves to row 1's place.
  auto listed = [&](int j) { return j == r || (rows[static_cast<std::size_t>(j)] != nullptr &&
                                              !rows[static_cast<std::size_t>(j)]->destroyed()); };
  if (r < 0 || r >= static_cast<int>(rows.size())) return;
  // From the bottom up, so each row takes the place its predecessor still holds.
  for (int j = static_cast<int>(rows.size()) - 1; j > r; --j) {
    if (!listed(j)) continue;
    int before = j - 1;
    while (!listed(before)) --before;
    rows[static_cast<std::size_t>(j)]->setLocalPosition(rows[static_cast<std::size_t>(before)]->localPosition());
  }
  if (runtime::Element* row = rows[static_cast<std::size_t>(r)]) row->destroy();
  if (content != nullptr) {
    runtime::Vec2 size = content->size();
    size.y -= removeHeight;
    content->setSize(size);
  }
}

// Measure before removeRow shrinks the content, or the same entry count gives too small a height:
// 600 over 30 entries is 20, but 580 over 30 is not.
float rowHeight(const runtime::Element* content, int entries) {
  if (content == nullptr || entries <= 0) return 0;
  return content->size().y / static_cast<float>(entries);
}

}  // namespace coinrig::game::shop
