/*
 * Reads minisign key and signature texts into fixed-size structs and checks data against them.
 * Both parsers take the same path: bring the text to its plain form, split it into lines, decode
 * the Base64 lines and cut the bytes at fixed offsets once their length is known to fit. verify
 * takes the two results and returns the trusted comment only after the data's signature and the
 * global signature both hold. Each entry point starts libsodium itself, so none relies on another
 * having run.
 */
#include "update/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "domain/text.h"

namespace quillbay::update {
namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment:";
// The closing space belongs to the prefix, so what follows it is exactly the text the global
// signature covers.
constexpr std::string_view trusted_prefix = "trusted comment: ";
// Algorithm, key id and key, 42 bytes in all; the signature below has the same head and is 74
// bytes long.
constexpr std::size_t key_bytes = 2 + 8 + 32;
constexpr std::size_t signature_bytes = 2 + 8 + 64;

void ensure_sodium() {
  // sodium_init returns 1 when the library is already running, so only a negative result is a
  // failure and repeated calls do no harm.
  if (sodium_init() < 0) throw SignatureError("the signature library cannot start");
}

std::string_view trim(std::string_view text) { return domain::trim(text, " \t\r\n"); }

std::optional<std::string> from_base64(std::string_view text) {
  text = trim(text);
  // Base64 never decodes to more bytes than it has characters, so this size is enough; the string
  // is cut to the real length afterwards.
  std::string bytes(text.size(), '\0');
  std::size_t length = 0;
  // Whitespace inside the text is skipped. With no end pointer passed, any other leftover
  // character makes the call fail instead of ending the decoding early.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), " \t\r\n", &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// The views point into `text`, which must outlive them. Empty lines between others are kept and
// count: "a\r\n\nb" gives "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// A file's text as given, or decoded from Base64 when it is not one.
std::string file_text(std::string_view text) {
  if (trim(text).starts_with(untrusted_prefix)) return std::string(text);
  if (auto decoded = from_base64(text); decoded && trim(*decoded).starts_with(untrusted_prefix)) {
    return *decoded;
  }
  // A bare key line ends here: it decodes, but not to a comment line, so it is passed on unchanged
  // for parse_public_key to read.
  return std::string(text);
}

template <std::size_t N>
void copy_into(std::array<unsigned char, N>& target, std::string_view bytes) {
  // Reads N bytes unchecked, so callers must have verified the length first.
  std::memcpy(target.data(), bytes.data(), N);
}

PublicKey key_from_line(std::string_view line) {
  const auto bytes = from_base64(line);
  if (!bytes || bytes->size() != key_bytes)
    throw SignatureError("the public key is not a minisign key");
  if (bytes->substr(0, 2) != "Ed")
    throw SignatureError("the public key's algorithm is not supported");
  PublicKey key;
  // Bytes 0 to 1 are the algorithm, 2 to 9 the key id and 10 to 41 the key.
  copy_into(key.key_id, std::string_view(*bytes).substr(2, 8));
  copy_into(key.key, std::string_view(*bytes).substr(10, 32));
  return key;
}

bool verifies(const std::array<unsigned char, 64>& signature, std::string_view message,
              const PublicKey& key) {
  return crypto_sign_verify_detached(signature.data(),
                                     reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), key.key.data()) == 0;
}

std::string blake2b_512(std::string_view data) {
  // The longest BLAKE2b output, 64 bytes; it is computed without a key, as the null and 0 below
  // say.
  std::string hash(crypto_generichash_BYTES_MAX, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(hash.data()), hash.size(),
                     reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
  return hash;
}

}  // namespace

PublicKey parse_public_key(std::string_view text) {
  ensure_sodium();
  const std::string file = file_text(text);
  // Held in a local because the lines are views into it.
  const auto lines = lines_of(trim(file));
  if (lines.size() == 1) return key_from_line(lines[0]);
  if (lines.size() != 2 || !lines[0].starts_with(untrusted_prefix)) {
    throw SignatureError("the public key is not a minisign key file");
  }
  return key_from_line(lines[1]);
}

Signature parse_signature(std::string_view text) {
  ensure_sodium();
  const std::string file = file_text(text);
  const auto lines = lines_of(trim(file));
  if (lines.size() != 4 || !lines[0].starts_with(untrusted_prefix) ||
      !lines[2].starts_with(trusted_prefix)) {
    throw SignatureError("the signature is not a minisign signature file");
  }
  const auto bytes = from_base64(lines[1]);
  if (!bytes || bytes->size() != signature_bytes)
    throw SignatureError("the signature cannot be read");
  const std::string_view algorithm = std::string_view(*bytes).substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED")
    throw SignatureError("the signature's algorithm is not supported");
  const auto global = from_base64(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) {
    throw SignatureError("the trusted comment's signature cannot be read");
  }
  Signature signature;
  // Remembered because verify must know whether the signature covers the data or its hash.
  signature.prehashed = algorithm == "ED";
  copy_into(signature.key_id, std::string_view(*bytes).substr(2, 8));
  copy_into(signature.signature, std::string_view(*bytes).substr(10, 64));
  signature.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
  copy_into(signature.global_signature, *global);
  return signature;
}

std::string verify(const PublicKey& key, const Signature& signature, std::string_view data) {
  ensure_sodium();
  // Compared first so that a signature from another key gets its own message instead of a plain
  // mismatch.
  if (signature.key_id != key.key_id) throw SignatureError("the update is signed with another key");
  const std::string hash = signature.prehashed ? blake2b_512(data) : std::string();
  if (!verifies(signature.signature, signature.prehashed ? std::string_view(hash) : data, key)) {
    throw SignatureError("the signature does not match the update");
  }
  // The global signature covers the 64 raw signature bytes followed directly by the comment,
  // without algorithm, key id or prefix: an 11-character comment makes a 75-byte message.
  std::string signed_comment(reinterpret_cast<const char*>(signature.signature.data()),
                             signature.signature.size());
  signed_comment += signature.trusted_comment;
  if (!verifies(signature.global_signature, signed_comment, key)) {
    throw SignatureError("the trusted comment's signature is invalid");
  }
  return signature.trusted_comment;
}

}  // namespace quillbay::update
