#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tam::platform {

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config (the home folder of the account when HOME is unset). No trailing '/'.
std::string UserConfigRoot();
// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share (as above). No trailing '/'.
std::string UserDataRoot();
// The user's cache folder: $XDG_CACHE_HOME when it is an absolute path, else $HOME/.cache
// (as above). No trailing '/'.
std::string UserCacheRoot();
// Creates the folder and its missing parents with mode 0700; true when it exists afterwards.
bool MakePrivateFolders(const std::string& path);

// What the last operation of a RegistryKey answered.
enum class KeyResult : int32_t {
  kOk = 0,
  kNotFound,    // no such key or value
  kWrongType,   // the value exists with another type
  kTooLarge,    // the value is larger than the read buffer
  kNotOpen,     // no key is open
  kBadName,     // a key path or value name that the file cannot hold
  kIoError,     // the file or its folder could not be read, made or written
};

// The type of a stored value.
enum class ValueType : uint32_t { kNone = 0, kDword, kString, kProtected };

// Writes `bytes` to `path` whole or not at all, with the given mode; true on success.
using SettingsWriter = bool (*)(const std::string& path, std::span<const uint8_t> bytes, unsigned mode);

// A key of typed values by name, kept as the file "<root>/<subkey>/settings" (mode 0600, its
// folders 0700). The file is read when the key is opened and written, atomically, when it is
// closed or flushed after a change; a crash before that leaves the previous file as it was.
// Unlike a volatile registry key, a created key is a file and persists across restarts, so the
// player's settings are never lost to one. Value names are compared without regard to case.
// Every operation records its result, the value's type and size, and answers true on success.
class RegistryKey {
 public:
  // Remembers the root folder; no key is open. `writer` stores the file (replaced by tests).
  explicit RegistryKey(std::string root, SettingsWriter writer = nullptr);
  // Closes the key (writing it when changed).
  virtual ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // Opens an existing key and reads its values; fails with kNotFound when it has no file.
  bool OpenKey(const std::string& root, const std::string& subkey);
  // Opens the key, or creates it (folders 0700, an empty file 0600) when it does not exist.
  bool CreateKey(const std::string& root, const std::string& subkey);
  // Remembers `subkey` as the key's path, then opens as OpenKey.
  bool OpenKeyNamed(const std::string& root, const std::string& subkey);
  // Writes the key when changed, then closes it; answers whether the write (if any) succeeded.
  bool CloseKey();
  // Writes the key now when changed; the key stays open.
  bool Flush();

  // Stores a 32-bit number.
  bool WriteDword(const std::string& name, uint32_t value);
  // Stores a text (any bytes; it is kept exactly).
  bool WriteString(const std::string& name, const std::string& text);
  // Stores opaque protected bytes.
  bool WriteProtected(const std::string& name, std::span<const uint8_t> bytes);
  // Reads a 32-bit number into `out`, only on success (another type fails).
  bool ReadDword(const std::string& name, uint32_t& out);
  // Reads a text of at most 199 bytes (200 with its terminator) into `out`, only on success;
  // a longer one fails with kTooLarge.
  bool ReadString(const std::string& name, std::string& out);
  // Reads protected bytes of at most 200 bytes into `out`, only on success.
  bool ReadProtected(const std::string& name, std::vector<uint8_t>& out);
  // Removes the value; fails with kNotFound when it does not exist.
  bool DeleteValue(const std::string& name);

  // Result of the last operation.
  KeyResult LastResult() const { return result_; }
  // Type of the last value touched (kNone when there was none).
  ValueType LastType() const { return type_; }
  // Size of the last value touched in bytes (texts count their terminator).
  uint32_t LastSize() const { return size_; }
  // The path remembered by OpenKeyNamed.
  const std::string& Path() const { return path_; }
  // True from a successful open until CloseKey.
  bool IsOpen() const { return open_; }
  // The file of the open key (empty when none).
  const std::string& FilePath() const { return file_; }

  // The largest value read back: 200 bytes, as the read buffer of the game.
  static constexpr uint32_t kReadBufferSize = 200;
  // Largest text or protected value the key stores, and how much of a file it reads: of a
  // larger file the whole lines in its first kMaxFileBytes, and the key is rewritten.
  static constexpr size_t kMaxValueBytes = 64 * 1024;
  static constexpr size_t kMaxFileBytes = 1024 * 1024;

  // One stored value, as the file holds it.
  struct Value {
    std::string name;
    ValueType type = ValueType::kNone;
    uint32_t number = 0;
    std::vector<uint8_t> bytes;  // text or protected bytes
  };

 private:
  bool Open(const std::string& root, const std::string& subkey, bool create);
  bool Finish(KeyResult result, ValueType type = ValueType::kNone, uint32_t size = 0);
  Value* Find(const std::string& name);
  bool Store(Value value);
  const Value* FindForRead(const std::string& name, ValueType type);

  KeyResult result_ = KeyResult::kOk;
  ValueType type_ = ValueType::kNone;
  uint32_t size_ = 0;
  std::string root_;
  std::string path_;
  std::string file_;
  bool open_ = false;
  bool dirty_ = false;
  std::vector<Value> values_;  // in file order
  SettingsWriter writer_;
};

// The file's text form: one value per line, "NAME dword 100", "NAME string \"text\"" (with
// \\, \" and \xHH escapes), "NAME protected <base64>"; '#' starts a comment line.
std::string FormatSettingsFile(const std::vector<RegistryKey::Value>& values);
// Reads the text form; a damaged line is skipped (and counted in `skipped`), never fatal.
// A name given twice keeps its last value.
std::vector<RegistryKey::Value> ParseSettingsFile(std::string_view text, int* skipped = nullptr);

}  // namespace tam::platform
