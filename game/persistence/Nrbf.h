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
// - It reads what the .NET reader reads, as that reader does: a Boolean byte other than 0 or 1
//   is true, and bytes after the message end are ignored. Both are noted (`notice`), and the
//   writer never produces them, so such a file is written in the usual form at its next save.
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
  std::string notice;                // on success, what was read as .NET reads it; usually empty
  bool ok() const { return object.has_value(); }
};

// The stream as an object of whatever class it holds.
NrbfDecodeResult decode(std::span<const std::uint8_t> bytes);

// Where one member's value goes when a stream is read straight into a record; the alternative
// held gives the member's type, in the order of NrbfMemberType.
using NrbfFieldRef =
    std::variant<std::optional<bool>*, std::optional<std::int32_t>*, std::optional<double>*,
                 std::optional<std::vector<bool>>*, std::optional<std::vector<std::int32_t>>*>;

struct NrbfField {
  std::string_view name;
  NrbfFieldRef target;
};

// Reads a stream of class `className` into `fields`, allocating nothing but the arrays it
// stores. Fails with `error` set when the stream is unsound (the reasons of `decode`), holds
// another class, or has a member of another type, a member missing, or a member `fields` does
// not name: a file like that is not the record, whatever else it is. On success `notice` is as
// for `decode`. The fields may be partly written on failure.
bool decodeInto(std::span<const std::uint8_t> bytes, std::string_view className,
                std::span<const NrbfField> fields, std::string& error, std::string& notice);

}  // namespace coinrig::persistence
