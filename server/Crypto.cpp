/*
 * Draws random bytes from OpenSSL and writes them as hex or as letters of a chosen alphabet, and
 * hashes and compares byte strings. A failing random or digest call throws, so no partly filled
 * value is returned.
 */
#include "server/Crypto.h"

#include <array>
#include <stdexcept>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace coinrig::server {
namespace {

std::vector<unsigned char> randomBytes(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
    throw std::runtime_error("the random generator failed");
  }
  return bytes;
}

}  // namespace

std::string randomHex(std::size_t bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes * 2);
  for (const unsigned char byte : randomBytes(bytes)) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0xf]);
  }
  return hex;
}

std::string sha256(std::string_view text) {
  std::array<unsigned char, 32> digest{};
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 ||
      size != digest.size()) {
    throw std::runtime_error("SHA-256 failed");
  }
  // The digest may hold zero bytes, so the string is built with its length.
  return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

bool equalConstantTime(std::string_view a, std::string_view b) {
  // Sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both sides.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string randomCode(std::string_view alphabet, std::size_t length) {
  std::string code;
  code.reserve(length);
  // Rejection sampling: a byte beyond the last whole multiple of the alphabet would favour
  // its first letters.
  const unsigned limit = 256 - 256 % static_cast<unsigned>(alphabet.size());
  while (code.size() < length) {
    for (const unsigned char byte : randomBytes(length * 2)) {
      // With 10 letters limit is 250: bytes 250 to 255 are dropped, leaving 25 bytes per letter.
      // Above 256 letters limit would be 0 and the loop would not end.
      if (byte >= limit) continue;
      code.push_back(alphabet[byte % alphabet.size()]);
      if (code.size() == length) break;
    }
  }
  return code;
}

}  // namespace coinrig::server
