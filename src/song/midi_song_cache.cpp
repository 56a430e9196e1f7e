#include "song/midi_song_cache.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/byte_io.h"
#include "platform/regular_file.h"
#include "platform/trace.h"
#include "res/file_paths.h"
#include "song/compile/midi_song.h"
#include "song/library_folder.h"
#include "song/song_file_check.h"

namespace tam {
namespace {

constexpr size_t kMaxFaultBytes = 4096;

// FNV-1a, 64 bits: the cache name of a path.
uint64_t PathHash(const std::string& path) {
  // The names outlive the program run, so the hash must stay the same between builds; a change
  // here would leave the existing entries unfound.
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

// Why the MIDI file cannot be read, as a song's fault says it.
std::string MidiFileFault(const platform::FileFailure& failure) {
  if (failure.kind == platform::FileFailure::Kind::kMissing) return "it cannot be read";
  return "it " + failure.Text("a MIDI file");
}

// The cache entries of one version of a MIDI file.
struct CacheNames {
  std::string prefix;     // "<path hash>-": every version of the path
  std::string base;       // prefix + "<size>-<nanoseconds>-v<compiler version>"
  std::string song_file;  // cache_folder + base + ".tam"
  std::string bad_file;   // cache_folder + base + ".bad"
};

// The names of the file's version now; none (with `fault` set) when it is no regular file.
std::optional<CacheNames> NamesOf(const std::string& midi_path, const std::string& cache_folder, std::string& fault) {
  struct stat info {};
  platform::FileFailure failure;
  if (!platform::StatRegularFile(midi_path, kMaxMidiSongBytes, info, &failure)) {
    fault = MidiFileFault(failure);
    return std::nullopt;
  }
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "%016" PRIx64 "-", PathHash(midi_path));
  char stamp[64];
  const int64_t mtime_ns = int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
  std::snprintf(stamp, sizeof stamp, "%" PRIx64 "-%" PRIx64 "-v%d", static_cast<uint64_t>(info.st_size),
                static_cast<uint64_t>(mtime_ns), kSongCompilerVersion);
  CacheNames names;
  names.prefix = prefix;
  names.base = names.prefix + stamp;
  names.song_file = cache_folder + names.base + ".tam";
  names.bad_file = cache_folder + names.base + ".bad";
  return names;
}

// The song or the remembered reason in the cache; false when it has neither. A cached song is
// used only when it is whole: a damaged one (cut short, overwritten, or no regular file at all)
// counts as none, with one trace line, so that it is compiled again and replaced.
bool FromCache(const CacheNames& names, const std::string& midi_path, MidiSongLookup& found) {
  std::vector<uint8_t> cached;
  platform::FileFailure failure;
  if (platform::ReadWholeFileInto(names.song_file, kMaxSongFileBytes, cached, &failure)) {
    const SongFileCheck check = CheckSongFile(cached);
    if (check.IsSong()) {
      found.song_file = names.song_file;
      return true;
    }
    platform::Trace("MIDI song cache: %s is damaged (%s); it is made again from %s\n", names.song_file.c_str(),
                    check.fault.c_str(), midi_path.c_str());
    return false;
  }
  if (failure.kind != platform::FileFailure::Kind::kMissing) {
    platform::Trace("MIDI song cache: %s %s; it is made again from %s\n", names.song_file.c_str(),
                    failure.Text("a song file").c_str(), midi_path.c_str());
    return false;
  }
  if (auto reason = platform::ReadWholeFile(names.bad_file, kMaxFaultBytes)) {
    found.fault.assign(reason->begin(), reason->end());
    return true;
  }
  return false;
}

}  // namespace

bool IsMidiSongPath(const std::string& path) {
  // ".midi" needs its own test, since a name with that ending does not end in ".mid".
  return EndsWithFolded(path, ".mid") || EndsWithFolded(path, ".midi") || EndsWithFolded(path, ".kar");
}

MidiSongLookup LookUpMidiSong(const std::string& midi_path, const std::string& cache_folder) {
  MidiSongLookup found;
  const std::optional<CacheNames> names = NamesOf(midi_path, cache_folder, found.fault);
  if (names && !FromCache(*names, midi_path, found)) found.needs_compiling = true;
  return found;
}

MidiSongLookup FindMidiSong(const std::string& midi_path, const std::string& cache_folder) {
  MidiSongLookup found;
  const std::optional<CacheNames> names = NamesOf(midi_path, cache_folder, found.fault);
  if (!names) return found;
  if (FromCache(*names, midi_path, found)) return found;

  found.compiled = true;
  platform::FileFailure failure;
  auto midi = platform::ReadWholeFile(midi_path, kMaxMidiSongBytes, &failure);
  if (!midi) {
    found.fault = MidiFileFault(failure);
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
