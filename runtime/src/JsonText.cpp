/*
 * Reads JSON text in one recursive-descent pass into compact JsonValue trees, and converts such
 * trees to and from nlohmann values. Reader gathers the contents of open containers on two stacks
 * and moves each container into the JsonArena when it closes, while strings without escapes stay
 * views of the input. A failure at any depth passes straight up as false and ends the read.
 */
#include "JsonText.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "coinrig/platform/Utf8.h"

namespace coinrig::runtime {

using nlohmann::json;

// Hands out the next `size` bytes of the newest block after padding at_ to the alignment. When
// they do not fit, a new block is started and the rest of the old one stays unused.
void* JsonArena::bytes(std::size_t size, std::size_t align) {
  const auto misalign = reinterpret_cast<std::uintptr_t>(at_) % align;
  const std::size_t pad = misalign == 0 ? 0 : align - misalign;
  if (at_ == nullptr || pad + size > left_) {
    // Blocks double up to 256 KiB; a larger request gets a block of its own.
    constexpr std::size_t kFirst = 4096;
    constexpr std::size_t kLargest = std::size_t{256} * 1024;
    // With n blocks held, the next is 4096 << n: 4 KiB first, 128 KiB for the sixth, and 256 KiB
    // from the seventh on.
    const std::size_t grown = blocks_.size() < 6 ? kFirst << blocks_.size() : kLargest;
    // Padding is always less than `align`, so the extra room makes the request fit the new block
    // and the call below recurses only once.
    const std::size_t block = std::max(grown, size + align);
    blocks_.emplace_back(new std::byte[block]);  // NOLINT(cppcoreguidelines-owning-memory)
    at_ = blocks_.back().get();
    left_ = block;
    return bytes(size, align);
  }
  void* out = at_ + pad;
  at_ += pad + size;
  left_ -= pad + size;
  return out;
}

std::string_view JsonArena::copy(std::string_view text) {
  if (text.empty()) return {};
  char* out = allocate<char>(text.size());
  std::memcpy(out, text.data(), text.size());
  return {out, text.size()};
}

JsonValue JsonValue::boolean(bool value) {
  JsonValue v;
  v.kind_ = Kind::Boolean;
  v.boolean_ = value;
  return v;
}

JsonValue JsonValue::integer(std::int64_t value) {
  JsonValue v;
  v.kind_ = Kind::Integer;
  v.integer_ = value;
  return v;
}

JsonValue JsonValue::unsignedInteger(std::uint64_t value) {
  JsonValue v;
  v.kind_ = Kind::Unsigned;
  v.unsigned_ = value;
  return v;
}

JsonValue JsonValue::floating(double value) {
  JsonValue v;
  v.kind_ = Kind::Float;
  v.float_ = value;
  return v;
}

JsonValue JsonValue::string(std::string_view text) {
  JsonValue v;
  v.kind_ = Kind::String;
  // Lengths are held in 32 bits, here and in the array and object factories, so each must be below
  // 2^32.
  v.size_ = static_cast<std::uint32_t>(text.size());
  v.string_ = text.data();
  return v;
}

JsonValue JsonValue::array(std::span<const JsonValue> items) {
  JsonValue v;
  v.kind_ = Kind::Array;
  v.size_ = static_cast<std::uint32_t>(items.size());
  v.items_ = items.data();
  return v;
}

JsonValue JsonValue::object(std::span<const Member> members) {
  JsonValue v;
  v.kind_ = Kind::Object;
  v.size_ = static_cast<std::uint32_t>(members.size());
  v.members_ = members.data();
  return v;
}

json JsonValue::toJson() const {
  switch (kind_) {
    case Kind::Null: return nullptr;
    case Kind::Boolean: return boolean_;
    case Kind::Integer: return integer_;
    case Kind::Unsigned: return unsigned_;
    case Kind::Float: return float_;
    case Kind::String: return std::string(asString());
    case Kind::Array: {
      json out = json::array();
      // nlohmann's json has no reserve of its own, so the vector inside it is reached directly.
      auto& items = out.get_ref<json::array_t&>();
      items.reserve(size_);
      for (const JsonValue& item : this->items()) items.push_back(item.toJson());
      return out;
    }
    case Kind::Object: {
      json out = json::object();
      auto& members = out.get_ref<json::object_t&>();
      // Reader and fromJson leave members in key order, so the end is the right hint and each
      // insertion is cheap. emplace_hint keeps the first of two equal keys, so repeats must be
      // gone before this point.
      for (const Member& member : this->members()) members.emplace_hint(members.end(), member.key, member.value.toJson());
      return out;
    }
  }
  return nullptr;
}

// Room for all children of a container is taken before the first is converted, which keeps
// siblings side by side while their own contents go into later allocations. The recursion has no
// depth limit of its own.
JsonValue JsonValue::fromJson(const json& value, JsonArena& arena) {
  switch (value.type()) {
    case json::value_t::boolean: return boolean(value.get<bool>());
    case json::value_t::number_integer: return integer(value.get<std::int64_t>());
    case json::value_t::number_unsigned: return unsignedInteger(value.get<std::uint64_t>());
    case json::value_t::number_float: return floating(value.get<double>());
    case json::value_t::string: return string(arena.copy(value.get_ref<const std::string&>()));
    case json::value_t::array: {
      auto* items = arena.allocate<JsonValue>(value.size());
      std::size_t i = 0;
      for (const auto& item : value) ::new (static_cast<void*>(items + i++)) JsonValue(fromJson(item, arena));
      return array({items, value.size()});
    }
    case json::value_t::object: {
      auto* members = arena.allocate<Member>(value.size());
      std::size_t i = 0;
      // nlohmann's default object is a map sorted by key, so the members come out in the order
      // toJson counts on.
      for (auto it = value.begin(); it != value.end(); ++it)
        ::new (static_cast<void*>(members + i++)) Member{arena.copy(it.key()), fromJson(it.value(), arena)};
      return object({members, value.size()});
    }
    default: return {};  // null, and the kinds JSON text cannot hold
  }
}

namespace {

// Parses with a single cursor, at_, that only moves forward: each parsing method starts at its
// token's first character and on success leaves at_ just past the last. After a failure the cursor
// and the stacks stay where they were, so a Reader serves one document.
class Reader {
 public:
  Reader(std::string_view text, JsonArena& arena, std::size_t maxDepth)
      : at_(text.data()), end_(text.data() + text.size()), arena_(arena), maxDepth_(maxDepth) {}

  bool document(JsonValue& out) {
    space();
    if (!value(out, 0)) return false;
    space();
    // Anything but white space after the value fails, so "{} x" is refused, as is empty text, for
    // which value() finds no character.
    return at_ == end_;
  }

 private:
  void space() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }

  bool take(char c) {
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }

  // `depth` counts the containers already open around this value. With maxDepth_ 2, [[1]] is read
  // and [[[1]]] fails at its third bracket; a bare number passes even with 0.
  bool value(JsonValue& out, std::size_t depth) {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{': return object(out, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': {
        std::string_view text;
        if (!string(text)) return false;
        out = JsonValue::string(text);
        return true;
      }
      case 't': return literal("true", out, JsonValue::boolean(true));
      case 'f': return literal("false", out, JsonValue::boolean(false));
      case 'n': return literal("null", out, JsonValue());
      default: return number(out);
    }
  }

  bool literal(std::string_view word, JsonValue& out, JsonValue value) {
    // The length is compared first so that the view cannot run past end_. What follows the word is
    // left to the caller: in "truex" the x is neither a separator nor the end, so the read fails
    // there.
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) return false;
    at_ += word.size();
    out = value;
    return true;
  }

  // The members and items of the containers being read sit on these stacks until their
  // container closes and takes them into the arena in one piece.
  bool object(JsonValue& out, std::size_t depth) {
    if (depth > maxDepth_) return false;
    ++at_;
    // Members below this index belong to enclosing objects. It is an index and not an iterator
    // because push_back, here or in a nested object, may move the vector's storage.
    const std::size_t first = members_.size();
    space();
    if (!take('}')) {
      for (;;) {
        std::string_view key;
        if (!string(key)) return false;
        space();
        if (!take(':')) return false;
        space();
        JsonValue member;
        if (!value(member, depth)) return false;
        // Pushed only once its value is complete: a nested object has by then removed its own
        // members, so this object's stay contiguous.
        members_.push_back({key, member});
        space();
        if (take('}')) break;
        if (!take(',')) return false;
        // Another key must follow a comma, so {"a":1,} fails at the brace.
        space();
      }
    }
    const auto begin = members_.begin() + static_cast<std::ptrdiff_t>(first);
    // In key order, a key given twice keeping its last value, as nlohmann's parser does.
    // An insertion sort: objects are small, and it takes no memory (std::stable_sort does).
    for (auto it = begin; it != members_.end(); ++it) {
      const JsonValue::Member moving = *it;
      auto hole = it;
      // The strict comparison never moves a key past an equal one, so repeats stay in text order.
      // Keys compare bytewise, as std::string does, which matches the order of nlohmann's map.
      for (; hole != begin && moving.key < (hole - 1)->key; --hole) *hole = *(hole - 1);
      *hole = moving;
    }
    std::size_t count = 0;
    auto* kept = arena_.allocate<JsonValue::Member>(static_cast<std::size_t>(members_.end() - begin));
    for (auto it = begin; it != members_.end(); ++it) {
      // Only the last of a run of equal keys is kept. {"b":1,"a":2,"b":3} sorts to a:2, b:1, b:3;
      // b:1 is skipped, which leaves two members.
      if (it + 1 != members_.end() && (it + 1)->key == it->key) continue;
      ::new (static_cast<void*>(kept + count++)) JsonValue::Member(*it);
    }
    members_.resize(first);
    out = JsonValue::object({kept, count});
    return true;
  }

  bool array(JsonValue& out, std::size_t depth) {
    if (depth > maxDepth_) return false;
    ++at_;
    const std::size_t first = items_.size();
    space();
    if (!take(']')) {
      for (;;) {
        JsonValue item;
        if (!value(item, depth)) return false;
        items_.push_back(item);
        space();
        if (take(']')) break;
        if (!take(',')) return false;
        space();
      }
    }
    const std::size_t count = items_.size() - first;
    auto* kept = arena_.allocate<JsonValue>(count);
    std::copy(items_.begin() + static_cast<std::ptrdiff_t>(first), items_.end(), kept);
    // Drops this array's items so that the enclosing array's are on top again; the capacity stays
    // for later arrays.
    items_.resize(first);
    out = JsonValue::array({kept, count});
    return true;
  }


  // One UTF-8 sequence at `at_` of a multi-byte character, checked as nlohmann checks it.
  bool utf8() {
    const std::string_view rest(at_, static_cast<std::size_t>(end_ - at_));
    const std::size_t length = platform::utf8SequenceLength(rest);
    if (length == 0) return false;
    at_ += length;
    return true;
  }

  // A string with no escape is a view of the text; one with escapes is decoded into the arena.
  bool string(std::string_view& out) {
    if (!take('"')) return false;
    const char* start = at_;
    bool escaped = false;
    for (;;) {
      // Runs over plain ASCII and stops at whatever needs a decision. The casts matter where char
      // is signed: a byte such as 0xC3 would be negative and pass for a control character.
      while (at_ != end_ && *at_ != '"' && *at_ != '\\' && static_cast<unsigned char>(*at_) >= 0x20 &&
             static_cast<unsigned char>(*at_) < 0x80)
        ++at_;
      if (at_ == end_) return false;
      const auto c = static_cast<unsigned char>(*at_);
      if (c == '"') break;
      if (c < 0x20) return false;
      if (c >= 0x80) {
        if (!utf8()) return false;
        continue;
      }
      // A backslash: the short escapes; a \u escape is left to nlohmann.
      if (++at_ == end_) return false;
      switch (*at_) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
        default: return false;
      }
      escaped = true;
      // Stepping over the escaped character here keeps an escaped quote from ending the string on
      // the next round.
      ++at_;
    }
    const std::string_view raw(start, static_cast<std::size_t>(at_ - start));
    ++at_;
    out = escaped ? unescape(raw) : raw;
    return true;
  }

  // `raw` holds only the short escapes, checked by `string`.
  std::string_view unescape(std::string_view raw) {
    // Each escape shrinks from two characters to one, so the raw length is always enough.
    char* out = arena_.allocate<char>(raw.size());
    std::size_t n = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '\\') {
        out[n++] = raw[i];
        continue;
      }
      // The increment stays in range because `string` accepted a character after each backslash.
      switch (raw[++i]) {
        case 'b': out[n++] = '\b'; break;
        case 'f': out[n++] = '\f'; break;
        case 'n': out[n++] = '\n'; break;
        case 'r': out[n++] = '\r'; break;
        case 't': out[n++] = '\t'; break;
        default: out[n++] = raw[i]; break;  // '"', '\\', '/'
      }
    }
    return {out, n};
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // JSON's number grammar. Without a fraction or an exponent, a whole number that fits is an
  // unsigned integer (or a signed one when negative); anything else is a double.
  bool number(JsonValue& out) {
    const char* start = at_;
    const bool negative = take('-');
    if (at_ == end_ || !digit(*at_)) return false;
    // A leading zero stands alone: in 01 the 0 is the number, and the 1 left behind makes the
    // caller fail.
    if (*at_ == '0') {
      ++at_;
    } else {
      while (at_ != end_ && digit(*at_)) ++at_;
    }
    bool whole = true;
    if (at_ != end_ && *at_ == '.') {
      whole = false;
      ++at_;
      if (at_ == end_ || !digit(*at_)) return false;
      while (at_ != end_ && digit(*at_)) ++at_;
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      whole = false;
      ++at_;
      if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (at_ == end_ || !digit(*at_)) return false;
      while (at_ != end_ && digit(*at_)) ++at_;
    }
    if (whole) {
      if (negative) {
        std::int64_t n = 0;
        // `start` still points at the minus sign, which from_chars reads for a signed type. Below
        // -2^63 it reports an error and the text falls through to the double below, as
        // 18446744073709551616 (2^64) does on the unsigned side.
        const auto [ptr, ec] = std::from_chars(start, at_, n);
        if (ec == std::errc{} && ptr == at_) {
          out = JsonValue::integer(n);
          return true;
        }
      } else {
        std::uint64_t n = 0;
        const auto [ptr, ec] = std::from_chars(start, at_, n);
        if (ec == std::errc{} && ptr == at_) {
          out = JsonValue::unsignedInteger(n);
          return true;
        }
      }
    }
    // A fraction, an exponent or a whole number too large for 64 bits. Out of a double's
    // range (1e400, and 1e-400, which nlohmann reads as its nearest double) is left to
    // nlohmann.
    double d = 0;
#ifdef __EMSCRIPTEN__
    // The WebAssembly build's libc++ has no floating-point from_chars: the C library's reader
    // (correctly rounded, as nlohmann's own), on a copy that ends in a NUL.
    char copy[64];
    const auto length = static_cast<std::size_t>(at_ - start);
    // In this build a number of 64 or more characters is refused, even a valid one, and so goes to
    // the caller's fallback.
    if (length >= sizeof copy) return false;
    std::memcpy(copy, start, length);
    copy[length] = '\0';
    char* stop = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE would
    // refuse a good number.
    errno = 0;
    d = std::strtod(copy, &stop);
    if (stop != copy + length || errno == ERANGE || !std::isfinite(d)) return false;
#else
    const auto [ptr, ec] = std::from_chars(start, at_, d);
    if (ec != std::errc{} || ptr != at_ || !std::isfinite(d)) return false;
#endif
    out = JsonValue::floating(d);
    return true;
  }

  const char* at_;
  const char* end_;
  JsonArena& arena_;
  std::size_t maxDepth_;
  // Both stacks are shared by all nesting levels; each open container owns the part from its own
  // `first` index up.
  std::vector<JsonValue::Member> members_;
  std::vector<JsonValue> items_;
};

}  // namespace

bool readJsonText(std::string_view text, JsonArena& arena, JsonValue& out, std::size_t maxDepth) {
  return Reader(text, arena, maxDepth).document(out);
}

bool readJsonText(std::string_view text, json& out, std::size_t maxDepth) {
  JsonArena arena;
  JsonValue value;
  if (!readJsonText(text, arena, value, maxDepth)) return false;
  // toJson copies keys and strings, so the result no longer needs the text or the arena, which
  // ends with this call. On failure `out` keeps its old value.
  out = value.toJson();
  return true;
}

}  // namespace coinrig::runtime
