/*
 * Resolves the sound names a chart writes to regular files below the chart's folder. Find tries
 * the name as written and then its stem with other extensions, each through FindExact, which walks
 * the name one folder at a time and asks List for a lower-case index of each. The indexes live in
 * listings_ under their folder path, so they outlast a change of folder_. Paths are joined by
 * plain appending, which is why folder_ has to end with a slash.
 */
#include "song/bms/key_sound_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/regular_file.h"

namespace tam::bms {
namespace {

// Only letter case of ASCII is folded: chart names in other scripts are compared as written.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

SoundKind KindOf(std::string_view path) {
  const auto dot = path.find_last_of('.');
  if (dot == std::string_view::npos) return SoundKind::kOther;
  // The extension keeps its dot. A dot in a folder name alone, as in "a.b/kick", yields ".b/kick"
  // and so kOther.
  const std::string extension = Lower(path.substr(dot));
  if (extension == ".wav") return SoundKind::kWav;
  if (extension == ".ogg") return SoundKind::kOgg;
  if (extension == ".flac") return SoundKind::kFlac;
  return SoundKind::kOther;
}

// Folder listings kept at most; a library scan passes many folders.
constexpr size_t kMaxListings = 64;

}  // namespace

const char* SoundKindName(SoundKind kind) {
  switch (kind) {
    case SoundKind::kMissing: return "missing";
    case SoundKind::kWav: return "wav";
    case SoundKind::kOgg: return "ogg";
    case SoundKind::kFlac: return "flac";
    case SoundKind::kOther: return "other";
  }
  return "?";
}

// Returns null when the path is no folder. The pointer leads into listings_, and a later call may
// clear or replace that entry, so use it before calling again.
const KeySoundFiles::Listing* KeySoundFiles::List(const std::string& folder) {
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return nullptr;
  auto it = listings_.find(folder);
  if (it != listings_.end() && it->second.changed == info.st_ctim.tv_sec &&
      it->second.changed_ns == info.st_ctim.tv_nsec) {
    return &it->second;
  }
  // Only a folder not yet held can trigger the clearing; relisting a known one doesn't grow the
  // map.
  if (it == listings_.end() && listings_.size() >= kMaxListings) listings_.clear();
  Listing listing;
  // The time is the one read before the listing, so a change made meanwhile shows as a newer time
  // and causes a relisting.
  listing.changed = info.st_ctim.tv_sec;
  listing.changed_ns = info.st_ctim.tv_nsec;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      // Of names that differ only in case the first listed is kept; FindExact prefers the
      // name as written when it exists.
      listing.by_lower.emplace(Lower(name), name);
    }
    closedir(dir);
  }
  // Stored by key because clear() may have invalidated `it`.
  return &(listings_[folder] = std::move(listing));
}

std::string KeySoundFiles::FindExact(std::string_view name, std::string* refused) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return {};
  // Component by component below the chart's folder; either slash separates.
  std::string folder = folder_.empty() ? "./" : folder_;
  size_t begin = 0;
  while (true) {
    const size_t end = std::min(name.find_first_of("/\\", begin), name.size());
    const std::string_view part = name.substr(begin, end - begin);
    const bool last = end == name.size();
    // Refused wherever it stands, even in "a/../b.wav", which would stay inside.
    if (part == "..") return {};
    if (!part.empty() && part != ".") {
      const Listing* listing = List(folder);
      if (!listing) return {};
      const auto match = listing->by_lower.find(Lower(part));
      if (match == listing->by_lower.end()) return {};
      std::string on_disk = match->second;
      struct stat info;
      const std::string as_written = folder + std::string(part);
      if (on_disk != part && stat(as_written.c_str(), &info) == 0) on_disk = std::string(part);
      folder += on_disk;
      if (!last) folder.push_back('/');
    }
    if (last) break;
    begin = end + 1;
  }
  struct stat info;
  platform::FileFailure failure;
  // Early returns above leave `refused` untouched; here a plainly missing file does too.
  if (!platform::StatRegularFile(folder, UINT64_MAX, info, &failure)) {
    if (refused && failure.kind != platform::FileFailure::Kind::kMissing)
      *refused = folder + " " + failure.Text("a sound file");
    return {};
  }
  return folder;
}

FoundSound KeySoundFiles::Find(std::string_view name) {
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  // What the name as written leads to, when that is no file: the reason it stays missing.
  std::string refused;
  if (std::string path = FindExact(name, &refused); !path.empty()) {
    // Braces evaluate left to right, so KindOf reads the path before it is moved away.
    return {KindOf(path), std::move(path), {}};
  }
  const auto dot = name.find_last_of('.');
  const auto slash = name.find_last_of("/\\");
  // A dot counts only after the last slash: "v1.2/kick" stays whole and becomes "v1.2/kick.wav".
  const std::string_view stem =
      (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash))
          ? name.substr(0, dot)
          : name;
  for (const char* extension : {".wav", ".ogg", ".flac"}) {
    const std::string candidate = std::string(stem) + extension;
    if (candidate == name) continue;
    // Once a reason is held no later candidate overwrites it, so the name as written takes
    // precedence.
    if (std::string path = FindExact(candidate, refused.empty() ? &refused : nullptr); !path.empty()) {
      return {KindOf(path), std::move(path), {}};
    }
  }
  return {SoundKind::kMissing, {}, std::move(refused)};
}

}  // namespace tam::bms
