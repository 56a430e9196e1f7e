#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tam::platform {

// Keeps a secret readable only by the user who stored it: authenticated encryption
// (XSalsa20-Poly1305) under a random 32-byte key kept in its own file (mode 0600, owned by the
// user), made on the first protection. Nothing here logs or prints the secret.
class PasswordProtection {
 public:
  static constexpr size_t kKeyBytes = 32;
  static constexpr size_t kNonceBytes = 24;
  static constexpr size_t kMacBytes = 16;

  // Protects with the key kept at `key_path`.
  explicit PasswordProtection(std::string key_path);

  // The protected form (nonce, then ciphertext with its tag); creates the key file when
  // missing or damaged. nullopt when no key can be had.
  std::optional<std::vector<uint8_t>> Protect(std::string_view plain) const;
  // The plain text back; nullopt when there is no key, or the bytes are damaged, were changed
  // or were protected under another key. Never creates a key.
  std::optional<std::string> Unprotect(std::span<const uint8_t> bytes) const;

  const std::string& KeyPath() const { return key_path_; }

 private:
  std::string key_path_;
};

}  // namespace tam::platform
