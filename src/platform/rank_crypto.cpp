/*
 * Derives keys from a ranking ID and password, tags messages with them and converts bytes to
 * URL-safe text and back. DeriveRankKey hashes the ID into a salt with RankSalt and stretches the
 * password with it into a RankKey. RankTag computes a tag under such a key, and RankTagMatches
 * computes it again to compare. The base64 pair works on any bytes and needs no key.
 */
#include "platform/rank_crypto.h"

#include <sodium.h>

namespace tam::platform {
namespace {

constexpr std::string_view kSaltDomain = "tambala ranking salt v1";

static_assert(kRankKeyBytes >= crypto_generichash_KEYBYTES_MIN &&
              kRankKeyBytes <= crypto_generichash_KEYBYTES_MAX);
static_assert(kRankTagBytes >= crypto_generichash_BYTES_MIN &&
              kRankTagBytes <= crypto_generichash_BYTES_MAX);
static_assert(kRankSaltBytes == crypto_pwhash_SALTBYTES);

bool SodiumReady() {
  // The initialiser runs once, even when several threads call, and later calls reuse its result, a
  // failure included.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

RankKey::~RankKey() { sodium_memzero(bytes_.data(), bytes_.size()); }

RankKey& RankKey::operator=(const RankKey& other) {
  bytes_ = other.bytes_;
  return *this;
}

std::array<uint8_t, kRankSaltBytes> RankSalt(std::string_view id) {
  std::array<uint8_t, kRankSaltBytes> salt{};
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, salt.size());
  crypto_generichash_update(&state, reinterpret_cast<const uint8_t*>(kSaltDomain.data()),
                            kSaltDomain.size());
  // The zero byte marks where the domain text ends, so a longer domain text that begins with this
  // one cannot feed the hash the same bytes.
  const uint8_t separator = 0;
  crypto_generichash_update(&state, &separator, 1);
  crypto_generichash_update(&state, reinterpret_cast<const uint8_t*>(id.data()), id.size());
  crypto_generichash_final(&state, salt.data(), salt.size());
  return salt;
}

std::optional<RankKey> DeriveRankKey(std::string_view id, std::string_view password) {
  if (!SodiumReady()) return std::nullopt;
  const auto salt = RankSalt(id);
  RankKey key;
  // The limits and the algorithm take part in the result: changing any of them gives another key
  // for the same ID and password.
  if (crypto_pwhash(key.Bytes().data(), key.Bytes().size(), password.data(), password.size(),
                    salt.data(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                    crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    return std::nullopt;
  }
  return key;
}

std::array<uint8_t, kRankNonceBytes> RandomRankNonce() {
  std::array<uint8_t, kRankNonceBytes> nonce{};
  if (!SodiumReady()) abort();  // no safe nonce can be had; never send a predictable one
  randombytes_buf(nonce.data(), nonce.size());
  return nonce;
}

std::array<uint8_t, kRankTagBytes> RankTag(const RankKey& key, std::string_view message) {
  std::array<uint8_t, kRankTagBytes> tag{};
  crypto_generichash(tag.data(), tag.size(), reinterpret_cast<const uint8_t*>(message.data()),
                     message.size(), key.Bytes().data(), key.Bytes().size());
  return tag;
}

bool RankTagMatches(const RankKey& key, std::string_view message,
                    std::span<const uint8_t> tag) {
  // crypto_verify_32 reads exactly 32 bytes from each side, so the length has to be checked first.
  if (tag.size() != kRankTagBytes) return false;
  auto expected = RankTag(key, message);
  const bool same = crypto_verify_32(expected.data(), tag.data()) == 0;
  sodium_memzero(expected.data(), expected.size());
  return same;
}

std::string Base64UrlEncode(std::span<const uint8_t> bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  // Rounded up: 1, 2 and 3 bytes reserve 2, 3 and 4 characters.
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
  // Eight bits fill two characters, the second ending in four zero bits: 0xFF gives the values 63
  // and 48, written "_w".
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
  // Two or three characters left after the groups of four carry one or two bytes; a single one
  // holds only 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(text.size() * 3 / 4);
  uint32_t bits = 0;
  int bit_count = 0;
  for (char c : text) {
    const int v = value(c);
    if (v < 0) return std::nullopt;
    // Bits already output are not cleared but move up and fall off the top; at most the low 12 are
    // still needed.
    bits = (bits << 6) | static_cast<uint32_t>(v);
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      out.push_back(static_cast<uint8_t>((bits >> bit_count) & 0xff));
    }
  }
  // "_w" leaves 0000 after its byte 0xFF and passes; "_x" would give the same byte but leaves 0001
  // and is refused.
  if ((bits & ((1u << bit_count) - 1)) != 0) return std::nullopt;  // left-over bits must be 0
  return out;
}

}  // namespace tam::platform
