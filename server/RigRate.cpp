#include "server/RigRate.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "coinrig/runtime/Table.h"
#include "nrbf/SnapshotRecords.h"
#include "shops/ShopPattern.h"

namespace coinrig::server {
namespace {

using persistence::BoolArray;
using persistence::Int32Array;

// The shops' catalogues, read from the same data files the game reads
// (COINRIG_CONTENT_DIR, or the build's content folder), so no table is copied here.
const runtime::Table& catalogue(std::string_view name) {
  static runtime::Tables tables = [] {
    const char* env = std::getenv("COINRIG_CONTENT_DIR");
    return runtime::Tables(std::filesystem::path(env != nullptr && *env != '\0' ? env : COINRIG_DEFAULT_CONTENT_DIR) /
                           "catalogues");
  }();
  return tables.get(name);
}

std::vector<float> floatList(std::string_view list, std::string_view column) {
  return game::shop::floats(catalogue(list), column);
}

template <class R>
std::optional<R> record(const persistence::FileSet& set) {
  const auto it = set.find(R::kFileName.substr(1));
  if (it == set.end()) return std::nullopt;
  persistence::DecodeResult<R> decoded = persistence::decodeRecord<R>(it->second);
  if (decoded.status != persistence::DecodeStatus::Record) return std::nullopt;
  return std::move(decoded.record);
}

// What a counted shop line mines, as its launch replays it: a bought entry mines once per
// unit owned, and once when its count reads 0.
double counted(const std::optional<BoolArray>& bought, const std::optional<Int32Array>& owned,
               const std::vector<float>& mining) {
  if (!bought) return 0;
  double total = 0;
  for (std::size_t k = 0; k < mining.size() && k < bought->size(); ++k) {
    if (!(*bought)[k]) continue;
    const std::int32_t units = owned && k < owned->size() ? (*owned)[k] : 0;
    if (units == 0) total += mining[k];
    if (units > 0) total += static_cast<double>(mining[k]) * units;
  }
  return total;
}

template <class Record>
double ramRate(const persistence::FileSet& set, std::string_view list) {
  const std::optional<Record> data = record<Record>(set);
  if (!data) return 0;
  return counted(data->bought, data->owned, floatList(list, "mining"));
}

}  // namespace

RigRate rigRate(const persistence::FileSet& set) {
  double cpu = 3;  // the ledger's starting processor rate
  if (const auto data = record<persistence::CPUShopData>(set)) {
    cpu += counted(data->bought, data->owned, floatList("cpu", "mining"));
  }
  double gpu = 0;
  if (const auto data = record<persistence::GPUShopData>(set)) {
    gpu += counted(data->bought, data->owned, floatList("gpu1", "mining"));
    gpu += counted(data->bought2, data->owned2, floatList("gpu2", "mining"));
  }
  const double ram = ramRate<persistence::RAMShopOneData>(set, "ram1") + ramRate<persistence::RAMShopTwoData>(set, "ram2") +
                     ramRate<persistence::RAMShopThreeData>(set, "ram3") + ramRate<persistence::RAMShopFourData>(set, "ram4");
  double offlineShare = 0.1;  // the ledger's starting share
  if (const auto data = record<persistence::PSUShopData>(set); data && data->bought) {
    const std::vector<float> shares = floatList("psu", "offline");
    for (std::size_t k = 0; k < shares.size() && k < data->bought->size(); ++k) {
      if ((*data->bought)[k]) offlineShare += shares[k];
    }
  }

  RigRate rate;
  const double base = cpu + gpu + 1;
  // The income tick: overclock × (memory + base) − base × heat ÷ 100; heat only takes away.
  constexpr double kOverclock = 1.5;
  rate.online = kOverclock * (ram + base);
  rate.offline = 2 * ram * offlineShare;
  if (const auto score = record<persistence::ScoreData>(set)) {
    rate.balance = score->score.value_or(0);
    rate.highscore = score->highscore.value_or(0);
  }
  return rate;
}

}  // namespace coinrig::server
