#pragma once
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tam::bms {

// The kinds of file a key sound can be found as.
enum class SoundKind { kMissing, kWav, kOgg, kFlac, kOther };

// What a key-sound name resolved to.
struct FoundSound {
  SoundKind kind = SoundKind::kMissing;
  std::string path;  // the file on disk, empty when missing
  // Why a name that leads to something is still missing: what it is instead of a sound file
  // ("<path> is a FIFO, not a sound file", "<path> is a link that loops"); empty otherwise.
  std::string refused;
};

// Finds the files a chart names, relative to the chart's folder and without regard to letter
// case (charts are made on systems that ignore it). A name whose file does not exist is tried
// with the extensions .wav, .ogg and .flac in that order (packs convert sounds to save space
// and keep the chart). Each folder is listed once and remembered while its change time stays.
class KeySoundFiles {
 public:
  // The chart's folder, ending with '/'; forgets nothing (folders are checked on use).
  void SetFolder(std::string folder) { folder_ = std::move(folder); }

  // Resolves a name as written in the chart ("wav\Kick.WAV"); absolute names and names that
  // climb out of the chart's folder ("..") are refused as missing.
  FoundSound Find(std::string_view name);

  // The existing regular file for `name` in the chart's folder (case-insensitive, no
  // fallback); empty when there is none, and then `refused` (when given) says what the name
  // leads to when that is something else (FoundSound::refused).
  std::string FindExact(std::string_view name, std::string* refused = nullptr);

 private:
  struct Listing {
    time_t changed = 0;
    long changed_ns = 0;
    std::unordered_map<std::string, std::string> by_lower;  // lower-case name → name on disk
  };
  const Listing* List(const std::string& folder);

  std::string folder_;
  std::unordered_map<std::string, Listing> listings_;
};

// Name of a kind for reports: "wav", "ogg", "flac", "other", "missing".
const char* SoundKindName(SoundKind kind);

}  // namespace tam::bms
