#include "server/RigRate.h"

#include <string_view>
#include <type_traits>
#include <vector>

#include "persistence/SnapshotRecords.h"
#include "shops/CPUShop.h"
#include "shops/GPUShop.h"
#include "shops/PSUShop.h"
#include "shops/RAMShopFour.h"
#include "shops/RAMShopOne.h"
#include "shops/RAMShopThree.h"
#include "shops/RAMShopTwo.h"

namespace coinrig::server {
namespace {

using persistence::BoolArray;
using persistence::Int32Array;

// The shops' catalogues are their own: a shop's rates are read through the same field list
// the inspector reads, from a shop as its constructor fills it, so no table is copied here.
template <class Shop>
struct FloatListReader {
  const Shop& shop;
  std::string_view wanted;
  const std::vector<float>* found = nullptr;

  template <class Pointer>
  void state(std::string_view name, Pointer pointer) {
    if constexpr (std::is_member_object_pointer_v<Pointer>) {
      using Field = std::remove_cvref_t<decltype(shop.*pointer)>;
      if constexpr (std::is_same_v<Field, std::vector<float>>) {
        if (name == wanted) found = &(shop.*pointer);
      }
    }
  }
  template <class... Any>
  void authored(Any&&...) {}
  template <class... Any>
  void optional(Any&&...) {}
  template <class... Any>
  void op(Any&&...) {}
};

template <class Shop>
const std::vector<float>& floatList(const Shop& shop, std::string_view name) {
  FloatListReader<Shop> reader{shop, name};
  Shop::describe(reader);
  static const std::vector<float> none;
  return reader.found != nullptr ? *reader.found : none;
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

template <class Shop, class Record>
double ramRate(const persistence::FileSet& set) {
  static const Shop shop;
  const std::optional<Record> data = record<Record>(set);
  if (!data) return 0;
  return counted(data->bought, data->owned, floatList(shop, "mining"));
}

}  // namespace

RigRate rigRate(const persistence::FileSet& set) {
  static const game::CPUShop cpuShop;
  static const game::GPUShop gpuShop;
  static const game::PSUShop psuShop;

  double cpu = 3;  // the ledger's starting processor rate
  if (const auto data = record<persistence::CPUShopData>(set)) {
    cpu += counted(data->bought, data->owned, floatList(cpuShop, "mining"));
  }
  double gpu = 0;
  if (const auto data = record<persistence::GPUShopData>(set)) {
    gpu += counted(data->bought, data->owned, floatList(gpuShop, "mining"));
    gpu += counted(data->bought2, data->owned2, floatList(gpuShop, "mining2"));
  }
  const double ram = ramRate<game::RAMShopOne, persistence::RAMShopOneData>(set) +
                     ramRate<game::RAMShopTwo, persistence::RAMShopTwoData>(set) +
                     ramRate<game::RAMShopThree, persistence::RAMShopThreeData>(set) +
                     ramRate<game::RAMShopFour, persistence::RAMShopFourData>(set);
  double offlineShare = 0.1;  // the ledger's starting share
  if (const auto data = record<persistence::PSUShopData>(set); data && data->bought) {
    const std::vector<float>& shares = floatList(psuShop, "offline");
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
