#pragma once

// The thirteen snapshot records, one per save file, and their encoding.
//
// Each record lists its members once, in file order, in `members`: encoding, decoding and the
// JSON views all walk that list. Every member is optional: a null array in a file is empty, so
// the loading component keeps its own value for it. An empty scalar is written as its type's
// zero; an empty array as a null reference. A file must hold every member of its record and no
// other: one that does not is damaged (a flipped bit in a name must not read as a fresh start).
// The one exception is state added by a later build (docs/saves.md, "Adding state"): a record
// names such members in `kAddedLater`, and a file written before them reads them as the
// member's initial value; they are written always.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "nrbf/Nrbf.h"

namespace coinrig::persistence {

using BoolArray = std::vector<bool>;
using Int32Array = std::vector<std::int32_t>;

struct ScoreData {
  static constexpr std::string_view kClassName = "ScoreData";
  static constexpr std::string_view kFileName = "/score.data";

  std::optional<double> score;
  std::optional<double> highscore;

  template <class Visitor>
  static constexpr void members(Visitor& visit) {
    visit("score", &ScoreData::score);
    visit("highscore", &ScoreData::highscore);
  }
  const std::optional<double>& getScore() const { return score; }
  const std::optional<double>& getHighscore() const { return highscore; }
  bool operator==(const ScoreData&) const = default;
};

struct CoolingShopData {
  static constexpr std::string_view kClassName = "CoolingShopData";
  static constexpr std::string_view kFileName = "/coolingShop.data";

  std::optional<BoolArray> bought;

  template <class Visitor>
  static constexpr void members(Visitor& visit) {
    visit("bought", &CoolingShopData::bought);
  }
  const std::optional<BoolArray>& getBought() const { return bought; }
  bool operator==(const CoolingShopData&) const = default;
};

struct GPUShopData {
  static constexpr std::string_view kClassName = "GPUShopData";
  static constexpr std::string_view kFileName = "/gpuShop.data";

  std::optional<BoolArray> bought;
  std::optional<BoolArray> bought2;
  std::optional<Int32Array> owned;
  std::optional<Int32Array> owned2;

  template <class Visitor>
  static constexpr void members(Visitor& visit) {
    visit("bought", &GPUShopData::bought);
    visit("bought2", &GPUShopData::bought2);
    visit("owned", &GPUShopData::owned);
    visit("owned2", &GPUShopData::owned2);
  }
  const std::optional<BoolArray>& getBought() const { return bought; }
  const std::optional<BoolArray>& getBought2() const { return bought2; }
  const std::optional<Int32Array>& getOwned() const { return owned; }
  const std::optional<Int32Array>& getOwned2() const { return owned2; }
  bool operator==(const GPUShopData&) const = default;
};

struct CPUShopData {
  static constexpr std::string_view kClassName = "CPUShopData";
  static constexpr std::string_view kFileName = "/cpuShop.data";

  std::optional<BoolArray> bought;
  std::optional<Int32Array> owned;

  template <class Visitor>
  static constexpr void members(Visitor& visit) {
    visit("bought", &CPUShopData::bought);
    visit("owned", &CPUShopData::owned);
  }
  const std::optional<BoolArray>& getBought() const { return bought; }
  const std::optional<Int32Array>& getOwned() const { return owned; }
  bool operator==(const CPUShopData&) const = default;
};

struct PSUShopData {
  static constexpr std::string_view kClassName = "PSUShopData";
  static constexpr std::string_view kFileName = "/psuShop.data";

  std::optional<BoolArray> bought;

  template <class Visitor>
  static constexpr void members(Visitor& visit) {
    visit("bought", &PSUShopData::bought);
  }
  const std::optional<BoolArray>& getBought() const { return bought; }
  bool operator==(const PSUShopData&) const = default;
};

// The four memory records differ in member order, and the order is part of the bytes:
// RAMShopTwoData declares `bought` first, the other three `owned` first.
struct RAMShopOneData {
  static constexpr std::string_view kClassName = "RAMShopOneData";
  static constexpr std::string_view kFileName = "/ramShopOne.data";

  std::optional<Int32Array> owned;
  std::optional<BoolArray> bought;

  template <class Visitor>
  static constexpr void members(Visitor& visit) {
    visit("owned", &RAMShopOneData::owned);
    visit("bought", &RAMShopOneData::bought);
  }
  const std::optional<BoolArray>& getBought() const { return bought; }
  const std::optional<Int32Array>& getOwned() const { return owned; }
  bool operator==(const RAMShopOneData&) const = default;
};

struct RAMShopTwoData {
  static constexpr std::string_view kClassName = "RAMShopTwoData";
  static constexpr std::string_view kFileName = "/ramShopTwo.data";

  std::optional<BoolArray> bought;
  std::optional<Int32Array> owned;

  template <class Visitor>
  static constexpr void members(Visitor& visit) {
    visit("bought", &RAMShopTwoData::bought);
    visit("owned", &RAMShopTwoData::owned);
  }
  const std::optional<BoolArray>& getBought() const { return bought; }
  const std::optional<Int32Array>& getOwned() const { return owned; }
  bool operator==(const RAMShopTwoData&) const = default;
};

struct RAMShopThreeData {
  static constexpr std::string_view kClassName = "RAMShopThreeData";
  static constexpr std::string_view kFileName = "/ramShopThree.data";

  std::optional<Int32Array> owned;
  std::optional<BoolArray> bought;

  template <class Visitor>
  static constexpr void members(Visitor& visit) {
    visit("owned", &RAMShopThreeData::owned);
    visit("bought", &RAMShopThreeData::bought);
  }
  const std::optional<BoolArray>& getBought() const { return bought; }
  const std::optional<Int32Array>& getOwned() const { return owned; }
  bool operator==(const RAMShopThreeData&) const = default;
};

struct RAMShopFourData {
  static constexpr std::string_view kClassName = "RAMShopFourData";
  static constexpr std::string_view kFileName = "/ramShopFour.data";

  std::optional<Int32Array> owned;
  std::optional<BoolArray> bought;

  template <class Visitor>
  static constexpr void members(Visitor& visit) {
    visit("owned", &RAMShopFourData::owned);
    visit("bought", &RAMShopFourData::bought);
  }
  const std::optional<BoolArray>& getBought() const { return bought; }
  const std::optional<Int32Array>& getOwned() const { return owned; }
  bool operator==(const RAMShopFourData&) const = default;
};

struct CaseFanData {
  static constexpr std::string_view kClassName = "CaseFanData";
  static constexpr std::string_view kFileName = "/caseFans.data";

  std::optional<bool> topOwned;
  std::optional<bool> rightOwned;
  std::optional<bool> leftOwned;
  std::optional<std::int32_t> topInstalled;
  std::optional<std::int32_t> rightInstalled;
  std::optional<std::int32_t> leftInstalled;

  template <class Visitor>
  static constexpr void members(Visitor& visit) {
    visit("topOwned", &CaseFanData::topOwned);
    visit("rightOwned", &CaseFanData::rightOwned);
    visit("leftOwned", &CaseFanData::leftOwned);
    visit("topInstalled", &CaseFanData::topInstalled);
    visit("rightInstalled", &CaseFanData::rightInstalled);
    visit("leftInstalled", &CaseFanData::leftInstalled);
  }
  const std::optional<bool>& getTopOwned() const { return topOwned; }
  const std::optional<bool>& getRightOwned() const { return rightOwned; }
  const std::optional<bool>& getLeftOwned() const { return leftOwned; }
  const std::optional<std::int32_t>& getTopInstalled() const { return topInstalled; }
  const std::optional<std::int32_t>& getRightInstalled() const { return rightInstalled; }
  const std::optional<std::int32_t>& getLeftInstalled() const { return leftInstalled; }
  bool operator==(const CaseFanData&) const = default;
};

struct RamSlotData {
  static constexpr std::string_view kClassName = "RamSlotData";
  static constexpr std::string_view kFileName = "/ramSlots.data";

  std::optional<bool> slotOne;
  std::optional<bool> slotTwo;
  std::optional<bool> slotThree;
  std::optional<bool> slotFour;
  std::optional<std::int32_t> slotOneInstalled;
  std::optional<std::int32_t> slotTwoInstalled;
  std::optional<std::int32_t> slotThreeInstalled;
  std::optional<std::int32_t> slotFourInstalled;

  template <class Visitor>
  static constexpr void members(Visitor& visit) {
    visit("slotOne", &RamSlotData::slotOne);
    visit("slotTwo", &RamSlotData::slotTwo);
    visit("slotThree", &RamSlotData::slotThree);
    visit("slotFour", &RamSlotData::slotFour);
    visit("slotOneInstalled", &RamSlotData::slotOneInstalled);
    visit("slotTwoInstalled", &RamSlotData::slotTwoInstalled);
    visit("slotThreeInstalled", &RamSlotData::slotThreeInstalled);
    visit("slotFourInstalled", &RamSlotData::slotFourInstalled);
  }
  const std::optional<bool>& getSlotOne() const { return slotOne; }
  const std::optional<bool>& getSlotTwo() const { return slotTwo; }
  const std::optional<bool>& getSlotThree() const { return slotThree; }
  const std::optional<bool>& getSlotFour() const { return slotFour; }
  const std::optional<std::int32_t>& getSlotOneInstalled() const { return slotOneInstalled; }
  const std::optional<std::int32_t>& getSlotTwoInstalled() const { return slotTwoInstalled; }
  const std::optional<std::int32_t>& getSlotThreeInstalled() const { return slotThreeInstalled; }
  const std::optional<std::int32_t>& getSlotFourInstalled() const { return slotFourInstalled; }
  bool operator==(const RamSlotData&) const = default;
};

struct GPUSlotData {
  static constexpr std::string_view kClassName = "GPUSlotData";
  static constexpr std::string_view kFileName = "/gpuSlots.data";

  std::optional<bool> slotOne;
  std::optional<bool> slotTwo;
  std::optional<std::int32_t> slotOneInstalled;
  std::optional<std::int32_t> slotTwoInstalled;

  template <class Visitor>
  static constexpr void members(Visitor& visit) {
    visit("slotOne", &GPUSlotData::slotOne);
    visit("slotTwo", &GPUSlotData::slotTwo);
    visit("slotOneInstalled", &GPUSlotData::slotOneInstalled);
    visit("slotTwoInstalled", &GPUSlotData::slotTwoInstalled);
  }
  const std::optional<bool>& getSlotOne() const { return slotOne; }
  const std::optional<bool>& getSlotTwo() const { return slotTwo; }
  const std::optional<std::int32_t>& getSlotOneInstalled() const { return slotOneInstalled; }
  const std::optional<std::int32_t>& getSlotTwoInstalled() const { return slotTwoInstalled; }
  bool operator==(const GPUSlotData&) const = default;
};

struct InstalledData {
  static constexpr std::string_view kClassName = "InstalledData";
  static constexpr std::string_view kFileName = "/installed.data";

  std::optional<std::int32_t> cpuInstalled;
  std::optional<std::int32_t> coolerInstalled;
  std::optional<std::int32_t> gpuInstalled;
  std::optional<std::int32_t> gpu2Installed;
  std::optional<std::int32_t> psuInstalled;

  template <class Visitor>
  static constexpr void members(Visitor& visit) {
    visit("cpuInstalled", &InstalledData::cpuInstalled);
    visit("coolerInstalled", &InstalledData::coolerInstalled);
    visit("gpuInstalled", &InstalledData::gpuInstalled);
    visit("gpu2Installed", &InstalledData::gpu2Installed);
    visit("psuInstalled", &InstalledData::psuInstalled);
  }
  const std::optional<std::int32_t>& getCpu() const { return cpuInstalled; }
  const std::optional<std::int32_t>& getCooler() const { return coolerInstalled; }
  const std::optional<std::int32_t>& getGpu() const { return gpuInstalled; }
  const std::optional<std::int32_t>& getGpu2() const { return gpu2Installed; }
  const std::optional<std::int32_t>& getPsu() const { return psuInstalled; }
  bool operator==(const InstalledData&) const = default;
};

// The records in the order of RecordKind.
using SnapshotRecordTypes =
    std::tuple<ScoreData, CoolingShopData, GPUShopData, CPUShopData, PSUShopData, RAMShopOneData,
               RAMShopTwoData, RAMShopThreeData, RAMShopFourData, CaseFanData, RamSlotData,
               GPUSlotData, InstalledData>;

enum class RecordKind : std::uint8_t {
  Score,
  CoolingShop,
  GPUShop,
  CPUShop,
  PSUShop,
  RAMShopOne,
  RAMShopTwo,
  RAMShopThree,
  RAMShopFour,
  CaseFan,
  RamSlot,
  GPUSlot,
  Installed,
};

inline constexpr std::size_t kRecordKindCount = std::tuple_size_v<SnapshotRecordTypes>;

template <RecordKind Kind>
using RecordOf = std::tuple_element_t<static_cast<std::size_t>(Kind), SnapshotRecordTypes>;

struct SaveFileInfo {
  RecordKind kind;
  std::string_view fileName;   // "/score.data": appended to the data directory path
  std::string_view className;  // "ScoreData"
};

namespace detail {
template <std::size_t... I>
constexpr std::array<SaveFileInfo, sizeof...(I)> saveFileTable(std::index_sequence<I...>) {
  return {SaveFileInfo{static_cast<RecordKind>(I),
                       std::tuple_element_t<I, SnapshotRecordTypes>::kFileName,
                       std::tuple_element_t<I, SnapshotRecordTypes>::kClassName}...};
}
}  // namespace detail

inline constexpr std::array<SaveFileInfo, kRecordKindCount> kSaveFiles =
    detail::saveFileTable(std::make_index_sequence<kRecordKindCount>{});

const SaveFileInfo& saveFileInfo(RecordKind kind);

namespace detail {
template <class R, std::size_t I = 0>
constexpr std::size_t recordIndex() {
  static_assert(I < kRecordKindCount, "not a snapshot record");
  if constexpr (std::is_same_v<R, std::tuple_element_t<I, SnapshotRecordTypes>>) {
    return I;
  } else {
    return recordIndex<R, I + 1>();
  }
}
}  // namespace detail

template <class R>
constexpr RecordKind recordKindOf() {
  return static_cast<RecordKind>(detail::recordIndex<R>());
}

// The record kind whose class is `className` ("ScoreData"), if any.
std::optional<RecordKind> recordKindForClassName(std::string_view className);

// The record kept in a save file, from its name: "score.data", "/score.data" or a full path
// ending in it. Names are matched exactly, case included.
std::optional<RecordKind> recordKindForFileName(std::string_view fileName);

namespace detail {
template <std::size_t I, class F>
decltype(auto) withRecordTypeFrom(std::size_t index, F& f) {
  using Tag = std::type_identity<std::tuple_element_t<I, SnapshotRecordTypes>>;
  if constexpr (I + 1 == kRecordKindCount) {
    return f(Tag{});
  } else {
    if (index == I) return f(Tag{});
    return withRecordTypeFrom<I + 1>(index, f);
  }
}
}  // namespace detail

// Calls `f(std::type_identity<R>{})` with the record type of `kind`; every call of `f` must
// return the same type.
template <class F>
decltype(auto) withRecordType(RecordKind kind, F&& f) {
  return detail::withRecordTypeFrom<0>(static_cast<std::size_t>(kind), f);
}

// Calls `f(std::type_identity<R>{})` for every record type, in RecordKind order.
template <class F>
void forEachRecordType(F&& f) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (f(std::type_identity<std::tuple_element_t<I, SnapshotRecordTypes>>{}), ...);
  }(std::make_index_sequence<kRecordKindCount>{});
}

// ---------------------------------------------------------------------------------------------
// Member types

namespace detail {
template <class Field>
struct FieldTraits;
template <>
struct FieldTraits<std::optional<bool>> {
  static constexpr NrbfMemberType kType = NrbfMemberType::Boolean;
};
template <>
struct FieldTraits<std::optional<std::int32_t>> {
  static constexpr NrbfMemberType kType = NrbfMemberType::Int32;
};
template <>
struct FieldTraits<std::optional<double>> {
  static constexpr NrbfMemberType kType = NrbfMemberType::Double;
};
template <>
struct FieldTraits<std::optional<BoolArray>> {
  static constexpr NrbfMemberType kType = NrbfMemberType::BooleanArray;
};
template <>
struct FieldTraits<std::optional<Int32Array>> {
  static constexpr NrbfMemberType kType = NrbfMemberType::Int32Array;
};

struct MemberCounter {
  std::size_t count = 0;
  template <class Pointer>
  constexpr void operator()(std::string_view, Pointer) {
    ++count;
  }
};
}  // namespace detail

template <class R, class Field>
constexpr NrbfMemberType fieldType(Field R::*) {
  return detail::FieldTraits<Field>::kType;
}

template <class R>
constexpr std::size_t memberCount() {
  detail::MemberCounter counter;
  R::members(counter);
  return counter.count;
}

// ---------------------------------------------------------------------------------------------
// Encoding and decoding

// The member views of a record, for the writer; empty scalars become their type's zero.
template <class R>
std::array<NrbfMemberRef, memberCount<R>()> memberRefs(const R& record) {
  std::array<NrbfMemberRef, memberCount<R>()> refs{};
  std::size_t next = 0;
  auto collect = [&](std::string_view name, auto pointer) {
    const auto& field = record.*pointer;
    using Value = typename std::decay_t<decltype(field)>::value_type;
    if constexpr (std::is_arithmetic_v<Value>) {
      refs[next++] = {name, field.value_or(Value{})};
    } else {
      refs[next++] = {name, field ? &*field : nullptr};
    }
  };
  R::members(collect);
  return refs;
}

namespace detail {
template <class R>
constexpr std::size_t prefixSize() {
  // As encodedPrefixSize, for one-byte name lengths: header, library, class record.
  std::size_t size = 17 + 5 + 1 + kNrbfLibraryName.size() + 13 + 1 + R::kClassName.size();
  auto add = [&](std::string_view name, auto) { size += 1 + name.size() + 2; };
  R::members(add);
  return size;
}
}  // namespace detail

// The start of every file of R, made once (no heap) and shared by its writes and reads.
template <class R>
std::span<const std::uint8_t> streamPrefix() {
  static const auto prefix = [] {
    std::array<std::uint8_t, detail::prefixSize<R>()> bytes{};
    const R empty;
    encodePrefixInto(bytes, R::kClassName, memberRefs(empty));
    return bytes;
  }();
  return prefix;
}

// The bytes after the prefix: member values, arrays, message end.
template <class R>
std::size_t bodySize(const R& record) {
  std::size_t size = 1;
  auto add = [&](std::string_view, auto pointer) {
    const auto& field = record.*pointer;
    using Value = typename std::decay_t<decltype(field)>::value_type;
    if constexpr (std::is_arithmetic_v<Value>) {
      size += sizeof(Value);
    } else if (field) {
      checkNrbfLength(field->size());
      const std::size_t elementSize = std::is_same_v<Value, BoolArray> ? 1 : 4;
      size += 5 + 10 + field->size() * elementSize;  // reference, array record
    } else {
      size += 1;
    }
  };
  R::members(add);
  return size;
}

// The same bytes as encodeInto with memberRefs(record), written straight from the fields.
template <class R>
void encodeRecordInto(std::vector<std::uint8_t>& out, const R& record) {
  const std::span<const std::uint8_t> prefix = streamPrefix<R>();
  out.resize(prefix.size() + bodySize(record));
  NrbfWriter writer(out.data());
  writer.bytes(prefix);
  std::int32_t nextId = nrbf::kFirstArrayId;
  auto values = [&](std::string_view, auto pointer) {
    const auto& field = record.*pointer;
    using Value = typename std::decay_t<decltype(field)>::value_type;
    if constexpr (std::is_arithmetic_v<Value>) {
      writer.value(field.value_or(Value{}));
    } else if (field) {
      writer.reference(nextId++);
    } else {
      writer.objectNull();
    }
  };
  R::members(values);
  nextId = nrbf::kFirstArrayId;
  auto arrays = [&](std::string_view, auto pointer) {
    const auto& field = record.*pointer;
    using Value = typename std::decay_t<decltype(field)>::value_type;
    if constexpr (!std::is_arithmetic_v<Value>) {
      if (field) writer.arrayRecord(nextId++, *field);
    }
  };
  R::members(arrays);
  writer.messageEnd();
}

template <class R>
std::vector<std::uint8_t> encodeRecord(const R& record) {
  std::vector<std::uint8_t> out;
  encodeRecordInto(out, record);
  return out;
}

enum class DecodeStatus : std::uint8_t {
  Record,  // the stream holds this record
  Error,   // not a sound stream, or not this record: another class, or a member of another
           // type, missing or not declared by the record; the game keeps such a file aside
};

template <class R>
struct DecodeResult {
  DecodeStatus status = DecodeStatus::Error;
  std::optional<R> record;      // set for Record
  std::string_view className;   // R::kClassName, for Record
  std::string error;            // the reason, for Error
  std::string notice;           // for Record, what was read as .NET reads it; usually empty
};

// Whether `name` is a member that a later build added to R (listed in R::kAddedLater).
template <class R>
constexpr bool addedLater(std::string_view name) {
  if constexpr (requires { R::kAddedLater; }) {
    for (const std::string_view added : R::kAddedLater) {
      if (added == name) return true;
    }
  }
  return false;
}

// The member views of a record, for the reader: each member's field, by name.
template <class R>
std::array<NrbfField, memberCount<R>()> fieldRefs(R& record) {
  std::array<NrbfField, memberCount<R>()> fields{};
  std::size_t next = 0;
  auto collect = [&](std::string_view name, auto pointer) {
    fields[next++] = {name, &(record.*pointer), addedLater<R>(name)};
  };
  R::members(collect);
  return fields;
}

// Straight into the record: nothing is allocated but its arrays.
template <class R>
DecodeResult<R> decodeRecord(std::span<const std::uint8_t> bytes) {
  DecodeResult<R> result;
  R& record = result.record.emplace();
  const auto fields = fieldRefs(record);
  if (!decodeInto(bytes, R::kClassName, fields, result.error, result.notice, streamPrefix<R>())) {
    result.record.reset();
    return result;
  }
  result.status = DecodeStatus::Record;
  result.className = R::kClassName;
  return result;
}

// The same into a record kept from an earlier read, as a reader of the same file again and
// again would keep it: its arrays keep their storage, so a stream of the same shape, laid out
// as the writer lays it out (every save file), allocates nothing. On success the record is what decodeRecord gives for these bytes; on failure it is
// a fresh record and `error` says why.
template <class R>
bool decodeRecordInto(std::span<const std::uint8_t> bytes, R& record, std::string& error, std::string& notice) {
  error.clear();
  notice.clear();
  // A member a stream may lack reads as a fresh record holds it; every other member is
  // written by any stream that is the record.
  if constexpr (requires { R::kAddedLater; }) {
    static const R fresh{};
    auto restore = [&](std::string_view name, auto pointer) {
      if (addedLater<R>(name)) record.*pointer = fresh.*pointer;
    };
    R::members(restore);
  }
  const auto fields = fieldRefs(record);
  if (decodeInto(bytes, R::kClassName, fields, error, notice, streamPrefix<R>())) return true;
  record = R{};
  return false;
}

}  // namespace coinrig::persistence
