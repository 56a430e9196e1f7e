// Standard MIDI Files in the song library: listed as the songs compiled from them, kept in the
// song cache (reused while the file stays the same, made again when it changes), the player's
// own song folder merged into the program's, and the kinds of file real collections hold.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "platform/trace.h"
#include "res/temp_directory.h"
#include "settings/settings.h"
#include "song/library_folder.h"
#include "song/compile/song_compiler.h"
#include "song/midi_song_cache.h"
#include "song/song_file_check.h"
#include "song/song_library.h"
#include "song/tam_format.h"
#include "song/tam_music.h"
#include "sound/smf_builder.h"
#include "support/file_inspection.h"
#include "tools/tool_test_files.h"

namespace tam {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// --- MIDI files made here: each track a list of (delta, message) ---

struct Timed {
  // Ticks since the previous message of the same track, not since its start, so 0 puts a message
  // at the same instant as the one before it.
  uint32_t delta = 0;
  // The complete message with its status byte. The helpers below repeat the status each time and
  // do not rely on running status.
  Bytes message;
};
using Track = std::vector<Timed>;

// Track entries go in as given and the end-of-track message is added here with delta 0, so callers
// must not put one in their lists. The header takes its track count from the list.
Bytes Midi(uint16_t format, uint16_t division, const std::vector<Track>& tracks) {
  test::SmfBuilder builder;
  builder.Header(format, static_cast<uint16_t>(tracks.size()), division);
  for (const Track& track : tracks) {
    Bytes body;
    for (const Timed& t : track) body = test::Cat({body, test::Event(t.delta, t.message)});
    builder.Track(test::Cat({body, test::EndOfTrack(0)}));
  }
  return builder.bytes();
}
// A meta event's length is a variable-length number in a Standard MIDI File. It is written here as
// one byte, which holds only for texts of up to 127 bytes.
Timed Text(uint8_t type, const std::string& text, uint32_t delta = 0) {
  Bytes message = {0xFF, type, static_cast<uint8_t>(text.size())};
  message.insert(message.end(), text.begin(), text.end());
  return {delta, message};
}
// The tempo is microseconds a quarter note, stored as three bytes with the highest first: 500000
// becomes 07 A1 20, which is 120 beats a minute.
Timed TempoAt(uint32_t delta, uint32_t micros) {
  return {delta, {0xFF, 0x51, 0x03, static_cast<uint8_t>(micros >> 16), static_cast<uint8_t>(micros >> 8),
                  static_cast<uint8_t>(micros)}};
}
// `count` notes a quarter apart (at `division` ticks a quarter) on `channel`, climbing from `key`.
Track Notes(int channel, int count, int key = 60, uint16_t division = 96, Track head = {}) {
  // The events of `head` come first, and the first note has delta 0, so it starts at the tick of
  // the last head event.
  Track track = std::move(head);
  for (int i = 0; i < count; ++i) {
    // At division 96 the notes start at ticks 0, 96, 192 and end at 48, 144, 240. The key returns
    // to `key` after twelve notes, which keeps long runs inside the MIDI range. The channel is
    // OR-ed into the status byte, so it must be 0 to 15.
    track.push_back({i == 0 ? 0u : division / 2u, {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key + i % 12), 100}});
    track.push_back({division / 2u, {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key + i % 12), 0}});
  }
  return track;
}
// A two-part song named `title` (format 1).
Bytes Named(const std::string& title, int notes = 8) {
  // The first track carries just the title and the tempo. The two parts are the tracks after it,
  // on channels 0 and 1, the second with half as many notes.
  return Midi(1, 96, {{Text(0x03, title), TempoAt(0, 500000)}, Notes(0, notes), Notes(1, notes / 2, 48)});
}

// Builds a ready song file without the MIDI compiler, so a test can tell a song read from disk
// from one compiled out of a MIDI file. The MIDI data of the same title goes in as the last
// argument.
std::vector<uint8_t> SongBytes(const std::string& title) {
  TamInfo info;
  info.has_header = true;
  info.sequencer = "Seq";
  info.title = title;
  info.level = 3;
  info.length_ms = 60'000;
  std::vector<TamTrackBlock> tracks(kTrackSlots);
  // The same single note goes into the first part's slot and the mix slot. Both values are spelled
  // as size_t because a braced list in a range-for needs one element type.
  for (size_t slot : {size_t{0}, size_t{kMixSlot}}) {
    SongEvent e;
    e.status = 0x90;
    e.note = 60;
    e.velocity = 90;
    e.player_note = 1;
    tracks[slot].events.push_back(e);
  }
  return BuildTamFile(info, tracks, Named(title));
}

class MidiSongLibrary : public ::testing::Test {
 protected:
  std::string Write(const std::string& relative, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.Path(relative);
    fs::create_directories(fs::path(path).parent_path());
    platform::WriteFileAtomically(path, bytes);
    return path;
  }
  // Scans `folder` (below the test's folder) into a fresh root; the folder's entry.
  SongEntry* Scan(const std::string& folder = "Album") {
    fs::create_directories(dir_.Path(folder));
    context_.midi_song_cache = Cache();
    root_ = std::make_unique<SongEntry>();
    root_->is_folder = 1;
    ScanSongFolder(*root_, {1, dir_.Path(folder)}, context_);
    return NthChild(*root_, 1);
  }
  std::string Cache() const { return dir_.Path("cache/songs/"); }
  std::vector<std::string> CacheFiles() const { return testing_support::FileNames(Cache()); }
  static std::vector<SongEntry*> Entries(SongEntry* folder) {
    std::vector<SongEntry*> entries;
    for (int n = 1; SongEntry* e = folder ? NthChild(*folder, n) : nullptr; ++n) entries.push_back(e);
    return entries;
  }
  static std::vector<std::string> Titles(SongEntry* folder) {
    std::vector<std::string> titles;
    for (SongEntry* e : Entries(folder)) titles.push_back(e->title);
    return titles;
  }
  static SongEntry* Titled(SongEntry* folder, const std::string& title) {
    for (SongEntry* e : Entries(folder)) {
      if (e->title == title) return e;
    }
    return nullptr;
  }

  tools::testing::TempDir dir_;
  SongScanContext context_;
  std::unique_ptr<SongEntry> root_;
};

TEST_F(MidiSongLibrary, MidiFilesOfEveryNameAreListedBesideSongFilesAndADamagedOneIsLeftOutWithOneTraceLine) {
  Write("Album/alpha.mid", Named("Alpha"));
  Write("Album/SHOUT.MID", Midi(1, 96, {{TempoAt(0, 500000)}, Notes(0, 6)}));  // no name: the file name
  Write("Album/sing.kar", Midi(1, 96, {{Text(0x03, "Sing Along"), Text(0x01, "@KMIDI KARAOKE FILE")},
                                       Notes(0, 6, 60, 96, {Text(0x05, "la "), Text(0x05, "la")})}));
  Write("Album/long.midi", Named("Long Name"));
  Write("Album/damaged.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 7, 0, 1, 0, 96});  // format 7
  Write("Album/same.tam", SongBytes("Alpha"));  // the song file wins over the MIDI file of its title
  Write("Album/notes.txt", {'h', 'i'});

  platform::TraceCapture trace;
  SongEntry* album = Scan();
  // Tree order is compared too, not just membership. Alpha appears once although a MIDI file and a
  // song file both carry that title.
  EXPECT_EQ(Titles(album), (std::vector<std::string>{"Alpha", "Long Name", "SHOUT", "Sing Along"}));
  const SongEntry* alpha = Titled(album, "Alpha");
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->path, dir_.Path("Album/same.tam"));
  // A song file is its own source. For the MIDI songs below, `path` stays the MIDI file while
  // `song_file` points into the cache.
  EXPECT_EQ(alpha->song_file, alpha->path);
  for (const char* name : {"SHOUT", "Sing Along", "Long Name"}) {
    const SongEntry* song = Titled(album, name);
    ASSERT_NE(song, nullptr) << name;
    EXPECT_TRUE(IsMidiSongPath(song->path)) << song->path;
    EXPECT_TRUE(song->song_file.starts_with(Cache())) << song->song_file;
    EXPECT_EQ(song->genre, "Other") << name;
    EXPECT_GE(song->level, 1) << name;
    EXPECT_LE(song->level, 9) << name;
    // The mix part counts as a part and comes last: SHOUT has one track with notes, so 2 parts,
    // and its zero-based chosen part is 1.
    EXPECT_GE(song->part_count, 2) << name << ": a part and the mix part";
    EXPECT_EQ(song->chosen_part, song->part_count - 1) << name << ": the mix part";
  }
  const std::string line = "Not a MIDI song " + dir_.Path("Album/damaged.mid") + ": not a Standard MIDI File";
  const std::string text = trace.Text();
  const size_t at = text.find(line);
  ASSERT_NE(at, std::string::npos) << text;
  // The search resumes after the expected line, so a second mention of the file anywhere later in
  // the trace fails the test.
  EXPECT_EQ(text.find("damaged.mid", at + line.size()), std::string::npos) << "one line: " << text;
  EXPECT_EQ(text.find("notes.txt"), std::string::npos) << text;
}

TEST_F(MidiSongLibrary, TheCacheIsReusedOnTheNextScanAndMadeAgainWhenTheFileChanges) {
  const std::string midi = Write("Album/tune.mid", Named("First"));
  Write("Album/broken.mid", {'M', 'T', 'h', 'd'});
  ASSERT_EQ(Titles(Scan()), std::vector<std::string>{"First"});
  std::vector<std::string> files = CacheFiles();
  ASSERT_EQ(files.size(), 2u) << "the song of tune.mid and the reason broken.mid is none";
  // The cache also holds the record of the failed file, so the song is picked by its extension.
  const auto song = std::find_if(files.begin(), files.end(), [](const std::string& n) { return n.ends_with(".tam"); });
  ASSERT_NE(song, files.end());
  const std::string cached = Cache() + *song;

  // The next scan takes the song from the cache: a song put in its place is what is listed.
  platform::WriteFileAtomically(cached, SongBytes("From The Cache"));
  {
    platform::TraceCapture trace;
    EXPECT_EQ(Titles(Scan()), std::vector<std::string>{"From The Cache"});
    EXPECT_TRUE(trace.Contains("Not a MIDI song " + dir_.Path("Album/broken.mid"))) << "the remembered reason";
  }
  // Same names as before: neither the reuse nor the remembered failure added or removed a cache
  // file.
  EXPECT_EQ(CacheFiles(), files);

  // A damaged song in the cache is made again.
  platform::WriteFileAtomically(cached, std::vector<uint8_t>{'x'});
  EXPECT_EQ(Titles(Scan()), std::vector<std::string>{"First"});

  // A changed file (other bytes, another time) is compiled again and its old song goes.
  Write("Album/tune.mid", Named("Second", 12));
  // The access time is left alone and the modification time is set to a fixed second. Two writes
  // in quick succession could otherwise carry the same timestamp.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, midi.c_str(), times, 0), 0);
  EXPECT_EQ(Titles(Scan()), std::vector<std::string>{"Second"});
  const std::vector<std::string> after = CacheFiles();
  // Still two: the new song and the reason kept for broken.mid. The new song has a different file
  // name, which is why the old name can be checked for absence.
  EXPECT_EQ(after.size(), 2u);
  EXPECT_EQ(std::count(after.begin(), after.end(), *song), 0) << "the old song is removed";
}

// After an update of the compiler (another default part, ...) the songs it made before are
// made again: the cache's names hold the compiler's version, and the entries of the same file
// under the names of earlier compilers (without a version, or an older one) are not used and go.
TEST_F(MidiSongLibrary, SongsAnEarlierCompilerCachedAreMadeAgainAndTheirEntriesGo) {
  Write("Album/tune.mid", Named("Now"));
  ASSERT_EQ(Titles(Scan()), std::vector<std::string>{"Now"});
  const std::vector<std::string> files = CacheFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0];
  // "<path hash>-<size>-<nanoseconds>" names the file's version; what follows, the compiler's.
  const size_t size_dash = name.find('-');
  const size_t time_dash = name.find('-', size_dash + 1);
  ASSERT_NE(time_dash, std::string::npos) << name;
  const std::string file_version = name.substr(0, name.find_first_of("-.", time_dash + 1));
  const std::vector<std::string> earlier = {file_version + ".tam",
                                            file_version + "-v" + std::to_string(kSongCompilerVersion - 1) + ".tam"};
  fs::remove(Cache() + name);
  for (const std::string& old : earlier) platform::WriteFileAtomically(Cache() + old, SongBytes("Compiled Before"));

  EXPECT_EQ(Titles(Scan()), std::vector<std::string>{"Now"});
  EXPECT_EQ(CacheFiles(), files) << "the song made now, and no earlier one";
}

TEST_F(MidiSongLibrary, ThePlayersOwnAlbumIsScannedAfterTheProgramsAndMergedIntoIt) {
  Write("program/Album/Classics/ours.tam", SongBytes("Ours"));
  Write("program/Album/top.tam", SongBytes("Top"));
  // The folder differs from the program's Classics only in case. The two must merge into one entry
  // that keeps the program's spelling.
  Write("user/Album/classics/theirs.mid", Named("Theirs"));
  Write("user/Album/Mine/mine.mid", Named("Mine"));
  Write("user/Album/own.tam", SongBytes("Own"));
  Write("user/Album/top.mid", Named("Top"));  // the program's song of that title stays
  // This test calls the library scan directly and not the fixture's Scan, so it has to set the
  // cache directory itself.
  context_.midi_song_cache = Cache();
  context_.user_album = dir_.Path("user/Album");
  auto root = ScanSongLibrary(dir_.Path("program/"), context_);
  SongEntry* album = NthChild(*root, 1);
  ASSERT_NE(album, nullptr);
  EXPECT_EQ(NthChild(*root, 2), nullptr) << "one album";
  EXPECT_EQ(Titles(album), (std::vector<std::string>{"Classics", "Mine", "Own", "Top"}));
  EXPECT_EQ(Titles(Titled(album, "Classics")), (std::vector<std::string>{"Ours", "Theirs"}));
  EXPECT_EQ(Titles(Titled(album, "Mine")), std::vector<std::string>{"Mine"});
  EXPECT_EQ(Titled(album, "Top")->path, dir_.Path("program/Album/top.tam"));
}

TEST_F(MidiSongLibrary, TheFilesRealCollectionsHoldAllBecomePlayableSongs) {
  // Format 0: every channel on the one track.
  Track format0 = {Text(0x03, "One Track"), TempoAt(0, 600000), {0, {0xC0, 40}}, {0, {0xC1, 33}}};
  // Three channels sound together in each step: notes start on one tick, stop 48 ticks later, and
  // the next step follows after another 48. Channels 0, 1 and 9 make the three parts expected
  // below.
  for (int i = 0; i < 8; ++i) {
    format0.push_back({i == 0 ? 0u : 48u, {0x90, static_cast<uint8_t>(60 + i), 90}});
    format0.push_back({0, {0x91, static_cast<uint8_t>(40 + i), 90}});
    format0.push_back({0, {0x99, 36, 90}});
    format0.push_back({48, {0x80, static_cast<uint8_t>(60 + i), 0}});
    format0.push_back({0, {0x81, static_cast<uint8_t>(40 + i), 0}});
    format0.push_back({0, {0x89, 36, 0}});
  }
  // Many tempo changes: one every note.
  Track tempos = {Text(0x03, "Rubato")};
  // The tempo runs from 300000 up to 930000 microseconds a quarter over 64 changes. The melody has
  // 32 notes, so the later changes fall after its last note.
  for (int i = 0; i < 64; ++i) tempos.push_back(TempoAt(i == 0 ? 0 : 96, 300000 + 10000 * static_cast<uint32_t>(i)));
  // More than 16 parts: 18 channels-and-tracks, the first two with a single note.
  std::vector<Track> many = {{Text(0x03, "Crowd")}};
  // Channel 9 is replaced by 0 to keep drums out. Channel 0 then occurs on three tracks, yet each
  // track and channel pair is its own part, giving 18. The two single-note tracks are the ones to
  // drop, which leaves 16.
  for (int t = 0; t < 18; ++t) many.push_back(Notes(t % 16 == 9 ? 0 : t % 16, t < 2 ? 1 : 4, 50 + t));
  struct Case {
    const char* name;
    Bytes bytes;
    const char* title;
    int parts;  // choosable parts
  };
  const std::vector<Case> cases = {
      {"format0.mid", Midi(0, 96, {format0}), "One Track", 3},
      {"lyrics.kar", Midi(1, 96, {{Text(0x03, "Words"), Text(0x01, "a text"), Text(0x05, "lyric")},
                                  Notes(0, 8, 60, 96, {Text(0x05, "la"), Text(0x01, "verse")})}), "Words", 1},
      // 25 frames a second, 40 ticks a frame: 1000 ticks a second.
      {"smpte.mid", Midi(1, static_cast<uint16_t>((0xE7 << 8) | 40), {{Text(0x03, "Clockwork")}, Notes(0, 8, 60, 500)}),
       "Clockwork", 1},
      {"tempos.mid", Midi(1, 96, {tempos, Notes(0, 32)}), "Rubato", 1},
      {"drums.mid", Midi(1, 96, {{Text(0x03, "Beat")}, Notes(9, 16, 36)}), "Beat", 1},
      {"many.mid", Midi(1, 96, many), "Crowd", 16},
  };
  for (const Case& c : cases) Write(std::string("Album/") + c.name, c.bytes);
  platform::TraceCapture trace;
  SongEntry* album = Scan();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SongEntry* song = Titled(album, c.title);
    ASSERT_NE(song, nullptr) << trace.Text();
    // The mix part is taken off, since `parts` counts only what a player can choose besides it.
    EXPECT_EQ(song->part_count - 1, c.parts);
    EXPECT_GT(song->notes[kMixSlot], 0) << "the mix part has notes to play";
    // The shortest case is many.mid: its last note ends at tick 336, or 3.5 quarters, which is
    // 1.75 seconds at the default tempo of 120.
    EXPECT_GT(song->length, 3) << "seconds: the file's length + 3";
  }
  EXPECT_TRUE(trace.Contains("MIDI song " + dir_.Path("Album/many.mid") +
                             ": 18 parts (track and channel pairs with notes); the 16 with the most notes are kept"))
      << trace.Text();
}

TEST_F(MidiSongLibrary, AScanThatLeavesTheCompilingListsLaterWhatACompilingScanLists) {
  Write("Album/first.tam", SongBytes("Alpha"));
  Write("Album/a.mid", Named("Alpha"));  // a song file of its title is listed
  Write("Album/b.mid", Named("Beta"));
  Write("Album/c.mid", Named("Beta", 12));  // after b.mid: not listed
  Write("Album/d.mid", {'M', 'T', 'h', 'd'});
  Write("Album/Sub/e.mid", Named("Epsilon"));
  const std::vector<std::string> album_titles = {"Sub", "Alpha", "Beta"};

  struct Case {
    const char* what;
    std::function<void()> before;       // what the cache holds for the scan
    std::vector<std::string> waiting;   // the files left to compile, in scan order
    std::vector<std::string> at_once;   // the album's list right after the scan
  };
  auto forget = [&](const std::string& relative) {
    const MidiSongLookup cached = LookUpMidiSong(dir_.Path(relative), Cache());
    ASSERT_TRUE(cached.song_file) << relative;
    fs::remove(*cached.song_file);
  };
  // What a power loss can leave of a song written without waiting for the disk.
  auto empty = [&](const std::string& relative) {
    platform::WriteFileAtomically(*LookUpMidiSong(dir_.Path(relative), Cache()).song_file, std::vector<uint8_t>{});
  };
  const std::vector<Case> cases = {
      {"an empty cache: nothing is compiled", [] {}, {"e.mid", "a.mid", "b.mid", "c.mid", "d.mid"}, {"Sub", "Alpha"}},
      {"every song cached: nothing waits", [] {}, {}, album_titles},
      {"b.mid's song gone: it and every file after it wait", [&] { forget("Album/b.mid"); },
       {"b.mid", "c.mid", "d.mid"}, {"Sub", "Alpha"}},
      {"e.mid's song left empty: it waits first", [&] { empty("Album/Sub/e.mid"); },
       {"e.mid", "a.mid", "b.mid", "c.mid", "d.mid"}, {"Sub", "Alpha"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    const std::vector<std::string> cache_before = CacheFiles();
    std::vector<PendingMidiSong> waiting;
    context_.midi_to_compile = &waiting;
    SongEntry* album = Scan();
    context_.midi_to_compile = nullptr;
    EXPECT_EQ(CacheFiles(), cache_before) << "the scan writes nothing";
    std::vector<std::string> names;
    for (const PendingMidiSong& w : waiting) names.push_back(LastPathPart(w.path));
    EXPECT_EQ(names, c.waiting);
    EXPECT_EQ(Titles(album), c.at_once);

    platform::TraceCapture trace;
    for (PendingMidiSong& w : waiting) {
      ListMidiSong(*w.folder, w.path, PrepareMidiSong(w.path, Cache(), nullptr, MidiCompile::kNow), context_);
    }
    EXPECT_EQ(Titles(album), album_titles);
    EXPECT_EQ(Titles(Titled(album, "Sub")), std::vector<std::string>{"Epsilon"});
    EXPECT_EQ(Titled(album, "Beta")->path, dir_.Path("Album/b.mid"));
    EXPECT_EQ(Titled(album, "Alpha")->path, dir_.Path("Album/first.tam"));
    const bool d_waited = std::find(names.begin(), names.end(), "d.mid") != names.end();
    EXPECT_EQ(trace.Contains("Not a MIDI song " + dir_.Path("Album/d.mid")), d_waited) << trace.Text();
  }
}

TEST_F(MidiSongLibrary, WhatWaitsBelowAFolderTheScanDropsGoesWithIt) {
  Write("Album/Pack/one.mid", Named("One"));
  Write("Album/pack/two.mid", Named("Two"));  // "pack" is refused beside "Pack", scanned, and dropped
  std::vector<PendingMidiSong> waiting;
  context_.midi_to_compile = &waiting;
  SongEntry* album = Scan();
  EXPECT_EQ(Titles(album), std::vector<std::string>{"Pack"});
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_EQ(waiting[0].path, dir_.Path("Album/Pack/one.mid"));
  EXPECT_EQ(waiting[0].folder, Titled(album, "Pack"));
}

TEST_F(MidiSongLibrary, ADamagedCachedSongIsMadeAgainWhereverItIsMet) {
  const std::string midi = Write("Album/tune.mid", Named("Tune"));
  const MidiSongLookup first = FindMidiSong(midi, Cache());
  ASSERT_TRUE(first.song_file) << first.fault;
  const std::string cached = *first.song_file;
  const auto good = platform::ReadWholeFile(cached);
  ASSERT_TRUE(good);
  // The directory's count as a damaged entry was found holding it.
  std::vector<uint8_t> huge_count = *good;
  for (int i = 0; i < 4; ++i) huge_count[static_cast<size_t>(i)] = static_cast<uint8_t>(1612434668u >> (8 * i));
  std::mt19937 random(5);
  std::vector<uint8_t> garbage(good->size());
  for (uint8_t& b : garbage) b = static_cast<uint8_t>(random());
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;  // what the cache entry holds
    bool fifo = false;           // a FIFO in its place instead
  } cases[] = {
      {"truncated", std::vector<uint8_t>(good->begin(), good->begin() + static_cast<long>(good->size() / 2))},
      {"a huge member count", huge_count},
      {"garbage", garbage},
      {"empty", {}},
      {"a FIFO", {}, true},
  };
  const auto damage = [&cached](const auto& c) {
    std::filesystem::remove(cached);
    if (c.fifo) ASSERT_EQ(mkfifo(cached.c_str(), 0600), 0);
    else platform::WriteFileAtomically(cached, c.bytes);
  };
  const auto whole_again = [&cached, &good]() {
    const auto bytes = platform::ReadWholeFile(cached);
    return bytes && CheckSongFile(*bytes).IsSong() && *bytes == *good;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Asked for by path (the command line): compiled again, with one trace line.
    damage(c);
    {
      platform::TraceCapture trace;
      const MidiSongLookup song = FindMidiSong(midi, Cache());
      ASSERT_TRUE(song.song_file) << song.fault;
      EXPECT_EQ(*song.song_file, cached);
      EXPECT_TRUE(song.compiled);
      EXPECT_TRUE(whole_again());
      EXPECT_TRUE(trace.Contains("MIDI song cache: " + cached + " ")) << trace.Text();
      EXPECT_TRUE(trace.Contains("; it is made again from " + midi + "\n")) << trace.Text();
    }
    // Met by the library's scan: listed as the song.
    damage(c);
    SongEntry* album = Scan();
    SongEntry* listed = Titled(album, "Tune");
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->song_file, cached);
    EXPECT_TRUE(whole_again());
    // Met when the listed song is loaded to be played (damaged since the scan): it loads.
    damage(c);
    res::TempDirectory temp;
    Settings settings;
    SongServices services;
    services.temp_dir = temp.Path();
    services.midi_song_cache = Cache();
    std::string handed_to_engine;
    services.load_music = [&handed_to_engine](const std::string& path, std::string*) {
      handed_to_engine = path;
      return true;
    };
    CTamMusic music(settings, std::move(services));
    music.song_entry = listed;
    ASSERT_TRUE(music.LoadSong()) << music.LoadFault();
    EXPECT_EQ(music.title, "Tune");
    EXPECT_EQ(music.part_count, 3);
    ASSERT_TRUE(music.OpenSongMidi()) << music.LoadFault();
    const auto midi_member = platform::ReadWholeFile(handed_to_engine);
    ASSERT_TRUE(midi_member);
    EXPECT_EQ(CheckSongFile(*good).midi.size(), midi_member->size());
    EXPECT_TRUE(whole_again());
  }
}

}  // namespace
}  // namespace tam
