// A stage after the opening entered while the soundfont still loads: the shell waits for the
// music engine on a moving screen, then enters the stage with the engine ready.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/bitmap.h"
#include "shell/app.h"
#include "shell/tam_stage.h"
#include "sound/ear_ds.h"
#include "support/headless_app.h"
#include "support/held_soundfont.h"

namespace tam {
namespace {

// A stage that keeps what the screen showed, and whether the music engine was ready, when it
// was entered.
class SnapshotStage : public TamStage {
 public:
  explicit SnapshotStage(App& app) : TamStage(app) {}
  void Enter() override {
    shown = app_.display->Snapshot();
    engine_ready = app_.sound->MusicInitialized() && app_.sound->GetPerformance() != nullptr;
    TamStage::Enter();
  }
  StageId Frame() override { return STAGE_STAY; }
  platform::Bitmap shown;
  bool engine_ready = false;
};

TEST(StartUpWaitTest, AStageEnteredBeforeTheSoundfontIsLoadedWaitsForItOnAMovingScreen) {
  testing_support::HeadlessApp headless;
  App& app = headless.app();
  testing_support::HeldSoundFont held(*app.sound, app.clock);
  ASSERT_FALSE(app.sound->MusicInitialized());
  auto stage = std::make_unique<SnapshotStage>(app);
  SnapshotStage& entered = *stage;
  app.stages[STAGE_OPTION] = std::move(stage);

  const uint64_t before = app.clock.NowMicros();
  std::thread releaser([&held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    held.Release();
  });
  app.ChangeStage(STAGE_OPTION, Fade::kNo);
  releaser.join();

  EXPECT_EQ(app.current_stage, &entered);
  EXPECT_TRUE(entered.engine_ready) << "the stage is entered with the music engine ready";
  // Frames were shown meanwhile (each waits for its retrace, which moves the test clock).
  EXPECT_GT(app.clock.NowMicros() - before, 100'000u);
  // The last of them: the start-up text, and the line under it with its light.
  const platform::Bitmap& shown = entered.shown;
  ASSERT_EQ(shown.width, 640);
  int text = 0;
  for (int y = 228; y < 256; ++y)
    for (int x = 240; x < 400; ++x) text += shown.At(x, y) != shown.At(0, 0);
  EXPECT_GT(text, 50) << "\"Initializing Objects\" is written";
  int line = 0;
  int light = 0;
  for (int x = 220; x < 420; ++x) {
    line += shown.At(x, 263) != shown.At(0, 0);
    light += shown.At(x, 261) != shown.At(0, 0);
  }
  EXPECT_EQ(line, 200);
  // The light (20 pixels wide, running off the line's right end) stands above the line.
  EXPECT_GT(light, 0);
  EXPECT_LE(light, 20);
  app.current_stage = nullptr;
  app.stages[STAGE_OPTION].reset();
}

TEST(StartUpWaitTest, TheMusicEngineIsReadyWithTheFirstFrameAfterItsSoundfontLoadedWhileTheOpeningPlays) {
  testing_support::HeadlessApp headless;
  App& app = headless.app();
  testing_support::HeldSoundFont held(*app.sound, app.clock);
  TamStage* opening = app.current_stage;
  headless.Iterate();
  ASSERT_FALSE(app.sound->MusicInitialized());
  held.Release();
  // Frames until the worker is done (bounded; a starved machine may take a while).
  for (int i = 0; i < 400 && !app.sound->MusicInitialized(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    headless.Iterate();
  }
  EXPECT_TRUE(app.sound->MusicInitialized()) << "a frame took the loaded soundfont";
  EXPECT_EQ(app.current_stage, opening) << "no stage change was needed for it";
}

}  // namespace
}  // namespace tam
