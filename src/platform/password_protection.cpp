/*
 * Encrypts and decrypts small secrets with libsodium's secretbox under a key kept in a file of the
 * user's. Both directions start libsodium, load the key through ReadKeyFile into a SecretKey, and
 * work on one buffer laid out as nonce, tag, ciphertext. Only Protect may go on to CreateKeyFile;
 * a new key put over a damaged one leaves earlier protected bytes undecipherable. The key is read
 * afresh on each call, so the object holds nothing but the path.
 */
#include "platform/password_protection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/regular_file.h"
#include "platform/settings_file.h"
#include "platform/trace.h"

namespace tam::platform {
namespace {

// The header gives these sizes as plain numbers without including sodium.h, so a disagreement with
// the library stops the build here.
static_assert(PasswordProtection::kKeyBytes == crypto_secretbox_KEYBYTES);
static_assert(PasswordProtection::kNonceBytes == crypto_secretbox_NONCEBYTES);
static_assert(PasswordProtection::kMacBytes == crypto_secretbox_MACBYTES);

// The key in memory; wiped when it goes away.
struct SecretKey {
  uint8_t bytes[PasswordProtection::kKeyBytes];
  SecretKey() = default;
  // Unlike a plain memset of a dying object, sodium_memzero is not optimised away.
  ~SecretKey() { sodium_memzero(bytes, sizeof bytes); }
  SecretKey(const SecretKey&) = delete;
  SecretKey& operator=(const SecretKey&) = delete;
};

enum class KeyFile { kValid, kMissing, kDamaged, kUnusable };

// Reads the key file. A file that is not a regular file of ours is never used nor replaced;
// one that others could read is made private again.
KeyFile ReadKeyFile(const std::string& path, SecretKey& key) {
  // No size limit here: a file that is too long must count as damaged, not unusable, and the read
  // below finds that out.
  const RegularFile file = RegularFile::Open(path, UINT64_MAX, FollowLinks::kNo);
  if (!file.Valid()) return file.Failure().kind == FileFailure::Kind::kMissing ? KeyFile::kMissing : KeyFile::kUnusable;
  if (file.Info().st_uid != getuid()) return KeyFile::kUnusable;
  const int fd = file.Descriptor();
  if ((file.Info().st_mode & 077) != 0) fchmod(fd, 0600);
  // One byte more than a key, so a longer file shows: a 40-byte file fills all 33 and is damaged.
  uint8_t buffer[PasswordProtection::kKeyBytes + 1];
  size_t got = 0;
  while (got < sizeof buffer) {
    const ssize_t n = read(fd, buffer + got, sizeof buffer - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  const bool valid = got == PasswordProtection::kKeyBytes;
  if (valid) std::copy(buffer, buffer + got, key.bytes);
  sodium_memzero(buffer, sizeof buffer);
  return valid ? KeyFile::kValid : KeyFile::kDamaged;
}

// Makes a new random key and stores it whole: a private temporary file, then linked to its
// name (so a key another process made first wins) or renamed over a damaged one.
bool CreateKeyFile(const std::string& path, SecretKey& key, bool replace_damaged) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakePrivateFolders(path.substr(0, slash))) return false;
  randombytes_buf(key.bytes, sizeof key.bytes);
  std::string temp = path + ".new-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = fchmod(fd, 0600) == 0;
  size_t done = 0;
  while (ok && done < sizeof key.bytes) {
    const ssize_t n = write(fd, key.bytes + done, sizeof key.bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  // The bytes reach the disk before the file gets its final name, so a crash does not leave a
  // partial key under it.
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && replace_damaged) {
    ok = rename(temp.c_str(), path.c_str()) == 0;
  } else if (ok) {
    // Unlike rename, link fails when the name exists. ReadKeyFile then replaces the random key in
    // `key` with the stored one, so both processes encrypt under the same key.
    if (link(temp.c_str(), path.c_str()) != 0) {
      ok = errno == EEXIST && ReadKeyFile(path, key) == KeyFile::kValid;
    }
  }
  // After link this drops the second name; after rename the name is already gone and the failure
  // does not matter.
  unlink(temp.c_str());
  return ok;
}

bool SodiumReady() { return sodium_init() >= 0; }

}  // namespace

PasswordProtection::PasswordProtection(std::string key_path) : key_path_(std::move(key_path)) {}

std::optional<std::vector<uint8_t>> PasswordProtection::Protect(std::string_view plain) const {
  if (!SodiumReady()) return std::nullopt;
  SecretKey key;
  const KeyFile state = ReadKeyFile(key_path_, key);
  if (state == KeyFile::kUnusable ||
      (state != KeyFile::kValid && !CreateKeyFile(key_path_, key, state == KeyFile::kDamaged))) {
    Trace("Protection: no usable key at %s\n", key_path_.c_str());
    return std::nullopt;
  }
  std::vector<uint8_t> out(kNonceBytes + kMacBytes + plain.size());
  randombytes_buf(out.data(), kNonceBytes);
  crypto_secretbox_easy(out.data() + kNonceBytes, reinterpret_cast<const uint8_t*>(plain.data()), plain.size(),
                        out.data(), key.bytes);
  return out;
}

std::optional<std::string> PasswordProtection::Unprotect(std::span<const uint8_t> bytes) const {
  // The minimum of 40 bytes also keeps the subtraction below from wrapping; exactly 40 is the form
  // of an empty text.
  if (bytes.size() < kNonceBytes + kMacBytes || !SodiumReady()) return std::nullopt;
  SecretKey key;
  if (ReadKeyFile(key_path_, key) != KeyFile::kValid) return std::nullopt;
  std::string plain(bytes.size() - kNonceBytes - kMacBytes, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<uint8_t*>(plain.data()), bytes.data() + kNonceBytes,
                                 bytes.size() - kNonceBytes, bytes.data(), key.bytes) != 0)
    return std::nullopt;
  return plain;
}

}  // namespace tam::platform
