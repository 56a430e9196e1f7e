/*
 * Keeps named values in a text file, one folder per key, and edits them in memory. Opening parses
 * the whole file into values_; reads and writes then work on that list, and changes set dirty_.
 * Flush, called directly or through CloseKey and the destructor, formats the list and replaces the
 * file by way of writer_. Operations on a key report through Finish, which records result, type
 * and size and returns success as a bool. FormatSettingsFile and ParseSettingsFile must agree on
 * the line syntax, so a change to one needs its match in the other.
 */
#include "platform/settings_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sodium.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/byte_io.h"
#include "platform/trace.h"

namespace tam::platform {
namespace {

constexpr char kFileName[] = "settings";

// In the file a name ends at the first blank, and a leading '#' would turn its line into a
// comment, so only printable ASCII without spaces is accepted. Store applies this before a value
// enters the list and ParseLine when it is read back.
bool IsValidName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name[0] == '#') return false;
  for (char c : name)
    if (c <= ' ' || c > '~') return false;
  return true;
}

// A relative folder path without empty, "." or ".." parts, so a key never leaves its root.
bool IsValidSubkey(std::string_view subkey) {
  if (subkey.empty() || subkey.front() == '/') return false;
  size_t start = 0;
  // With `<=` the loop runs once more after a trailing '/': in "a/" the second part starts at 2,
  // is empty and refuses the subkey. For "ab" start becomes 3 and the loop ends.
  while (start <= subkey.size()) {
    size_t end = subkey.find('/', start);
    if (end == std::string_view::npos) end = subkey.size();
    const std::string_view part = subkey.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// Makes the rename that replaced the file survive a power loss.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A failure is ignored: the new file is already in place, and only its surviving a power loss is
  // less sure.
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Temporary files left by a write that never reached its rename (a crash) are of no use. One
// copy of an edition runs at a time, so right after our own write none can be in flight.
void RemoveStaleTemporaries(const std::string& folder) { RemoveStaleWriteTemporaries(folder, {kFileName}, 0); }

// Bytes outside printable ASCII become \x and two hex digits, so a line break inside a value never
// splits its line and any byte can be read back. The bytes 41 0A 22 come out as "A\x0A\"" with the
// outer quotes.
void AppendEscaped(std::string& out, const std::vector<uint8_t>& bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '"';
  for (uint8_t b : bytes) {
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b >= 0x20 && b <= 0x7E) {
      out += static_cast<char>(b);
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  out += '"';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A carriage return counts as blank, so lines ending in CR LF parse like those ending in LF.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view TrimTrailing(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Takes the next blank-separated word off the front of `line`.
std::string_view NextWord(std::string_view& line) {
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  const std::string_view word = line.substr(start, end - start);
  // The blanks after the word go as well, so that what remains begins with the value itself;
  // ParseQuoted expects the opening quote as its first character.
  line.remove_prefix(end);
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  return word;
}

bool ParseNumber(std::string_view text, uint32_t& out) {
  // Ten digits are enough for 4294967295 and keep the 64-bit sum far from overflowing; the range
  // test after the loop then refuses 4294967296.
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFu) return false;
  out = static_cast<uint32_t>(value);
  return true;
}

bool ParseQuoted(std::string_view text, std::vector<uint8_t>& out) {
  // The size test keeps a lone quote from serving as both the opening and the closing one.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
  text = text.substr(1, text.size() - 2);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') return false;  // an unescaped quote inside: damaged
    if (c != '\\') {
      out.push_back(static_cast<uint8_t>(c));
      continue;
    }
    // A backslash in last place has nothing to escape: in "abc\" the final quote was already taken
    // as the closing one.
    if (++i >= text.size()) return false;
    if (text[i] == '\\' || text[i] == '"') {
      out.push_back(static_cast<uint8_t>(text[i]));
    } else if (text[i] == 'x' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
               HexDigit(text[i + 2]) >= 0) {
      out.push_back(static_cast<uint8_t>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
      i += 2;
    } else {
      return false;
    }
    if (out.size() > RegistryKey::kMaxValueBytes) return false;
  }
  // Ordinary characters skip the test inside the loop through `continue`, so the size is tested
  // once more here.
  return out.size() <= RegistryKey::kMaxValueBytes;
}

bool ParseBase64(std::string_view text, std::vector<uint8_t>& out) {
  // An empty protected value is written with nothing after its type, so empty text is valid and
  // stands for no bytes.
  if (text.empty()) return true;
  if (text.size() > RegistryKey::kMaxValueBytes * 2) return false;
  // Decoding never yields more bytes than there are characters, so this is room enough; the real
  // length is set afterwards.
  out.resize(text.size());
  size_t length = 0;
  const char* end = nullptr;
  // Because `end` is passed, libsodium reports where it stopped instead of failing on trailing
  // characters, so the pointer is compared to refuse leftovers such as a second word.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return false;
  out.resize(length);
  return true;
}

// On false, `value` may already be partly filled, so the caller must drop it.
bool ParseLine(std::string_view line, RegistryKey::Value& value) {
  const std::string_view name = NextWord(line);
  const std::string_view type = NextWord(line);
  const std::string_view rest = TrimTrailing(line);
  if (!IsValidName(name)) return false;
  value.name = std::string(name);
  if (type == "dword") {
    value.type = ValueType::kDword;
    return ParseNumber(rest, value.number);
  }
  if (type == "string") {
    value.type = ValueType::kString;
    return ParseQuoted(rest, value.bytes);
  }
  if (type == "protected") {
    value.type = ValueType::kProtected;
    return ParseBase64(rest, value.bytes);
  }
  return false;
}

}  // namespace

namespace {

// $`variable` when it is an absolute path, else $HOME/`under_home` (the home folder of the
// account when HOME is unset), without a trailing '/'.
std::string BaseFolder(const char* variable, const char* under_home) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  std::string home;
  if (const char* env_home = std::getenv("HOME"); env_home && *env_home) {
    home = env_home;
  } else if (const passwd* account = getpwuid(getuid()); account && account->pw_dir) {
    home = account->pw_dir;
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home + "/" + under_home;
}

}  // namespace

std::string UserConfigRoot() { return BaseFolder("XDG_CONFIG_HOME", ".config"); }

std::string UserDataRoot() { return BaseFolder("XDG_DATA_HOME", ".local/share"); }

std::string UserCacheRoot() { return BaseFolder("XDG_CACHE_HOME", ".cache"); }

bool MakePrivateFolders(const std::string& path) {
  if (path.empty()) return false;
  // The search starts at 1 to step over a leading '/': "/a/b" makes "/a" and then "/a/b". When no
  // slash is left, substr takes the whole path and the loop ends after that folder.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat info;
  // mkdir also reports EEXIST when the name belongs to a plain file, so the final path is checked
  // to be a folder.
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FormatSettingsFile(const std::vector<RegistryKey::Value>& values) {
  std::string text = "# Settings of the program: NAME TYPE VALUE on each line. Written by the program.\n";
  for (const auto& value : values) {
    text += value.name;
    switch (value.type) {
      case ValueType::kDword:
        text += " dword " + std::to_string(value.number);
        break;
      case ValueType::kString:
        text += " string ";
        AppendEscaped(text, value.bytes);
        break;
      case ValueType::kProtected: {
        text += " protected ";
        if (!value.bytes.empty()) {
          // The length macro counts the terminating zero; appending through c_str() leaves it out
          // of the text.
          std::string encoded(sodium_base64_ENCODED_LEN(value.bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
          sodium_bin2base64(encoded.data(), encoded.size(), value.bytes.data(), value.bytes.size(),
                            sodium_base64_VARIANT_ORIGINAL);
          text += encoded.c_str();
        }
        break;
      }
      case ValueType::kNone:
        continue;
    }
    text += '\n';
  }
  return text;
}

std::vector<RegistryKey::Value> ParseSettingsFile(std::string_view text, int* skipped) {
  std::vector<RegistryKey::Value> values;
  int bad = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(0, end);
    // The last line may lack its '\n'; end + 1 would then pass the end of the text, so the step is
    // capped.
    text.remove_prefix(std::min(end + 1, text.size()));
    std::string_view probe = line;
    while (!probe.empty() && IsBlank(probe.front())) probe.remove_prefix(1);
    if (probe.empty() || probe.front() == '#') continue;
    RegistryKey::Value value;
    if (!ParseLine(line, value)) {
      ++bad;
      continue;
    }
    bool replaced = false;
    for (auto& old : values) {
      // A name that comes up again, in any letter case, replaces the earlier value in its place:
      // `Volume dword 1` followed by `VOLUME dword 2` leaves one value, named VOLUME, holding 2.
      if (strcasecmp(old.name.c_str(), value.name.c_str()) == 0) {
        old = std::move(value);
        replaced = true;
        break;
      }
    }
    if (!replaced) values.push_back(std::move(value));
  }
  if (skipped) *skipped = bad;
  return values;
}

RegistryKey::RegistryKey(std::string root, SettingsWriter writer)
    : root_(std::move(root)), writer_(writer ? writer : &WriteFileAtomically) {}

// Pending changes are written here too, but a failure can no longer be returned; call Flush or
// CloseKey first to learn of it.
RegistryKey::~RegistryKey() { CloseKey(); }

bool RegistryKey::Finish(KeyResult result, ValueType type, uint32_t size) {
  result_ = result;
  type_ = type;
  size_ = size;
  return result == KeyResult::kOk;
}

bool RegistryKey::OpenKey(const std::string& root, const std::string& subkey) { return Open(root, subkey, false); }

bool RegistryKey::CreateKey(const std::string& root, const std::string& subkey) { return Open(root, subkey, true); }

bool RegistryKey::OpenKeyNamed(const std::string& root, const std::string& subkey) {
  // Set before the attempt, so path_ holds the new subkey even when the opening fails.
  path_ = subkey;
  return Open(root, subkey, false);
}

bool RegistryKey::Open(const std::string& root, const std::string& subkey, bool create) {
  // Closing writes the pending changes of the key open until now. Its result is not examined, and
  // the outcome of this opening replaces it.
  if (open_) CloseKey();
  if (root.empty() || !IsValidSubkey(subkey)) return Finish(KeyResult::kBadName);
  root_ = root;
  const std::string folder = root + "/" + subkey;
  const std::string file = folder + "/" + kFileName;

  struct stat info;
  if (stat(file.c_str(), &info) != 0) {
    // Only a missing file may lead to a new one; any other failure, such as a folder that may not
    // be searched, must not pass for an empty key.
    if (errno != ENOENT) return Finish(KeyResult::kIoError);
    if (!create) return Finish(KeyResult::kNotFound);
    // An empty list still yields the heading comment. Writing it at once means that a later
    // OpenKey finds the file even if no value is ever stored.
    const std::string empty = FormatSettingsFile({});
    if (!MakePrivateFolders(folder) ||
        !writer_(file, {reinterpret_cast<const uint8_t*>(empty.data()), empty.size()}, 0600)) {
      Trace("Settings: cannot create %s\n", file.c_str());
      return Finish(KeyResult::kIoError);
    }
    values_.clear();
    dirty_ = false;
  } else {
    if (!S_ISREG(info.st_mode)) return Finish(KeyResult::kIoError);
    bool oversized = false;
    const auto bytes = ReadFileHead(file, kMaxFileBytes, oversized);
    if (!bytes) {
      Trace("Settings: cannot read %s\n", file.c_str());
      return Finish(KeyResult::kIoError);
    }
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    // A file grown past the limit (damage, or lines appended by something else) keeps the
    // whole lines of its first part; it is written back in its sound form at the next save,
    // so that later changes are never lost to it.
    if (oversized) {
      // For "a dword 1\nb dwo" the last line end is at 9, so the first 10 characters stay. With no
      // line end at all nothing is kept.
      const size_t last_line_end = text.rfind('\n');
      text = text.substr(0, last_line_end == std::string_view::npos ? 0 : last_line_end + 1);
    }
    int skipped = 0;
    values_ = ParseSettingsFile(text, &skipped);
    if (skipped > 0) Trace("Settings: %d damaged line(s) of %s skipped\n", skipped, file.c_str());
    if (oversized) Trace("Settings: %s is larger than %zu bytes: its first part is read and it will be rewritten\n",
                         file.c_str(), kMaxFileBytes);
    dirty_ = oversized;
  }
  // Set last, so each failed return above leaves the key closed.
  file_ = file;
  open_ = true;
  return Finish(KeyResult::kOk);
}

bool RegistryKey::Flush() {
  if (!open_) return Finish(KeyResult::kNotOpen);
  if (!dirty_) return Finish(KeyResult::kOk);
  const std::string text = FormatSettingsFile(values_);
  if (!writer_(file_, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, 0600)) {
    Trace("Settings: cannot write %s\n", file_.c_str());
    return Finish(KeyResult::kIoError);
  }
  // Cleared only once writer_ has succeeded; after a failed write the changes stay marked and
  // another Flush tries again.
  dirty_ = false;
  const std::string folder = file_.substr(0, file_.rfind('/'));
  SyncFolder(folder);
  RemoveStaleTemporaries(folder);
  return Finish(KeyResult::kOk);
}

bool RegistryKey::CloseKey() {
  if (!open_) return Finish(KeyResult::kOk);
  const bool written = Flush();
  // The key closes even when the write failed, and the unsaved changes go with it. The result is
  // saved so that the caller still learns why.
  const KeyResult result = result_;
  open_ = false;
  dirty_ = false;
  file_.clear();
  values_.clear();
  return Finish(written ? KeyResult::kOk : result);
}

// Letter case is ignored. The pointer leads into values_, so it holds only until a value is added
// or removed.
RegistryKey::Value* RegistryKey::Find(const std::string& name) {
  for (auto& value : values_)
    if (strcasecmp(value.name.c_str(), name.c_str()) == 0) return &value;
  return nullptr;
}

bool RegistryKey::Store(Value value) {
  // The refusals come before the list is touched, so a failed store leaves the old value and
  // dirty_ as they were.
  if (!open_) return Finish(KeyResult::kNotOpen);
  if (!IsValidName(value.name)) return Finish(KeyResult::kBadName);
  if (value.bytes.size() > kMaxValueBytes) return Finish(KeyResult::kTooLarge);
  const ValueType type = value.type;
  // A text is counted here without a terminator, unlike in FindForRead: storing "abc" reports 3,
  // reading it back reports 4.
  const uint32_t size = type == ValueType::kDword ? 4 : static_cast<uint32_t>(value.bytes.size());
  if (Value* old = Find(value.name)) {
    value.name = old->name;  // the name keeps the letter case it was created with
    *old = std::move(value);
  } else {
    values_.push_back(std::move(value));
  }
  dirty_ = true;
  return Finish(KeyResult::kOk, type, size);
}

bool RegistryKey::WriteDword(const std::string& name, uint32_t number) {
  return Store({name, ValueType::kDword, number, {}});
}

bool RegistryKey::WriteString(const std::string& name, const std::string& text) {
  return Store({name, ValueType::kString, 0, std::vector<uint8_t>(text.begin(), text.end())});
}

bool RegistryKey::WriteProtected(const std::string& name, std::span<const uint8_t> bytes) {
  return Store({name, ValueType::kProtected, 0, std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

// Does the checks that the typed read methods share and records the outcome, so those methods only
// copy the data out. The pointer returned is subject to the same limit as the one from Find.
const RegistryKey::Value* RegistryKey::FindForRead(const std::string& name, ValueType type) {
  if (!open_) {
    Finish(KeyResult::kNotOpen);
    return nullptr;
  }
  const Value* value = Find(name);
  if (!value) {
    Finish(KeyResult::kNotFound);
    return nullptr;
  }
  // Texts count their terminator, as the read buffer must hold it.
  const uint32_t size = value->type == ValueType::kDword   ? 4
                        : value->type == ValueType::kString ? static_cast<uint32_t>(value->bytes.size() + 1)
                                                            : static_cast<uint32_t>(value->bytes.size());
  // The stored type and size are recorded even on refusal, so the caller can learn what is there
  // instead.
  if (value->type != type) {
    Finish(KeyResult::kWrongType, value->type, size);
    return nullptr;
  }
  // For a text the terminator is included: one of exactly kReadBufferSize bytes is refused, one a
  // byte shorter passes.
  if (size > kReadBufferSize) {
    Finish(KeyResult::kTooLarge, value->type, size);
    return nullptr;
  }
  Finish(KeyResult::kOk, value->type, size);
  return value;
}

bool RegistryKey::ReadDword(const std::string& name, uint32_t& out) {
  const Value* value = FindForRead(name, ValueType::kDword);
  // On failure `out` is left alone, so a default the caller put there stays; the other read
  // methods do the same.
  if (value) out = value->number;
  return value != nullptr;
}

bool RegistryKey::ReadString(const std::string& name, std::string& out) {
  const Value* value = FindForRead(name, ValueType::kString);
  if (value) out.assign(value->bytes.begin(), value->bytes.end());
  return value != nullptr;
}

bool RegistryKey::ReadProtected(const std::string& name, std::vector<uint8_t>& out) {
  const Value* value = FindForRead(name, ValueType::kProtected);
  if (value) out = value->bytes;
  return value != nullptr;
}

bool RegistryKey::DeleteValue(const std::string& name) {
  if (!open_) return Finish(KeyResult::kNotOpen);
  for (auto it = values_.begin(); it != values_.end(); ++it) {
    if (strcasecmp(it->name.c_str(), name.c_str()) == 0) {
      // Erasing invalidates the iterator, so the method returns at once. One match is enough,
      // since parsing and Store both keep names unique regardless of case.
      values_.erase(it);
      dirty_ = true;
      return Finish(KeyResult::kOk);
    }
  }
  return Finish(KeyResult::kNotFound);
}

}  // namespace tam::platform
