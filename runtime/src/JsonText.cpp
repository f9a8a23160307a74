#include "JsonText.h"

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace coinrig::runtime {

using nlohmann::json;

namespace {

class Reader {
 public:
  Reader(std::string_view text, std::size_t maxDepth)
      : at_(text.data()), end_(text.data() + text.size()), maxDepth_(maxDepth) {}

  bool document(json& out) {
    space();
    if (!value(out, 0)) return false;
    space();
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

  bool value(json& out, std::size_t depth) {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{': return object(out, depth + 1);
      case '[': return array(out, depth + 1);
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't': return literal("true", out, json(true));
      case 'f': return literal("false", out, json(false));
      case 'n': return literal("null", out, json(nullptr));
      default: return number(out);
    }
  }

  bool literal(std::string_view word, json& out, json value) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) return false;
    at_ += word.size();
    out = std::move(value);
    return true;
  }

  bool object(json& out, std::size_t depth) {
    if (depth > maxDepth_) return false;
    ++at_;
    out = json::object();
    auto& members = out.get_ref<json::object_t&>();
    space();
    if (take('}')) return true;
    for (;;) {
      std::string key;
      if (!string(key)) return false;
      space();
      if (!take(':')) return false;
      space();
      // A key given twice keeps its last value, as nlohmann's parser does.
      json& slot = members[std::move(key)];
      if (!value(slot, depth)) return false;
      space();
      if (take('}')) return true;
      if (!take(',')) return false;
      space();
    }
  }

  bool array(json& out, std::size_t depth) {
    if (depth > maxDepth_) return false;
    ++at_;
    out = json::array();
    auto& items = out.get_ref<json::array_t&>();
    space();
    if (take(']')) return true;
    for (;;) {
      items.emplace_back();
      if (!value(items.back(), depth)) return false;
      space();
      if (take(']')) return true;
      if (!take(',')) return false;
      space();
    }
  }

  static bool continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

  // One UTF-8 sequence at `at_` of a multi-byte character, checked as nlohmann checks it
  // (no overlong forms, no surrogates, nothing past U+10FFFF).
  bool utf8() {
    const auto* p = reinterpret_cast<const unsigned char*>(at_);
    const auto left = static_cast<std::size_t>(end_ - at_);
    const unsigned char c = p[0];
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (left < length || p[1] < low || p[1] > high) return false;
    for (std::size_t i = 2; i < length; ++i) {
      if (!continuation(p[i])) return false;
    }
    at_ += length;
    return true;
  }

  bool string(std::string& out) {
    if (!take('"')) return false;
    for (;;) {
      const char* run = at_;
      while (at_ != end_ && *at_ != '"' && *at_ != '\\' && static_cast<unsigned char>(*at_) >= 0x20 &&
             static_cast<unsigned char>(*at_) < 0x80)
        ++at_;
      out.append(run, at_);
      if (at_ == end_) return false;
      const auto c = static_cast<unsigned char>(*at_);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const char* start = at_;
        if (!utf8()) return false;
        out.append(start, at_);
        continue;
      }
      // A backslash: the short escapes; a \u escape is left to nlohmann.
      if (++at_ == end_) return false;
      switch (*at_) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: return false;
      }
      ++at_;
    }
  }

  static bool digit(char c) { return c >= '0' && c <= '9'; }

  // JSON's number grammar. Without a fraction or an exponent, a whole number that fits is an
  // unsigned integer (or a signed one when negative); anything else is a double.
  bool number(json& out) {
    const char* start = at_;
    const bool negative = take('-');
    if (at_ == end_ || !digit(*at_)) return false;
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
        const auto [ptr, ec] = std::from_chars(start, at_, n);
        if (ec == std::errc{} && ptr == at_) {
          out = n;
          return true;
        }
      } else {
        std::uint64_t n = 0;
        const auto [ptr, ec] = std::from_chars(start, at_, n);
        if (ec == std::errc{} && ptr == at_) {
          out = n;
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
    if (length >= sizeof copy) return false;
    std::memcpy(copy, start, length);
    copy[length] = '\0';
    char* stop = nullptr;
    errno = 0;
    d = std::strtod(copy, &stop);
    if (stop != copy + length || errno == ERANGE || !std::isfinite(d)) return false;
#else
    const auto [ptr, ec] = std::from_chars(start, at_, d);
    if (ec != std::errc{} || ptr != at_ || !std::isfinite(d)) return false;
#endif
    out = d;
    return true;
  }

  const char* at_;
  const char* end_;
  std::size_t maxDepth_;
};

}  // namespace

bool readJsonText(std::string_view text, json& out, std::size_t maxDepth) {
  return Reader(text, maxDepth).document(out);
}

}  // namespace coinrig::runtime
