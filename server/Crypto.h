#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace coinrig::server {

// `bytes` random bytes from the operating system's generator, as lowercase hex.
std::string randomHex(std::size_t bytes);
// The SHA-256 of `text`, 32 raw bytes. Tokens and link codes are stored only this way.
std::string sha256(std::string_view text);
// Equal in a time that depends on the length only.
bool equalConstantTime(std::string_view a, std::string_view b);
// Uniformly chosen characters of `alphabet` (at most 256 of them).
std::string randomCode(std::string_view alphabet, std::size_t length);

}  // namespace coinrig::server
