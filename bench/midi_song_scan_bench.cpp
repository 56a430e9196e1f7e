// The song library scan of folders of Standard MIDI Files (made here: five tracks of a few
// hundred notes each, about 10 KB a file, folders of 50): 500 and 10,000 files, the first time
// (every file compiled into the song cache), again (every song read from the cache), and again
// with the song list cache the select screen keeps (Listed: one stat of each file and of its
// compiled song, no song read), each
// beside its peer in the same run, the compilation alone of the same files (read and
// MakeMidiSong, no cache): a first scan bounded by its compilation costs about as much a file
// (scan_per_file_ms against compile_per_file_ms). The select screen scans as in Deferring (the
// scan leaves the files to compile, the main thread's share) and then prepares as in Prepare
// (the worker compiles while a frame loop of 1 ms frames takes the songs; max_frame_ms is the
// longest frame, the one that lists them all). Every scan checks that it listed every file's
// song and fails when it did not. Run each in a process of its own to see its peak memory:
//   midi_song_scan_bench --benchmark_filter=First
//   midi_song_scan_bench --benchmark_filter=Cached
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "scratch_folder.h"
#include "platform/byte_io.h"
#include "results/score_table.h"
#include "select/song_preparation.h"
#include "song/compile/midi_song.h"
#include "song/song_library.h"
#include "song/song_list_cache.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFilesPerFolder = 50;
constexpr int kPreparedFiles = 500;  // the files of the Deferring and Prepare runs

// Splits the value into 7-bit groups, lowest first, then emits them in reverse with the high bit
// set on all but the last. 480 gives groups 0x60 and 0x03, written as 0x83 0x60. Five bytes hold a
// full 32-bit value, and the do-while makes zero still produce one byte.
void PutVlq(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t bytes[5];
  int n = 0;
  do {
    bytes[n++] = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value);
  while (n > 1) out.push_back(static_cast<uint8_t>(bytes[--n] | 0x80));
  out.push_back(bytes[0]);
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}
// The length is taken from the body, so a track must be complete, end marker included, before it
// is passed here. The id needs at least four characters.
void Chunk(std::vector<uint8_t>& file, const char* id, const std::vector<uint8_t>& body) {
  file.insert(file.end(), id, id + 4);
  PutU32(file, static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
}

// A format-1 file at 480 ticks a quarter: a named conductor track with a tempo, then four
// parts (melody, bass, chords, drums) of 64 bars.
std::vector<uint8_t> MidiFile(int number) {
  std::vector<uint8_t> file;
  // Format 1, five tracks, 0x01E0 = 480 ticks. The track count must match the conductor plus the
  // entries of parts.
  const std::vector<uint8_t> header = {0, 1, 0, 5, 0x01, 0xE0};
  Chunk(file, "MThd", header);
  std::vector<uint8_t> conductor;
  const std::string title = "Bench Tune " + std::to_string(number);
  // The title length is written as a single byte, which is a valid variable-length number only
  // below 128.
  conductor.insert(conductor.end(), {0x00, 0xFF, 0x03, static_cast<uint8_t>(title.size())});
  conductor.insert(conductor.end(), title.begin(), title.end());
  // Microseconds per quarter note for 90 to 149 beats a minute. At 90 this is 666,666 (0x0A2C2A),
  // which fits the three bytes of the tempo event.
  const uint32_t micros = 60'000'000u / static_cast<uint32_t>(90 + number % 60);
  conductor.insert(conductor.end(), {0x00, 0xFF, 0x51, 0x03, static_cast<uint8_t>(micros >> 16),
                                     static_cast<uint8_t>(micros >> 8), static_cast<uint8_t>(micros)});
  conductor.insert(conductor.end(), {0x00, 0xFF, 0x2F, 0x00});
  Chunk(file, "MTrk", conductor);
  struct Part {
    uint8_t channel, program, low;
    uint32_t step;  // ticks between notes
    int voices;
  };
  const Part parts[] = {{0, 73, 67, 240, 1}, {1, 33, 36, 480, 1}, {2, 0, 55, 960, 3}, {9, 0, 36, 240, 1}};
  for (const Part& part : parts) {
    std::vector<uint8_t> track = {0x00, static_cast<uint8_t>(0xC0 | part.channel), part.program};
    // A 4/4 bar is 1920 ticks, so a step of 240 gives 512 notes and the chords' 960 gives 128.
    const int notes = static_cast<int>(64 * 1920 / part.step);
    for (int i = 0; i < notes; ++i) {
      for (int v = 0; v < part.voices; ++v) {
        PutVlq(track, 0);
        track.insert(track.end(), {static_cast<uint8_t>(0x90 | part.channel),
                                   static_cast<uint8_t>(part.low + (i * 5 + v * 4 + number) % 12), 96});
      }
      for (int v = 0; v < part.voices; ++v) {
        // Only the first release carries the step; the others follow at delta zero, so a chord
        // ends together and the next begins at that tick. The pitch expression must match the
        // note-on above, or notes would be left sounding.
        PutVlq(track, v == 0 ? part.step : 0);
        track.insert(track.end(), {static_cast<uint8_t>(0x80 | part.channel),
                                   static_cast<uint8_t>(part.low + (i * 5 + v * 4 + number) % 12), 0});
      }
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    Chunk(file, "MTrk", track);
  }
  return file;
}

class MidiFolder {
 public:
  explicit MidiFolder(int files) : files_(files) {
    for (int number = 0; number < files; ++number) {
      const std::string folder = Root() + "Album/Folder" + std::to_string(number / kFilesPerFolder);
      if (number % kFilesPerFolder == 0) fs::create_directories(folder);
      const std::vector<uint8_t> midi = MidiFile(number);
      bytes_ += midi.size();
      const std::string path = folder + "/tune" + std::to_string(number % kFilesPerFolder) + ".mid";
      tam::platform::WriteFileAtomicallyUnsynced(path, midi);
      paths_.push_back(path);
    }
  }
  const std::string& Root() const { return folder_.Root(); }
  std::string Cache() const { return Root() + "cache/songs/"; }
  size_t Bytes() const { return bytes_; }
  int Files() const { return files_; }
  const std::vector<std::string>& Paths() const { return paths_; }

 private:
  tam::bench::ScratchFolder folder_{"tambala-midi-bench-"};
  int files_;
  size_t bytes_ = 0;
  std::vector<std::string> paths_;
};

// The folder of `files` MIDI files, made once.
MidiFolder& TheFolder(int files = kPreparedFiles) {
  static std::map<int, std::unique_ptr<MidiFolder>> folders;
  auto& folder = folders[files];
  if (!folder) folder = std::make_unique<MidiFolder>(files);
  return *folder;
}

// The peer of a first scan: reading and compiling the same files, nothing written. Per file.
double CompilePerFileMs(const MidiFolder& folder) {
  using Clock = std::chrono::steady_clock;
  const size_t sample = std::min<size_t>(folder.Paths().size(), 500);
  size_t made = 0;
  const auto start = Clock::now();
  for (size_t i = 0; i < sample; ++i) {
    const auto midi = tam::platform::ReadWholeFile(folder.Paths()[i], size_t{1} << 24);
    std::string fault;
    if (midi && tam::MakeMidiSong(*midi, folder.Paths()[i], {}, &fault)) ++made;
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return made == sample ? ms / static_cast<double>(sample) : -1;
}

// This is a high-water mark for the whole process, so it never falls and includes making the
// files.
long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Children are numbered from 1 and the walk stops at the first null. Folders add only their
// contents.
int CountSongs(tam::SongEntry& folder) {
  int count = 0;
  for (int n = 1; tam::SongEntry* e = tam::NthChild(folder, n); ++n) count += e->is_folder ? CountSongs(*e) : 1;
  return count;
}

// `listed`: the scan also has the song list cache the earlier scan wrote, as the select screen
// does, and every song must be taken from it.
void Scan(benchmark::State& state, bool cached, bool listed = false) {
  using Clock = std::chrono::steady_clock;
  MidiFolder& folder = TheFolder(static_cast<int>(state.range(0)));
  const std::string list_file = folder.Root() + "cache/" + tam::SongListCache::kFileName;
  tam::SongScanContext context;
  context.midi_song_cache = folder.Cache();
  std::error_code ignored;
  fs::remove_all(folder.Cache(), ignored);
  fs::remove(list_file, ignored);
  if (cached) {  // fills the caches
    tam::SongListCache list(list_file);
    if (listed) context.list_cache = &list;
    tam::ScanSongLibrary(folder.Root(), context);
    list.Save();
  }
  int songs = 0;
  size_t from_list = 0;
  double scan_ms = 0;
  for (auto _ : state) {
    if (!cached) {
      state.PauseTiming();
      fs::remove_all(folder.Cache(), ignored);
      state.ResumeTiming();
    }
    const auto start = Clock::now();
    tam::SongListCache list(list_file);
    if (listed) {
      list.Load();
      context.list_cache = &list;
    }
    auto root = tam::ScanSongLibrary(folder.Root(), context);
    if (listed) list.Save();
    scan_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    context.list_cache = nullptr;
    from_list = list.Hits();
    state.PauseTiming();
    songs = CountSongs(*root);
    state.ResumeTiming();
  }
  if (songs != folder.Files()) {
    state.SkipWithError(("listed " + std::to_string(songs) + " songs of " + std::to_string(folder.Files()) + " files").c_str());
    return;
  }
  if (listed && from_list != static_cast<size_t>(folder.Files())) {
    state.SkipWithError(("took " + std::to_string(from_list) + " songs of " + std::to_string(folder.Files()) +
                         " from the song list cache").c_str());
    return;
  }
  state.counters["songs"] = songs;
  state.counters["midi_KiB"] = static_cast<double>(folder.Bytes()) / 1024.0;
  state.counters["scan_per_file_ms"] = scan_ms / static_cast<double>(state.iterations()) / folder.Files();
  if (!cached) state.counters["compile_per_file_ms"] = CompilePerFileMs(folder);
  state.counters["peak_rss_MiB"] = static_cast<double>(PeakResidentKiB()) / 1024.0;
}

// A score folder and a shipped one, both empty.
struct ScoreFolders {
  explicit ScoreFolders(const std::string& root) {
    fs::create_directories(root + "scores");
    fs::create_directories(root + "shipped");
    table.SetDirectory(root + "scores/");
    table.SetShippedDirectory(root + "shipped/");
  }
  tam::ScoreTable table;
};

// The select screen's scan with an empty cache: it leaves every file to compile.
void BM_MidiFolderScanDeferring(benchmark::State& state) {
  MidiFolder& folder = TheFolder();
  tam::SongScanContext context;
  context.midi_song_cache = folder.Cache();
  std::error_code ignored;
  fs::remove_all(folder.Cache(), ignored);
  size_t left = 0;
  for (auto _ : state) {
    std::vector<tam::PendingMidiSong> to_compile;
    context.midi_to_compile = &to_compile;
    auto root = tam::ScanSongLibrary(folder.Root(), context);
    left = to_compile.size();
  }
  if (left != static_cast<size_t>(folder.Files())) {
    state.SkipWithError(("left " + std::to_string(left) + " files to compile of " + std::to_string(folder.Files())).c_str());
    return;
  }
  state.counters["left_to_compile"] = static_cast<double>(left);
}

// What the select screen does after that scan: the worker compiles, the frames take and list
// (each song's leader asked of a score folder without tables, as on a first run).
void BM_MidiFolderPrepare(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  MidiFolder& folder = TheFolder();
  ScoreFolders scores(folder.Root());
  tam::SongScanContext context;
  context.midi_song_cache = folder.Cache();
  context.scores = &scores.table;
  std::error_code ignored;
  int songs = 0;
  double max_frame_ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(folder.Cache(), ignored);
    std::vector<tam::PendingMidiSong> to_compile;
    context.midi_to_compile = &to_compile;
    std::unique_ptr<tam::SongEntry> root;
    root = tam::ScanSongLibrary(folder.Root(), context);
    context.midi_to_compile = nullptr;
    state.ResumeTiming();
    tam::SongPreparation preparation(std::move(to_compile), context);
    preparation.Resume();
    for (bool listed = false; !listed;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const auto start = Clock::now();
      listed = preparation.Poll();
      max_frame_ms = std::max(max_frame_ms, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    state.PauseTiming();
    songs = CountSongs(*root);
    state.ResumeTiming();
  }
  if (songs != folder.Files()) {
    state.SkipWithError(("listed " + std::to_string(songs) + " songs of " + std::to_string(folder.Files()) + " files").c_str());
    return;
  }
  state.counters["songs"] = songs;
  state.counters["max_frame_ms"] = max_frame_ms;
  state.counters["peak_rss_MiB"] = static_cast<double>(PeakResidentKiB()) / 1024.0;
}

void BM_MidiFolderScanFirst(benchmark::State& state) { Scan(state, false); }
void BM_MidiFolderScanCached(benchmark::State& state) { Scan(state, true); }
void BM_MidiFolderScanListed(benchmark::State& state) { Scan(state, true, true); }
// The frame that lists the prepared songs: `range(0)` songs in folders of 100 (their leaders
// were read as they came).
void BM_ListPreparedMidiSongs(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  tam::bench::ScratchFolder scratch("tambala-midi-list-bench-");
  tam::SongScanContext context;
  for (auto _ : state) {
    state.PauseTiming();
    tam::SongEntry root;
    root.is_folder = 1;
    std::vector<std::unique_ptr<tam::SongEntry>> folders;
    std::vector<tam::PreparedMidiSong> made(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      if (i % 100 == 0) {
        folders.push_back(std::make_unique<tam::SongEntry>());
        folders.back()->is_folder = 1;
        folders.back()->parent = &root;
      }
      auto& song = made[static_cast<size_t>(i)];
      song.entry = std::make_unique<tam::SongEntry>();
      song.entry->title = "Bench Tune " + std::to_string(i);
      song.entry->path = scratch.Root() + "tune" + std::to_string(i) + ".mid";
      song.entry->length = 60;
      song.entry->level = 3;
    }
    state.ResumeTiming();
    for (int i = 0; i < count; ++i) {
      tam::ListMidiSong(*folders[static_cast<size_t>(i / 100)], made[static_cast<size_t>(i)].entry->path,
                        std::move(made[static_cast<size_t>(i)]), context);
    }
    state.PauseTiming();
    int listed = 0;
    for (const auto& folder : folders) listed += CountSongs(*folder);
    state.ResumeTiming();
    if (listed != count) {
      state.SkipWithError(("listed " + std::to_string(listed) + " songs of " + std::to_string(count)).c_str());
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_MidiFolderScanFirst)->ArgName("files")->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MidiFolderScanFirst)->ArgName("files")->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MidiFolderScanCached)->ArgName("files")->Arg(500)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MidiFolderScanListed)->ArgName("files")->Arg(500)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MidiFolderScanDeferring)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MidiFolderPrepare)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ListPreparedMidiSongs)->Arg(500)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
