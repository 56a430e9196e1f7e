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
#include "res/file_paths.h"
#include "res/temp_directory.h"

namespace tam {
namespace {

using testing_support::ModeOf;
using testing_support::ReadText;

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
  table.ChooseDirectory(dir_.Path(), dir_.Path() + "scTables/", dir_.Path() + "common/scTables/");
  EXPECT_EQ(table.Directory(), dir_.Path() + "scTables/");
  EXPECT_EQ(ReadText(dir_.Path() + "scoredir.cfg"), dir_.Path() + "scTables/");
  const std::string tmpl = ReadText(dir_.Path() + "scTables/template.sco");
  EXPECT_EQ(tmpl.substr(0, 11), "emptyone 0\n");
  EXPECT_EQ(std::count(tmpl.begin(), tmpl.end(), '\n'), 50);
}

TEST_F(ScoreTableTest, ADirectoryThatCannotBeWrittenFallsBackToTheProgramsOwn) {
  std::ofstream(dir_.Path() + "scoredir.cfg") << dir_.Path() + "no/such/folder/ and more words";
  ScoreTable table;
  table.ChooseDirectory(dir_.Path(), "unused/", dir_.Path() + "common/scTables/");
  EXPECT_EQ(table.Directory(), dir_.Path() + "common/scTables/");
  EXPECT_TRUE(table.Save("x")) << "the fallback folder is made";
}

TEST_F(ScoreTableTest, AnExistingTemplateMakesTheDirectoryFinalAndTheTokenIsUsedAsWritten) {
  // A directory text without a trailing separator glues file names to the last folder name.
  std::ofstream(dir_.Path() + "scoredir.cfg") << table_dir_ + "pre";
  std::ofstream(table_dir_ + "pretemplate.sco") << "anything";
  ScoreTable table;
  table.ChooseDirectory(dir_.Path(), "unused/", "fallback/");
  EXPECT_EQ(table.Directory(), table_dir_ + "pre");
  table.Load("song1805");
  EXPECT_TRUE(res::PathExists(table_dir_ + "presong1805.sco"));
}

TEST_F(ScoreTableTest, LoadCreatesANewTableAndInsertPlacesScores) {
  ASSERT_TRUE(table_.Load("song1234"));
  EXPECT_EQ(ReadText(table_dir_ + "song1234.sco").substr(0, 10), "newPlay 0\n");
  EXPECT_EQ(table_.Insert({0, "zero"}), 50) << "a score of 0 is never placed in a new table";
  EXPECT_EQ(table_.Insert({10, "ten"}), 0);
  EXPECT_EQ(table_.Insert({10, "again"}), 1) << "an equal score goes below";
  EXPECT_EQ(table_.Insert({30, "best"}), 0);
  EXPECT_EQ(table_.GetEntry(0).name, "best");
  EXPECT_EQ(table_.GetEntry(2).name, "again");
  EXPECT_EQ(table_.GetEntry(3).name, "newPlay");
}

TEST_F(ScoreTableTest, PlaceFortyNineReplacesTheLastRowAndLowerScoresAreNotPlaced) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "p" + std::to_string(i) + " " + std::to_string(100 - i) + "\n";
  std::ofstream(table_dir_ + "full.sco") << text;
  table_.Load("full");
  const int32_t last = table_.GetEntry(49).score;  // 0x100 - 49 = 207
  EXPECT_EQ(table_.Insert({last, "tie"}), 50);
  EXPECT_EQ(table_.Insert({last - 1, "low"}), 50);
  EXPECT_EQ(table_.GetEntry(49).name, "p49");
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
  std::ofstream(table_dir_ + "n.sco") << "neg fffffffe\n";
  table_.Load("n");
  EXPECT_EQ(table_.GetEntry(0).score, -2);
  ASSERT_TRUE(table_.Save("n"));
  EXPECT_EQ(ReadText(table_dir_ + "n.sco").substr(0, 13), "neg fffffffe\n");
}

TEST_F(ScoreTableTest, DamagedFilesLoadWhatTheyCan) {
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
  rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  small.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &small);
  table_.Insert({99, "second"});
  const bool saved = table_.Save("keep");
  setrlimit(RLIMIT_FSIZE, &old_limit);
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadText(table_dir_ + "keep.sco"), before);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(table_dir_)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

}  // namespace
}  // namespace tam
