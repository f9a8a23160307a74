#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace coinrig::runtime {

// Memory for values that all end together: taken in blocks, given back only with the whole.
class JsonArena {
 public:
  JsonArena() = default;
  JsonArena(const JsonArena&) = delete;
  JsonArena& operator=(const JsonArena&) = delete;

  // Uninitialised room for `count` objects of a trivially destructible T.
  template <class T>
  T* allocate(std::size_t count) {
    return static_cast<T*>(bytes(count * sizeof(T), alignof(T)));
  }
  std::string_view copy(std::string_view text);

 private:
  void* bytes(std::size_t size, std::size_t align);

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* at_ = nullptr;
  std::size_t left_ = 0;
};

// A JSON value as nlohmann::json holds it (the same kinds, numbers of the same kind, an
// object's keys in order and each once, its last value kept), in 16 bytes, with no memory of
// its own: strings point into the text read or into a JsonArena, as do the items and members.
class JsonValue {
 public:
  enum class Kind : std::uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };
  struct Member;

  JsonValue() = default;
  static JsonValue boolean(bool value);
  static JsonValue integer(std::int64_t value);
  static JsonValue unsignedInteger(std::uint64_t value);
  static JsonValue floating(double value);
  static JsonValue string(std::string_view text);
  static JsonValue array(std::span<const JsonValue> items);
  static JsonValue object(std::span<const Member> members);

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::Null; }
  bool is_boolean() const { return kind_ == Kind::Boolean; }
  bool is_number() const { return kind_ == Kind::Integer || kind_ == Kind::Unsigned || kind_ == Kind::Float; }
  bool is_number_integer() const { return kind_ == Kind::Integer || kind_ == Kind::Unsigned; }
  bool is_number_unsigned() const { return kind_ == Kind::Unsigned; }
  bool is_string() const { return kind_ == Kind::String; }
  bool is_array() const { return kind_ == Kind::Array; }
  bool is_object() const { return kind_ == Kind::Object; }
  bool is_structured() const { return is_array() || is_object(); }

  // Read only where the kind is the one asked for (numbers: any number).
  bool asBoolean() const { return boolean_; }
  std::int64_t asInteger() const {
    switch (kind_) {
      case Kind::Integer: return integer_;
      case Kind::Unsigned: return static_cast<std::int64_t>(unsigned_);
      case Kind::Float: return static_cast<std::int64_t>(float_);
      default: return 0;
    }
  }
  double asDouble() const {
    switch (kind_) {
      case Kind::Integer: return static_cast<double>(integer_);
      case Kind::Unsigned: return static_cast<double>(unsigned_);
      case Kind::Float: return float_;
      default: return 0;
    }
  }
  std::string_view asString() const { return {string_, size_}; }

  // An array's items, an object's members; nothing for other kinds.
  std::span<const JsonValue> items() const {
    if (kind_ != Kind::Array) return {};
    return {items_, size_};
  }
  std::span<const Member> members() const;
  // As nlohmann counts: an array's items, an object's members, 0 for null, else 1.
  std::size_t size() const {
    if (kind_ == Kind::Array || kind_ == Kind::Object) return size_;
    return kind_ == Kind::Null ? 0 : 1;
  }
  const JsonValue& operator[](std::size_t index) const { return items_[index]; }
  // An object's member; null when there is none or this is no object.
  const JsonValue* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  // The same value as nlohmann holds it; and back, the strings copied into `arena`.
  nlohmann::json toJson() const;
  static JsonValue fromJson(const nlohmann::json& value, JsonArena& arena);

 private:
  Kind kind_ = Kind::Null;
  std::uint32_t size_ = 0;
  union {
    bool boolean_;
    std::int64_t integer_ = 0;
    std::uint64_t unsigned_;
    double float_;
    const char* string_;
    const JsonValue* items_;
    const Member* members_;
  };
};

struct JsonValue::Member {
  std::string_view key;
  JsonValue value;
};

inline std::span<const JsonValue::Member> JsonValue::members() const {
  if (kind_ != Kind::Object) return {};
  return {members_, size_};
}

inline const JsonValue* JsonValue::find(std::string_view key) const {
  // Objects here are small: a scan beats a binary search.
  for (const Member& member : members()) {
    if (member.key.size() == key.size() && member.key == key) return &member.value;
  }
  return nullptr;
}

// Reads JSON text as nlohmann::json::parse does (the same values, the same kinds of number,
// the last of a repeated key), into values that point into `text` and `arena`, both of which
// must outlive them. It takes only what it is sure of: for any mistake, a byte order mark, a
// \u escape, a number it cannot read exactly or nesting deeper than `maxDepth` it returns
// false, `out` left unspecified, and the caller asks nlohmann, whose verdict and message
// then stand.
bool readJsonText(std::string_view text, JsonArena& arena, JsonValue& out, std::size_t maxDepth);

// The same, into an nlohmann value.
bool readJsonText(std::string_view text, nlohmann::json& out, std::size_t maxDepth);

}  // namespace coinrig::runtime
