#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tam::platform {

// The secrets of the ranking, all from libsodium. A player's password becomes an Ed25519 key
// pair (Argon2id over the password with a salt of the ID on its server, then the key pair of
// that seed): the game signs every query with the secret key and the ranking server keeps and
// checks only the public key, so nothing the server holds can sign for a player. Nothing here
// logs or prints a password or a key.

constexpr size_t kRankSaltBytes = 16;
constexpr size_t kRankNonceBytes = 16;
constexpr size_t kRankPublicKeyBytes = 32;
constexpr size_t kRankSecretKeyBytes = 64;
constexpr size_t kRankSignatureBytes = 64;
constexpr size_t kOldRankKeyBytes = 32;

using RankSalt = std::array<uint8_t, kRankSaltBytes>;
using RankPublicKey = std::array<uint8_t, kRankPublicKeyBytes>;
using RankSignature = std::array<uint8_t, kRankSignatureBytes>;

// Bytes that wipe themselves when they go away (a secret key, a derived key).
template <size_t N>
class SecretBytes {
 public:
  SecretBytes() { bytes_.fill(0); }
  ~SecretBytes() { Wipe(); }
  SecretBytes(const SecretBytes& other) : bytes_(other.bytes_) {}
  SecretBytes& operator=(const SecretBytes& other) {
    bytes_ = other.bytes_;
    return *this;
  }
  std::array<uint8_t, N>& Bytes() { return bytes_; }
  const std::array<uint8_t, N>& Bytes() const { return bytes_; }

 private:
  void Wipe();
  std::array<uint8_t, N> bytes_;
};

using RankSecretKey = SecretBytes<kRankSecretKeyBytes>;
// The key the ranking of earlier versions derived from a password (a keyed-hash key that the
// server kept); read only to let the owner of such an ID renew it with the password.
using OldRankKey = SecretBytes<kOldRankKeyBytes>;

// A player's keys on one ranking server.
struct RankKeyPair {
  RankPublicKey public_key{};
  RankSecretKey secret_key;
};

// The salt of `id` on the ranking server named `server_name` (see RankServerName): a BLAKE2b
// hash of a fixed domain text, the name and the ID. Every ID of every server has its own, and
// the game recomputes it on any machine without asking the server.
RankSalt RankSaltOf(std::string_view server_name, std::string_view id);

// The key pair of `password` with `salt`: Argon2id (crypto_pwhash, the interactive limits:
// two passes over 64 MiB), its 32 bytes the seed of an Ed25519 key pair. nullopt when
// libsodium cannot start or the memory is short. Slow: never on the frame loop.
std::optional<RankKeyPair> DeriveRankKeyPair(std::string_view password, const RankSalt& salt);

// The Ed25519 signature of `message` under `secret_key`.
RankSignature SignRankMessage(const RankSecretKey& secret_key, std::string_view message);

// Whether `signature` is the signature of `message` under `public_key` (keys of small order
// and non-canonical signatures are refused).
bool RankSignatureMatches(const RankPublicKey& public_key, std::string_view message,
                          std::span<const uint8_t> signature);

// Whether `public_key` can be an Ed25519 public key (a point on the curve of large order).
bool IsUsableRankPublicKey(const RankPublicKey& public_key);

// The salt earlier versions made from the ID alone, and the key they derived with it (Argon2id,
// the same limits), to check the password of an ID registered by them.
RankSalt OldRankSaltOf(std::string_view id);
std::optional<OldRankKey> DeriveOldRankKey(std::string_view id, std::string_view password);
// Whether two old keys are the same, compared in constant time.
bool SameOldRankKey(const OldRankKey& a, std::span<const uint8_t> b);

// A fresh random nonce.
std::array<uint8_t, kRankNonceBytes> RandomRankNonce();

// URL-safe base64 without padding ("A-Z a-z 0-9 - _").
std::string Base64UrlEncode(std::span<const uint8_t> bytes);
// The bytes of URL-safe base64 without padding; nullopt for any other character, padding or
// a length no encoder makes, or left-over bits that are not zero (one text per byte string).
std::optional<std::vector<uint8_t>> Base64UrlDecode(std::string_view text);
// Base64UrlDecode into exactly N bytes; nullopt for any other length.
template <size_t N>
std::optional<std::array<uint8_t, N>> Base64UrlDecodeFixed(std::string_view text) {
  const auto bytes = Base64UrlDecode(text);
  if (!bytes || bytes->size() != N) return std::nullopt;
  std::array<uint8_t, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = (*bytes)[i];
  return out;
}

}  // namespace tam::platform
