#pragma once

// The members of a tar archive as people make them: plain ustar as the game writes it, pax
// and GNU archives (their extended names and sizes honoured), "./"-prefixed names, and the
// whole archive gzip-compressed. What the members are is for the caller to check.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace coinrig::persistence {

struct TarMember {
  std::string name;  // "./" and the like taken off the front
  std::vector<std::uint8_t> bytes;
  std::int64_t mtime = 0;  // seconds since 1970, as the header (or its pax record) says
};

// The archive's regular files in order, the folder entries of its top ("." or "./") left
// out. Anything else (a link, another folder, a damaged or cut header, a file that is no
// tar archive at all) is `error`, worded for the player.
std::optional<std::vector<TarMember>> readTarMembers(std::span<const std::uint8_t> archive, std::string& error);

// What a file that is no tar archive is, told by its first bytes ("bzip2-compressed", "a zip
// archive"), or nothing when its bytes name no format the game knows of.
std::optional<std::string> otherFormat(std::span<const std::uint8_t> bytes);

// Whether the bytes are gzip-compressed.
bool isGzip(std::span<const std::uint8_t> bytes);

}  // namespace coinrig::persistence
