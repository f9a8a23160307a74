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

#include <bit>
#include <cstddef>
#include <cstring>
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

// Numbers of the format, for the writer below and the reader.
namespace nrbf {
// Record types of the format (RecordTypeEnumeration).
constexpr std::uint8_t kRecordHeader = 0;
constexpr std::uint8_t kRecordClassWithMembersAndTypes = 5;
constexpr std::uint8_t kRecordMemberReference = 9;
constexpr std::uint8_t kRecordObjectNull = 10;
constexpr std::uint8_t kRecordMessageEnd = 11;
constexpr std::uint8_t kRecordBinaryLibrary = 12;
constexpr std::uint8_t kRecordArraySinglePrimitive = 15;

// BinaryTypeEnumeration.
constexpr std::uint8_t kBinaryTypePrimitive = 0;
constexpr std::uint8_t kBinaryTypePrimitiveArray = 7;

// PrimitiveTypeEnumeration.
constexpr std::uint8_t kPrimitiveBoolean = 1;
constexpr std::uint8_t kPrimitiveDouble = 6;
constexpr std::uint8_t kPrimitiveInt32 = 8;

// Ids the writer assigns: the class record, its library, then the arrays in member order.
constexpr std::int32_t kClassObjectId = 1;
constexpr std::int32_t kLibraryId = 2;
constexpr std::int32_t kFirstArrayId = 3;

constexpr std::int32_t kHeaderIdNoHeaders = -1;
constexpr std::int32_t kMajorVersion = 1;
constexpr std::int32_t kMinorVersion = 0;
}  // namespace nrbf

// Fails with std::length_error for an array or string too long for the format (2^31 or more).
void checkNrbfLength(std::size_t length);

// Writes the pieces of a stream into memory sized beforehand (encodedSize): for the generic
// writer and for the records' own, which walk their members without building views.
class NrbfWriter {
 public:
  explicit NrbfWriter(std::uint8_t* out) : out_(out) {}

  void u8(std::uint8_t value) { *out_++ = value; }
  void i32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) *out_++ = static_cast<std::uint8_t>(bits >> shift);
  }
  void f64(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int shift = 0; shift < 64; shift += 8) *out_++ = static_cast<std::uint8_t>(bits >> shift);
  }
  void string(std::string_view text) {
    std::size_t length = text.size();
    for (; length >= 0x80; length >>= 7) u8(static_cast<std::uint8_t>(length | 0x80));
    u8(static_cast<std::uint8_t>(length));
    bytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  }
  void bytes(std::span<const std::uint8_t> data) {
    if (!data.empty()) std::memcpy(out_, data.data(), data.size());
    out_ += data.size();
  }

  // A member value in the class record's place.
  void value(bool boolean) { u8(boolean ? 1 : 0); }
  void value(std::int32_t int32) { i32(int32); }
  void value(double real) { f64(real); }
  void reference(std::int32_t id) {
    u8(nrbf::kRecordMemberReference);
    i32(id);
  }
  void objectNull() { u8(nrbf::kRecordObjectNull); }

  // An array's own record, after the class record.
  void arrayRecord(std::int32_t id, const std::vector<bool>& values) {
    arrayHeader(id, values.size(), nrbf::kPrimitiveBoolean);
    booleans(values);
  }
  void arrayRecord(std::int32_t id, const std::vector<std::int32_t>& values) {
    arrayHeader(id, values.size(), nrbf::kPrimitiveInt32);
    if constexpr (std::endian::native == std::endian::little) {
      bytes({reinterpret_cast<const std::uint8_t*>(values.data()), values.size() * 4});
    } else {
      for (const std::int32_t element : values) i32(element);
    }
  }
  void messageEnd() { u8(nrbf::kRecordMessageEnd); }

 private:
  void arrayHeader(std::int32_t id, std::size_t length, std::uint8_t primitive) {
    u8(nrbf::kRecordArraySinglePrimitive);
    i32(id);
    i32(static_cast<std::int32_t>(length));
    u8(primitive);
  }
  void booleans(const std::vector<bool>& values);

  std::uint8_t* out_;
};

// The library every save file names.
inline constexpr std::string_view kNrbfLibraryName =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Exact size of the stream that encode writes.
std::size_t encodedSize(std::string_view className, std::span<const NrbfMemberRef> members);

// The start of every stream of a class with these members (header, library, class record), which
// depends only on the class name and the members' names and types: a record's is made once,
// copied by its writer and given to decodeInto. `out` must have
// encodedPrefixSize bytes; otherwise std::length_error.
std::size_t encodedPrefixSize(std::string_view className, std::span<const NrbfMemberRef> members);
void encodePrefixInto(std::span<std::uint8_t> out, std::string_view className,
                      std::span<const NrbfMemberRef> members);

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
  // A member a later build added: a stream may lack it (it was written before), and the
  // field then keeps the value it had.
  bool addedLater = false;
};

// Reads a stream of class `className` into `fields`, allocating nothing but the arrays it
// stores (read the usual way, an array member that already holds an array is refilled in its
// storage, and one the stream gives as null holds none after). Fails with `error` set when the stream is unsound (the reasons of `decode`), holds
// another class, or has a member of another type, a member missing (but for one added later),
// or a member `fields` does not name: a file like that is not the record, whatever else it is. On success `notice` is as
// for `decode`. The fields may be partly written on failure. With `prefix` (encodePrefixInto
// for this class and these fields), a stream laid out as our writer lays it out is read
// without parsing what the prefix already says; the result is the same.
bool decodeInto(std::span<const std::uint8_t> bytes, std::string_view className,
                std::span<const NrbfField> fields, std::string& error, std::string& notice,
                std::span<const std::uint8_t> prefix = {});

}  // namespace coinrig::persistence
