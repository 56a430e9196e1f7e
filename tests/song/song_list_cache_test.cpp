// The song list cache: a scan that lists from it lists exactly what a scan reading every file
// lists, whatever changed between the two (songs and MIDI files added, removed, rewritten in
// place at the same size, compiled songs removed or damaged), ignores and rebuilds a cache file
// that is damaged, cut or of another version, and writes nothing but that one file.
#include "song/song_list_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "platform/trace.h"
#include "song/cache_file.h"
#include "song/compile/song_compiler.h"
#include "song/instrument_list.h"
#include "song/song_entry.h"
#include "song/song_library.h"
#include "song/tam_format.h"
#include "sound/smf_builder.h"
#include "tools/tool_test_files.h"

namespace tam {
namespace {

namespace fs = std::filesystem;

// A song file titled `title` with a part on `code` of `notes` notes and the mix part.
std::vector<uint8_t> SongBytes(const std::string& title, const std::string& artist = "Artist", uint32_t code = 0x18,
                               int notes = 3) {
  TamInfo info;
  info.has_header = true;
  info.sequencer = "Seq";
  info.title = title;
  info.artist = artist;
  info.maker = "Maker";
  info.genre_index = 4;
  info.length_ms = 75'000;
  info.level = 6;
  info.ranking_flag = 1;
  info.ranking_codes = {5, 6, 7};
  std::vector<TamTrackBlock> tracks(kTrackSlots);
  tracks[0].program_code = code;
  for (size_t slot : {size_t{0}, size_t{kMixSlot}}) {
    for (int n = 0; n < notes; ++n) {
      SongEvent e;
      e.start = 768u * static_cast<uint32_t>(n);
      e.status = 0x90;
      e.note = 60;
      e.velocity = 90;
      e.player_note = 1;
      tracks[slot].events.push_back(e);
    }
  }
  return BuildTamFile(info, tracks, {'M', 'T', 'h', 'd'});
}

// A MIDI file of two parts whose title (a track name) is `title`.
std::vector<uint8_t> MidiBytes(const std::string& title, int notes = 8) {
  test::Bytes name = {0xFF, 0x03, static_cast<uint8_t>(title.size())};
  name.insert(name.end(), title.begin(), title.end());
  test::SmfBuilder builder;
  builder.Header(1, 3, 96);
  builder.Track(test::Cat({test::Event(0, name), test::Tempo(0, 500000), test::EndOfTrack(0)}));
  for (int channel : {0, 1}) {
    test::Bytes body;
    for (int i = 0; i < notes; ++i) {
      const uint8_t key = static_cast<uint8_t>(60 + i % 12 - 12 * channel);
      body = test::Cat({body, test::Event(i == 0 ? 0 : 48, {static_cast<uint8_t>(0x90 | channel), key, 100}),
                        test::Event(48, {static_cast<uint8_t>(0x80 | channel), key, 0})});
    }
    builder.Track(test::Cat({body, test::EndOfTrack(0)}));
  }
  return builder.bytes();
}

// Everything the song list shows and loads of an entry, one line each, folders included (and
// whether the file a song loads is a whole song).
void Describe(const SongEntry& folder, std::vector<std::string>& lines) {
  for (int n = 1; const SongEntry* e = NthChild(const_cast<SongEntry&>(folder), n); ++n) {
    std::ostringstream line;
    line << e->is_folder << '|' << e->path << '|' << e->song_file << '|' << e->title << '|' << e->artist << '|'
         << e->genre << '|' << e->maker << '|' << e->sequencer << '|' << e->genre_index << '|' << e->length << '|'
         << e->level << '|' << e->ranking_flag << '|' << e->ranking_code1 << e->ranking_code2 << e->ranking_code3
         << '|' << e->part_count << '|' << e->chosen_part << '|' << (e->parent == &folder) << '|'
         << (e->is_folder || ReadSongEntryFromFile(e->song_file) != nullptr);
    for (size_t slot = 0; slot < kTrackSlots; ++slot)
      line << ' ' << e->instrument[slot] << '/' << e->instrument_class[slot] << '/' << e->notes[slot];
    lines.push_back(line.str());
    if (e->is_folder) Describe(*e, lines);
  }
}

// Every file below `folder` but those below `except`, with its bytes.
std::map<std::string, std::vector<uint8_t>> FilesBelow(const std::string& folder, const std::string& except) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    const std::string path = item.path().string();
    if (!item.is_regular_file() || path.starts_with(except)) continue;
    files[path] = platform::ReadWholeFile(path).value_or(std::vector<uint8_t>{});
  }
  return files;
}

class SongListCacheScan : public ::testing::Test {
 protected:
  SongListCacheScan() {
    std::string list = "18 Nylon Guitar\n0 Grand Piano\n";
    std::FILE* stream = fmemopen(list.data(), list.size(), "r");
    instruments_.Read(stream);
    std::fclose(stream);
    context_.instruments = &instruments_;
    context_.midi_song_cache = dir_.Path("cache/songs/");
  }

  std::string Path(const std::string& relative) const { return dir_.Path("Album/" + relative); }
  std::string CacheFile() const { return dir_.Path("cache/") + SongListCache::kFileName; }
  // Writes a file of the album with a modification time of its own (`second` after a fixed
  // moment), so a rewrite is told from the file it replaces as on any disk.
  void Write(const std::string& relative, const std::vector<uint8_t>& bytes, int second = 0) {
    const std::string path = Path(relative);
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(platform::WriteFileAtomically(path, bytes));
    const timespec times[2] = {{1'700'000'000 + second, 0}, {1'700'000'000 + second, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  // The album as a scan with the cache lists it (the cache loaded, then saved), and how many of
  // its songs came from the cache.
  std::vector<std::string> ScanWithCache(size_t* from_cache = nullptr) {
    SongListCache cache(CacheFile());
    cache.Load();
    SongScanContext context = context_;
    context.list_cache = &cache;
    std::vector<std::string> lines = ScanWith(context);
    EXPECT_TRUE(cache.Save());
    if (from_cache) *from_cache = cache.Hits();
    return lines;
  }
  // The album as a scan reading every file lists it.
  std::vector<std::string> ScanReading() { return ScanWith(context_); }

  std::vector<std::string> ScanWith(const SongScanContext& context) {
    fs::create_directories(dir_.Path("Album"));
    SongEntry root;
    root.is_folder = 1;
    ScanSongFolder(root, {1, dir_.Path("Album")}, context);
    std::vector<std::string> lines;
    Describe(root, lines);
    return lines;
  }

  // The library of the first scan: song files in two folders and MIDI files beside them.
  void MakeLibrary() {
    Write("a/one.tam", SongBytes("One"));
    Write("a/two.tam", SongBytes("Two", "Other", 0x00, 5));
    Write("b/three.tam", SongBytes("Three"));
    Write("a/tune.mid", MidiBytes("Tune"));
    Write("b/other.mid", MidiBytes("Other tune", 12));
  }

  tools::testing::TempDir dir_;
  InstrumentList instruments_;
  SongScanContext context_;
};

TEST_F(SongListCacheScan, TheCachedListIsTheListOfAScanReadingEveryFileWhateverChanged) {
  MakeLibrary();
  const std::vector<std::string> first = ScanWithCache();
  ASSERT_EQ(first, ScanReading());
  ASSERT_EQ(first.size(), 8u);  // the album and its two folders, three songs, two MIDI songs
  size_t from_cache = 0;
  EXPECT_EQ(ScanWithCache(&from_cache), first);
  EXPECT_EQ(from_cache, 5u) << "an unchanged library is listed from the cache alone";

  const std::string midi_song = [&] {
    for (const auto& item : fs::directory_iterator(context_.midi_song_cache))
      if (item.path().extension() == ".tam") return item.path().string();
    return std::string();
  }();
  ASSERT_FALSE(midi_song.empty());
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"a song added", [&] { Write("b/four.tam", SongBytes("Four")); }},
      {"a song removed", [&] { fs::remove(Path("a/one.tam")); }},
      {"a song rewritten in place at the same size", [&] { Write("a/two.tam", SongBytes("Owt", "Rehto", 0x18, 5), 1); }},
      {"a folder removed", [&] { fs::remove_all(Path("b")); }},
      {"a MIDI file added", [&] { Write("a/new.mid", MidiBytes("New")); }},
      {"a MIDI file removed", [&] { fs::remove(Path("a/new.mid")); }},
      {"a MIDI file rewritten in place at the same size", [&] { Write("a/tune.mid", MidiBytes("Enut"), 2); }},
      {"the compiled songs removed from the song cache", [&] { fs::remove_all(context_.midi_song_cache); }},
      {"a compiled song damaged in place", [&] {
         for (const auto& item : fs::directory_iterator(context_.midi_song_cache)) {
           if (item.path().extension() != ".tam") continue;
           const std::vector<uint8_t> junk(fs::file_size(item.path()), 0x5A);
           platform::WriteFileAtomically(item.path().string(), junk);
         }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    platform::TraceCapture trace;  // a damaged compiled song is traced as it is made again
    const std::vector<std::string> cached = ScanWithCache();
    EXPECT_EQ(cached, ScanReading());
    // What the scan read is kept: the next scan lists it all from the cache.
    const size_t songs = static_cast<size_t>(std::count_if(cached.begin(), cached.end(),
                                                           [](const std::string& l) { return l.starts_with("0|"); }));
    EXPECT_EQ(ScanWithCache(&from_cache), cached);
    EXPECT_EQ(from_cache, songs);
  }
}

TEST_F(SongListCacheScan, ACacheFileThatIsNotWholeOrOfAnotherVersionIsIgnoredAndRebuilt) {
  MakeLibrary();
  const std::vector<std::string> truth = ScanWithCache();
  const auto valid = platform::ReadWholeFile(CacheFile());
  ASSERT_TRUE(valid);
  auto entries = DecodeSongListCache(*valid);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 5u);
  // The same files at the same stamps with other titles: were such a file taken, the list would show them.
  for (SongListCacheEntry& e : *entries) e.record.title = "Stale " + e.record.title;
  const std::vector<uint8_t> stale = EncodeSongListCache(*entries);
  ASSERT_TRUE(DecodeSongListCache(stale));
  const std::string mark = "TAMSONG-LIST-1";
  ASSERT_EQ(std::string(stale.begin(), stale.begin() + static_cast<long>(mark.size())), mark);
  const std::vector<uint8_t> body(stale.begin() + static_cast<long>(mark.size()), stale.end() - 8);
  // A well-made file of another layout, or of another song compiler (whose songs have other names).
  const auto remade = [&](const std::string& other_mark, int compiler) {
    std::vector<uint8_t> bytes = StartCacheFile(other_mark);
    std::vector<uint8_t> rest = body;
    for (int i = 0; i < 4; ++i) rest[static_cast<size_t>(i)] = static_cast<uint8_t>(uint32_t(compiler) >> (8 * i));
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    FinishCacheFile(bytes);
    return bytes;
  };
  std::vector<uint8_t> flipped = stale;
  flipped[flipped.size() / 2] ^= 0x10;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a byte changed", flipped},
      {"cut short", std::vector<uint8_t>(stale.begin(), stale.end() - 20)},
      {"cut to its mark", std::vector<uint8_t>(stale.begin(), stale.begin() + static_cast<long>(mark.size()))},
      {"empty", {}},
      {"an older layout", remade("TAMSONG-LIST-0", kSongCompilerVersion)},
      {"another song compiler", remade(mark, kSongCompilerVersion + 1)},
      {"bytes after its end", [&] { auto b = stale; b.push_back(0); return b; }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(platform::WriteFileAtomically(CacheFile(), c.bytes));
    platform::TraceCapture trace;
    EXPECT_EQ(ScanWithCache(), truth);
    EXPECT_NE(trace.Text().find("Song list cache: " + CacheFile()), std::string::npos) << trace.Text();
    // Rebuilt: the file is a whole cache again, from which the next scan lists everything.
    const auto rebuilt = platform::ReadWholeFile(CacheFile());
    ASSERT_TRUE(rebuilt);
    EXPECT_TRUE(DecodeSongListCache(*rebuilt));
    size_t from_cache = 0;
    EXPECT_EQ(ScanWithCache(&from_cache), truth);
    EXPECT_EQ(from_cache, 5u);
  }
  // The stale file itself, whole and current, is taken: the cases above fail for what they hold.
  ASSERT_TRUE(platform::WriteFileAtomically(CacheFile(), stale));
  EXPECT_NE(ScanWithCache(), truth);
}

TEST_F(SongListCacheScan, TheCacheWritesOnlyItsOwnFileAndAScanListsAllWhenItCannotBeWritten) {
  MakeLibrary();
  ScanReading();  // compiles the MIDI files
  const auto before = FilesBelow(dir_.Path(""), CacheFile());
  const std::vector<std::string> truth = ScanReading();
  EXPECT_EQ(ScanWithCache(), truth);
  EXPECT_EQ(FilesBelow(dir_.Path(""), CacheFile()), before) << "the songs and the song cache are untouched";
  struct stat info {};
  ASSERT_EQ(stat(CacheFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(ScanWithCache(), truth);
  EXPECT_EQ(FilesBelow(dir_.Path(""), CacheFile()), before);

  // A folder in the cache file's place: nothing can be written, and the list is whole all the same.
  fs::remove(CacheFile());
  fs::create_directories(CacheFile() + "/in-the-way");
  SongListCache cache(CacheFile());
  EXPECT_FALSE(cache.Load());
  SongScanContext context = context_;
  context.list_cache = &cache;
  platform::TraceCapture trace;
  EXPECT_EQ(ScanWith(context), truth);
  EXPECT_FALSE(cache.Save());
  EXPECT_TRUE(fs::is_directory(CacheFile() + "/in-the-way"));
}

TEST(SongListCacheFile, EntriesReadBackAsWrittenAndEveryCutIsRefused) {
  SongListCacheEntry song;
  song.path = "/music/Album/a.tam";
  song.stamp = {36'864, 1'700'000'000'123'456'789, 0, 0};
  song.record.song_file = song.path;
  song.record.title = "Title";
  song.record.artist = std::string(300, 'x');
  song.record.genre = "Rock";
  song.record.length = 32767;
  song.record.level = -1;
  song.record.ranking_codes = {-5, 0, 32767};
  song.record.program_code.fill(SongListRecord::kNoBlock);
  song.record.program_code[0] = 0x80000000u;
  song.record.notes[0] = 70'000;
  song.record.instrument_class[0] = 12;
  SongListCacheEntry midi = song;
  midi.path = "/music/Album/a.mid";
  midi.stamp = {1, -1, 99, 42};
  midi.record.song_file = "/cache/songs/0123-1-2-v2.tam";
  const std::vector<SongListCacheEntry> entries = {song, midi};
  const std::vector<uint8_t> bytes = EncodeSongListCache(entries);
  EXPECT_EQ(DecodeSongListCache(bytes), entries);
  EXPECT_EQ(DecodeSongListCache(EncodeSongListCache({})), std::vector<SongListCacheEntry>{});
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    ASSERT_FALSE(DecodeSongListCache(std::span(bytes).first(cut))) << cut;
  }
}

}  // namespace
}  // namespace tam
