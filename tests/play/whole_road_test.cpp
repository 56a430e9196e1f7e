// The whole road on the real program, headless on the test clock: main menu, select screen,
// a song and its mix part, the loading screen, a play at the keyboard, the result screen that
// records the score, and the select screen showing the new leader; and a chart played by the
// demonstration player, whose result screen shows it and records nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "res/temp_directory.h"
#include "results/post_stage.h"
#include "select/select_stage.h"
#include "shell/app.h"
#include "song/bms_entry.h"
#include "song/key_sound_slots.h"
#include "song/song_entry.h"
#include "song/tam_music.h"
#include "stages/pre_game_stage.h"
#include "support/headless_app.h"
#include "support/keyboard_player.h"

namespace tam {
namespace {

constexpr uint32_t kEnter = 0x1C0D;
constexpr uint32_t kDown = 0x5000;

// The program headless, its score tables in a folder of the test, and the player's keys.
class WholeRoadTest : public ::testing::Test {
 protected:
  WholeRoadTest() {
    app.music->Scores().SetDirectory(tables.Path());  // never the build's own tables
  }
  TamStage* stage(StageId id) { return app.stages[id].get(); }
  bool until(StageId id, int frames) {
    return headless.IterateUntil([&] { return app.current_stage == stage(id); }, frames);
  }
  void key(uint32_t message) {
    const StageId next = app.current_stage->OnKeyDown(message);
    if (next != STAGE_STAY) app.ChangeStage(next, Fade::kYes);
  }
  // Frames pass until the loading screen has loaded the song and waits for a key (however
  // long the key sounds of a chart take on a busy machine).
  bool LoadingDone() {
    auto* loading = static_cast<PreGameStage*>(stage(STAGE_PRE_GAME));
    return headless.IterateUntil([&] { return loading->State() == PreGameStage::kWaiting; }, 60 * 60);
  }
  // The table `table` on disk holds `name` with `score` at place 0.
  void ExpectLeaderOnDisk(const std::string& table, const std::string& name, int32_t score) {
    std::ifstream in(tables.Path() + table + ".sco");
    std::string first;
    std::string hex;
    ASSERT_TRUE(in >> first >> hex);
    EXPECT_EQ(first, name);
    EXPECT_EQ(static_cast<int32_t>(std::stoul(hex, nullptr, 16)), score);
  }

  res::TempDirectory tables;
  testing_support::HeadlessApp headless;
  App& app = headless.app();
};
namespace fs = std::filesystem;

TEST_F(WholeRoadTest, MenuSelectLoadPlayResultAndTheNewLeader) {
  app.settings.user_id = "ROADIE";

  // The opening is skipped by a key; Play on the main menu leads to the select screen.
  key(kEnter);
  ASSERT_EQ(app.current_stage, stage(STAGE_MAIN_MENU));
  key(kEnter);
  ASSERT_EQ(app.current_stage, stage(STAGE_SELECT));
  auto* select = static_cast<SelectStage*>(stage(STAGE_SELECT));
  // [..], [Classics], [Originals]: open Classics, then its first song (the mix part is chosen).
  key(kDown);
  key(kEnter);
  key(kDown);
  SongEntry* song = select->HighlightedSong();
  ASSERT_NE(song, nullptr);
  ASSERT_FALSE(song->is_folder);
  EXPECT_EQ(song->chosen_part, song->part_count - 1) << "the mix part after the scan";
  key(kEnter);
  ASSERT_EQ(app.current_stage, stage(STAGE_PRE_GAME));
  EXPECT_EQ(app.music->song_entry, song);

  // Loading finishes, a key starts the game; the player plays the part to the result screen.
  ASSERT_TRUE(LoadingDone()) << "the loading screen waits for a key";
  key(kEnter);
  ASSERT_EQ(app.current_stage, stage(STAGE_GAME));
  testing_support::KeyboardPlayer player(app);
  ASSERT_TRUE(headless.IterateUntil(
      [&] {
        if (app.current_stage == stage(STAGE_GAME)) player.Step();
        return app.current_stage == stage(STAGE_POST);
      },
      (song->length + 10) * 60));
  const int32_t score = app.music->human_track->score.Get();
  EXPECT_GT(player.Presses(), 0);
  EXPECT_GT(score, app.music->human_track->max_score * 9 / 10) << "the player hits nearly every note";
  auto* post = static_cast<PostStage*>(stage(STAGE_POST));
  ASSERT_TRUE(headless.IterateUntil([&] { return post->Finished(); }, 600));
  EXPECT_EQ(post->RankPos(), 0);

  // The table file on disk holds the score at place 0.
  ExpectLeaderOnDisk(app.music->ScoreTableName(), "ROADIE", score);

  // Back on the select screen the song shows its new leader.
  key(0x1F73);  // s
  ASSERT_EQ(app.current_stage, stage(STAGE_SELECT));
  EXPECT_EQ(song->leader, "ROADIE");
  EXPECT_EQ(select->HighlightedSong(), song) << "the folder keeps its position";
  app.music->song_entry = nullptr;
}

// The same road for a Be-Music Script chart: the select screen's chart list (F8), a chart, the
// loading screen, the chart's play screen played by the demonstration player, and the result
// screen that shows the demonstration's score and records nothing (the chart's own table stays
// new, its leader empty).
TEST_F(WholeRoadTest, SelectAChartLoadPlayItByItselfAndTheResult) {
  app.autoplay = true;
  app.settings.user_id = "CHARTIE";

  key(kEnter);
  key(kEnter);
  ASSERT_EQ(app.current_stage, stage(STAGE_SELECT));
  auto* select = static_cast<SelectStage*>(stage(STAGE_SELECT));
  key(0x4200);  // F8: the chart list
  for (int step = 0; step < 10; ++step) {
    BmsEntry* highlighted = select->HighlightedScript();
    if (highlighted && !highlighted->is_folder) break;
    key(highlighted ? kEnter : kDown);
  }
  BmsEntry* chart = select->HighlightedScript();
  ASSERT_NE(chart, nullptr);
  ASSERT_FALSE(chart->is_folder);
  key(kEnter);
  ASSERT_EQ(app.current_stage, stage(STAGE_PRE_GAME));
  EXPECT_EQ(app.music->bms_entry, chart);
  EXPECT_EQ(app.music->title, chart->title) << "the loading screen shows the chart's title";

  ASSERT_TRUE(LoadingDone()) << "the loading screen waits for a key";
  key(kEnter);
  ASSERT_EQ(app.current_stage, stage(STAGE_GAME_BMX));
  EXPECT_GT(app.music->key_sounds.LoadedCount(), 0);
  ASSERT_TRUE(until(STAGE_POST, 200 * 60));
  const SongTrack& human = *app.music->human_track;
  EXPECT_GT(human.hit_count, 0);
  EXPECT_EQ(human.fault_count, 0);
  EXPECT_GT(human.max_score, 0);
  const int32_t score = human.score.Get();
  EXPECT_GT(score, human.max_score * 9 / 10) << "the demonstration player hits nearly every note";
  auto* post = static_cast<PostStage*>(stage(STAGE_POST));
  EXPECT_FALSE(post->RankingAllowed());
  EXPECT_TRUE(post->Demonstration());
  ASSERT_TRUE(headless.IterateUntil([&] { return post->Finished(); }, 600));
  EXPECT_EQ(post->RankPos(), 0) << "placed live";
  EXPECT_EQ(post->PlaceMessage().rfind("DEMO ", 0), 0u) << post->PlaceMessage();

  const std::string table = app.music->ScoreTableName();
  EXPECT_EQ(table, fs::path(chart->path).stem().string() + std::to_string(chart->level));
  ExpectLeaderOnDisk(table, "newPlay", 0);
  key(0x1F73);  // s
  ASSERT_EQ(app.current_stage, stage(STAGE_SELECT));
  EXPECT_EQ(chart->leader, "");
  app.autoplay = false;
}

}  // namespace
}  // namespace tam
