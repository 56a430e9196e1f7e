#include "song/midi_song_cache.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/byte_io.h"
#include "res/file_paths.h"
#include "song/compile/midi_song.h"
#include "song/library_folder.h"

namespace tam {
namespace {

constexpr size_t kMaxFaultBytes = 4096;

// FNV-1a, 64 bits: the cache name of a path.
uint64_t PathHash(const std::string& path) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : path) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

// Removes the cache entries of `prefix` (a path's hash and '-') other than `keep_a` and `keep_b`.
void RemoveOtherVersions(const std::string& cache_folder, const std::string& prefix, const std::string& keep_a,
                         const std::string& keep_b) {
  std::error_code ec;
  std::filesystem::directory_iterator it(cache_folder, ec);
  if (ec) return;
  for (const auto& item : it) {
    const std::string name = item.path().filename().string();
    if (!name.starts_with(prefix) || name == keep_a || name == keep_b) continue;
    if (!name.ends_with(".tam") && !name.ends_with(".bad")) continue;  // a write still under way
    std::filesystem::remove(item.path(), ec);
  }
}

// The cache entries of one version of a MIDI file.
struct CacheNames {
  std::string prefix;     // "<path hash>-": every version of the path
  std::string base;       // prefix + "<size>-<nanoseconds>"
  std::string song_file;  // cache_folder + base + ".tam"
  std::string bad_file;   // cache_folder + base + ".bad"
};

// The names of the file's version now; none (with `fault` set) when it is no regular file.
std::optional<CacheNames> NamesOf(const std::string& midi_path, const std::string& cache_folder, std::string& fault) {
  struct stat info {};
  if (::stat(midi_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    fault = "it cannot be read";
    return std::nullopt;
  }
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "%016" PRIx64 "-", PathHash(midi_path));
  char stamp[64];
  const int64_t mtime_ns = int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
  std::snprintf(stamp, sizeof stamp, "%" PRIx64 "-%" PRIx64, static_cast<uint64_t>(info.st_size),
                static_cast<uint64_t>(mtime_ns));
  CacheNames names;
  names.prefix = prefix;
  names.base = names.prefix + stamp;
  names.song_file = cache_folder + names.base + ".tam";
  names.bad_file = cache_folder + names.base + ".bad";
  return names;
}

// The song or the remembered reason in the cache; false when it has neither.
bool FromCache(const CacheNames& names, MidiSongLookup& found) {
  if (res::PathExists(names.song_file)) {
    found.song_file = names.song_file;
    return true;
  }
  if (auto reason = platform::ReadWholeFile(names.bad_file, kMaxFaultBytes)) {
    found.fault.assign(reason->begin(), reason->end());
    return true;
  }
  return false;
}

}  // namespace

bool IsMidiSongPath(const std::string& path) {
  return EndsWithFolded(path, ".mid") || EndsWithFolded(path, ".midi") || EndsWithFolded(path, ".kar");
}

MidiSongLookup LookUpMidiSong(const std::string& midi_path, const std::string& cache_folder) {
  MidiSongLookup found;
  const std::optional<CacheNames> names = NamesOf(midi_path, cache_folder, found.fault);
  if (names && !FromCache(*names, found)) found.needs_compiling = true;
  return found;
}

MidiSongLookup FindMidiSong(const std::string& midi_path, const std::string& cache_folder, bool refresh) {
  MidiSongLookup found;
  const std::optional<CacheNames> names = NamesOf(midi_path, cache_folder, found.fault);
  if (!names) return found;
  if (!refresh && FromCache(*names, found)) return found;

  found.compiled = true;
  auto midi = platform::ReadWholeFile(midi_path, kMaxMidiSongBytes);
  if (!midi) {
    found.fault = "it cannot be read, or is over 64 MiB";
    return found;
  }
  auto song = MakeMidiSong(*midi, midi_path, {}, &found.fault);
  if (!res::MakeDirectories(cache_folder)) {
    if (song) found.fault = "the song cache folder " + cache_folder + " cannot be made";
    return found;
  }
  if (!song) {
    const std::vector<uint8_t> reason(found.fault.begin(), found.fault.end());
    platform::WriteFileAtomically(names->bad_file, reason);  // when it fails, the next scan tries again
    RemoveOtherVersions(cache_folder, names->prefix, names->base + ".bad", names->base + ".bad");
    return found;
  }
  found.warnings = song->compiled.warnings;
  // A cache: what a power loss damages is compiled again, so the disk is not waited for.
  if (!platform::WriteFileAtomicallyUnsynced(names->song_file, song->file)) {
    found.fault = "its song cannot be written to " + cache_folder;
    return found;
  }
  RemoveOtherVersions(cache_folder, names->prefix, names->base + ".tam", names->base + ".tam");
  found.song_file = names->song_file;
  return found;
}

}  // namespace tam
