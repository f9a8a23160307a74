#include "nrbf/Nrbf.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <type_traits>
#include <stdexcept>
#include <utility>

namespace coinrig::persistence {

namespace {

using namespace nrbf;

constexpr std::size_t kHeaderRecordSize = 17;

bool isArrayType(NrbfMemberType type) {
  return type == NrbfMemberType::BooleanArray || type == NrbfMemberType::Int32Array;
}

std::uint8_t binaryTypeOf(NrbfMemberType type) {
  return isArrayType(type) ? kBinaryTypePrimitiveArray : kBinaryTypePrimitive;
}

std::uint8_t primitiveTypeOf(NrbfMemberType type) {
  switch (type) {
    case NrbfMemberType::Boolean:
    case NrbfMemberType::BooleanArray:
      return kPrimitiveBoolean;
    case NrbfMemberType::Int32:
    case NrbfMemberType::Int32Array:
      return kPrimitiveInt32;
    case NrbfMemberType::Double:
      return kPrimitiveDouble;
  }
  return kPrimitiveInt32;
}

std::string_view primitiveName(std::uint8_t primitive) {
  switch (primitive) {
    case kPrimitiveBoolean:
      return "Boolean";
    case kPrimitiveInt32:
      return "Int32";
    case kPrimitiveDouble:
      return "Double";
    default:
      return "unsupported";
  }
}

NrbfMemberType refType(const NrbfValueRef& value) {
  return static_cast<NrbfMemberType>(value.index());
}

// ---------------------------------------------------------------------------------------------
// Writing

void checkLength(std::size_t length) { checkNrbfLength(length); }

std::size_t varintSize(std::size_t value) {
  std::size_t size = 1;
  for (; value >= 0x80; value >>= 7) ++size;
  return size;
}

std::size_t stringSize(std::string_view text) {
  checkLength(text.size());
  return varintSize(text.size()) + text.size();
}

// Element count of a non-null array member, or nothing for scalars and null arrays.
// Inlined: every write asks it three times per member.
[[gnu::always_inline]] inline std::optional<std::size_t> arrayLength(const NrbfValueRef& value) {
  if (const auto* bools = std::get_if<const std::vector<bool>*>(&value); bools && *bools) {
    return (*bools)->size();
  }
  if (const auto* ints = std::get_if<const std::vector<std::int32_t>*>(&value); ints && *ints) {
    return (*ints)->size();
  }
  return std::nullopt;
}

[[gnu::always_inline]] inline std::size_t valueSize(const NrbfValueRef& value) {
  switch (refType(value)) {
    case NrbfMemberType::Boolean:
      return 1;
    case NrbfMemberType::Int32:
      return 4;
    case NrbfMemberType::Double:
      return 8;
    case NrbfMemberType::BooleanArray:
    case NrbfMemberType::Int32Array:
      return arrayLength(value) ? 5 : 1;
  }
  return 0;
}

[[gnu::always_inline]] inline std::size_t arrayRecordSize(const NrbfValueRef& value) {
  const auto length = arrayLength(value);
  if (!length) return 0;
  checkLength(*length);
  const std::size_t elementSize = refType(value) == NrbfMemberType::BooleanArray ? 1 : 4;
  return 10 + *length * elementSize;
}

// std::vector<bool> is a packed bit array. With libstdc++ on a little-endian machine its words
// are reachable through its iterators, and eight elements are converted at once: a shop file
// holds up to four arrays of 50. Elsewhere, one element at a time.
#if defined(__GLIBCXX__)
#define COINRIG_VECTOR_BOOL_WORDS 1
constexpr bool kBoolWords = std::endian::native == std::endian::little;
#endif

#if COINRIG_VECTOR_BOOL_WORDS
// Bit k of the index set becomes byte k (0 or 1) of the entry.
constexpr std::array<std::uint64_t, 256> kBitsToBytes = [] {
  std::array<std::uint64_t, 256> table{};
  for (std::size_t bits = 0; bits < table.size(); ++bits) {
    for (int k = 0; k < 8; ++k) table[bits] |= std::uint64_t{(bits >> k) & 1u} << (8 * k);
  }
  return table;
}();

// Eight bytes of 0 or 1 as eight bits, the first byte lowest: the multiply moves byte k's low
// bit to bit 56 + k, and no two products overlap.
inline std::uint8_t bytesToBits(const std::uint8_t* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, 8);
  return static_cast<std::uint8_t>((word * 0x0102040810204080u) >> 56);
}

template <class BitIterator>
auto* bitWords(BitIterator it) {
  return it._M_p;  // libstdc++'s word pointer
}
#endif

using ByteWriter = NrbfWriter;

}  // namespace

void NrbfWriter::booleans(const std::vector<bool>& values) {
  std::size_t i = 0;
#if COINRIG_VECTOR_BOOL_WORDS
  if constexpr (kBoolWords) {
    const auto* words = bitWords(values.begin());
    constexpr std::size_t kWordBits = sizeof(*words) * 8;
    for (; i + 8 <= values.size(); i += 8) {
      const auto bits = static_cast<std::uint8_t>(words[i / kWordBits] >> (i % kWordBits));
      std::memcpy(out_, &kBitsToBytes[bits], 8);
      out_ += 8;
    }
  }
#endif
  for (; i < values.size(); ++i) *out_++ = values[i] ? 1 : 0;
}

void checkNrbfLength(std::size_t length) {
  if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw std::length_error("NRBF length does not fit in 31 bits");
  }
}

namespace {

// `refAt(i)` yields the NrbfMemberRef of member i; shared by the view and the object paths.
// A stream is its prefix (header, library, class record: fixed for a class and its members'
// names and types) and its body (the member values, the arrays, message end).
template <class RefAt>
std::size_t prefixSize(std::string_view className, std::size_t count, RefAt refAt) {
  checkLength(count);
  constexpr std::size_t kLibraryRecordSize = 1 + 4;
  constexpr std::size_t kClassFixedSize = 1 + 4 + 4 + 4;  // type, id, member count, library id
  std::size_t size = kHeaderRecordSize + kLibraryRecordSize + stringSize(kNrbfLibraryName);
  size += kClassFixedSize + stringSize(className) + 2 * count;
  for (std::size_t i = 0; i < count; ++i) size += stringSize(refAt(i).name);
  return size;
}

template <class RefAt>
std::size_t bodySize(std::size_t count, RefAt refAt) {
  std::size_t size = 1;  // message end
  for (std::size_t i = 0; i < count; ++i) {
    const NrbfValueRef value = refAt(i).value;
    size += valueSize(value) + arrayRecordSize(value);
  }
  return size;
}

template <class RefAt>
void writePrefix(ByteWriter& writer, std::string_view className, std::size_t count, RefAt refAt) {
  writer.u8(kRecordHeader);
  writer.i32(kClassObjectId);
  writer.i32(kHeaderIdNoHeaders);
  writer.i32(kMajorVersion);
  writer.i32(kMinorVersion);

  writer.u8(kRecordBinaryLibrary);
  writer.i32(kLibraryId);
  writer.string(kNrbfLibraryName);

  writer.u8(kRecordClassWithMembersAndTypes);
  writer.i32(kClassObjectId);
  writer.string(className);
  writer.i32(static_cast<std::int32_t>(count));
  for (std::size_t i = 0; i < count; ++i) writer.string(refAt(i).name);
  for (std::size_t i = 0; i < count; ++i) writer.u8(binaryTypeOf(refType(refAt(i).value)));
  for (std::size_t i = 0; i < count; ++i) writer.u8(primitiveTypeOf(refType(refAt(i).value)));
  writer.i32(kLibraryId);
}

template <class RefAt>
void writeBody(ByteWriter& writer, std::size_t count, RefAt refAt) {
  std::int32_t nextId = kFirstArrayId;
  for (std::size_t i = 0; i < count; ++i) {
    const NrbfValueRef value = refAt(i).value;
    if (const auto* boolean = std::get_if<bool>(&value)) {
      writer.value(*boolean);
    } else if (const auto* int32 = std::get_if<std::int32_t>(&value)) {
      writer.value(*int32);
    } else if (const auto* real = std::get_if<double>(&value)) {
      writer.value(*real);
    } else if (arrayLength(value)) {
      writer.reference(nextId++);
    } else {
      writer.objectNull();
    }
  }

  nextId = kFirstArrayId;
  for (std::size_t i = 0; i < count; ++i) {
    const NrbfValueRef value = refAt(i).value;
    if (const auto* bools = std::get_if<const std::vector<bool>*>(&value); bools && *bools) {
      writer.arrayRecord(nextId++, **bools);
    } else if (const auto* ints = std::get_if<const std::vector<std::int32_t>*>(&value); ints && *ints) {
      writer.arrayRecord(nextId++, **ints);
    }
  }

  writer.messageEnd();
}

template <class RefAt>
void writeStream(std::vector<std::uint8_t>& out, std::string_view className, std::size_t count,
                 RefAt refAt) {
  out.resize(prefixSize(className, count, refAt) + bodySize(count, refAt));
  ByteWriter writer(out.data());
  writePrefix(writer, className, count, refAt);
  writeBody(writer, count, refAt);
}

NrbfMemberRef refOf(const NrbfMember& member) {
  return {member.name, std::visit(
                           [](const auto& value) -> NrbfValueRef {
                             using T = std::decay_t<decltype(value)>;
                             if constexpr (std::is_arithmetic_v<T>) {
                               return value;
                             } else {
                               return value ? &*value : nullptr;
                             }
                           },
                           member.value)};
}

// ---------------------------------------------------------------------------------------------
// Reading

bool isValidUtf8(std::span<const std::uint8_t> text) {
  std::size_t i = 0;
  // Names are ASCII: eight bytes at a time while no byte has its high bit set.
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  for (std::uint64_t word = 0; text.size() - i >= 8; i += 8) {
    std::memcpy(&word, text.data() + i, 8);
    if (word & kHighBits) break;
  }
  while (i < text.size()) {
    const std::uint8_t lead = text[i];
    std::size_t extra = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    if (text.size() - i - 1 < extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const std::uint8_t next = text[i + k];
      const std::uint8_t min = k == 1 ? low : 0x80;
      const std::uint8_t max = k == 1 ? high : 0xBF;
      if (next < min || next > max) return false;
    }
    i += extra + 1;
  }
  return true;
}

// Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) on "'" + std::string + "'".
std::string quotedName(std::string_view name) {
  std::string text;
  text.reserve(name.size() + 2);
  text.push_back('\'');
  text.append(name);
  text.push_back('\'');
  return text;
}

// Bounds-checked little-endian reads. The first failure is kept; later reads yield zeros and
// nothing, so callers check `failed()` once per step instead of after every field.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  std::size_t offset() const { return pos_; }
  std::size_t remaining() const { return failed_ ? 0 : bytes_.size() - pos_; }
  bool atEnd() const { return pos_ == bytes_.size(); }

  // Names the part of the stream being read, for truncation messages.
  void setSection(std::string_view section) { section_ = section; }

  void fail(std::string reason) {
    if (failed_) return;
    failed_ = true;
    error_ = std::move(reason);
  }

  const std::uint8_t* take(std::size_t count) {
    if (failed_ || count > bytes_.size() - pos_) [[unlikely]] {
      return takeFailed();
    }
    const std::uint8_t* start = bytes_.data() + pos_;
    pos_ += count;
    return start;
  }

  std::uint8_t u8() {
    const std::uint8_t* p = take(1);
    return p ? *p : 0;
  }

  std::int32_t i32() {
    const std::uint8_t* p = take(4);
    return p ? static_cast<std::int32_t>(load32(p)) : 0;
  }

  double f64() {
    const std::uint8_t* p = take(8);
    if (!p) return 0.0;
    const std::uint64_t bits = load32(p) | (std::uint64_t{load32(p + 4)} << 32);
    return std::bit_cast<double>(bits);
  }

  // A length-prefixed UTF-8 string, as a view into the input; `what` names it in error messages.
  std::string_view stringView(std::string_view what) {
    const std::size_t start = pos_;
    const auto length = stringLength(what);
    if (!length) return {};
    if (*length > remaining()) {
      fail("truncated at offset " + std::to_string(pos_) + " in " + std::string(section_) + ": " +
           std::string(what) + " of " + std::to_string(*length) + " bytes, " +
           std::to_string(remaining()) + " left");
      return {};
    }
    const std::uint8_t* p = take(*length);
    if (!p) return {};
    if (!isValidUtf8({p, *length})) {
      fail("invalid UTF-8 in " + std::string(what) + " at offset " + std::to_string(start));
      return {};
    }
    return {reinterpret_cast<const char*>(p), *length};
  }

  static std::uint32_t load32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
  }

 private:
  // Out of line, so that the common path of `take` stays small enough to inline everywhere.
  [[gnu::noinline, gnu::cold]] const std::uint8_t* takeFailed() {
    if (!failed_) fail("truncated at offset " + std::to_string(pos_) + " in " + std::string(section_));
    return nullptr;
  }

  // 7 bits per byte, low group first, at most 5 bytes, and no more than 31 bits in all.
  std::optional<std::size_t> stringLength(std::string_view what) {
    const std::size_t start = pos_;
    std::uint32_t length = 0;
    for (int index = 0; index < 5; ++index) {
      const std::uint8_t* p = take(1);
      if (!p) return std::nullopt;
      if (index == 4 && (*p & 0x80)) {
        fail("length of " + std::string(what) + " at offset " + std::to_string(start) +
             " is longer than 5 bytes");
        return std::nullopt;
      }
      if (index == 4 && *p > 0x07) {
        fail("length of " + std::string(what) + " at offset " + std::to_string(start) +
             " overflows 31 bits");
        return std::nullopt;
      }
      length |= std::uint32_t{*p & 0x7Fu} << (7 * index);
      if (!(*p & 0x80)) return length;
    }
    return std::nullopt;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  std::string_view section_ = "header";
  bool failed_ = false;
  std::string error_;
};

// Per-member tables of the reader. Every save record has at most eight members, so reading one
// needs no heap for them; only a class of more members than kInline spills onto it. The inline
// storage is left unconstructed until `resize`: clearing all of it would cost more than a
// small record's whole read.
template <class T, std::size_t kInline = 16>
class MemberTable {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  MemberTable() = default;
  MemberTable(const MemberTable&) = delete;
  MemberTable& operator=(const MemberTable&) = delete;

  void resize(std::size_t count) {
    size_ = count;
    if (count > kInline) {
      heap_.assign(count, T{});
      data_ = heap_.data();
    } else {
      data_ = std::uninitialized_value_construct_n(reinterpret_cast<T*>(inline_), count) - count;
    }
  }
  std::size_t size() const { return size_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](std::size_t index) { return data_[index]; }
  const T& operator[](std::size_t index) const { return data_[index]; }

 private:
  alignas(T) std::byte inline_[kInline * sizeof(T)];
  std::vector<T> heap_;
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

// A member as the class record declares it; the name points into the input.
struct StreamMember {
  std::string_view name;
  NrbfMemberType type = NrbfMemberType::Boolean;
};

using StreamMembers = MemberTable<StreamMember>;

bool allZeroOrOne(const std::uint8_t* bytes, std::size_t length) {
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (std::uint64_t chunk = 0; i + 8 <= length; i += 8) {
    std::memcpy(&chunk, bytes + i, 8);
    seen |= chunk;
  }
  for (; i < length; ++i) seen |= bytes[i];
  return (seen & 0xFEFEFEFEFEFEFEFEu) == 0;
}

// The array a member's values go into: the one it holds already (a record kept from an
// earlier read lends its storage, so the same shape again allocates nothing), or a new one.
template <class T>
std::vector<T>& arrayOf(std::optional<std::vector<T>>& field) {
  return field ? *field : field.emplace();
}

// A member the stream gives as null holds no array, whatever it held before (the usual
// reading fills a kept record's fields in place).
void clearArray(const NrbfFieldRef& target) {
  if (auto* const* bools = std::get_if<std::optional<std::vector<bool>>*>(&target)) {
    (*bools)->reset();
  } else if (auto* const* ints = std::get_if<std::optional<std::vector<std::int32_t>>*>(&target)) {
    (*ints)->reset();
  }
}

// Any non-zero byte is true, as the .NET reader takes it.
void fillBooleans(std::vector<bool>& out, const std::uint8_t* bytes, std::size_t length) {
  out.assign(length, false);
  std::size_t i = 0;
#if COINRIG_VECTOR_BOOL_WORDS
  if constexpr (kBoolWords) {
    auto* words = bitWords(out.begin());
    using Word = std::remove_reference_t<decltype(*words)>;
    constexpr std::size_t kWordBits = sizeof(Word) * 8;
    for (std::uint64_t chunk = 0; i + 8 <= length; i += 8) {
      std::memcpy(&chunk, bytes + i, 8);
      if (chunk & 0xFEFEFEFEFEFEFEFEu) break;  // a byte above 1: the slow way from here
      words[i / kWordBits] |= static_cast<Word>(bytesToBits(bytes + i)) << (i % kWordBits);
    }
  }
#endif
  for (; i < length; ++i) {
    if (bytes[i] != 0) out[i] = true;
  }
}

void fillInt32s(std::vector<std::int32_t>& out, const std::uint8_t* bytes, std::size_t length) {
  out.resize(length);
  if constexpr (std::endian::native == std::endian::little) {
    if (length != 0) std::memcpy(out.data(), bytes, length * 4);
  } else {
    for (std::size_t i = 0; i < length; ++i) {
      out[i] = static_cast<std::int32_t>(ByteReader::load32(bytes + 4 * i));
    }
  }
}

// One linear pass over the stream: header, library, class with its member values, the arrays,
// message end. Nothing is recursive; every length is checked against the bytes left. The
// values go to `Sink` as they are read: an object of any class, or one record's own fields.
//
// What the .NET reader lets pass is read as it reads it, and noted: bytes after the message
// end are ignored, and a Boolean byte other than 0 or 1 is true.
template <class Sink>
class Parser {
 public:
  Parser(std::span<const std::uint8_t> bytes, Sink& sink) : in_(bytes), sink_(sink) {}

  bool run() {
    return readHeader() && readLibrary() && readClass() && readMemberValues() && readArrays() &&
           checkComplete();
  }

  const std::string& error() const { return in_.error(); }
  std::string& notice() { return notice_; }
  const StreamMembers& members() const { return members_; }

 private:
  // A member reference waiting for its array.
  struct PendingRef {
    std::int32_t id = 0;
    std::size_t memberIndex = 0;
    bool resolved = false;
  };

  PendingRef* pendingBegin() { return pending_.begin(); }
  PendingRef* pendingEnd() { return pending_.begin() + pendingCount_; }

  void note(const std::string& text) {
    if (!notice_.empty()) notice_ += "; ";
    notice_ += text;
  }

  void noteBoolean(std::uint8_t byte, std::size_t at, std::string_view where) {
    if (notedBoolean_) return;
    notedBoolean_ = true;
    note("Boolean byte " + std::to_string(byte) + " of " + std::string(where) + " at offset " +
         std::to_string(at) + " read as true");
  }

  bool expectRecord(std::uint8_t expected, std::string_view what) {
    const std::size_t at = in_.offset();
    const std::uint8_t type = in_.u8();
    if (in_.failed()) return false;
    if (type != expected) {
      in_.fail(unexpectedRecord(type, at) + ", expected " + std::string(what));
      return false;
    }
    return true;
  }

  static std::string unexpectedRecord(std::uint8_t type, std::size_t at) {
    return "unexpected record type " + std::to_string(type) + " at offset " + std::to_string(at);
  }

  bool readHeader() {
    in_.setSection("header");
    if (!expectRecord(kRecordHeader, "header (0)")) return false;
    rootId_ = in_.i32();
    const std::int32_t headerId = in_.i32();
    const std::int32_t major = in_.i32();
    const std::int32_t minor = in_.i32();
    if (in_.failed()) return false;
    if (major != kMajorVersion || minor != kMinorVersion) {
      in_.fail("unsupported format version " + std::to_string(major) + "." +
               std::to_string(minor) + ", expected 1.0");
      return false;
    }
    if (headerId != kHeaderIdNoHeaders) {
      in_.fail("header id " + std::to_string(headerId) + " announces headers, expected -1");
      return false;
    }
    return true;
  }

  bool readLibrary() {
    in_.setSection("library record");
    if (!expectRecord(kRecordBinaryLibrary, "library (12)")) return false;
    libraryId_ = in_.i32();
    in_.stringView("library name");
    if (in_.failed()) return false;
    if (libraryId_ == 0) {
      in_.fail("library id 0 is invalid");
      return false;
    }
    return true;
  }

  bool readClass() {
    in_.setSection("class record");
    if (!expectRecord(kRecordClassWithMembersAndTypes, "class with members and types (5)")) {
      return false;
    }
    classId_ = in_.i32();
    if (in_.failed() || !checkClassId()) return false;
    const std::string_view className = in_.stringView("class name");
    const std::int32_t count = in_.i32();
    if (in_.failed() || !checkMemberCount(count)) return false;
    members_.resize(static_cast<std::size_t>(count));
    pending_.resize(members_.size());
    if (!readMemberNames() || !readMemberTypes() || !readClassLibrary()) return false;
    sink_.declare(className, members_);
    return true;
  }

  bool checkClassId() {
    if (classId_ == 0) {
      in_.fail("class object id 0 is invalid");
      return false;
    }
    if (classId_ == libraryId_) {
      in_.fail("duplicate object id " + std::to_string(classId_));
      return false;
    }
    if (rootId_ != classId_) {
      in_.fail("header root id " + std::to_string(rootId_) + " does not name the class record (id " +
               std::to_string(classId_) + ")");
      return false;
    }
    return true;
  }

  bool checkMemberCount(std::int32_t count) {
    if (count < 0) {
      in_.fail("negative member count " + std::to_string(count));
      return false;
    }
    // Each member needs at least a name length byte and two type bytes.
    const std::uint64_t needed = std::uint64_t{static_cast<std::uint32_t>(count)} * 3;
    if (needed > in_.remaining()) {
      in_.fail("truncated at offset " + std::to_string(in_.offset()) +
               " in class record: member count " + std::to_string(count) + " needs at least " +
               std::to_string(needed) + " bytes, " + std::to_string(in_.remaining()) + " left");
      return false;
    }
    return true;
  }

  bool readMemberNames() {
    for (StreamMember& member : members_) {
      member.name = in_.stringView("member name");
      if (in_.failed()) return false;
    }
    const auto duplicate = findDuplicateName();
    if (duplicate) {
      in_.fail("duplicate member name " + quotedName(*duplicate));
      return false;
    }
    return true;
  }

  std::optional<std::string_view> findDuplicateName() const {
    constexpr std::size_t kFewMembers = 16;  // every record; no allocation for them
    if (members_.size() <= kFewMembers) {
      for (std::size_t i = 0; i < members_.size(); ++i) {
        for (std::size_t k = i + 1; k < members_.size(); ++k) {
          if (members_[i].name == members_[k].name) return members_[i].name;
        }
      }
      return std::nullopt;
    }
    std::vector<std::string_view> names;
    names.reserve(members_.size());
    for (const StreamMember& member : members_) names.push_back(member.name);
    std::sort(names.begin(), names.end());
    const auto duplicate = std::adjacent_find(names.begin(), names.end());
    if (duplicate == names.end()) return std::nullopt;
    return *duplicate;
  }

  bool readMemberTypes() {
    const std::size_t count = members_.size();
    const std::uint8_t* binaryTypes = in_.take(count);
    const std::uint8_t* primitiveTypes = in_.take(count);
    if (in_.failed()) return false;
    for (std::size_t i = 0; i < count; ++i) {
      const auto type = memberTypeFrom(members_[i].name, binaryTypes[i], primitiveTypes[i]);
      if (!type) return false;
      members_[i].type = *type;
    }
    return true;
  }

  std::optional<NrbfMemberType> memberTypeFrom(std::string_view name, std::uint8_t binary,
                                               std::uint8_t primitive) {
    if (binary == kBinaryTypePrimitive) {
      if (primitive == kPrimitiveBoolean) return NrbfMemberType::Boolean;
      if (primitive == kPrimitiveInt32) return NrbfMemberType::Int32;
      if (primitive == kPrimitiveDouble) return NrbfMemberType::Double;
      in_.fail("member " + quotedName(name) + " has primitive type " + std::to_string(primitive) +
               ", expected Boolean (1), Int32 (8) or Double (6)");
      return std::nullopt;
    }
    if (binary == kBinaryTypePrimitiveArray) {
      if (primitive == kPrimitiveBoolean) return NrbfMemberType::BooleanArray;
      if (primitive == kPrimitiveInt32) return NrbfMemberType::Int32Array;
      in_.fail("array member " + quotedName(name) + " has element type " + std::to_string(primitive) +
               ", expected Boolean (1) or Int32 (8)");
      return std::nullopt;
    }
    in_.fail("member " + quotedName(name) + " has binary type " + std::to_string(binary) +
             ", expected Primitive (0) or PrimitiveArray (7)");
    return std::nullopt;
  }

  bool readClassLibrary() {
    const std::int32_t library = in_.i32();
    if (in_.failed()) return false;
    if (library != libraryId_) {
      in_.fail("class record names library " + std::to_string(library) +
               ", but the stream's library is " + std::to_string(libraryId_));
      return false;
    }
    return true;
  }

  bool readMemberValues() {
    in_.setSection("member values");
    for (std::size_t i = 0; i < members_.size(); ++i) {
      if (!readMemberValue(i)) return false;
    }
    return true;
  }

  bool readMemberValue(std::size_t index) {
    const std::size_t at = in_.offset();
    switch (members_[index].type) {
      case NrbfMemberType::Boolean: {
        const std::uint8_t byte = in_.u8();
        if (in_.failed()) return false;
        if (byte > 1) noteBoolean(byte, at, "member " + quotedName(members_[index].name));
        sink_.boolean(index, byte != 0);
        break;
      }
      case NrbfMemberType::Int32: {
        const std::int32_t value = in_.i32();
        if (in_.failed()) return false;
        sink_.int32(index, value);
        break;
      }
      case NrbfMemberType::Double: {
        const double value = in_.f64();
        if (in_.failed()) return false;
        sink_.real(index, value);
        break;
      }
      case NrbfMemberType::BooleanArray:
      case NrbfMemberType::Int32Array:
        readArrayReference(index, at);
        break;
    }
    return !in_.failed();
  }

  void readArrayReference(std::size_t index, std::size_t at) {
    const std::string_view name = members_[index].name;
    const std::uint8_t type = in_.u8();
    if (in_.failed() || type == kRecordObjectNull) return;
    if (type != kRecordMemberReference) {
      in_.fail(unexpectedRecord(type, at) + " for member " + quotedName(name) +
               ", expected member reference (9) or null (10)");
      return;
    }
    const std::int32_t id = in_.i32();
    if (in_.failed()) return;
    if (id == 0) {
      in_.fail("member " + quotedName(name) + " refers to invalid id 0");
      return;
    }
    pending_[pendingCount_++] = {id, index, false};
  }

  bool readArrays() {
    // Sorted by id, so each arriving array finds its members with one search. Members that
    // share an array sit side by side.
    std::sort(pendingBegin(), pendingEnd(), [](const PendingRef& a, const PendingRef& b) {
      return a.id != b.id ? a.id < b.id : a.memberIndex < b.memberIndex;
    });
    for (;;) {
      in_.setSection("stream tail (array or message end)");
      const std::size_t at = in_.offset();
      const std::uint8_t type = in_.u8();
      if (in_.failed()) return false;
      if (type == kRecordMessageEnd) return true;
      if (type != kRecordArraySinglePrimitive) {
        in_.fail(unexpectedRecord(type, at) + ", expected primitive array (15) or message end (11)");
        return false;
      }
      if (!readArray(at)) return false;
    }
  }

  bool readArray(std::size_t at) {
    in_.setSection("array record");
    const std::int32_t id = in_.i32();
    const std::int32_t length = in_.i32();
    const std::uint8_t primitive = in_.u8();
    if (in_.failed()) return false;

    const auto [first, last] = referencesTo(id);
    if (id == classId_ || id == libraryId_ || (first != last && first->resolved)) {
      in_.fail("duplicate object id " + std::to_string(id) + " at offset " + std::to_string(at));
      return false;
    }
    if (first == last) {
      in_.fail("array " + std::to_string(id) + " at offset " + std::to_string(at) +
               " is not referred to by any member");
      return false;
    }
    if (!checkArrayShape(id, length, primitive, first, last)) return false;

    // Lengths are proven against the remaining bytes above.
    const auto count = static_cast<std::size_t>(length);
    const std::size_t start = in_.offset();
    const bool booleans = primitive == kPrimitiveBoolean;
    const std::uint8_t* bytes = in_.take(booleans ? count : count * 4);
    if (!bytes) return false;
    if (booleans) {
      const std::uint8_t* odd = std::find_if(bytes, bytes + count, [](std::uint8_t b) { return b > 1; });
      if (odd != bytes + count) {
        const auto element = static_cast<std::size_t>(odd - bytes);
        noteBoolean(*odd, start + element,
                    "array " + std::to_string(id) + " element " + std::to_string(element));
      }
    }
    // Members sharing one array each get their own copy.
    for (PendingRef* ref = first; ref != last; ++ref) {
      ref->resolved = true;
      if (booleans) {
        sink_.booleans(ref->memberIndex, bytes, count);
      } else {
        sink_.int32s(ref->memberIndex, bytes, count);
      }
    }
    return true;
  }

  std::pair<PendingRef*, PendingRef*> referencesTo(std::int32_t id) {
    return std::equal_range(pendingBegin(), pendingEnd(), PendingRef{id, 0, false},
                            [](const PendingRef& a, const PendingRef& b) { return a.id < b.id; });
  }

  bool checkArrayShape(std::int32_t id, std::int32_t length, std::uint8_t primitive,
                       const PendingRef* first, const PendingRef* last) {
    // Built only for a message: this runs for every array of every load.
    const auto label = [id] { return "array " + std::to_string(id); };
    if (primitive != kPrimitiveBoolean && primitive != kPrimitiveInt32) {
      in_.fail(label() + " has element type " + std::to_string(primitive) +
               ", expected Boolean (1) or Int32 (8)");
      return false;
    }
    for (const PendingRef* ref = first; ref != last; ++ref) {
      const NrbfMemberType declared = members_[ref->memberIndex].type;
      if (primitiveTypeOf(declared) != primitive) {
        in_.fail("member " + quotedName(members_[ref->memberIndex].name) + " declares " +
                 std::string(primitiveName(primitiveTypeOf(declared))) + " elements but " + label() +
                 " holds " + std::string(primitiveName(primitive)));
        return false;
      }
    }
    if (length < 0) {
      in_.fail(label() + " has negative length " + std::to_string(length));
      return false;
    }
    const std::uint64_t elementSize = primitive == kPrimitiveBoolean ? 1 : 4;
    const std::uint64_t needed = std::uint64_t{static_cast<std::uint32_t>(length)} * elementSize;
    if (needed > in_.remaining()) {
      in_.fail("truncated at offset " + std::to_string(in_.offset()) + " in array record: " +
               label() + " of " + std::to_string(length) + " " +
               std::string(primitiveName(primitive)) + " elements needs " +
               std::to_string(needed) + " bytes, " + std::to_string(in_.remaining()) + " left");
      return false;
    }
    return true;
  }

  bool checkComplete() {
    const PendingRef* firstMissing = nullptr;
    for (const PendingRef* ref = pendingBegin(); ref != pendingEnd(); ++ref) {
      if (!ref->resolved && (!firstMissing || ref->memberIndex < firstMissing->memberIndex)) {
        firstMissing = ref;
      }
    }
    if (firstMissing) {
      in_.fail("member " + quotedName(members_[firstMissing->memberIndex].name) +
               " refers to missing id " + std::to_string(firstMissing->id));
      return false;
    }
    if (!in_.atEnd()) {
      note(std::to_string(in_.remaining()) + " bytes after the message end at offset " +
           std::to_string(in_.offset()) + " ignored");
    }
    return true;
  }

  ByteReader in_;
  Sink& sink_;
  std::int32_t rootId_ = 0;
  std::int32_t libraryId_ = 0;
  std::int32_t classId_ = 0;
  StreamMembers members_;
  MemberTable<PendingRef> pending_;
  std::size_t pendingCount_ = 0;
  bool notedBoolean_ = false;
  std::string notice_;
};

NrbfValue defaultValue(NrbfMemberType type) {
  switch (type) {
    case NrbfMemberType::Boolean:
      return false;
    case NrbfMemberType::Int32:
      return std::int32_t{0};
    case NrbfMemberType::Double:
      return 0.0;
    case NrbfMemberType::BooleanArray:
      return std::optional<std::vector<bool>>{};
    case NrbfMemberType::Int32Array:
      return std::optional<std::vector<std::int32_t>>{};
  }
  return false;
}

// Builds the object of any class: `coinrig save show` and the tools.
class ObjectSink {
 public:
  NrbfObject object;

  void declare(std::string_view className, const StreamMembers& members) {
    object.className = className;
    object.members.resize(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
      object.members[i].name = members[i].name;
      object.members[i].value = defaultValue(members[i].type);
    }
  }
  void boolean(std::size_t member, bool value) { object.members[member].value = value; }
  void int32(std::size_t member, std::int32_t value) { object.members[member].value = value; }
  void real(std::size_t member, double value) { object.members[member].value = value; }
  void booleans(std::size_t member, const std::uint8_t* bytes, std::size_t length) {
    fillBooleans(object.members[member].value.emplace<std::optional<std::vector<bool>>>().emplace(),
                 bytes, length);
  }
  void int32s(std::size_t member, const std::uint8_t* bytes, std::size_t length) {
    fillInt32s(
        object.members[member].value.emplace<std::optional<std::vector<std::int32_t>>>().emplace(),
        bytes, length);
  }
};

NrbfMemberType fieldType(const NrbfField& field) {
  return static_cast<NrbfMemberType>(field.target.index());
}

// Writes straight into one record's fields, matched by name; members of another name, type or
// class are read past and named by `mismatch` once the stream is known to be sound.
class FieldSink {
 public:
  FieldSink(std::string_view className, std::span<const NrbfField> fields)
      : className_(className), fields_(fields) {}

  void declare(std::string_view className, const StreamMembers& members) {
    foundClass_ = className;
    targets_.resize(members.size());
    memberOf_.resize(fields_.size());
    for (std::size_t& index : memberOf_) index = kNone;
    for (std::size_t& target : targets_) target = kNone;
    if (className != className_) return;
    for (std::size_t i = 0; i < members.size(); ++i) {
      // Files list the members in the record's order: try the field at the same place first.
      std::size_t f = i < fields_.size() && fields_[i].name == members[i].name ? i : 0;
      while (f < fields_.size() && fields_[f].name != members[i].name) ++f;
      if (f == fields_.size()) continue;
      memberOf_[f] = i;
      if (fieldType(fields_[f]) == members[i].type) targets_[i] = f;
    }
  }

  void boolean(std::size_t member, bool value) { set<std::optional<bool>>(member, value); }
  void int32(std::size_t member, std::int32_t value) { set<std::optional<std::int32_t>>(member, value); }
  void real(std::size_t member, double value) { set<std::optional<double>>(member, value); }
  void booleans(std::size_t member, const std::uint8_t* bytes, std::size_t length) {
    if (auto* field = target<std::optional<std::vector<bool>>>(member)) {
      fillBooleans(field->emplace(), bytes, length);
    }
  }
  void int32s(std::size_t member, const std::uint8_t* bytes, std::size_t length) {
    if (auto* field = target<std::optional<std::vector<std::int32_t>>>(member)) {
      fillInt32s(field->emplace(), bytes, length);
    }
  }

  // Why the sound stream is not this record, or empty when it is: another class, a member of
  // another type, a member missing, or one the record does not declare.
  std::string mismatch(const StreamMembers& members) const {
    if (foundClass_ != className_) {
      return "class " + quotedName(foundClass_) + ", expected " + quotedName(className_);
    }
    for (std::size_t f = 0; f < fields_.size(); ++f) {
      const std::size_t i = memberOf_[f];
      if (i == kNone || members[i].type == fieldType(fields_[f])) continue;
      return "member " + quotedName(fields_[f].name) + " is " +
             std::string(memberTypeName(members[i].type)) + ", expected " +
             std::string(memberTypeName(fieldType(fields_[f])));
    }
    for (std::size_t f = 0; f < fields_.size(); ++f) {
      if (memberOf_[f] == kNone && !fields_[f].addedLater) {
        return "member " + quotedName(fields_[f].name) + " is missing";
      }
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (targets_[i] == kNone) {
        return "member " + quotedName(members[i].name) + " is not a member of " +
               std::string(className_);
      }
    }
    return {};
  }

 private:
  static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

  template <class Field>
  Field* target(std::size_t member) const {
    const std::size_t f = targets_[member];
    return f == kNone ? nullptr : std::get<Field*>(fields_[f].target);
  }

  template <class Field, class Value>
  void set(std::size_t member, Value value) {
    if (auto* field = target<Field>(member)) *field = value;
  }

  std::string_view className_;
  std::span<const NrbfField> fields_;
  std::string_view foundClass_;
  MemberTable<std::size_t> targets_;   // per stream member: the field it fills, or kNone
  MemberTable<std::size_t> memberOf_;  // per field: the stream member of its name, or kNone
};
// The stream exactly as our writer lays it out for these fields: `prefix` (from
// encodePrefixInto for the same class and members), then the body with array ids from 3 in
// member order, Boolean bytes 0 or 1 and nothing after the message end. Every length is checked
// against the bytes left. Anything else returns false, and the parser reads the stream
// instead; so this accepts only what the parser accepts, with the same values and no note.
bool readUsualBody(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix,
                   std::span<const NrbfField> fields) {
  constexpr std::size_t kMaxFields = 64;  // one bit each below
  if (fields.size() > kMaxFields || bytes.size() <= prefix.size() ||
      std::memcmp(bytes.data(), prefix.data(), prefix.size()) != 0) {
    return false;
  }
  const std::uint8_t* at = bytes.data() + prefix.size();
  const std::uint8_t* const end = bytes.data() + bytes.size();
  const auto left = [&] { return static_cast<std::size_t>(end - at); };
  std::uint64_t referenced = 0;  // the array members that hold an array
  std::int32_t nextId = kFirstArrayId;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    const NrbfFieldRef& target = fields[f].target;
    switch (static_cast<NrbfMemberType>(target.index())) {
      case NrbfMemberType::Boolean:
        if (left() < 1 || *at > 1) return false;
        *std::get<std::optional<bool>*>(target) = *at++ == 1;
        break;
      case NrbfMemberType::Int32:
        if (left() < 4) return false;
        *std::get<std::optional<std::int32_t>*>(target) = static_cast<std::int32_t>(ByteReader::load32(at));
        at += 4;
        break;
      case NrbfMemberType::Double: {
        if (left() < 8) return false;
        const std::uint64_t bits =
            ByteReader::load32(at) | (std::uint64_t{ByteReader::load32(at + 4)} << 32);
        *std::get<std::optional<double>*>(target) = std::bit_cast<double>(bits);
        at += 8;
        break;
      }
      case NrbfMemberType::BooleanArray:
      case NrbfMemberType::Int32Array:
        if (left() >= 1 && *at == kRecordObjectNull) {
          ++at;
          clearArray(target);
          break;
        }
        if (left() < 5 || *at != kRecordMemberReference ||
            static_cast<std::int32_t>(ByteReader::load32(at + 1)) != nextId++) {
          return false;
        }
        referenced |= std::uint64_t{1} << f;
        at += 5;
        break;
    }
  }
  nextId = kFirstArrayId;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (!(referenced & (std::uint64_t{1} << f))) continue;
    const NrbfFieldRef& target = fields[f].target;
    const auto type = static_cast<NrbfMemberType>(target.index());
    if (left() < 10 || at[0] != kRecordArraySinglePrimitive ||
        static_cast<std::int32_t>(ByteReader::load32(at + 1)) != nextId++ ||
        at[9] != primitiveTypeOf(type)) {
      return false;
    }
    const auto length = static_cast<std::int32_t>(ByteReader::load32(at + 5));
    const bool booleans = type == NrbfMemberType::BooleanArray;
    const std::size_t size = static_cast<std::size_t>(length) * (booleans ? 1 : 4);
    if (length < 0 || size > left() - 10) return false;
    at += 10;
    if (booleans) {
      const auto count = static_cast<std::size_t>(length);
      if (!allZeroOrOne(at, count)) return false;
      fillBooleans(arrayOf(*std::get<std::optional<std::vector<bool>>*>(target)), at, count);
    } else {
      fillInt32s(arrayOf(*std::get<std::optional<std::vector<std::int32_t>>*>(target)), at,
                 static_cast<std::size_t>(length));
    }
    at += size;
  }
  return left() == 1 && *at == kRecordMessageEnd;
}

}  // namespace

NrbfMemberType memberType(const NrbfValue& value) {
  return static_cast<NrbfMemberType>(value.index());
}

std::string_view memberTypeName(NrbfMemberType type) {
  switch (type) {
    case NrbfMemberType::Boolean:
      return "Boolean";
    case NrbfMemberType::Int32:
      return "Int32";
    case NrbfMemberType::Double:
      return "Double";
    case NrbfMemberType::BooleanArray:
      return "Boolean array";
    case NrbfMemberType::Int32Array:
      return "Int32 array";
  }
  return "unknown";
}

std::size_t encodedSize(std::string_view className, std::span<const NrbfMemberRef> members) {
  const auto refAt = [&](std::size_t i) { return members[i]; };
  return prefixSize(className, members.size(), refAt) + bodySize(members.size(), refAt);
}

std::size_t encodedPrefixSize(std::string_view className, std::span<const NrbfMemberRef> members) {
  return prefixSize(className, members.size(), [&](std::size_t i) { return members[i]; });
}

void encodePrefixInto(std::span<std::uint8_t> out, std::string_view className,
                      std::span<const NrbfMemberRef> members) {
  const auto refAt = [&](std::size_t i) { return members[i]; };
  if (out.size() != prefixSize(className, members.size(), refAt)) {
    throw std::length_error("NRBF prefix buffer has the wrong size");
  }
  ByteWriter writer(out.data());
  writePrefix(writer, className, members.size(), refAt);
}

void encodeInto(std::vector<std::uint8_t>& out, std::string_view className,
                std::span<const NrbfMemberRef> members) {
  writeStream(out, className, members.size(), [&](std::size_t i) { return members[i]; });
}

void encodeInto(std::vector<std::uint8_t>& out, const NrbfObject& object) {
  writeStream(out, object.className, object.members.size(),
              [&](std::size_t i) { return refOf(object.members[i]); });
}

std::vector<std::uint8_t> encode(const NrbfObject& object) {
  std::vector<std::uint8_t> out;
  encodeInto(out, object);
  return out;
}

NrbfDecodeResult decode(std::span<const std::uint8_t> bytes) {
  ObjectSink sink;
  Parser parser(bytes, sink);
  if (!parser.run()) return {std::nullopt, parser.error(), {}};
  return {std::move(sink.object), {}, std::move(parser.notice())};
}

bool decodeInto(std::span<const std::uint8_t> bytes, std::string_view className,
                std::span<const NrbfField> fields, std::string& error, std::string& notice,
                std::span<const std::uint8_t> prefix) {
  if (!prefix.empty() && readUsualBody(bytes, prefix, fields)) return true;
  // Emptied of what the usual reading may have left. A member added later keeps its value: a
  // stream that lacks it leaves it so, and one that holds it (the usual reading matched its
  // name) sets it again.
  for (const NrbfField& field : fields) {
    if (!field.addedLater) std::visit([](auto* target) { target->reset(); }, field.target);
  }
  FieldSink sink(className, fields);
  Parser parser(bytes, sink);
  if (!parser.run()) {
    error = parser.error();
    return false;
  }
  error = sink.mismatch(parser.members());
  if (!error.empty()) return false;
  notice = std::move(parser.notice());
  return true;
}

}  // namespace coinrig::persistence
