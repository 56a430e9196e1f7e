/*
 * Derives ranking keys from passwords, signs and checks messages with them, and converts bytes to
 * and from URL-safe base64. The current path hashes server name and ID to a salt, stretches the
 * password with Argon2id to 32 bytes and seeds an Ed25519 pair with them; the old path salts with
 * the ID alone and uses the 32 bytes as the key itself. Equal inputs must give equal keys on every
 * run, so the domain texts, the order of the hashed parts and the Argon2id limits cannot change
 * without cutting players off from their registered keys.
 */
#include "platform/rank_crypto.h"

#include <sodium.h>

#include <cstdlib>
#include <initializer_list>

namespace tam::platform {
namespace {

// Different domain texts keep the two schemes apart: an ID's old salt tells nothing useful about
// its new one.
constexpr std::string_view kSaltDomain = "tambala ranking salt v2";
constexpr std::string_view kOldSaltDomain = "tambala ranking salt v1";

static_assert(kRankSaltBytes == crypto_pwhash_SALTBYTES);
static_assert(kRankPublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(kRankSecretKeyBytes == crypto_sign_SECRETKEYBYTES);
static_assert(kRankSignatureBytes == crypto_sign_BYTES);
static_assert(crypto_sign_SEEDBYTES == 32);

bool SodiumReady() {
  // The static runs sodium_init once, even with several threads calling; a failure is remembered
  // too and not tried again.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

const uint8_t* Data(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

// BLAKE2b of the parts, each followed by a zero byte, so that no two lists of parts hash alike.
RankSalt SaltHash(std::initializer_list<std::string_view> parts) {
  RankSalt salt{};
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, salt.size());
  const uint8_t separator = 0;
  bool first = true;
  for (std::string_view part : parts) {
    // Without the separator, "ab" with "c" and "a" with "bc" would both hash as "abc".
    if (!first) crypto_generichash_update(&state, &separator, 1);
    crypto_generichash_update(&state, Data(part), part.size());
    first = false;
  }
  crypto_generichash_final(&state, salt.data(), salt.size());
  return salt;
}

// Argon2id with the interactive limits into `out`.
bool Argon2id(std::span<uint8_t> out, std::string_view password, const RankSalt& salt) {
  return SodiumReady() &&
         crypto_pwhash(out.data(), out.size(), password.data(), password.size(), salt.data(),
                       crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                       crypto_pwhash_ALG_ARGON2ID13) == 0;
}

}  // namespace

template <size_t N>
void SecretBytes<N>::Wipe() {
  sodium_memzero(bytes_.data(), bytes_.size());
}
// Wipe is defined in this file, so each size in use needs an instantiation here or it fails to
// link. The 32-byte seed below shares the second one.
template class SecretBytes<kRankSecretKeyBytes>;
template class SecretBytes<kOldRankKeyBytes>;

RankSalt RankSaltOf(std::string_view server_name, std::string_view id) {
  return SaltHash({kSaltDomain, server_name, id});
}

std::optional<RankKeyPair> DeriveRankKeyPair(std::string_view password, const RankSalt& salt) {
  // The seed yields the whole key pair, so it is as secret as the key and is wiped on return in
  // the same way.
  SecretBytes<crypto_sign_SEEDBYTES> seed;
  if (!Argon2id(seed.Bytes(), password, salt)) return std::nullopt;
  RankKeyPair keys;
  if (crypto_sign_seed_keypair(keys.public_key.data(), keys.secret_key.Bytes().data(), seed.Bytes().data()) != 0)
    return std::nullopt;
  return keys;
}

RankSignature SignRankMessage(const RankSecretKey& secret_key, std::string_view message) {
  RankSignature signature{};
  crypto_sign_detached(signature.data(), nullptr, Data(message), message.size(), secret_key.Bytes().data());
  return signature;
}

bool RankSignatureMatches(const RankPublicKey& public_key, std::string_view message,
                          std::span<const uint8_t> signature) {
  // libsodium gets a bare pointer and reads 64 bytes from it, so the length must be checked first.
  if (signature.size() != kRankSignatureBytes || !SodiumReady()) return false;
  return crypto_sign_verify_detached(signature.data(), Data(message), message.size(), public_key.data()) == 0;
}

bool IsUsableRankPublicKey(const RankPublicKey& public_key) {
  return SodiumReady() && crypto_core_ed25519_is_valid_point(public_key.data()) == 1;
}

// No server name goes in, so an ID has the same old salt on every server.
RankSalt OldRankSaltOf(std::string_view id) { return SaltHash({kOldSaltDomain, id}); }

std::optional<OldRankKey> DeriveOldRankKey(std::string_view id, std::string_view password) {
  OldRankKey key;
  if (!Argon2id(key.Bytes(), password, OldRankSaltOf(id))) return std::nullopt;
  return key;
}

bool SameOldRankKey(const OldRankKey& a, std::span<const uint8_t> b) {
  // sodium_memcmp takes a single length, so the sizes must agree before it runs.
  return b.size() == a.Bytes().size() && sodium_memcmp(a.Bytes().data(), b.data(), b.size()) == 0;
}

std::array<uint8_t, kRankNonceBytes> RandomRankNonce() {
  std::array<uint8_t, kRankNonceBytes> nonce{};
  if (!SodiumReady()) abort();  // no safe nonce can be had; never send a predictable one
  randombytes_buf(nonce.data(), nonce.size());
  return nonce;
}

std::string Base64UrlEncode(std::span<const uint8_t> bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  // The exact length, 4n/3 rounded up: 1 byte gives 2 characters, 2 give 3 and 3 give 4.
  out.reserve((bytes.size() * 4 + 2) / 3);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const size_t rest = bytes.size() - i;
  // One byte fills 8 of the 12 bits of two characters and the low four stay zero: 0xFF becomes 63
  // and 48, "_w". Two bytes leave two zero bits in three characters.
  if (rest == 1) {
    const uint32_t v = bytes[i] << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
  } else if (rest == 2) {
    const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

std::optional<std::vector<uint8_t>> Base64UrlDecode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
  };
  // A single character after the groups of four carries 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(text.size() * 3 / 4);
  uint32_t bits = 0;
  int bit_count = 0;
  for (char c : text) {
    const int v = value(c);
    if (v < 0) return std::nullopt;
    // Bytes already taken are not cleared from `bits`; they shift out at the top, and the mask at
    // the push drops them. At most 12 bits are pending at once.
    bits = (bits << 6) | static_cast<uint32_t>(v);
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      out.push_back(static_cast<uint8_t>((bits >> bit_count) & 0xff));
    }
  }
  // "_w" gives 0xFF with four zero bits left and passes; "_x" would give the same byte but leaves
  // 0001, so it is refused.
  if ((bits & ((1u << bit_count) - 1)) != 0) return std::nullopt;  // left-over bits must be 0
  return out;
}

}  // namespace tam::platform
