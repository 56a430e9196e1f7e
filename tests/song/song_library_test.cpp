/*
 * Builds small song files in a temporary album folder, scans it, and checks the resulting tree of
 * entries and the trace lines. A SongSpec becomes bytes through SongBytes(), the fixture writes
 * them below Album, and Scan() returns the Album entry, which Titles() and NthChild() walk. Files,
 * links, permissions and context_ have to be in place before Scan(), and a TraceCapture has to be
 * open by then, because the scan does its work in that one call. For faulty files, InfoOf() and
 * Container() take a good song apart and repack it with a member changed. The last tests work
 * without the fixture.
 */
#include "song/song_library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/trace.h"
#include "res/pack_writer.h"
#include "results/score_table.h"
#include "song/instrument_list.h"
#include "song/library_folder.h"
#include "support/permission_checks.h"
#include "tools/tool_test_files.h"

namespace tam {
namespace {

namespace fs = std::filesystem;

// The defaults describe a song the scan accepts, so a test states just what it wants to differ.
// The setters change the object and return it, which lets a spec be built and passed to Song() in
// one expression.
struct SongSpec {
  std::string title = "Title";
  std::string artist = "Artist";
  std::string genre_text;
  int genre_index = 2;
  uint32_t length_ms = 61'500;
  int16_t level = 4;
  bool header = true;
  // The position in this list is the track slot: slot 0 gets three notes, slot 1 a code but no
  // notes, slot 2 two notes. A spec may not name more than kTrackSlots parts, as SongBytes()
  // indexes its blocks without a check.
  std::vector<std::pair<uint32_t, int>> parts = {{0x00, 3}, {0x18, 0}, {0x80000000u, 2}};  // code, notes

  // The comma operator does the assignment first and then yields *this as the returned reference.
  SongSpec& Artist(std::string text) { return artist = std::move(text), *this; }
  SongSpec& Genre(std::string text, int index) { return genre_text = std::move(text), genre_index = index, *this; }
  SongSpec& Length(uint32_t ms) { return length_ms = ms, *this; }
  SongSpec& Level(int16_t value) { return level = value, *this; }
  SongSpec& WithoutHeader() { return header = false, *this; }
};
SongSpec Titled(std::string title) {
  SongSpec spec;
  spec.title = std::move(title);
  return spec;
}

// The folder with one trailing '/'.
std::string Folder(const tools::testing::TempDir& dir) {
  // dir.Path("") may come with or without the slash, so it is added just when absent and never
  // doubled.
  std::string path = dir.Path("");
  if (path.back() != '/') path += '/';
  return path;
}

std::vector<uint8_t> SongBytes(const SongSpec& spec) {
  TamInfo info;
  info.has_header = spec.header;
  info.sequencer = "Seq";
  info.title = spec.title;
  info.artist = spec.artist;
  info.genre_text = spec.genre_text;
  info.maker = "Maker";
  info.genre_index = static_cast<int16_t>(spec.genre_index);
  info.length_ms = spec.length_ms;
  info.level = spec.level;
  info.ranking_flag = 1;
  info.ranking_codes = {5, 6, 7};
  // The full set of slots is written whatever the spec holds; those past spec.parts keep a default
  // block with no events.
  std::vector<TamTrackBlock> tracks(kTrackSlots);
  for (size_t i = 0; i < spec.parts.size(); ++i) {
    tracks[i].program_code = spec.parts[i].first;
    for (int n = 0; n < spec.parts[i].second; ++n) {
      SongEvent e;
      // Notes start 768 apart, so note 0 is at 0, note 1 at 768 and note 2 at 1536.
      e.start = 768u * static_cast<uint32_t>(n);
      e.status = 0x90;
      e.note = 60;
      e.velocity = 90;
      tracks[i].events.push_back(e);
    }
  }
  // Four bytes are enough for the music member here: the scan lists such songs, so it looks at the
  // signature and does not need a playable file.
  return BuildTamFile(info, tracks, {'M', 'T', 'h', 'd'});
}

class SongLibraryScan : public ::testing::Test {
 protected:
  std::string Album() const { return dir_.Path("Album"); }
  std::string Make(const std::string& relative) {
    const std::string path = dir_.Path("Album/" + relative);
    fs::create_directories(path);
    return path;
  }
  std::string Song(const std::string& relative, const SongSpec& spec = {}) {
    return WriteFile(relative, SongBytes(spec));
  }
  // Creates the parent folders first, since opening a stream does not. The temporary stream closes
  // at the end of its statement, so the bytes are in the file before a scan can follow.
  std::string WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_.Path("Album/" + relative);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // Scans the album below a fresh root; the Album entry.
  SongEntry* Scan() {
    // A test that wrote no file still gets an existing, empty album.
    fs::create_directories(Album());
    root_ = std::make_unique<SongEntry>();
    root_->is_folder = 1;
    // Standard output is held back during the scan alone; the capture has to be ended below before
    // another can start.
    testing::internal::CaptureStdout();
    ScanSongFolder(*root_, {1, Album()}, context_);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a scan prints nothing";
    return NthChild(*root_, 1);
  }
  static std::vector<std::string> Titles(SongEntry* folder) {
    std::vector<std::string> titles;
    // Children are numbered from 1 and the first null ends the list. A null folder gives an empty
    // list, so a missing album shows up as a failed comparison and not as a crash.
    for (int n = 1; SongEntry* e = folder ? NthChild(*folder, n) : nullptr; ++n) titles.push_back(e->title);
    return titles;
  }

  tools::testing::TempDir dir_;
  // Starts out with its defaults; a test sets the fields it is about. The pointers and callbacks
  // put in here refer to locals of the test, which must outlive the Scan() call.
  SongScanContext context_;
  std::unique_ptr<SongEntry> root_;
};

TEST_F(SongLibraryScan, FolderHoldingFoldersAndSongsListsFoldersFirstIgnoringCase) {
  Make("B");
  Make("a");
  Song("one.tam", Titled("Zeta"));
  Song("two.tam", Titled("alpha"));
  SongEntry* album = Scan();
  ASSERT_NE(album, nullptr);
  EXPECT_EQ(album->title, "Album");
  EXPECT_EQ(album->path, Album());
  EXPECT_EQ(album->is_folder, 1);
  EXPECT_EQ(album->parent, root_.get());
  // A comparison by byte value would put "B" before "a" and "Zeta" before "alpha", so these names
  // tell the two orders apart.
  EXPECT_EQ(Titles(album), (std::vector<std::string>{"a", "B", "alpha", "Zeta"}));
  EXPECT_EQ(NthChild(*root_, 2), nullptr);  // the album is the root's only entry
}

// Titles that differ just in case count as the same. The entry kept is the one of x1.tam, in its
// own spelling, and the rule stops at the folder's border.
TEST_F(SongLibraryScan, SameTitleInOneFolderIsListedOnce) {
  Song("x1.tam", Titled("Song"));
  Song("x2.tam", Titled("SONG"));
  Song("sub/x3.tam", Titled("SONG"));  // another folder: listed there
  SongEntry* album = Scan();
  EXPECT_EQ(Titles(album), (std::vector<std::string>{"sub", "Song"}));
  EXPECT_EQ(NthChild(*album, 2)->path, Album() + "/x1.tam");
  EXPECT_EQ(Titles(NthChild(*album, 1)), (std::vector<std::string>{"SONG"}));
}

TEST_F(SongLibraryScan, OnlyNamesEndingInTamAreRead) {
  struct Case {
    const char* name;
    bool listed;
  };
  const Case cases[] = {
      {"upper.TAM", true}, {"mixed.Tam", true}, {"plain.tam", true}, {"backup.tam.bak", false},
      {"song.mid", false}, {"song.tamx", false}, {"notam", true},  // the last three characters decide
  };
  // Each file carries its own name as its title, so the list of titles tells directly which files
  // were read.
  for (const Case& c : cases) Song(c.name, Titled(c.name));
  const auto titles = Titles(Scan());
  for (const Case& c : cases) {
    EXPECT_EQ(std::count(titles.begin(), titles.end(), c.name), c.listed ? 1 : 0) << c.name;
  }
}

TEST_F(SongLibraryScan, SongFieldsComeFromTheFile) {
  InstrumentList instruments;
  std::string list = "18 Nylon Guitar\n0 Grand Piano\n";
  // The stream reads straight from the string's buffer, so `list` has to stay alive and unchanged
  // until fclose().
  std::FILE* stream = fmemopen(list.data(), list.size(), "r");
  instruments.Read(stream);
  std::fclose(stream);
  context_.instruments = &instruments;
  // 61'999 ms tells cutting off from rounding: 61'999 / 1000 is 61, plus 3 gives 64, while
  // rounding to 62 would give 65.
  Song("with_header.tam", Titled("Header").Genre("", 3).Length(61'999).Level(7));
  Song("plain.tam", Titled("Plain").Genre("Folk", 2).WithoutHeader());
  SongEntry* album = Scan();
  ASSERT_EQ(Titles(album), (std::vector<std::string>{"Header", "Plain"}));

  const SongEntry& a = *NthChild(*album, 1);
  EXPECT_EQ(a.is_folder, 0);
  EXPECT_EQ(a.parent, album);
  EXPECT_EQ(a.path, Album() + "/with_header.tam");
  EXPECT_EQ(a.artist, "Artist");
  EXPECT_EQ(a.maker, "Maker");
  EXPECT_EQ(a.sequencer, "Seq");
  EXPECT_EQ(a.genre, "Rock");  // empty genre text: the table's name
  EXPECT_EQ(a.genre_index, 3);
  EXPECT_EQ(a.length, 64);  // 61 999 ms / 1000 + 3
  EXPECT_EQ(a.level, 7);
  EXPECT_EQ(a.ranking_flag, 1);
  EXPECT_EQ(a.ranking_code1, 5);
  EXPECT_EQ(a.ranking_code2, 6);
  EXPECT_EQ(a.ranking_code3, 7);
  EXPECT_EQ(a.instrument[0], 1);    // code 0: the second line of the list
  EXPECT_EQ(a.instrument[1], 0);    // code 0x18
  EXPECT_EQ(a.instrument[2], 236);  // drums: not in the list
  EXPECT_EQ(a.instrument[3], 1);    // an empty block still has its code (0)
  EXPECT_EQ(a.instrument_class[2], 12);
  EXPECT_EQ(a.notes[0], 3);
  EXPECT_EQ(a.notes[1], 0);
  EXPECT_EQ(a.notes[2], 2);
  // Matches the two slots with notes (3 in slot 0, 2 in slot 2); slot 1 has a code but no notes.
  EXPECT_EQ(a.part_count, 2);
  EXPECT_EQ(a.chosen_part, 1);
  EXPECT_EQ(a.cursor, 0);
  EXPECT_EQ(a.children, nullptr);
  // chosen_part 1 leads to instrument[1], which is 0, and index 0 is the first line of the list
  // read above.
  EXPECT_EQ(ChosenInstrumentName(a, instruments), "Nylon Guitar");  // the mix part, slot 1

  const SongEntry& b = *NthChild(*album, 2);
  // SongBytes() set "Seq" for this song too; without the header the entry says "Unknown" instead.
  EXPECT_EQ(b.sequencer, "Unknown");
  EXPECT_EQ(b.genre, "Folk");
  EXPECT_EQ(b.title, "Plain");
}

// A song file of its two members as given.
std::vector<uint8_t> Container(const std::vector<uint8_t>& info, const std::vector<uint8_t>& midi,
                               std::vector<res::PackMember> extra = {}) {
  // The directory counts one entry more than the members given: these two make the 3 a song file
  // must have, and one extra makes the 4 that is refused.
  std::vector<res::PackMember> members = {{"inf", info}, {"mid", midi}};
  members.insert(members.end(), extra.begin(), extra.end());
  std::vector<uint8_t> out;
  res::BuildContainer(members, 16, out);
  return out;
}

// The info member of a song file (from offset 64 to the "mid" member).
std::vector<uint8_t> InfoOf(const std::vector<uint8_t>& song) {
  // Reads the second directory entry's offset, lowest byte first: a 4-byte count and a 20-byte
  // first entry put it at 24. The top byte is widened before the shift, because a byte of 0x80 or
  // more shifted by 24 would not fit a signed int.
  const uint32_t mid = static_cast<uint32_t>(song[24] | (song[25] << 8) | (song[26] << 16)) | (uint32_t{song[27]} << 24);
  // The directory takes 4 + 3 * 20 = 64 bytes, which is where the info member begins. Nothing is
  // checked here, so the input has to be a well-formed song file.
  return std::vector<uint8_t>(song.begin() + 64, song.begin() + mid);
}

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  // The standard fixes the output of mt19937 for a given seed, so a case built from random bytes
  // is the same on each run and platform.
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

TEST_F(SongLibraryScan, FilesThatCannotBeSongsAreLeftOutWithOneTraceLine) {
  // A sound MThd chunk of 14 bytes, so that the cases using it fail for their info member or their
  // directory and not for their music.
  const std::vector<uint8_t> midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 3, 0};
  const std::vector<uint8_t> whole = SongBytes(Titled("Whole"));
  const std::vector<uint8_t> info = InfoOf(whole);
  SongSpec no_parts = Titled("None");
  no_parts.parts.clear();
  std::vector<uint8_t> cut_events = info;
  // The 14 slots after part 2 hold no events and take 22 bytes each. Removing those 308 bytes
  // leaves the end of part 2's last event, and 6 more bytes cut into it. A change of the block
  // size or the slot count has to be followed here.
  cut_events.resize(info.size() - 22 * 14 - 6);  // 6 bytes into the last event of part 2
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    // The start of the expected message, not the whole: for random bytes the rest depends on the
    // data, so just "its directory lists " or "its " is given.
    const char* fault;
  } cases[] = {
      {"random.tam", RandomBytes(50 * 1024, 7), "its directory lists "},
      {"empty.tam", {}, "too short for a song file"},
      {"tiny.tam", {1, 2, 3}, "too short for a song file"},
      {"cut.tam", std::vector<uint8_t>(whole.begin(), whole.begin() + 64 + 5 + 1 + 64 + 4 + 6 + 3), "it is cut short"},
      {"four_members.tam", Container(info, midi, {{"end", {}}}), "its directory lists 4 members, not 3"},
      {"renamed.tam", Container(info, midi) /* patched below */, "its directory does not list the members inf and mid"},
      {"no_music.tam", Container(info, {}), "its music member is empty"},
      {"not_midi.tam", Container(info, {'R', 'I', 'F', 'X', 0, 0}), "its music member is not a Standard MIDI File"},
      {"random_info.tam", Container(RandomBytes(4000, 11), midi), "its "},
      {"short_info.tam", Container(std::vector<uint8_t>(info.begin(), info.begin() + 100), midi), "its info block is cut short"},
      {"control.tam", SongBytes(Titled("Line\nbreak")), "its info texts hold control characters"},
      {"genre.tam", SongBytes(Titled("Genre").Genre("", 10)), "its genre index 10 is outside 0..9"},
      {"level.tam", SongBytes(Titled("Level").Level(-1)), "its level -1 is outside 0..99"},
      {"silent.tam", SongBytes(no_parts), "it holds no parts"},
      {"cut_part.tam", Container(cut_events, midi), "its part 2 is cut short"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = c.bytes;
    // Index 28 is the first letter of the second name: 4 bytes of count, 20 of the first entry,
    // then 4 of the second entry's offset.
    if (std::string(c.name) == "renamed.tam") bytes[4 + 20 + 4] = 'x';  // "mid" becomes "xid"
    WriteFile(c.name, bytes);
  }
  Song("whole.tam", Titled("Whole"));
  // Sits on the upper ends of the ranges the refused files overstep: level 99 of 0..99 and genre
  // index 9 of 0..9. It has to be listed without a trace line.
  Song("plain.tam", Titled("Plain").WithoutHeader().Length(0xFFFFFFFF).Level(99).Genre("", 9));
  const std::string missing = Album() + "/gone.tam";
  fs::create_symlink(dir_.Path("nowhere.tam"), missing);  // cannot be opened: skipped silently
  fs::create_directory(Album() + "/folder.tam");          // a folder with the extension: a folder
  ASSERT_EQ(mkfifo((Album() + "/pipe.tam").c_str(), 0600), 0);  // opening it would wait forever: said so

  platform::TraceCapture trace;
  SongEntry* album = Scan();
  EXPECT_EQ(Titles(album), (std::vector<std::string>{"folder.tam", "Plain", "Whole"}));
  const std::string text = trace.Text();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = "Not a song file " + Album() + "/" + c.name + ": ";
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    // Searching again from one character past the first match finds a repeat of the line anywhere
    // later in the trace.
    EXPECT_EQ(text.find(line, at + 1), std::string::npos) << "one line per file";
    // Compares just as many characters as the expected text has, right after the "name: " prefix.
    EXPECT_EQ(text.compare(at + line.size(), std::strlen(c.fault), c.fault), 0) << text.substr(at, 120);
  }
  for (const char* name : {"whole.tam", "plain.tam", "gone.tam"})
    EXPECT_FALSE(trace.Contains(std::string("/") + name + ": ")) << name;
  EXPECT_TRUE(trace.Contains("Left out " + Album() + "/pipe.tam: it is a FIFO, not a song file\n")) << text;
  EXPECT_FALSE(trace.Contains("Not a song file " + Album() + "/pipe.tam")) << text;
}

TEST_F(SongLibraryScan, WhatIsLeftOutForWhatItIsGetsOneTraceLineSayingSo) {
  Song("ok.tam", Titled("Ok"));
  Song("shut/hidden.tam", Titled("Hidden"));
  Song("locked.tam", Titled("Locked"));
  fs::permissions(Album() + "/shut", fs::perms::none);
  fs::permissions(Album() + "/locked.tam", fs::perms::none);
  // Half a gigabyte, sparse: it takes no room on the disk.
  for (const char* name : {"huge.tam", "huge.mid"}) {
    std::ofstream(Album() + "/" + name).close();
    // 500 << 20 is 524'288'000 bytes, well past the limit of 64 MiB; resizing the empty file sets
    // its size without writing data.
    fs::resize_file(Album() + "/" + name, uintmax_t{500} << 20);
  }
  ASSERT_EQ(mkfifo((Album() + "/song.mid").c_str(), 0600), 0);
  // Reading this device never comes to an end, so the scan has to judge it by its type and not by
  // its contents.
  fs::create_symlink("/dev/zero", Album() + "/zero.tam");
  fs::create_symlink(Album() + "/loop.mid", Album() + "/loop.mid");
  fs::create_symlink(Album() + "/Loop", Album() + "/Loop");  // a folder's name, but no folder
  Make("A");
  fs::create_directory_symlink(Album(), Album() + "/A/up");  // leads back to the top
  fs::create_symlink(dir_.Path("nowhere.mid"), Album() + "/gone.mid");  // leads nowhere: no word
  // Names a place for compiled MIDI songs without creating it, so the check at the end can tell
  // that none of the .mid names here led to a compile.
  context_.midi_song_cache = dir_.Path("cache/");

  const std::string album = Album();
  const struct {
    const char* what;
    std::string line;
  } cases[] = {
      {"too large", "Left out " + album + "/huge.tam: it is larger than 64 MiB\n"},
      {"too large a MIDI file", "Left out " + album + "/huge.mid: it is larger than 64 MiB\n"},
      {"FIFO", "Left out " + album + "/song.mid: it is a FIFO, not a song file\n"},
      {"device", "Left out " + album + "/zero.tam: it is a character device, not a song file\n"},
      {"link loop", "Left out " + album + "/loop.mid: it is a link that loops\n"},
      {"link loop without an extension", "Left out " + album + "/Loop: it is a link that loops\n"},
      {"link back up", "Left out " + album + "/A/up: it leads to " + fs::canonical(album).string() +
                           ", which is scanned already\n"},
      {"unreadable folder", "Left out the contents of " + album + "/shut: it cannot be read: permission denied\n"},
      {"unreadable file", "Left out " + album + "/locked.tam: it cannot be read: permission denied\n"},
  };
  platform::TraceCapture trace;
  SongEntry* root;
  {
    // Alive for the scan alone. The two "permission denied" cases depend on it, so the test stops
    // at once if it is not active.
    testing_support::ScopedPermissionChecks permission_checks;
    ASSERT_TRUE(permission_checks.Active());
    root = Scan();
  }
  // With its permissions back, the folder can be entered and removed again.
  fs::permissions(Album() + "/shut", fs::perms::owner_all);
  // What is left out stays left out: the unreadable folder shows as an empty folder.
  EXPECT_EQ(Titles(root), (std::vector<std::string>{"A", "shut", "Ok"}));
  EXPECT_EQ(Titles(NthChild(*root, 2)), std::vector<std::string>{});
  const std::string text = trace.Text();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t at = text.find(c.line);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find(c.line, at + 1), std::string::npos) << "one line each";
  }
  EXPECT_EQ(text.find("gone.mid"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(dir_.Path("cache"))) << "nothing was compiled";
}

TEST_F(SongLibraryScan, UnreadableFolderAndFileAddNothing) {
  Song("open/ok.tam", Titled("Ok"));
  Song("shut/hidden.tam", Titled("Hidden"));
  Song("locked.tam", Titled("Locked"));
  fs::permissions(Album() + "/shut", fs::perms::none);
  fs::permissions(Album() + "/locked.tam", fs::perms::none);
  // Tries out whether the permission bits hold for this user. If the locked file opens, as it does
  // for root, the expectations below cannot be met; the folder's permissions are restored before
  // the skip, which leaves the function.
  if (std::FILE* f = std::fopen((Album() + "/locked.tam").c_str(), "rb")) {
    std::fclose(f);
    fs::permissions(Album() + "/shut", fs::perms::owner_all);
    GTEST_SKIP() << "permissions do not keep this user out (running as root)";
  }
  SongEntry* album = Scan();
  // Restored before the checks, so a failing one cannot leave the folder shut.
  fs::permissions(Album() + "/shut", fs::perms::owner_all);
  EXPECT_EQ(Titles(album), (std::vector<std::string>{"open", "shut"}));
  EXPECT_EQ(Titles(NthChild(*album, 2)), std::vector<std::string>{});
}

TEST_F(SongLibraryScan, LinkLoopsEndAndLinkedFoldersAreScannedOnce) {
  Song("A/song.tam", Titled("Song"));
  fs::create_directory_symlink(Album() + "/A", Album() + "/A/again");  // leads back to itself
  fs::create_directory_symlink(Album(), Album() + "/A/up");            // leads to the top
  fs::create_directory_symlink(Album() + "/A", Album() + "/Link");     // a second way in
  SongEntry* album = Scan();
  // "A" and "Link" name one folder: the first way in is scanned and listed, the rest not.
  EXPECT_EQ(Titles(album), (std::vector<std::string>{"A"}));
  // Neither "again" nor "up" appears: one leads to A itself and the other to Album, and both were
  // entered before the scan reached the links.
  EXPECT_EQ(Titles(NthChild(*album, 1)), (std::vector<std::string>{"Song"}));
}

TEST_F(SongLibraryScan, TwentyLevelsDeepIsScannedWhole) {
  std::string relative;
  // Builds "L1/L2/.../L20/"; Song() then creates the whole chain of folders.
  for (int level = 1; level <= 20; ++level) relative += "L" + std::to_string(level) + "/";
  Song(relative + "deep.tam", Titled("Deep"));
  SongEntry* folder = Scan();
  for (int level = 1; level <= 20; ++level) {
    // The assertion also guards the next line: exactly one title means that NthChild(*folder, 1)
    // is not null.
    ASSERT_EQ(Titles(folder), std::vector<std::string>{"L" + std::to_string(level)}) << level;
    SongEntry* next = NthChild(*folder, 1);
    EXPECT_EQ(next->parent, folder);
    folder = next;
  }
  EXPECT_EQ(Titles(folder), std::vector<std::string>{"Deep"});
}

TEST_F(SongLibraryScan, ScanScreenNamesEachFolderAsItIsEntered) {
  Make("b/inner");
  Make("a");
  std::vector<std::string> shown;
  context_.show_folder = [&](const std::string& name) { shown.push_back(name); };
  Scan();
  // Folders are entered in list order and depth first: "a" before "b" although "b" was made first,
  // and "inner" right after its parent.
  EXPECT_EQ(shown, (std::vector<std::string>{"Album", "a", "b", "inner"}));
}

TEST_F(SongLibraryScan, LeaderComesFromTheSongsScoreTable) {
  tools::testing::TempDir tables;
  ScoreTable scores;
  scores.SetDirectory(Folder(tables));
  {
    // The stream is a temporary and closes at the end of the statement, so the table is complete
    // before the scan reads it.
    std::ofstream(tables.Path("ranked644.sco")) << "alice 3e8\nbob 10\n";
  }
  context_.scores = &scores;
  // The table name joins the file name without its extension, the length and the level: 61'000 /
  // 1000 + 3 = 64 and level 4 give "ranked" + "64" + "4".
  Song("ranked.tam", Titled("Ranked").Length(61'000).Level(4));  // table "ranked644"
  Song("other.tam", Titled("Other").Length(61'000).Level(5));    // "other645": none
  SongEntry* album = Scan();
  // "Other" sorts before "Ranked", so the song with a table is the second child.
  EXPECT_EQ(NthChild(*album, 2)->leader, "alice");
  EXPECT_EQ(NthChild(*album, 1)->leader, "");
  EXPECT_EQ(TableName(*NthChild(*album, 1)), "other645");
  EXPECT_FALSE(fs::exists(tables.Path("other645.sco")));  // reading the leader creates nothing
}

TEST_F(SongLibraryScan, PreviousSongIsReportedWhenThePathMatchesExactly) {
  const std::string path = Song("last.tam", Titled("Last"));
  Song("Other.tam", Titled("Other"));
  struct Case {
    std::string setting;
    bool reported;
  };
  const Case cases[] = {{path, true}, {Album() + "/LAST.tam", false}, {"", false}};
  for (const Case& c : cases) {
    context_.last_music = c.setting;
    // A fresh capture for each setting, so a line traced by an earlier scan cannot satisfy a later
    // check.
    platform::TraceCapture trace;
    Scan();
    EXPECT_EQ(trace.Contains("Find Prev Music " + path + "\n"), c.reported) << c.setting;
    EXPECT_FALSE(trace.Contains("Find Prev Music " + Album() + "/Other.tam"));
  }
}

// The folder on disk is "album" in lower case; it is found all the same, and the entry keeps the
// spelling from the disk.
TEST(SongLibrary, LibraryRootFindsTheAlbumFolderWhateverItsCase) {
  tools::testing::TempDir dir;
  fs::create_directories(dir.Path("album/Pop"));
  auto root = ScanSongLibrary(Folder(dir), {});
  EXPECT_EQ(root->title, "ROOT");
  EXPECT_EQ(root->is_folder, 1);
  SongEntry* album = NthChild(*root, 1);
  ASSERT_NE(album, nullptr);
  EXPECT_EQ(album->title, "album");
  EXPECT_EQ(NthChild(*album, 1)->title, "Pop");
  EXPECT_EQ(NthChild(*root, 2), nullptr);
}

// The root has its album entry even when no such folder exists, so a caller can take the first
// child and find it without children.
TEST(SongLibrary, MissingAlbumGivesAnEmptyAlbumEntry) {
  tools::testing::TempDir dir;
  auto root = ScanSongLibrary(Folder(dir), {});
  SongEntry* album = NthChild(*root, 1);
  ASSERT_NE(album, nullptr);
  EXPECT_EQ(NthChild(*album, 1), nullptr);
}

TEST(SongLibrary, ChosenInstrumentNameFollowsTheChosenPart) {
  InstrumentList instruments;
  std::string list = "0 Grand Piano\n18 Nylon Guitar\n";
  std::FILE* stream = fmemopen(list.data(), list.size(), "r");
  instruments.Read(stream);
  std::fclose(stream);
  SongEntry entry;
  // The stored numbers are positions in the list, not instrument codes: 1 is the second line, "18
  // Nylon Guitar", and 0 the first.
  entry.instrument[0] = 1;
  entry.instrument[1] = 0;
  struct Case {
    int16_t part;
    const char* name;
  };
  // Parts 0 and 1 go through instrument[0] and instrument[1]. Part 2 was never given an
  // instrument, and -1 and 17 lie outside the slots; all three give the fallback name.
  for (const Case& c : {Case{0, "Nylon Guitar"}, Case{1, "Grand Piano"}, Case{2, "No Instrument"},
                        Case{-1, "No Instrument"}, Case{17, "No Instrument"}}) {
    entry.chosen_part = c.part;
    EXPECT_EQ(ChosenInstrumentName(entry, instruments), c.name) << c.part;
  }
}

}  // namespace
}  // namespace tam
