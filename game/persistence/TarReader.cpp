#include "persistence/TarReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

#ifdef COINRIG_HAVE_ZLIB
#include <zlib.h>
#endif

namespace coinrig::persistence {

namespace {

constexpr std::size_t kBlock = 512;
// File times beyond this (about the year 36800) are read as none.
constexpr std::uint64_t kLatestTime = std::uint64_t{1} << 40;

std::string_view text(const std::uint8_t* field, std::size_t width) {
  const char* begin = reinterpret_cast<const char*>(field);
  return {begin, strnlen(begin, width)};
}

// A header's number: octal digits (spaces or NULs around them), or GNU's base-256 form for
// values too large for the digits (the first byte's high bit set).
std::optional<std::uint64_t> number(const std::uint8_t* field, std::size_t width) {
  if ((field[0] & 0x80) != 0) {
    if ((field[0] & 0x40) != 0) return std::nullopt;  // negative
    std::uint64_t value = field[0] & 0x3F;
    for (std::size_t i = 1; i < width; ++i) {
      if (value > (std::uint64_t{1} << 55)) return std::nullopt;
      value = value << 8 | field[i];
    }
    return value;
  }
  std::uint64_t value = 0;
  std::size_t i = 0;
  while (i < width && field[i] == ' ') ++i;
  bool digits = false;
  for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i) {
    if (value > (std::uint64_t{1} << 60)) return std::nullopt;
    value = value * 8 + (field[i] - '0');
    digits = true;
  }
  for (; i < width; ++i) {
    if (field[i] != 0 && field[i] != ' ') return std::nullopt;
  }
  if (!digits) return std::nullopt;
  return value;
}

// The checksum as tar computes it (its own field counted as spaces); old writers summed
// signed bytes, which is accepted too.
bool checksumMatches(const std::uint8_t* header) {
  const auto stored = number(header + 148, 8);
  if (!stored) return false;
  std::uint64_t unsignedSum = 0;
  std::int64_t signedSum = 0;
  for (std::size_t i = 0; i < kBlock; ++i) {
    const std::uint8_t b = (i >= 148 && i < 156) ? ' ' : header[i];
    unsignedSum += b;
    signedSum += static_cast<std::int8_t>(b);
  }
  return *stored == unsignedSum || static_cast<std::int64_t>(*stored) == signedSum;
}

// "./a", "././a" and "a" name the same file; "." and "./" name the archive's top.
std::string plainName(std::string_view name) {
  while (name.starts_with("./")) {
    name.remove_prefix(2);
    while (name.starts_with('/')) name.remove_prefix(1);
  }
  if (name == ".") return {};
  return std::string(name);
}

struct Extended {
  std::optional<std::string> path;
  std::optional<std::uint64_t> size;
  std::optional<std::int64_t> mtime;
};

// A pax record's whole decimal digits (a fraction after them is dropped).
std::optional<std::uint64_t> decimal(std::string_view value) {
  if (const auto point = value.find('.'); point != std::string_view::npos) value = value.substr(0, point);
  if (value.empty() || value.size() > 19) return std::nullopt;
  std::uint64_t out = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    out = out * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return out;
}

// A pax extended header's records, "LENGTH key=value\n" each; the path, size and time kept.
bool readPax(std::span<const std::uint8_t> data, Extended& out) {
  std::size_t at = 0;
  while (at < data.size()) {
    if (data[at] == 0) break;  // padding some writers leave
    std::size_t length = 0;
    std::size_t i = at;
    while (i < data.size() && data[i] >= '0' && data[i] <= '9') {
      length = length * 10 + (data[i] - '0');
      if (length > data.size()) return false;
      ++i;
    }
    if (i == at || i >= data.size() || data[i] != ' ' || length == 0 || at + length > data.size() ||
        data[at + length - 1] != '\n') {
      return false;
    }
    const std::string_view record(reinterpret_cast<const char*>(data.data()) + i + 1, at + length - 1 - (i + 1));
    const auto equals = record.find('=');
    if (equals == std::string_view::npos) return false;
    const std::string_view key = record.substr(0, equals);
    const std::string_view value = record.substr(equals + 1);
    if (key == "path") {
      out.path = std::string(value);
    } else if (key == "size") {
      if (value.find('.') != std::string_view::npos) return false;
      const auto size = decimal(value);
      if (!size) return false;
      out.size = *size;
    } else if (key == "mtime") {
      // Only shown to the player: one that cannot be read is left out, not refused.
      if (const auto mtime = decimal(value); mtime && *mtime <= kLatestTime) {
        out.mtime = static_cast<std::int64_t>(*mtime);
      }
    }
    at += length;
  }
  return true;
}

std::optional<std::vector<TarMember>> walk(std::span<const std::uint8_t> archive, std::string& error) {
  std::vector<TarMember> members;
  Extended next;   // from a pax header, for the member after it
  std::optional<std::string> longName;  // from a GNU long-name record
  std::size_t at = 0;
  bool ended = false;
  while (at + kBlock <= archive.size()) {
    const std::uint8_t* header = archive.data() + at;
    if (std::all_of(header, header + kBlock, [](std::uint8_t b) { return b == 0; })) {
      ended = true;
      break;
    }
    if (!checksumMatches(header)) {
      error = "the archive is damaged (a header's checksum is wrong at byte " + std::to_string(at) + ")";
      return std::nullopt;
    }
    std::string name(text(header, 100));
    // POSIX ustar keeps the front of a long name in its prefix field; GNU's "ustar  " uses
    // those bytes for other things.
    if (std::memcmp(header + 257, "ustar\0", 6) == 0) {
      const std::string_view prefix = text(header + 345, 155);
      if (!prefix.empty()) {
        std::string whole(prefix);
        whole += '/';
        whole += name;
        name = std::move(whole);
      }
    }
    const char type = static_cast<char>(header[156]);
    const auto headerSize = number(header + 124, 12);
    if (!headerSize) {
      error = "the archive is damaged (a header's size is not a number at byte " + std::to_string(at) + ")";
      return std::nullopt;
    }
    const bool regular = type == '0' || type == '\0' || type == '7';
    const std::uint64_t size = regular && next.size ? *next.size : *headerSize;
    if (regular) {
      if (next.path) name = *next.path;
      else if (longName) name = *longName;
    }
    at += kBlock;
    if (size > archive.size() - at) {
      error = "the archive is cut short in '" + name + "'";
      return std::nullopt;
    }
    const auto data = archive.subspan(at, static_cast<std::size_t>(size));
    at += static_cast<std::size_t>((size + kBlock - 1) / kBlock * kBlock);
    at = std::min(at, archive.size());
    switch (type) {
      case 'x':
        if (!readPax(data, next)) {
          error = "the archive is damaged (an extended header of '" + name + "' cannot be read)";
          return std::nullopt;
        }
        continue;
      case 'g': {
        Extended global;  // read for its soundness; nothing in it concerns a save set
        if (!readPax(data, global)) {
          error = "the archive is damaged (its global extended header cannot be read)";
          return std::nullopt;
        }
        continue;
      }
      case 'L':
        longName = std::string(text(data.data(), data.size()));
        continue;
      case 'K':
        continue;  // a long link name: the link itself is refused below
      default:
        break;
    }
    const std::string plain = plainName(name);
    const Extended extended = std::exchange(next, {});
    longName.reset();
    if (type == '5' && plain.empty()) continue;  // the archive's top folder
    if (!regular) {
      error = "the archive holds '" + name + "', which is not a plain file";
      return std::nullopt;
    }
    std::int64_t mtime = 0;
    if (extended.mtime) {
      mtime = *extended.mtime;
    } else if (const auto stamp = number(header + 136, 12); stamp && *stamp <= kLatestTime) {
      mtime = static_cast<std::int64_t>(*stamp);
    }
    members.push_back({plain, std::vector<std::uint8_t>(data.begin(), data.end()), mtime});
  }
  if (!ended) {
    error = "the archive is cut short (no end marker)";
    return std::nullopt;
  }
  return members;
}

#ifdef COINRIG_HAVE_ZLIB
// The largest archive taken once decompressed: far above any save set, far below what a
// small compressed file could grow into.
constexpr std::size_t kMaxInflated = std::size_t{64} << 20;

std::optional<std::vector<std::uint8_t>> inflateGzip(std::span<const std::uint8_t> in, std::string& error) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) {
    error = "cannot decompress the archive";
    return std::nullopt;
  }
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, std::size_t{64} * 1024> chunk{};
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    z.next_out = chunk.data();
    z.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
    if (out.size() > kMaxInflated) {
      inflateEnd(&z);
      error = "the archive is gzip-compressed and larger than " + std::to_string(kMaxInflated) +
              " bytes once decompressed";
      return std::nullopt;
    }
    if (status == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
      status = Z_BUF_ERROR;  // the input ended before the stream did
      break;
    }
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END) {
    error = status == Z_BUF_ERROR ? "the archive is gzip-compressed and cut short"
                                  : "the archive is gzip-compressed and damaged";
    return std::nullopt;
  }
  return out;
}
#endif

}  // namespace

bool isGzip(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

std::optional<std::string> otherFormat(std::span<const std::uint8_t> bytes) {
  struct Magic {
    std::string_view bytes;
    const char* what;
  };
  static constexpr std::array kMagics{
      Magic{{"\x1F\x8B", 2}, "gzip-compressed"},
      Magic{"BZh", "bzip2-compressed"},
      Magic{{"\xFD" "7zXZ\0", 6}, "xz-compressed"},
      Magic{"\x28\xB5\x2F\xFD", "zstd-compressed"},
      Magic{{"\x04\x22\x4D\x18", 4}, "lz4-compressed"},
      Magic{"\x1F\x9D", "compressed with compress (.Z)"},
      Magic{{"PK\x03\x04", 4}, "a zip archive"},
      Magic{{"PK\x05\x06", 4}, "a zip archive"},
      Magic{"7z\xBC\xAF\x27\x1C", "a 7z archive"},
      Magic{"Rar!\x1A\x07", "a RAR archive"},
  };
  for (const Magic& magic : kMagics) {
    if (bytes.size() >= magic.bytes.size() &&
        std::equal(magic.bytes.begin(), magic.bytes.end(), bytes.begin(),
                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
      return std::string(magic.what);
    }
  }
  return std::nullopt;
}

std::optional<std::vector<TarMember>> readTarMembers(std::span<const std::uint8_t> archive, std::string& error) {
  if (!isGzip(archive) && (archive.size() < kBlock || !checksumMatches(archive.data()))) {
    if (const auto other = otherFormat(archive)) {
      error = "the file is " + *other + ", not a save archive (.tar or .tar.gz)";
      return std::nullopt;
    }
  }
  if (isGzip(archive)) {
#ifdef COINRIG_HAVE_ZLIB
    const auto inflated = inflateGzip(archive, error);
    if (!inflated) return std::nullopt;
    if (isGzip(*inflated)) {
      error = "the archive is gzip-compressed twice";
      return std::nullopt;
    }
    return walk(*inflated, error);
#else
    error = "the archive is gzip-compressed, which this build cannot decompress";
    return std::nullopt;
#endif
  }
  return walk(archive, error);
}

}  // namespace coinrig::persistence
