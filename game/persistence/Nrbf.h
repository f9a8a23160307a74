#pragma once

// Reader and writer for the small slice of the MS-NRBF binary serialization format that the
// save files use: one class record whose members are Boolean, Int32 or Double scalars, or
// Boolean/Int32 arrays (possibly null).
//
// The writer produces exactly the bytes of the runtime that wrote the players' existing files.
// The reader accepts that layout and the harmless variations other writers of the format
// produce (another library id, other object ids, arrays in any order, two members sharing one
// array), and rejects everything else with a reason. It loads no types, never recurses and
// never allocates more than the remaining input can back with bytes.
//
// Reader decisions worth knowing:
// - A Boolean byte other than 0 or 1 is rejected. Every writer of the format emits 0/1, so
//   anything else is damage; reading it as true would quietly hand out purchases.
// - An array that no member refers to is rejected: no writer emits unreachable objects.
// - Any library name is accepted; classes are matched by name alone.
// - Duplicate member names are rejected (members are matched by name).
// - Arrays come as their own records after the class record, reached by member references;
//   an array written inline in a member's place is rejected.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace coinrig::persistence {

// The alternatives of NrbfValue, in the same order.
enum class NrbfMemberType : std::uint8_t { Boolean, Int32, Double, BooleanArray, Int32Array };

// An empty optional array is a null reference (ObjectNull in the stream).
using NrbfValue = std::variant<bool, std::int32_t, double, std::optional<std::vector<bool>>,
                               std::optional<std::vector<std::int32_t>>>;

struct NrbfMember {
  std::string name;
  NrbfValue value;
  bool operator==(const NrbfMember&) const = default;
};

struct NrbfObject {
  std::string className;
  std::vector<NrbfMember> members;
  bool operator==(const NrbfObject&) const = default;
};

NrbfMemberType memberType(const NrbfValue& value);
// "Boolean", "Int32", "Double", "Boolean array", "Int32 array".
std::string_view memberTypeName(NrbfMemberType type);

// A non-owning view of one member, for writing without building an NrbfObject.
// A null array pointer is written as ObjectNull.
using NrbfValueRef = std::variant<bool, std::int32_t, double, const std::vector<bool>*,
                                  const std::vector<std::int32_t>*>;

struct NrbfMemberRef {
  std::string_view name;
  NrbfValueRef value;
};

// The library every save file names.
inline constexpr std::string_view kNrbfLibraryName =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Exact size of the stream that encode writes.
std::size_t encodedSize(std::string_view className, std::span<const NrbfMemberRef> members);

// Replaces `out` with the stream. `out` keeps its storage, so a buffer reused for the same
// record never allocates again. Arrays must hold fewer than 2^31 elements and strings fewer
// than 2^31 bytes; longer ones throw std::length_error.
void encodeInto(std::vector<std::uint8_t>& out, std::string_view className,
                std::span<const NrbfMemberRef> members);
void encodeInto(std::vector<std::uint8_t>& out, const NrbfObject& object);
std::vector<std::uint8_t> encode(const NrbfObject& object);

struct NrbfDecodeResult {
  std::optional<NrbfObject> object;  // set on success
  std::string error;                 // the reason, on failure
  bool ok() const { return object.has_value(); }
};

NrbfDecodeResult decode(std::span<const std::uint8_t> bytes);

}  // namespace coinrig::persistence
