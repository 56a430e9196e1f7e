/*
 * Tests that build small trees of BMS scripts in a temporary BMAlbum folder, scan them and compare
 * the resulting entry tree with the expected one. Each test writes its files first, then scans,
 * then walks from the root through 1-based child lookups. The recurring rule is that a folder
 * whose subtree holds no further chart folders is replaced by its scripts in the parent's list, so
 * expected trees are often one level shallower than the paths on disk. Other tests cover which
 * files count as charts, the score leader, the sound badge and trees that loop.
 */
#include "song/bms_library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/trace.h"
#include "results/score_table.h"
#include "song/bms/key_sound_library.h"
#include "tools/tool_test_files.h"

namespace tam {
namespace {

namespace fs = std::filesystem;

class BmsLibraryScan : public ::testing::Test {
 protected:
  std::string Album() const { return dir_.Path("BMAlbum"); }
  // Writes a minimal playable chart: one sound, kick.wav, defined as 01 and used by one key note
  // in measure 001. The sound file itself is not created, so a test that needs it must write it.
  std::string Script(const std::string& relative, const std::string& title, int level = 3) {
    return Write(relative, "#PLAYER 1\n#GENRE Test\n#TITLE " + title + "\n#ARTIST Someone\n#BPM 120\n#PLAYLEVEL " +
                               std::to_string(level) + "\n#WAV01 kick.wav\n#00111:01\n");
  }
  std::string Write(const std::string& relative, const std::string& text) {
    const std::string path = Album() + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a scan can read it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Scans BMAlbum below a fresh root.
  BmsEntry& Scan() {
    // Lets a test scan even when it has written nothing into the album.
    fs::create_directories(Album());
    context_.library = &library_;
    // Replacing the root destroys the previous tree, so entries obtained from an earlier scan must
    // not be used after this.
    root_ = std::make_unique<BmsEntry>();
    root_->is_folder = 1;
    testing::internal::CaptureStdout();
    ScanBmsFolder(*root_, {1, Album()}, context_);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a scan prints nothing";
    return *root_;
  }
  // Child numbers start at 1 and the first null ends the list. A null folder gives an empty
  // vector, so a failed lookup appears as a mismatch with the expected titles instead of a crash.
  static std::vector<std::string> Titles(BmsEntry* folder) {
    std::vector<std::string> titles;
    for (int n = 1; BmsEntry* e = folder ? NthChild(*folder, n) : nullptr; ++n) titles.push_back(e->title);
    return titles;
  }

  tools::testing::TempDir dir_;
  KeySoundLibrary library_;
  // Kept from one scan to the next within a test. Scan() sets only the library pointer, so a test
  // can fill in other fields beforehand.
  BmsScanContext context_;
  std::unique_ptr<BmsEntry> root_;
};

TEST_F(BmsLibraryScan, ThePlayersOwnBMAlbumIsListedAfterTheProgramsInTheSameFolder) {
  // Album() is the program directory's BMAlbum; the player's lies elsewhere.
  Script("Pack/Ours/ours.bms", "Ours");
  const std::string user = dir_.Path("user/BMAlbum");
  for (const auto& [relative, title] : {std::pair<std::string, std::string>{"Theirs/theirs.bms", "Theirs"},
                                        {"Set/Deep/deep.bme", "Deep"}}) {
    fs::create_directories(fs::path(user + "/" + relative).parent_path());
    std::ofstream(user + "/" + relative) << "#PLAYER 1\n#TITLE " << title << "\n#PLAYLEVEL 2\n#WAV01 k.wav\n#00111:01\n";
  }
  // This test calls the library scan directly and not through Scan(), so it has to set the library
  // pointer itself.
  context_.library = &library_;
  context_.user_bmalbum = user;
  auto root = ScanBmsLibrary(dir_.Path(""), context_);
  ASSERT_EQ(Titles(root.get()), std::vector<std::string>{"BMAlbum"}) << "one album";
  BmsEntry* album = NthChild(*root, 1);
  // Pack and Set are folders, but Theirs is a script: its folder has no sub-folder, so the script
  // moved up and stands after the folders.
  EXPECT_EQ(Titles(album), (std::vector<std::string>{"Pack", "Set", "Theirs"}));
  EXPECT_EQ(Titles(NthChild(*album, 2)), std::vector<std::string>{"Deep"});
}

TEST_F(BmsLibraryScan, ScriptInAFolderWithoutSubFoldersTakesThatFoldersPlace) {
  Script("Pack/Tune/tune.bms", "Tune Title");
  // Gives the note in the chart an existing sound, which the has_wav check below depends on.
  Write("Pack/Tune/kick.wav", "RIFF");
  BmsEntry& root = Scan();
  ASSERT_EQ(Titles(&root), std::vector<std::string>{"BMAlbum"});
  BmsEntry* album = NthChild(root, 1);
  ASSERT_EQ(Titles(album), std::vector<std::string>{"Pack"});
  BmsEntry* pack = NthChild(*album, 1);
  EXPECT_EQ(pack->is_folder, 1);
  EXPECT_EQ(pack->parent, album);
  ASSERT_EQ(Titles(pack), std::vector<std::string>{"Tune Title"});
  const BmsEntry& tune = *NthChild(*pack, 1);
  EXPECT_EQ(tune.is_folder, 0);
  EXPECT_EQ(tune.parent, pack);
  EXPECT_EQ(tune.path, Album() + "/Pack/Tune/tune.bms");
  EXPECT_EQ(tune.genre, "Test");
  EXPECT_EQ(tune.artist, "Someone");
  EXPECT_EQ(tune.level, 3);
  EXPECT_EQ(tune.play_mode, 1);
  EXPECT_EQ(tune.has_wav, 1);
  EXPECT_EQ(tune.has_midi, 0);
}

TEST_F(BmsLibraryScan, FolderWithoutSubFoldersIsNotListedAndItsScriptsMoveUp) {
  Script("Pack/one.bms", "One");
  Script("Pack/two.bme", "Two");
  Script("Other/Sub/x.bms", "Below");
  Script("Other/direct.bms", "Direct");  // beside a sub-folder: listed one level up as well
  BmsEntry& root = Scan();
  BmsEntry* album = NthChild(root, 1);
  // Folders first, then scripts by their paths: Other/direct, Pack/one, Pack/two.
  EXPECT_EQ(Titles(album), (std::vector<std::string>{"Other", "Direct", "One", "Two"}));
  EXPECT_EQ(NthChild(*album, 2)->parent, album);
  // Direct lies in Other on disk but is listed beside it, so it must not appear here a second
  // time.
  EXPECT_EQ(Titles(NthChild(*album, 1)), std::vector<std::string>{"Below"});
}

TEST_F(BmsLibraryScan, AlbumWithoutSubFoldersListsItsScriptsInTheRoot) {
  Script("top.bms", "Top");
  BmsEntry& root = Scan();
  EXPECT_EQ(Titles(&root), std::vector<std::string>{"Top"});
  EXPECT_EQ(NthChild(root, 1)->parent, &root);
}

TEST_F(BmsLibraryScan, OnlyScriptsTheLibraryReadsAreListed) {
  struct Case {
    const char* name;
    bool script;  // written as a chart (else as plain text)
    bool listed;
  };
  const Case cases[] = {
      {"a.bms", true, true},      {"b.BME", true, true},       {"c.bMs", true, true},
      {"d.bms.txt", true, false}, {"e.bml", true, false},      {"f.txt", true, false},
      {"g.bms", false, false},  // not a chart: the library refuses it
  };
  // Each title equals its file name, so the titles found can be matched to the cases. The plain
  // text file has no title, but a chart without one is listed under its file name, so accepting
  // g.bms by mistake would show up too.
  for (const Case& c : cases) {
    if (c.script) Script(std::string("Song/") + c.name, c.name);
    else Write(std::string("Song/") + c.name, "just some words\nand more\n");
  }
  fs::create_directories(Album() + "/Sub");  // so that BMAlbum is listed
  BmsEntry& root = Scan();
  const auto titles = Titles(NthChild(root, 1));
  // Counting, where a mere search would do for presence, also catches a chart listed twice.
  for (const Case& c : cases) EXPECT_EQ(std::count(titles.begin(), titles.end(), c.name), c.listed ? 1 : 0) << c.name;
}

TEST_F(BmsLibraryScan, ChartsThatAreNoFilesAreLeftOutWithOneTraceLineSayingWhatTheyAre) {
  Script("Pack/Song/good.bms", "Good");
  const std::string song = Album() + "/Pack/Song";
  ASSERT_EQ(mkfifo((song + "/pipe.bms").c_str(), 0600), 0);  // opening it would wait for a writer
  // Reading this device never reaches an end, so a scan that read the whole file would not return.
  fs::create_symlink("/dev/zero", song + "/zero.bme");
  fs::create_symlink(song + "/loop.bms", song + "/loop.bms");
  // The file must exist before resize_file can extend it.
  std::ofstream(song + "/huge.bms").close();
  fs::resize_file(song + "/huge.bms", uintmax_t{100} << 20);  // sparse
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"pipe.bms", "it is a FIFO, not a chart file"},
      {"zero.bme", "it is a character device, not a chart file"},
      {"loop.bms", "it is a link that loops"},
      {"huge.bms", "it is larger than 16 MiB"},
  };
  // Must be alive before the scan starts, or the lines about left-out files would not be captured.
  platform::TraceCapture trace;
  BmsEntry& root = Scan();
  BmsEntry* album = NthChild(root, 1);
  ASSERT_NE(album, nullptr);
  EXPECT_EQ(Titles(NthChild(*album, 1)), std::vector<std::string>{"Good"}) << "the pack lists only the chart";
  const std::string text = trace.Text();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = "Left out " + song + "/" + c.name + ": " + c.reason + "\n";
    const size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos) << text;
    // Searching from one character past the first match finds a repeated line without finding the
    // same one again.
    EXPECT_EQ(text.find(line, at + 1), std::string::npos) << "one line each";
  }
}

TEST_F(BmsLibraryScan, LeaderComesFromTheTableNamedByBaseNameAndLevel) {
  tools::testing::TempDir tables;
  std::string directory = tables.Path("");
  // The file name is appended directly to this string below, so it needs the trailing slash.
  if (directory.back() != '/') directory += '/';
  ScoreTable scores;
  scores.SetDirectory(directory);
  // The name joins the script's base name and its level: tune.bms at level 7 gives tune7.
  std::ofstream(directory + "tune7.sco") << "carol 20\n";
  context_.scores = &scores;
  Script("Pack/Tune/tune.bms", "Tune", 7);
  BmsEntry& root = Scan();
  const BmsEntry& tune = *NthChild(*NthChild(*NthChild(root, 1), 1), 1);
  EXPECT_EQ(TableName(tune), "tune7");
  EXPECT_EQ(tune.leader, "carol");
}

// The list as the select screen walks it: "[folder]" for a folder, then its entries indented.
void ListInto(BmsEntry& folder, const std::string& indent, std::vector<std::string>& lines) {
  // Visits a folder's line first, then its contents with two more spaces of indent. Lines are
  // appended, so the caller passes an empty vector.
  for (int n = 1; BmsEntry* e = NthChild(folder, n); ++n) {
    lines.push_back(indent + (e->is_folder ? "[" + e->title + "]" : e->title));
    if (e->is_folder) ListInto(*e, indent + "  ", lines);
  }
}

TEST_F(BmsLibraryScan, AFolderWithNoChartBelowItIsNotListed) {
  struct Case {
    const char* what;
    std::vector<std::string> charts;  // scripts titled by their folder's name
    std::vector<std::string> files;   // other files (sounds, pictures)
    std::vector<std::string> listed;  // the list below the root
  };
  // A sub-folder counts only if a chart lies somewhere below it. In the second case Song holds
  // only a sounds folder, so it is treated as having no sub-folders and its script takes its place
  // in BMAlbum.
  const Case cases[] = {
      {"a sound folder beside a chart",
       {"Pack/Song/song.bms"},
       {"Pack/Song/sounds/kick.wav", "Pack/Other/other.wav"},
       {"[BMAlbum]", "  [Pack]", "    Song"}},
      {"a chart at the top beside its sound folder", {"Song/song.bms"}, {"Song/sounds/kick.wav"}, {"[BMAlbum]", "  Song"}},
      {"folders of sounds and pictures only",
       {"Pack/Tune/tune.bms"},
       {"Extras/Pictures/p.bmp", "Extras/Sounds/Deep/s.wav"},
       {"[BMAlbum]", "  [Pack]", "    Tune"}},
      {"a folder whose charts lie two folders down",
       {"Set/Disc/Tune/tune.bms"},
       {"Set/Disc/Tune/sounds/k.wav"},
       {"[BMAlbum]", "  [Set]", "    [Disc]", "      Tune"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from an empty album, otherwise charts of the previous case would be listed
    // too.
    fs::remove_all(Album());
    for (const std::string& chart : c.charts) Script(chart, fs::path(chart).parent_path().filename().string());
    for (const std::string& file : c.files) Write(file, "RIFF");
    std::vector<std::string> lines;
    ListInto(Scan(), "", lines);
    EXPECT_EQ(lines, c.listed);
  }
}

TEST_F(BmsLibraryScan, AChartWithoutATitleIsListedUnderItsFileName) {
  Write("Pack/Tune/Tune Hard.bme", "#PLAYER 1\n#BPM 120\n#PLAYLEVEL 5\n#WAV01 kick.wav\n#00111:01\n");
  // A title of blanks only counts as no title.
  Write("Pack/Tune/blank.bms", "#TITLE   \n#WAV01 kick.wav\n#00111:01\n");
  Script("Pack/Tune/tune.bms", "Tune");
  std::vector<std::string> lines;
  ListInto(Scan(), "", lines);
  // The order follows the paths without regard to case: blank precedes tune, and in "Tune
  // Hard.bme" against "tune.bms" the space sorts before the dot. Sorting by title would put Tune
  // ahead of Tune Hard.bme.
  EXPECT_EQ(lines, (std::vector<std::string>{"[BMAlbum]", "  [Pack]", "    blank.bms", "    Tune Hard.bme", "    Tune"}));
}

TEST_F(BmsLibraryScan, TheWavBadgeCountsOnlyKeySoundsThatANoteUses) {
  struct Case {
    const char* what;
    std::string body;  // kick.wav and sounds/snare.ogg exist; gone.wav does not
    int has_wav;
  };
  // The second case names sounds\snare.wav while only sounds/snare.ogg exists, so both the
  // separator and the extension have to be adapted. In the fourth, the existing sounds are defined
  // but the only note uses 03, whose file is missing. In the last, #RANDOM 1 can only draw 1, so
  // the #IF 2 branch is never taken and the result does not vary.
  const Case cases[] = {
      {"a key's sound", "#WAV01 kick.wav\n#00111:01\n", 1},
      {"a background sound in a sub-folder", "#WAV0A sounds\\snare.wav\n#00101:000A\n", 1},
      {"a long note's head", "#WAV02 kick.wav\n#00151:0200\n#00251:0200\n", 1},
      {"sounds defined that no note uses", "#WAV01 kick.wav\n#WAV02 sounds/snare.ogg\n#WAV03 gone.wav\n#00111:03\n", 0},
      {"no note at all", "#WAV01 kick.wav\n", 0},
      {"a used sound in a branch not taken", "#WAV01 kick.wav\n#RANDOM 1\n#IF 2\n#00111:01\n#ENDIF\n#ENDRANDOM\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Album());
    Write("Pack/Tune/kick.wav", "RIFF");
    Write("Pack/Tune/sounds/snare.ogg", "OggS");
    Write("Pack/Tune/tune.bms", "#TITLE Tune\n#PLAYLEVEL 2\n" + c.body);
    // The sounds folder holds no chart, so Tune is replaced by its script, which is then found
    // directly in Pack.
    BmsEntry* pack = NthChild(*NthChild(Scan(), 1), 1);
    ASSERT_NE(pack, nullptr);
    const BmsEntry* tune = nullptr;
    for (int n = 1; BmsEntry* e = NthChild(*pack, n); ++n)
      if (!e->is_folder) tune = e;
    ASSERT_NE(tune, nullptr);
    EXPECT_EQ(tune->has_wav, c.has_wav);
  }
}

TEST_F(BmsLibraryScan, LinkLoopAndDeepTreesEnd) {
  std::string relative;
  for (int level = 1; level <= 20; ++level) relative += "L" + std::to_string(level) + "/";
  Script(relative + "deep.bms", "Deep");
  // The link leads from L1 back to the album, so following it without a limit would descend
  // through the same folders forever.
  fs::create_directory_symlink(Album(), Album() + "/L1/back");
  BmsEntry& root = Scan();
  BmsEntry* folder = NthChild(root, 1);
  // Nineteen steps lead from BMAlbum through L1 to L19. If L1/back were listed ahead of L2, the
  // walk would enter it and not end at L19.
  for (int level = 1; level <= 19; ++level) {
    ASSERT_NE(folder, nullptr);
    folder = NthChild(*folder, 1);
  }
  // L19 holds L20, which holds only the script: the script is listed in L19.
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->title, "L19");
  EXPECT_EQ(Titles(folder), std::vector<std::string>{"Deep"});
}

}  // namespace
}  // namespace tam
