#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tam::platform {

// The secrets of the ranking query: a key derived from the player's password, a random nonce
// and a keyed tag, all from libsodium. Nothing here logs or prints a password or a key.

constexpr size_t kRankKeyBytes = 32;
constexpr size_t kRankSaltBytes = 16;
constexpr size_t kRankNonceBytes = 16;
constexpr size_t kRankTagBytes = 32;

// A derived key that wipes itself when it goes away.
class RankKey {
 public:
  RankKey() { bytes_.fill(0); }
  ~RankKey();
  RankKey(const RankKey& other) : bytes_(other.bytes_) {}
  RankKey& operator=(const RankKey& other);
  std::array<uint8_t, kRankKeyBytes>& Bytes() { return bytes_; }
  const std::array<uint8_t, kRankKeyBytes>& Bytes() const { return bytes_; }

 private:
  std::array<uint8_t, kRankKeyBytes> bytes_;
};

// The salt of a ranking ID: a BLAKE2b hash of a fixed domain text and the ID, so the game and
// the server agree on it without asking each other. Every ID gets its own salt.
std::array<uint8_t, kRankSaltBytes> RankSalt(std::string_view id);

// The key of an ID and its password: Argon2id (crypto_pwhash, the interactive limits) over
// the password with the ID's salt. nullopt when libsodium cannot start or the memory is short.
std::optional<RankKey> DeriveRankKey(std::string_view id, std::string_view password);

// A fresh random nonce.
std::array<uint8_t, kRankNonceBytes> RandomRankNonce();

// The keyed BLAKE2b tag of `message` under `key`.
std::array<uint8_t, kRankTagBytes> RankTag(const RankKey& key, std::string_view message);

// Whether `tag` is the tag of `message` under `key`, compared in constant time.
bool RankTagMatches(const RankKey& key, std::string_view message,
                    std::span<const uint8_t> tag);

// URL-safe base64 without padding ("A-Z a-z 0-9 - _").
std::string Base64UrlEncode(std::span<const uint8_t> bytes);
// The bytes of URL-safe base64 without padding; nullopt for any other character, padding or
// a length no encoder makes, or left-over bits that are not zero (one text per byte string).
std::optional<std::vector<uint8_t>> Base64UrlDecode(std::string_view text);

}  // namespace tam::platform
