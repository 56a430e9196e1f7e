// The stages turn the music keyboard's direct mode on when a game is reached and off on the
// result screen, with the real program and the simulated keyboard.
#include <gtest/gtest.h>

#include <fstream>

#include "device/port_keyboard.h"
#include "device/simulated_pad.h"
#include "res/temp_directory.h"
#include "shell/app.h"
#include "shell/tam_stage.h"
#include "song/song_entry.h"
#include "song/tam_music.h"
#include "stages/pre_game_stage.h"
#include "support/headless_app.h"
#include "support/short_song.h"

namespace tam {
namespace {

class DirectModeStagesTest : public ::testing::Test {
 protected:
  // The program's keyboard over the simulated device, probed; its thread is not started, so the
  // test runs the passes.
  void UseSimulatedKeyboard(SimulatedPad::Answer answer) {
    App& app = headless_.app();
    app.pad->StopPolling();
    auto device = std::make_unique<SimulatedPad>();
    device->SetAnswer(answer);
    device_ = device.get();
    app.pad = std::make_unique<PortKeyboard>(*device, nullptr);
    app.pad_port = std::move(device);
    app.pad->AddReceiver(*app.stages[STAGE_GAME]->PadPlay());
    app.pad->Open(dir_.Path() + "Delay.cfg");
  }
  // The loading screen with the short song, until it waits for a key.
  void Load() {
    const std::string path = dir_.Path() + "short.tam";
    const auto bytes = testing_support::ShortSong();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    entry_ = ReadSongEntryFromFile(path);
    ASSERT_TRUE(entry_);
    App& app = headless_.app();
    app.music->song_entry = entry_.get();
    app.music->Scores().SetDirectory(dir_.Path());
    app.ChangeStage(STAGE_PRE_GAME, Fade::kNo);
    auto* stage = static_cast<PreGameStage*>(app.current_stage);
    ASSERT_TRUE(headless_.IterateUntil([&] { return stage->State() == PreGameStage::kWaiting; }, 200));
  }
  res::TempDirectory dir_;
  std::unique_ptr<SongEntry> entry_;  // outlives the program, which names it until shutdown
  testing_support::HeadlessApp headless_;
  SimulatedPad* device_ = nullptr;
};

TEST_F(DirectModeStagesTest, AGameTurnsDirectModeOnAndTheResultScreenTurnsItOff) {
  UseSimulatedKeyboard(SimulatedPad::Answer::kKeyboard);
  App& app = headless_.app();
  Load();
  EXPECT_FALSE(app.pad->DirectMode()) << "off from start-up through the menus";
  app.ChangeStage(STAGE_GAME, Fade::kNo);
  EXPECT_TRUE(app.pad->DirectMode()) << "the loading screen's Leave";
  headless_.Iterate();
  device_->Push(PadKeyByte(5, 8));  // key 5: lane 3
  app.pad->PollOnce();
  EXPECT_EQ(app.music->human_track->key_down[3], 1) << "the keyboard plays the game's lane itself";
  app.ChangeStage(STAGE_POST, Fade::kNo);
  EXPECT_FALSE(app.pad->DirectMode()) << "the result screen's Enter, after the game's Leave";
}

TEST_F(DirectModeStagesTest, AKeyboardInAnotherModeLeavesDirectModeOff) {
  UseSimulatedKeyboard(SimulatedPad::Answer::kOtherMode);
  App& app = headless_.app();
  Load();
  app.ChangeStage(STAGE_GAME, Fade::kNo);
  EXPECT_EQ(app.pad->IsPresent(), -1);
  EXPECT_FALSE(app.pad->DirectMode());
}

TEST_F(DirectModeStagesTest, TheProgramPollsTheMachinesPortsFromStartUp) {
  App& app = headless_.app();
  ASSERT_TRUE(app.pad);
  EXPECT_TRUE(app.pad->Polling()) << "started at start-up, for the program's life";
  EXPECT_EQ(app.pad->IsPresent(), 0) << "no keyboard on this machine's ports";
}

}  // namespace
}  // namespace tam
