/*
 * Drives ScoreTable through its text files, one .sco file per table, each with fifty rows of a
 * name and a hexadecimal score, best first. The usual path is Load, Insert, Save, then a look at
 * the file or another Load. The fixture points a table straight at a fresh folder with
 * SetDirectory, while tests of the start-up choice make their own table and call ChooseDirectory.
 * Two rules run through the tests: readable rows survive damage around them, and scores are
 * written to the player's folder, not to the shipped one.
 */
#include "results/score_table.h"

#include <gtest/gtest.h>

#include "support/file_inspection.h"
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/byte_io.h"
#include "platform/trace.h"
#include "res/file_paths.h"
#include "res/temp_directory.h"

namespace tam {
namespace {

using testing_support::ModeOf;
using testing_support::ReadText;

// The test framework makes a new fixture object for each test, so no files or rows carry over. The
// folder name ends in a slash because file names are glued to it.
class ScoreTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_dir_ = dir_.Path() + "tables/";
    ASSERT_TRUE(res::MakeDirectories(table_dir_));
    table_.SetDirectory(table_dir_);
  }
  res::TempDirectory dir_;
  std::string table_dir_;
  ScoreTable table_;
};

TEST_F(ScoreTableTest, FirstRunWritesTheConfigAndTheTemplate) {
  ScoreTable table;
  table.ChooseDirectory(dir_.Path(), dir_.Path() + "shipped/");
  // With no config file present, the default folder below the data folder is chosen and recorded.
  EXPECT_EQ(table.Directory(), dir_.Path() + "scTables/");
  EXPECT_EQ(ReadText(dir_.Path() + "scoredir.cfg"), "scTables/")
      << "relative to the data folder: a moved or copied folder carries no old path";
  const std::string tmpl = ReadText(dir_.Path() + "scTables/template.sco");
  EXPECT_EQ(tmpl.substr(0, 11), "emptyone 0\n");
  // One newline a row, so the template holds a full table of fifty rows.
  EXPECT_EQ(std::count(tmpl.begin(), tmpl.end(), '\n'), 50);
}

TEST_F(ScoreTableTest, ADirectoryThatCannotBeWrittenFallsBackToTheDefaultInTheDataFolder) {
  // The config names a path that does not exist, so the choice has to fall back.
  std::ofstream(dir_.Path() + "scoredir.cfg") << dir_.Path() + "no/such/folder/ and more words";
  ScoreTable table;
  table.ChooseDirectory(dir_.Path(), dir_.Path() + "shipped/");
  EXPECT_EQ(table.Directory(), dir_.Path() + "scTables/");
  EXPECT_TRUE(table.Save("x")) << "the default folder is made";
  EXPECT_FALSE(res::PathExists(dir_.Path() + "shipped")) << "the program's folder is never written";
}

TEST_F(ScoreTableTest, AnExistingTemplateMakesTheDirectoryFinalAndTheTokenIsUsedAsWritten) {
  // A directory text without a trailing separator glues file names to the last folder name.
  std::ofstream(dir_.Path() + "scoredir.cfg") << table_dir_ + "pre";
  // The glued name again: "pre" plus "template.sco". Finding this file is what settles the
  // directory.
  std::ofstream(table_dir_ + "pretemplate.sco") << "anything";
  ScoreTable table;
  table.ChooseDirectory(dir_.Path(), "shipped/");
  EXPECT_EQ(table.Directory(), table_dir_ + "pre");
  table.Load("song1805");
  EXPECT_TRUE(res::PathExists(table_dir_ + "presong1805.sco"));
}

TEST_F(ScoreTableTest, LoadCreatesANewTableAndInsertPlacesScores) {
  ASSERT_TRUE(table_.Load("song1234"));
  EXPECT_EQ(ReadText(table_dir_ + "song1234.sco").substr(0, 10), "newPlay 0\n");
  // Places run from 0 to 49, so a result of 50 means not placed. A new table is full of rows with
  // score 0, and a score must be higher than a row to go above it.
  EXPECT_EQ(table_.Insert({0, "zero"}), 50) << "a score of 0 is never placed in a new table";
  EXPECT_EQ(table_.Insert({10, "ten"}), 0);
  EXPECT_EQ(table_.Insert({10, "again"}), 1) << "an equal score goes below";
  // The rows are now best 30, ten 10, again 10, and the filler newPlay starts at row 3.
  EXPECT_EQ(table_.Insert({30, "best"}), 0);
  EXPECT_EQ(table_.GetEntry(0).name, "best");
  EXPECT_EQ(table_.GetEntry(2).name, "again");
  EXPECT_EQ(table_.GetEntry(3).name, "newPlay");
}

TEST_F(ScoreTableTest, PlaceFortyNineReplacesTheLastRowAndLowerScoresAreNotPlaced) {
  std::string text;
  // The decimal digits written here are read back as hexadecimal: the first row, 100, becomes 256,
  // and the last, 51, becomes 0x51 = 81. The values still fall from row to row, so loading keeps
  // this order.
  for (int i = 0; i < 50; ++i) text += "p" + std::to_string(i) + " " + std::to_string(100 - i) + "\n";
  std::ofstream(table_dir_ + "full.sco") << text;
  table_.Load("full");
  const int32_t last = table_.GetEntry(49).score;  // 0x100 - 49 = 207
  EXPECT_EQ(table_.Insert({last, "tie"}), 50);
  EXPECT_EQ(table_.Insert({last - 1, "low"}), 50);
  EXPECT_EQ(table_.GetEntry(49).name, "p49");
  // One more than the last row equals the score of p48 (0x52 = 82). As a tie goes below, the new
  // row lands at 49, pushes p49 out and leaves p48 in place.
  EXPECT_EQ(table_.Insert({last + 1, "new"}), 49);
  EXPECT_EQ(table_.GetEntry(49).name, "new");
  EXPECT_EQ(table_.GetEntry(48).name, "p48");
}

TEST_F(ScoreTableTest, SavesHexadecimalAndNegativeScoresAsTwosComplement) {
  table_.Load("t");
  table_.Insert({255, "ff_man"});
  table_.Insert({-2, "neg"});  // below the 0 rows: not placed, so put it in through a file
  ASSERT_TRUE(table_.Save("t"));
  EXPECT_EQ(ReadText(table_dir_ + "t.sco").substr(0, 10), "ff_man ff\n");
  // fffffffe is -2 as a 32-bit two's complement number. The file has this single row; loading
  // fills up the table with newPlay rows.
  std::ofstream(table_dir_ + "n.sco") << "neg fffffffe\n";
  table_.Load("n");
  // Below every row of the new table, where a reload of the saved table puts it again.
  EXPECT_EQ(table_.GetEntry(0).name, "newPlay");
  EXPECT_EQ(table_.GetEntry(49).score, -2);
  ASSERT_TRUE(table_.Save("n"));
  const std::string saved = ReadText(table_dir_ + "n.sco");
  // The last 13 characters are exactly this row with its newline, so it must be the last one in
  // the file.
  EXPECT_EQ(saved.substr(saved.size() - 13), "neg fffffffe\n");
  table_.Load("n");
  EXPECT_EQ(table_.GetEntry(49).score, -2);
  EXPECT_EQ(table_.GetEntry(48).name, "newPlay");
}

TEST_F(ScoreTableTest, DamagedFilesLoadWhatTheyCan) {
  // good_rows counts the rows expected to survive; from there to row 49 the table must hold the
  // filler with score 0. A word without a score makes no row, and a name is cut to 11 bytes.
  const struct {
    const char* what;
    const char* text;
    int good_rows;
    const char* first_name;
  } cases[] = {
      {"three rows", "a 10\nb f\nc 1\n", 3, "a"},
      {"garbage after a row", "a 10\n%%% ### $$$\n", 1, "a"},
      {"a long name is cut to 11", "abcdefghijklmnop 5\n", 1, "abcdefghijk"},
      {"no score", "lonely", 0, "newPlay"},
      {"binary", "\x01\x02\xff\xfe", 0, "newPlay"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same file name is used for each case, so Load has to read the file afresh and not return
    // the rows of the case before.
    std::ofstream(table_dir_ + "d.sco", std::ios::trunc) << c.text;
    table_.Load("d");
    EXPECT_EQ(table_.GetEntry(0).name, c.first_name);
    for (int row = c.good_rows; row < 50; ++row) {
      ASSERT_EQ(table_.GetEntry(row).name, "newPlay") << row;
      ASSERT_EQ(table_.GetEntry(row).score, 0);
    }
  }
}

TEST_F(ScoreTableTest, ReadTopNameNeverCreatesAFile) {
  std::string leader = "unchanged";
  // Where Load would create a missing table, this call leaves both the disk and the caller's
  // string untouched.
  table_.ReadTopName("absent", leader);
  EXPECT_EQ(leader, "unchanged");
  EXPECT_FALSE(res::PathExists(table_dir_ + "absent.sco"));
  std::ofstream(table_dir_ + "present.sco") << "KIM 3e8\nLEE 10\n";
  table_.ReadTopName("present", leader);
  EXPECT_EQ(leader, "KIM");
}

TEST_F(ScoreTableTest, ASaveThatFailsHalfwayLeavesTheOldTableWhole) {
  table_.Load("keep");
  table_.Insert({77, "first"});
  ASSERT_TRUE(table_.Save("keep"));
  const std::string before = ReadText(table_dir_ + "keep.sco");
  // Let no file grow past 100 bytes: the write of the new table breaks off halfway, as a crash
  // or a full disk would leave it.
  signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered below. The hard limit stays, which lets the process raise the
  // soft one again. The signal is ignored because its default action would end the process;
  // ignored, the write fails with an error instead.
  rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // The new table needs about 500 bytes: "second 63", "first 4d" and 48 filler rows of 10 bytes
  // each.
  small.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &small);
  table_.Insert({99, "second"});
  const bool saved = table_.Save("keep");
  // Lifted before the checks, since a test report written to a file would run into the limit too.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadText(table_dir_ + "keep.sco"), before);
  // SetDirectory wrote no template here, so keep.sco is the only file expected.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(table_dir_)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

// Names the program takes (typed on the select screen, or any USERID of the settings file) and
// how a row holds them; every one reads back exactly as recorded.
TEST_F(ScoreTableTest, EveryNameReadsBackAsRecorded) {
  // The limit is 11 bytes, not letters, and a letter is never split. A Hangul syllable takes 3
  // bytes in UTF-8, so four of them (12 bytes) are cut to three (9 bytes), and ten Latin letters
  // plus one syllable (13 bytes) are cut to the ten. Each control character becomes one blank,
  // which keeps a row on one line. The last word of a row is the score, so a name may itself look
  // like one.
  const struct {
    const char* what;
    std::string name;
    std::string recorded;
  } cases[] = {
      {"empty", "", "NoName"},
      {"only blanks", "   ", "NoName"},
      {"a blank inside", "Kim Lee", "Kim Lee"},
      {"blanks around", "  Kim  ", "Kim"},
      {"8 letters", "ABCDEFGH", "ABCDEFGH"},
      {"Hangul", "김철수", "김철수"},
      {"Hangul cut at 11 bytes", "김철수님", "김철수"},
      {"cut at 11 bytes", "abcdefghijklmnop", "abcdefghijk"},
      {"a letter across byte 11", "abcdefghij한", "abcdefghij"},
      {"a line end", "ab\ncd", "ab cd"},
      {"a carriage return and a tab", "ab\r\tcd", "ab  cd"},
      {"looks like a score", "1dc9", "1dc9"},
      {"a last word that looks like a score", "DJ ff", "DJ ff"},
  };
  ASSERT_TRUE(table_.Load("names"));
  int place = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ScoreTable::RecordedName(c.name), c.recorded);
    // The scores fall by one from case to case, so each name lands just below the one before and
    // its place equals its index.
    ASSERT_EQ(table_.Insert({1000 - place, c.name}), place);
    ++place;
  }
  ASSERT_TRUE(table_.Save("names"));
  const std::string text = ReadText(table_dir_ + "names.sco");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 50) << "one row a line";

  // A second table object, so the names come from the file and not from rows held in memory.
  ScoreTable again;
  again.SetDirectory(table_dir_);
  again.Load("names");
  int row = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(again.GetEntry(row).name, c.recorded);
    EXPECT_EQ(again.GetEntry(row).score, 1000 - row);
    ++row;
  }
  for (; row < 50; ++row) EXPECT_EQ(again.GetEntry(row).name, "newPlay") << row;
  std::string leader;
  again.ReadTopName("names", leader);
  EXPECT_EQ(leader, "NoName");
  ASSERT_TRUE(again.Save("names"));
  EXPECT_EQ(ReadText(table_dir_ + "names.sco"), text) << "a table read and written again is the same file";
}

TEST_F(ScoreTableTest, EveryGoodRowAroundDamagedOnesIsKept) {
  // Five rows are sound. The others lack a score, have one that is not hexadecimal (zz) or have
  // more than the eight digits of a 32-bit number. A carriage return or blanks after the score do
  // no harm, and a row without a name becomes NoName.
  std::ofstream(table_dir_ + "mixed.sco") << "first 300\n"
                                             "%%% ### $$$\n"
                                             "\n"
                                             " 250\n"  // an empty name, as earlier versions wrote it
                                             "second 200\n"
                                             "lonely\n"
                                             "x 123456789\n"  // nine digits
                                             "third zz\n"
                                             "fourth 100\r\n"
                                             "fifth  50  \n";
  table_.Load("mixed");
  const std::pair<const char*, int32_t> expected[] = {
      {"first", 0x300}, {"NoName", 0x250}, {"second", 0x200}, {"fourth", 0x100}, {"fifth", 0x50}};
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(table_.GetEntry(row).name, expected[row].first) << row;
    EXPECT_EQ(table_.GetEntry(row).score, expected[row].second) << row;
  }
  EXPECT_EQ(table_.GetEntry(5).name, "newPlay");
  // The next recorded score saves the table with every good row in it.
  EXPECT_EQ(table_.Insert({0x150, "new"}), 3);
  ASSERT_TRUE(table_.Save("mixed"));
  // The damaged lines are gone from the saved file, and the filler follows the sound rows.
  const std::string saved = "first 300\nNoName 250\nsecond 200\nnew 150\nfourth 100\nfifth 50\nnewPlay 0\n";
  EXPECT_EQ(ReadText(table_dir_ + "mixed.sco").substr(0, saved.size()), saved);
}

TEST_F(ScoreTableTest, TheLeaderIsTheBestRowAsLoadReadsIt) {
  // The leader is the highest score, not the first line: in the unordered case 0x20 beats 0x10. A
  // file with nothing readable gives newPlay, unlike a missing file, which leaves the string as it
  // was.
  const struct {
    const char* what;
    const char* text;
    const char* leader;
  } cases[] = {
      {"an empty name first", " 1dc9\nKIM 10\n", "NoName"},
      {"a damaged first row", "%%%\nKIM 3e8\nLEE 10\n", "KIM"},
      {"rows out of order", "low 10\nhigh 20\n", "high"},
      {"a name with a blank", "Kim Lee 99\n", "Kim Lee"},
      {"nothing readable", "garbage", "newPlay"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(table_dir_ + "lead.sco", std::ios::trunc) << c.text;
    std::string leader;
    table_.ReadTopName("lead", leader);
    EXPECT_EQ(leader, c.leader);
    // Loaded after the leader was read, to show that both ways of reading agree on the top row.
    table_.Load("lead");
    EXPECT_EQ(table_.GetEntry(0).name, leader);
  }
}

TEST_F(ScoreTableTest, ShippedTablesAreReadAndNeverWritten) {
  const std::string shipped = dir_.Path() + "program/Common/scTables/";
  ASSERT_TRUE(res::MakeDirectories(shipped));
  std::ofstream(shipped + "song.sco") << "GAME 500\n";
  std::ofstream(shipped + "other.sco") << "MAKER 900\n";
  table_.SetShippedDirectory(shipped);
  // The player's folder has no such table yet, so the rows come from the shipped one.
  table_.Load("song");
  EXPECT_EQ(table_.GetEntry(0).name, "GAME");
  EXPECT_FALSE(res::PathExists(table_dir_ + "song.sco")) << "reading a shipped table writes nothing";
  EXPECT_EQ(table_.Insert({0x600, "ME"}), 0);
  ASSERT_TRUE(table_.Save("song"));
  // 7 characters for the first row, 9 for the second and the first 2 of the filler newPlay.
  EXPECT_EQ(ReadText(table_dir_ + "song.sco").substr(0, 18), "ME 600\nGAME 500\nne");
  EXPECT_EQ(ReadText(shipped + "song.sco"), "GAME 500\n");
  std::string leader;
  table_.ReadTopName("song", leader);
  EXPECT_EQ(leader, "ME") << "the player's own table comes first";
  table_.ReadTopName("other", leader);
  EXPECT_EQ(leader, "MAKER");
  // In neither folder, so a new table is created, and only in the player's folder.
  table_.Load("absent");
  EXPECT_TRUE(res::PathExists(table_dir_ + "absent.sco"));
  EXPECT_FALSE(res::PathExists(shipped + "absent.sco"));
}

TEST_F(ScoreTableTest, ATableThatCannotBeSavedIsKeptForTheRun) {
  // A regular file where the folder should be: no write can succeed, whoever runs the test.
  std::ofstream(dir_.Path() + "blocked") << "a file";
  table_.SetDirectory(dir_.Path() + "blocked/");
  // The new table cannot be written here, yet its rows are usable in memory.
  table_.Load("t");
  EXPECT_EQ(table_.Insert({500, "ME"}), 0);
  // Made just before the save, so the message it finds comes from that save.
  platform::TraceCapture trace;
  EXPECT_FALSE(table_.Save("t"));
  EXPECT_TRUE(trace.Contains("could not be saved"));
  // Loading another table replaces the current rows. ME can therefore come back only from the copy
  // kept for the failed save, as no file exists.
  table_.Load("other");
  EXPECT_EQ(table_.GetEntry(0).name, "newPlay");
  table_.Load("t");
  EXPECT_EQ(table_.GetEntry(0).name, "ME") << "the score stays for the rest of the run";
  std::string leader;
  table_.ReadTopName("t", leader);
  EXPECT_EQ(leader, "ME");
  // Once the folder can take files, the next save writes the kept rows.
  std::filesystem::remove(dir_.Path() + "blocked");
  ASSERT_TRUE(res::MakeDirectories(dir_.Path() + "blocked"));
  // The rows saved are those of the last Load("t"). 500 is 1f4 in hexadecimal.
  EXPECT_TRUE(table_.Save("t"));
  EXPECT_EQ(ReadText(dir_.Path() + "blocked/t.sco").substr(0, 7), "ME 1f4\n");
}

TEST_F(ScoreTableTest, ADataFolderThatCannotBeWrittenKeepsTheTablesInMemory) {
  std::ofstream(dir_.Path() + "blocked") << "a file";
  const std::string shipped = dir_.Path() + "program/";
  ASSERT_TRUE(res::MakeDirectories(shipped));
  ScoreTable table;
  // The path leads through a regular file, so no folder can be made there, not even the default
  // one. The shipped folder could take files but must not serve as a substitute.
  table.ChooseDirectory(dir_.Path() + "blocked/tambala/", shipped);
  table.Load("song");
  EXPECT_EQ(table.Insert({5, "ME"}), 0);
  EXPECT_FALSE(table.Save("song"));
  table.Load("song");
  EXPECT_EQ(table.GetEntry(0).name, "ME");
  EXPECT_TRUE(std::filesystem::is_empty(shipped)) << "never the program's folder";
}

TEST_F(ScoreTableTest, TheConfigNamesAFolderWithBlanksAndAnyLetters) {
  const std::string absolute = dir_.Path() + "my games/점수 표/";
  ASSERT_TRUE(res::MakeDirectories(absolute));
  ASSERT_TRUE(res::MakeDirectories(dir_.Path() + "내 점수/"));
  // The first line is taken whole up to its line end, blanks included, and later lines are
  // ignored. A relative path starts at the data folder, and a byte-order mark is not part of the
  // name.
  const struct {
    const char* what;
    std::string config;
    std::string directory;
  } cases[] = {
      {"absolute, CR LF, a second line", absolute + "\r\nnot read\n", absolute},
      {"relative to the data folder", "내 점수/", dir_.Path() + "내 점수/"},
      {"with a byte-order mark", "\xEF\xBB\xBF내 점수/\n", dir_.Path() + "내 점수/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir_.Path() + "scoredir.cfg", std::ios::trunc | std::ios::binary) << c.config;
    ScoreTable table;
    table.ChooseDirectory(dir_.Path(), "");
    // The directory is checked first, then that the template and a saved score really arrive in
    // it.
    EXPECT_EQ(table.Directory(), c.directory);
    EXPECT_TRUE(res::PathExists(c.directory + "template.sco"));
    table.Load("song");
    table.Insert({7, "ME"});
    ASSERT_TRUE(table.Save("song"));
    EXPECT_EQ(ReadText(c.directory + "song.sco").substr(0, 5), "ME 7\n");
  }
}

TEST_F(ScoreTableTest, AMovedDataFolderKeepsItsTables) {
  const std::string before = dir_.Path() + "old home/";
  const std::string after = dir_.Path() + "new home/";
  ASSERT_TRUE(res::MakeDirectories(before));
  {
    // This table is gone before the rename, so the second one knows only what the files say.
    ScoreTable table;
    table.ChooseDirectory(before, "");
    table.Load("song");
    table.Insert({42, "ME"});
    ASSERT_TRUE(table.Save("song"));
  }
  std::filesystem::rename(before, after);
  ScoreTable table;
  table.ChooseDirectory(after, "");
  // The config holds the relative text scTables/, which now resolves below the new folder.
  EXPECT_EQ(table.Directory(), after + "scTables/");
  table.Load("song");
  EXPECT_EQ(table.GetEntry(0).name, "ME");
  EXPECT_FALSE(res::PathExists(before)) << "nothing is written under the old path";
}

TEST_F(ScoreTableTest, ATableWithoutAFolderWritesNothing) {
  // Song objects made without the start-up choice (tools, tests) never write beside the
  // working directory.
  char old_cwd[4096];
  ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
  // The working directory becomes an empty folder, so a file written under a bare name would show
  // up in it.
  ASSERT_EQ(chdir(table_dir_.c_str()), 0);
  ScoreTable table;
  table.Load("song");
  table.Insert({5, "ME"});
  const bool saved = table.Save("song");
  // Go back before the checks, as later tests and the removal of the folder should not run from
  // inside it.
  ASSERT_EQ(chdir(old_cwd), 0);
  EXPECT_FALSE(saved);
  EXPECT_TRUE(std::filesystem::is_empty(table_dir_));
}

}  // namespace
}  // namespace tam
