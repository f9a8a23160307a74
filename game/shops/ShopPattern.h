#pragma once

// What every shop shares: reading the entry index from a button's name, the affordability
// test, the count labels, re-applying counted purchases at activation, adopting a
// record's arrays, and taking a bought row out of its list.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nrbf/SnapshotRecords.h"

namespace coinrig::platform {
class Log;
}  // namespace coinrig::platform

namespace coinrig::runtime {
class Element;
class Runtime;
class Table;
}  // namespace coinrig::runtime

namespace coinrig::game {

class Score;

namespace shop {

// Every unit of a counted entry makes the next one this much dearer.
inline constexpr float kPriceGrowth = 1.11f;

// The number in `name` from character `skip` on, when it is a decimal integer in [0, entries).
std::optional<int> parseIndex(std::string_view name, std::size_t skip, int entries);

// The entry index of a tapped shop button. A name that does not parse, or names no entry of
// the catalogue, writes a log line and yields nothing, so the tap does nothing.
std::optional<int> buttonIndex(const runtime::Element* button, std::size_t skip, int entries,
                               std::string_view shop, platform::Log& log);

bool affordable(const Score& score, float price);

// A list's catalogue, content/catalogues/NAME.json: its names, prices and effects, one row an
// entry. A catalogue of another length than the list's `entries` is a ScreenDataError, as is
// a column the shop reads that it lacks.
const runtime::Table& catalogue(runtime::Runtime& runtime, std::string_view name, int entries);
// A number column as the single-precision values the shops keep.
std::vector<float> floats(const runtime::Table& table, std::string_view column);
// Child 2 of a button: the units bought, as a whole number.
void writeCount(runtime::Element& button, std::int32_t owned, std::string& scratch);

// A record's array made the catalogue's length: a shorter one (an older, smaller catalogue)
// leaves the remaining entries cleared, the extra entries of a longer one are dropped.
void adopt(std::vector<bool>& own, const persistence::BoolArray& record);
void adopt(std::vector<std::int32_t>& own, const persistence::Int32Array& record);

// The parallel arrays of a counted catalogue (or of one line of it), held by the shop.
struct Counted {
  std::vector<float>& prices;
  std::vector<bool>& bought;
  std::vector<std::int32_t>& owned;
  const std::vector<float>& mining;
};

// Rebuilds what the units of entry i bought so far add to the mining rate and the price.
// Returns the rate to add, or nothing when the entry was never bought. A record from before
// counts were kept (bought, no units) counts as one unit.
std::optional<float> reapply(const Counted& shop, int i);

// One more unit of entry i: counted, and the price grown.
void countUnit(const Counted& shop, int i);

// Takes row `r` out of its list: every row still listed after it moves up one place, the
// row's element is destroyed and the list content loses one row of height.
void removeRow(const std::vector<runtime::Element*>& rows, int r, runtime::Element* content,
               float removeHeight);

// The height of one row of a list, as measured at activation.
float rowHeight(const runtime::Element* content, int entries);

}  // namespace shop
}  // namespace coinrig::game
