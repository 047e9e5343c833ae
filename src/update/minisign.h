#pragma once
// Verification of minisign signatures with libsodium. A public key is "Ed",
// an 8-byte key id and an Ed25519 key; a signature file holds an untrusted
// comment, the signature ("Ed": over the file itself, "ED": over its
// BLAKE2b-512 hash) with the signer's key id, a trusted comment, and a global
// signature over the signature and the trusted comment.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillbay::update {

// A key or signature that cannot be read, or that does not verify. The text
// names the reason only.
class SignatureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using KeyId = std::array<unsigned char, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<unsigned char, 32> key{};
};

// The public key from the Base64 text of a minisign public-key file (its
// comment line and key line), from the file's text itself, or from its key
// line alone. Throws SignatureError.
PublicKey parse_public_key(std::string_view text);

struct Signature {
  bool prehashed = false;  // "ED"
  KeyId key_id{};
  std::array<unsigned char, 64> signature{};
  std::string trusted_comment;
  std::array<unsigned char, 64> global_signature{};
};

// A signature file's text, or the Base64 text of it. Throws SignatureError.
Signature parse_signature(std::string_view text);

// Throws SignatureError unless `signature` was made over `data` by `key`
// and its trusted comment is the signer's. Returns the trusted comment.
std::string verify(const PublicKey& key, const Signature& signature, std::string_view data);

}  // namespace quillbay::update
