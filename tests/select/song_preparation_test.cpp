// New MIDI files in the song folders are compiled on a worker while the select screen shows
// a moving count; Esc goes back to the menu and stops the worker; the songs are listed once all
// are made, each folder keeping its highlighted entry; the next visit and the next run compile
// nothing twice.
#include "select/song_preparation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/byte_io.h"
#include "platform/display.h"
#include "select/select_stage.h"
#include "shell/app.h"
#include "song/sorted_tree.h"
#include "support/headless_app.h"
#include "support/file_inspection.h"
#include "support/small_midi_song.h"
#include "support/worker_gate.h"
#include "tools/tool_test_files.h"

namespace tam {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Titles(SongEntry* folder) {
  std::vector<std::string> titles;
  for (int n = 1; SongEntry* e = folder ? NthChild(*folder, n) : nullptr; ++n) titles.push_back(e->title);
  return titles;
}

SongEntry* Titled(SongEntry* folder, const std::string& title) {
  for (int n = 1; SongEntry* e = folder ? NthChild(*folder, n) : nullptr; ++n) {
    if (e->title == title) return e;
  }
  return nullptr;
}

// ---- the listing, on a folder made here ----

TEST(SongPreparationTest, TheSongsAreListedAtOnceWhenAllAreMadeAndTheCursorStaysOnItsEntry) {
  struct Case {
    int cursor, top;                  // before: in a folder of S01 .. S24
    int listed_cursor, listed_top;    // after A1 .. A5 are listed before them
  };
  const Case cases[] = {
      {0, 0, 0, 0},     // "[..]" stays
      {1, 0, 6, 0},     // S01 moves down within the page
      {20, 0, 25, 5},   // S20 would leave the page: it is the last line
      {24, 10, 29, 10}, // S24
  };
  tools::testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor);
    SongEntry folder;
    folder.is_folder = 1;
    folder.children = std::make_unique<SortedTree<SongEntry>>(CompareSongEntries);
    for (int i = 1; i <= 24; ++i) {
      auto song = std::make_unique<SongEntry>();
      song->title = (i < 10 ? "S0" : "S") + std::to_string(i);
      song->parent = &folder;
      folder.children->Insert(song);
    }
    const std::string before = c.cursor ? NthChild(folder, c.cursor)->title : "";
    folder.cursor = static_cast<int16_t>(c.cursor);
    folder.top = static_cast<int16_t>(c.top);
    std::vector<PendingMidiSong> pending;
    for (int i = 1; i <= 5; ++i) {
      const std::string path = dir.Path("a" + std::to_string(i) + ".mid");
      platform::WriteFileAtomically(path, testing_support::SmallMidiSong("A" + std::to_string(i)));
      pending.push_back({&folder, path});
    }
    SongScanContext context;
    context.midi_song_cache = dir.Path("cache/");
    SongPreparation preparation(std::move(pending), context);
    preparation.Resume();
    while (!preparation.Poll()) {
      EXPECT_EQ(folder.children->Count(), 24) << "nothing is listed before all are made";
      std::this_thread::yield();
    }
    EXPECT_EQ(folder.children->Count(), 29);
    EXPECT_EQ(preparation.Prepared(), 5u);
    EXPECT_FALSE(preparation.WorkerRunning());
    EXPECT_EQ(folder.cursor, c.listed_cursor);
    EXPECT_EQ(folder.top, c.listed_top);
    if (c.cursor) {
      EXPECT_EQ(NthChild(folder, folder.cursor)->title, before);
    }
  }
}

// ---- the select screen of the headless program ----

constexpr platform::Rect kCountBoard{289, 337, 395, 421};  // over the speaker below the mascot

class SelectScreenPreparationTest : public ::testing::Test {
 protected:
  App& app() { return headless_.app(); }
  std::string NewFolder() const { return headless_.Home() + "data/tambala/Album/New/"; }
  std::string Cache() const { return headless_.Home() + "cache/tambala/songs/"; }
  void WriteSongs() {
    fs::create_directories(NewFolder());
    for (const char* name : {"a", "b", "c"}) {
      platform::WriteFileAtomically(NewFolder() + name + ".mid",
                                    testing_support::SmallMidiSong(std::string("Tune ") + static_cast<char>(name[0] - 32)));
    }
  }
  // A select stage that scans the folders now (as at start-up), its worker held by the gate.
  SelectStage* NewStage() {
    auto stage = std::make_unique<SelectStage>(app());
    stage->SetPreparationGate([this](std::stop_token stop) { gate_.Pass(stop); });
    EXPECT_TRUE(stage->Create());
    SelectStage* raw = stage.get();
    app().stages[STAGE_SELECT] = std::move(stage);
    return raw;
  }
  static SongEntry* Folder(SelectStage& stage, const std::string& title) {
    return Titled(stage.SongFolder(), title);
  }
  platform::Bitmap Frame() {
    headless_.Iterate();
    return app().display->Snapshot();
  }
  // True when the two frames differ, and only inside the count's board.
  static bool DifferOnlyOnTheBoard(const platform::Bitmap& a, const platform::Bitmap& b) {
    bool differ = false;
    for (int y = 0; y < a.height; ++y) {
      for (int x = 0; x < a.width; ++x) {
        if (a.At(x, y) == b.At(x, y)) continue;
        if (!kCountBoard.Contains(x, y)) return false;
        differ = true;
      }
    }
    return differ;
  }

  static bool SameOnTheBoard(const platform::Bitmap& a, const platform::Bitmap& b) {
    for (int y = kCountBoard.top; y < kCountBoard.bottom; ++y) {
      for (int x = kCountBoard.left; x < kCountBoard.right; ++x) {
        if (a.At(x, y) != b.At(x, y)) return false;
      }
    }
    return true;
  }

  testing_support::HeadlessApp headless_;
  testing_support::WorkerGate gate_;
};

TEST_F(SelectScreenPreparationTest, TheScreenKeepsDrawingAMovingCountWhileTheSongsAreMadeAndThenListsThem) {
  WriteSongs();
  SelectStage* stage = NewStage();
  EXPECT_TRUE(testing_support::FileNames(Cache()).empty()) << "the scan compiles nothing";
  ASSERT_NE(Folder(*stage, "New"), nullptr);
  EXPECT_TRUE(Titles(Folder(*stage, "New")).empty());
  ASSERT_NE(stage->Preparation(), nullptr);
  EXPECT_EQ(stage->Preparation()->Total(), 3u);

  app().ChangeStage(STAGE_SELECT, Fade::kNo);
  gate_.AwaitWorker();  // held before the first file
  for (int i = 0; i < 20; ++i) headless_.Iterate();  // the fade-in; frames come while the worker waits
  const platform::Bitmap none = Frame();
  EXPECT_EQ(Frame().pixels, none.pixels) << "the same count, the same frame";
  EXPECT_EQ(stage->Preparation()->Prepared(), 0u);

  gate_.Allow(1);
  gate_.AwaitWorker();  // the first is made, the worker waits before the second
  const platform::Bitmap one = Frame();
  EXPECT_EQ(stage->Preparation()->Prepared(), 1u);
  EXPECT_TRUE(DifferOnlyOnTheBoard(none, one)) << "the count moved";
  EXPECT_TRUE(Titles(Folder(*stage, "New")).empty()) << "listed when all are made";

  gate_.Allow(1);
  gate_.AwaitWorker();
  const platform::Bitmap two = Frame();
  EXPECT_TRUE(DifferOnlyOnTheBoard(one, two));
  EXPECT_EQ(app().current_stage, stage);

  gate_.Allow(1);
  ASSERT_TRUE(headless_.IterateUntil([&] { return stage->Preparation() == nullptr; }, 100000));
  EXPECT_EQ(Titles(Folder(*stage, "New")), (std::vector<std::string>{"Tune A", "Tune B", "Tune C"}));
  EXPECT_EQ(testing_support::FileNames(Cache()).size(), 3u);
  EXPECT_FALSE(SameOnTheBoard(Frame(), two)) << "the count is gone";
}

TEST_F(SelectScreenPreparationTest, EscGoesBackToTheMenuStopsTheWorkerAndTheNextVisitGoesOnWithTheRest) {
  WriteSongs();
  SelectStage* stage = NewStage();
  ASSERT_NE(stage->Preparation(), nullptr);
  app().ChangeStage(STAGE_SELECT, Fade::kNo);
  gate_.Allow(1);
  gate_.AwaitWorker();  // "a" made, the worker waits before "b"
  headless_.Iterate();
  EXPECT_EQ(stage->Preparation()->Prepared(), 1u);

  headless_.PushKey("Escape", true);
  headless_.Iterate();
  headless_.PushKey("Escape", false);
  EXPECT_EQ(app().current_stage, app().stages[STAGE_MAIN_MENU].get());
  EXPECT_FALSE(stage->Preparation()->WorkerRunning()) << "stopped while it waited";
  const std::vector<std::string> cached = testing_support::FileNames(Cache());
  ASSERT_EQ(cached.size(), 1u) << "one whole song, no temporary file";
  EXPECT_TRUE(cached[0].ends_with(".tam")) << cached[0];

  app().ChangeStage(STAGE_SELECT, Fade::kNo);
  gate_.Allow(2);
  ASSERT_TRUE(headless_.IterateUntil([&] { return stage->Preparation() == nullptr; }, 100000));
  EXPECT_EQ(gate_.Passed(), 3) << "the first file is not made again";
  EXPECT_EQ(Titles(Folder(*stage, "New")), (std::vector<std::string>{"Tune A", "Tune B", "Tune C"}));
}

TEST_F(SelectScreenPreparationTest, TheNextRunListsTheSongsMadeBeforeAtOnceAndMakesOnlyTheRest) {
  WriteSongs();
  SelectStage* first = NewStage();
  ASSERT_NE(first->Preparation(), nullptr);
  app().ChangeStage(STAGE_SELECT, Fade::kNo);
  gate_.Allow(1);
  gate_.AwaitWorker();
  headless_.Iterate();
  ASSERT_EQ(first->Preparation()->Prepared(), 1u);
  app().ChangeStage(STAGE_MAIN_MENU, Fade::kNo);

  SelectStage* next = NewStage();  // the scan of the next start
  EXPECT_EQ(Titles(Folder(*next, "New")), std::vector<std::string>{"Tune A"}) << "from the cache";
  ASSERT_NE(next->Preparation(), nullptr);
  EXPECT_EQ(next->Preparation()->Total(), 2u);
}

}  // namespace
}  // namespace tam
