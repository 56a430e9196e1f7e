#include "stages/pre_game_stage.h"

#include <gtest/gtest.h>

#include <fstream>

#include "res/temp_directory.h"
#include "shell/app.h"
#include "song/song_entry.h"
#include "song/tam_music.h"
#include "sound/ear_ds.h"
#include "support/headless_app.h"
#include "support/short_song.h"

namespace tam {
namespace {

TEST(PreGameStageTest, TitleWidthFollowsTheTitleLength) {
  const struct {
    size_t length;
    int width;
  } cases[] = {{40, 12}, {10, 20}, {25, 16}, {33, 12}, {21, 19}, {1, 20}, {0, 20}};
  for (const auto& c : cases) EXPECT_EQ(PreGameStage::TitleWidth(c.length), c.width) << c.length;
}

TEST(PreGameStageTest, LoadsInTwoStepsAndWaitsForAKey) {
  res::TempDirectory dir;
  const std::string path = dir.Path() + "short.tam";
  const auto bytes = testing_support::ShortSong();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto entry = ReadSongEntryFromFile(path);
  ASSERT_TRUE(entry);
  testing_support::HeadlessApp headless;
  App& app = headless.app();
  app.music->song_entry = entry.get();
  app.music->Scores().SetDirectory(dir.Path());
  app.ChangeStage(STAGE_PRE_GAME, Fade::kNo);
  auto* stage = static_cast<PreGameStage*>(app.current_stage);
  ASSERT_EQ(stage, app.stages[STAGE_PRE_GAME].get());
  EXPECT_EQ(app.music->title, "Short") << "the first step ran in Enter";
  EXPECT_EQ(stage->State(), PreGameStage::kFading);
  EXPECT_EQ(stage->OnKeyDown(0x1C0D), STAGE_STAY) << "keys wait until the song is loaded";
  ASSERT_TRUE(headless.IterateUntil([&] { return stage->State() == PreGameStage::kWaiting; }, 200));
  EXPECT_TRUE(app.sound->MusicLoaded()) << "the second step handed the MIDI file to the engine";
  EXPECT_EQ(stage->StatusText(), "Load Complete. Press Any Key");
  EXPECT_EQ(stage->OnKeyDown(0x4800), STAGE_GAME) << "the arrow keys start the plain game for now";
  EXPECT_EQ(stage->OnKeyDown(0x1E61), STAGE_GAME);
  EXPECT_EQ(stage->OnKeyDown(0x011B), STAGE_SELECT);
  app.music->song_entry = nullptr;
}

}  // namespace
}  // namespace tam
