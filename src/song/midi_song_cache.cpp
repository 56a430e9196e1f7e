#include "song/midi_song_cache.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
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

}  // namespace

bool IsMidiSongPath(const std::string& path) {
  return EndsWithFolded(path, ".mid") || EndsWithFolded(path, ".midi") || EndsWithFolded(path, ".kar");
}

MidiSongLookup FindMidiSong(const std::string& midi_path, const std::string& cache_folder) {
  MidiSongLookup found;
  struct stat info {};
  platform::FileFailure failure;
  if (!platform::StatRegularFile(midi_path, kMaxMidiSongBytes, info, &failure)) {
    found.fault = MidiFileFault(failure);
    return found;
  }
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "%016" PRIx64 "-", PathHash(midi_path));
  char stamp[64];
  const int64_t mtime_ns = int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
  std::snprintf(stamp, sizeof stamp, "%" PRIx64 "-%" PRIx64, static_cast<uint64_t>(info.st_size),
                static_cast<uint64_t>(mtime_ns));
  const std::string base = std::string(prefix) + stamp;
  const std::string song_file = cache_folder + base + ".tam";
  const std::string bad_file = cache_folder + base + ".bad";

  // A cached song is used only when it is whole: a damaged one (cut short, overwritten, or
  // no file at all) is compiled again and replaced.
  std::vector<uint8_t> cached;
  if (platform::ReadWholeFileInto(song_file, kMaxSongFileBytes, cached, &failure)) {
    const SongFileCheck check = CheckSongFile(cached);
    if (check.IsSong()) {
      found.song_file = song_file;
      return found;
    }
    platform::Trace("MIDI song cache: %s is damaged (%s); it is made again from %s\n", song_file.c_str(),
                    check.fault.c_str(), midi_path.c_str());
  } else if (failure.kind != platform::FileFailure::Kind::kMissing) {
    platform::Trace("MIDI song cache: %s %s; it is made again from %s\n", song_file.c_str(),
                    failure.Text("a song file").c_str(), midi_path.c_str());
  } else if (auto reason = platform::ReadWholeFile(bad_file, kMaxFaultBytes)) {
    found.fault.assign(reason->begin(), reason->end());
    return found;
  }

  found.compiled = true;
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
    platform::WriteFileAtomically(bad_file, reason);  // when it fails, the next scan tries again
    RemoveOtherVersions(cache_folder, prefix, base + ".bad", base + ".bad");
    return found;
  }
  found.warnings = song->compiled.warnings;
  if (!platform::WriteFileAtomically(song_file, song->file)) {
    found.fault = "its song cannot be written to " + cache_folder;
    return found;
  }
  RemoveOtherVersions(cache_folder, prefix, base + ".tam", base + ".tam");
  found.song_file = song_file;
  return found;
}

}  // namespace tam
