/*
 * Draws a random verifier and derives its challenge. new_code_verifier turns random bytes into
 * characters by rejection sampling; code_challenge hashes those characters, not the raw bytes, and
 * passes the digest through base64url_encode.
 */
#include "oauth/pkce.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace quillbay::oauth {
namespace {

constexpr std::string_view unreserved =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
static_assert(unreserved.size() == 66);
// The largest multiple of 66 that fits a byte: bytes from here up are
// drawn again, so that every character is equally likely.
constexpr unsigned uniform_limit = 256 / unreserved.size() * unreserved.size();

void fill_random(unsigned char* out, std::size_t count) {
  if (RAND_bytes(out, static_cast<int>(count)) != 1) {
    // Without a working generator no secure value can be made at all.
    throw std::runtime_error("the random generator failed");
  }
}

}  // namespace

std::string new_code_verifier() {
  std::string verifier;
  verifier.reserve(code_verifier_length);
  // On average 99 of 128 bytes pass the limit, so one fill is mostly enough for 86 characters; the
  // outer loop covers an unlucky draw.
  std::array<unsigned char, 128> pool{};
  while (verifier.size() < code_verifier_length) {
    fill_random(pool.data(), pool.size());
    for (const unsigned char byte : pool) {
      // The limit is 256 / 66 * 66 = 198. Byte 197 maps to index 65, the last character; 198 to
      // 255 would favour the first 58 characters.
      if (byte >= uniform_limit) continue;
      verifier += unreserved[byte % unreserved.size()];
      if (verifier.size() == code_verifier_length) break;
    }
  }
  // A plain memset before the array goes out of scope could be optimized away; this call is not.
  OPENSSL_cleanse(pool.data(), pool.size());
  return verifier;
}

std::string code_challenge(std::string_view verifier) {
  std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
  return base64url_encode(
      std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string base64url_encode(std::string_view bytes) {
  static constexpr char alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  // Exact length, rounded up: a 32-byte digest gives (128 + 2) / 3 = 43.
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  const auto at = [&](std::size_t k) {
    // Where char is signed, a byte such as 0xFF would otherwise widen to all ones and spoil its
    // neighbours in the group.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k]));
  };
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    out += alphabet[group >> 18 & 0x3F];
    out += alphabet[group >> 12 & 0x3F];
    out += alphabet[group >> 6 & 0x3F];
    out += alphabet[group & 0x3F];
  }
  // One byte left gives two characters and two give three, the missing low bits being zero: the
  // single byte 0xFF gives indices 63 and 48, "_w".
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const std::uint32_t group = at(i) << 16;
    out += alphabet[group >> 18 & 0x3F];
    out += alphabet[group >> 12 & 0x3F];
  } else if (rest == 2) {
    const std::uint32_t group = at(i) << 16 | at(i + 1) << 8;
    out += alphabet[group >> 18 & 0x3F];
    out += alphabet[group >> 12 & 0x3F];
    out += alphabet[group >> 6 & 0x3F];
  }
  return out;
}

}  // namespace quillbay::oauth
