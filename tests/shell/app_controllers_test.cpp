// Game controllers and joysticks on the real program, headless on the test clock: SDL's virtual
// devices, plugged in, pressed and unplugged by the test, reach the menus and the lanes through
// the event pump and the shell as a player's devices do.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/virtual_controller.h"
#include "play/stages/game_bmx_stage.h"
#include "play/stages/game_stage.h"
#include "res/temp_directory.h"
#include "play/bmx_play.h"
#include "select/select_stage.h"
#include "shell/app.h"
#include "shell/script_parser.h"
#include "shell/script_runner.h"
#include "song/bms/key_sound_library.h"
#include "song/bms_entry.h"
#include "song/song_entry.h"
#include "song/tam_music.h"
#include "sound/ear_ds.h"
#include "sound/wav_fixture.h"
#include "stages/pre_game_stage.h"
#include "support/headless_app.h"
#include "support/heard_output.h"
#include "support/short_song.h"

namespace tam {
namespace {

using platform::Control;
using platform::ControlKind;
using platform::VirtualController;

constexpr Control Pad(SDL_GameControllerButton b) { return {ControlKind::kPadButton, static_cast<uint8_t>(b)}; }
constexpr Control Button(int number) { return {ControlKind::kButton, static_cast<uint8_t>(number - 1)}; }
constexpr Control kTurntable{ControlKind::kAxisPlus, 0};
constexpr Control kTurntableBack{ControlKind::kAxisMinus, 0};

// The lane keys by the names the scripts use, lanes 0 to 6.
constexpr const char* kLaneKeyNames[7] = {"A", "S", "C", "Space", "M", "L", "Semicolon"};

// What a play counted.
struct Judged {
  int hit, good, fault, miss, clean;
  int32_t score;
  bool operator==(const Judged&) const = default;
};
Judged JudgedOf(const SongTrack& track) {
  return {track.hit_count, track.good_count, track.fault_count, track.miss_count, track.clean_hit_count,
          track.score.Get()};
}
std::ostream& operator<<(std::ostream& out, const Judged& j) {
  return out << "hit " << j.hit << ", good " << j.good << ", fault " << j.fault << ", miss " << j.miss << ", clean "
             << j.clean << ", score " << j.score;
}

// The whole road of one play, on the keyboard or on a gamepad: the menus from the opening to
// the loading screen, the first `notes` notes of the first song of Classics (its mix part)
// pressed at the frame their moment comes, Escape to the result. A gamepad is plugged in for
// both plays, so that they run frame for frame alike.
class RoadPlayer {
 public:
  enum class Input { kKeyboard, kGamepad };
  explicit RoadPlayer(Input input) : input_(input) {
    app_.music->Scores().SetDirectory(tables_.Path());
    pad_ = VirtualController::AttachGamepad("Road Pad");
    headless_.Iterate();  // the program opens it
  }
  App& app() { return app_; }
  bool Ready() const { return pad_ != nullptr; }

  // One press and release of a menu key (Enter, Escape, Down), a frame each.
  void Menu(const char* key) {
    const std::string k = key;
    const Control control = k == "Enter" ? Pad(SDL_CONTROLLER_BUTTON_A)
                            : k == "Down" ? Pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN)
                                          : Pad(SDL_CONTROLLER_BUTTON_BACK);
    Lane(control, key, true);
    headless_.Iterate();
    Lane(control, key, false);
    headless_.Iterate();
  }
  // The stage now current (STAGE_STAY for none).
  StageId On() {
    for (StageId id = STAGE_QUIT; id < kStageIdCount; ++id)
      if (app_.stages[id] && app_.stages[id].get() == app_.current_stage) return id;
    return STAGE_STAY;
  }
  bool LoadingDone() {
    auto* loading = static_cast<PreGameStage*>(app_.stages[STAGE_PRE_GAME].get());
    return headless_.IterateUntil([&] { return loading->State() == PreGameStage::kWaiting; }, 60 * 60);
  }
  // Presses the player's first `notes` notes, each at the first frame its moment has come, and
  // lets each go a frame later; a lane let go is pressed again a frame after that at the soonest.
  void PlayNotes(size_t notes) {
    auto* game = static_cast<GameStage*>(app_.current_stage);
    const SongTrack& track = *app_.music->human_track;
    std::vector<const SongEvent*> mine;
    for (const SongEvent& e : track.events)
      if (e.player_note && mine.size() < notes) mine.push_back(&e);
    size_t next = 0;
    std::vector<int> down, resting;
    for (int frame = 0; frame < 60 * 60 && (next < mine.size() || !down.empty()); ++frame) {
      resting.clear();
      for (int lane : down) {
        Press(lane, false);
        resting.push_back(lane);
      }
      down.clear();
      const int32_t now = game->Play().HeardClock(app_.sound->SongClock());
      while (next < mine.size() && static_cast<int32_t>(mine[next]->start) <= now) {
        const int lane = mine[next]->lane;
        if (std::count(resting.begin(), resting.end(), lane) || std::count(down.begin(), down.end(), lane)) break;
        Press(lane, true);
        down.push_back(lane);
        ++next;
      }
      headless_.Iterate();
    }
  }

 private:
  void Press(int lane, bool down) {
    const platform::LaneControls lanes = platform::DefaultLaneControls(platform::ControllerKind::kGamepad);
    Lane(lanes[static_cast<size_t>(lane)], kLaneKeyNames[lane], down);
  }
  void Lane(Control control, const char* key, bool down) {
    if (input_ == Input::kGamepad) pad_->Set(control, down);
    else headless_.PushKey(key, down);
  }

  Input input_;
  res::TempDirectory tables_;
  testing_support::HeadlessApp headless_;
  App& app_ = headless_.app();
  std::unique_ptr<VirtualController> pad_;
};

Judged PlayTheRoad(RoadPlayer::Input input) {
  RoadPlayer player(input);
  EXPECT_TRUE(player.Ready()) << SDL_GetError();
  App& app = player.app();
  app.settings.user_id = input == RoadPlayer::Input::kGamepad ? "PAD" : "KEYS";
  player.Menu("Enter");  // the opening
  EXPECT_EQ(player.On(), STAGE_MAIN_MENU);
  player.Menu("Enter");  // Play
  EXPECT_EQ(player.On(), STAGE_SELECT);
  player.Menu("Down");  // [..], [Classics]: open it, then its first song
  player.Menu("Enter");
  player.Menu("Down");
  auto* select = static_cast<SelectStage*>(app.stages[STAGE_SELECT].get());
  const SongEntry* song = select->HighlightedSong();
  EXPECT_TRUE(song && !song->is_folder);
  player.Menu("Enter");
  EXPECT_EQ(player.On(), STAGE_PRE_GAME);
  EXPECT_TRUE(player.LoadingDone());
  player.Menu("Enter");
  EXPECT_EQ(player.On(), STAGE_GAME);
  if (player.On() != STAGE_GAME) return {};
  player.PlayNotes(30);
  player.Menu("Escape");  // the mix part: to the result screen
  EXPECT_EQ(player.On(), STAGE_POST);
  const Judged judged = JudgedOf(*app.music->human_track);
  app.music->song_entry = nullptr;
  return judged;
}

TEST(AppControllersTest, AGamepadPlaysASongFromTheMenusAndScoresAsTheSamePressesOnTheKeyboard) {
  const Judged keyboard = PlayTheRoad(RoadPlayer::Input::kKeyboard);
  const Judged gamepad = PlayTheRoad(RoadPlayer::Input::kGamepad);
  EXPECT_GE(gamepad.hit + gamepad.good, 25) << gamepad;
  EXPECT_GT(gamepad.score, 0);
  EXPECT_EQ(gamepad, keyboard) << "gamepad: " << gamepad << "; keyboard: " << keyboard;
}

// A short song of our own, or a chart, played on the play screens with a device plugged in.
class ControllerPlayTest : public ::testing::Test {
 protected:
  ~ControllerPlayTest() override {
    if (app_.current_stage == app_.stages[STAGE_GAME].get() || app_.current_stage == app_.stages[STAGE_GAME_BMX].get())
      app_.ChangeStage(STAGE_SELECT, Fade::kNo);
    app_.music->song_entry = nullptr;
    app_.music->bms_entry = nullptr;
    app_.music->song_kind = SongKind::kTam;
  }
  // Plugs a device in and lets the program open it.
  VirtualController& Plug(std::unique_ptr<VirtualController> device) {
    EXPECT_TRUE(device) << SDL_GetError();
    devices_.push_back(std::move(device));
    headless_.Iterate();
    return *devices_.back();
  }
  // The short song's part 0 (four quarter notes on lanes 0 to 3 from tick 768) on the play screen.
  void StartSong(int length_ms = 1000) {
    const std::vector<uint8_t> bytes = testing_support::ShortSong(0, {}, length_ms);
    const std::string path = dir_.Path() + "short.tam";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    entry_ = ReadSongEntryFromFile(path);
    ASSERT_TRUE(entry_);
    entry_->chosen_part = 0;
    app_.music->song_entry = entry_.get();
    ASSERT_TRUE(app_.music->LoadSong());
    app_.music->OpenSongMidi();
    app_.ChangeStage(STAGE_GAME, Fade::kNo);
    ASSERT_EQ(app_.current_stage, app_.stages[STAGE_GAME].get());
  }
  // A chart at 120 beats per minute with one key sound, `body` its objects, on its play screen.
  void StartChart(const std::string& body) {
    std::vector<uint8_t> data(2 * 4410);
    for (size_t k = 0; k < data.size(); k += 2) data[k + 1] = static_cast<uint8_t>((k / 2) % 64 < 32 ? 0x20 : 0xE0);
    test::WavParams params;
    params.rate = 44100;
    const std::vector<uint8_t> wav = test::MakeWav(params, data);
    std::ofstream(dir_.Path() + "s01.wav", std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    chart_.path = dir_.Path() + "test.bms";
    chart_.level = 3;
    std::ofstream(chart_.path, std::ios::binary) << "#TITLE Controller Chart\n#PLAYLEVEL 3\n#BPM 120\n#WAV01 s01.wav\n" << body;
    app_.music->bms_entry = &chart_;
    app_.music->song_kind = SongKind::kBms;
    app_.music->LoadBmsInfo();
    ASSERT_TRUE(app_.music->LoadBMXData());
    app_.ChangeStage(STAGE_GAME_BMX, Fade::kNo);
    ASSERT_EQ(app_.current_stage, app_.stages[STAGE_GAME_BMX].get());
  }
  const SongTrack& Human() const { return *app_.music->human_track; }
  int Judgements() const { return Human().hit_count + Human().good_count + Human().fault_count; }

  res::TempDirectory dir_;
  std::unique_ptr<SongEntry> entry_;  // outlives the program, which names it until shutdown
  BmsEntry chart_;
  testing_support::HeadlessApp headless_;
  App& app_ = headless_.app();
  std::vector<std::unique_ptr<VirtualController>> devices_;
};

TEST_F(ControllerPlayTest, UnpluggingTheGamepadMidSongLetsGoOfTheLaneItHeldAndTheSongGoesOn) {
  VirtualController& pad = Plug(VirtualController::AttachGamepad("Test Pad"));
  StartSong(2000);
  auto* game = static_cast<GameStage*>(app_.current_stage);
  ASSERT_TRUE(headless_.IterateUntil([&] { return game->Play().HeardClock(app_.sound->SongClock()) >= 768; }, 600));
  pad.Set(Pad(SDL_CONTROLLER_BUTTON_DPAD_LEFT), true);  // lane 0, on its note
  headless_.Iterate();
  EXPECT_EQ(Human().key_down[0], 1);
  EXPECT_EQ(Human().hit_count, 1);
  for (int i = 0; i < 10; ++i) headless_.Iterate();
  EXPECT_EQ(Human().key_down[0], 1) << "held: the frames do not let it go";
  EXPECT_TRUE(app_.lane_holds.Held(0));

  pad.Detach();
  headless_.Iterate();
  EXPECT_EQ(Human().key_down[0], 0) << "the device went with the lane held";
  EXPECT_FALSE(app_.lane_holds.Held(0));
  // The song goes on: the keyboard plays the next note, and the song ends as it would.
  ASSERT_TRUE(headless_.IterateUntil([&] { return game->Play().HeardClock(app_.sound->SongClock()) >= 1536; }, 600));
  headless_.PushKey("S", true);
  headless_.Iterate();
  headless_.PushKey("S", false);
  headless_.Iterate();
  EXPECT_EQ(Human().hit_count, 2);
  ASSERT_TRUE(headless_.IterateUntil([&] { return app_.current_stage != game; }, 10 * 60));
  EXPECT_EQ(app_.current_stage, app_.stages[STAGE_POST].get()) << "the song's end (the result of a part played alone), not a fault";
}

TEST_F(ControllerPlayTest, AKeyAndAControlOnOneLaneHoldItUntilBothAreLetGo) {
  VirtualController& pad = Plug(VirtualController::AttachGamepad("Test Pad"));
  StartSong();
  const Control lane2 = Pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  pad.Set(lane2, true);
  headless_.Iterate();
  const uint32_t pressed = Human().key_down_time[2];
  // One press, one release: a lane let go and pressed again would show in the times.
  auto held_since_the_press = [&] { return Human().key_down[2] == 1 && Human().key_down_time[2] == pressed && Human().key_up_time[2] == 0; };
  headless_.PushKey("C", true);  // lane 2's key
  headless_.Iterate();
  headless_.PushKey("C", false);
  headless_.Iterate();
  EXPECT_TRUE(held_since_the_press()) << "the gamepad still holds it";
  headless_.PushKey("C", true);
  headless_.Iterate();
  pad.Set(lane2, false);
  headless_.Iterate();
  EXPECT_TRUE(held_since_the_press()) << "the key still holds it";
  headless_.PushKey("C", false);
  headless_.Iterate();
  EXPECT_EQ(Human().key_down[2], 0);
  EXPECT_NE(Human().key_up_time[2], 0u);
}

void PushFocus(Uint8 change) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = change;
  SDL_PushEvent(&e);
}

TEST_F(ControllerPlayTest, LosingTheFocusLetsGoOfTheLanesHeldAndControllersAreIgnoredUntilItComesBack) {
  VirtualController& pad = Plug(VirtualController::AttachGamepad("Test Pad"));
  StartSong();
  pad.Set(Pad(SDL_CONTROLLER_BUTTON_DPAD_LEFT), true);
  headless_.Iterate();
  ASSERT_TRUE(app_.lane_holds.Held(0));
  PushFocus(SDL_WINDOWEVENT_FOCUS_LOST);
  headless_.Iterate();
  EXPECT_FALSE(app_.lane_holds.Held(0)) << "let go when the focus went";
  EXPECT_EQ(Human().key_down[0], 0);
  EXPECT_EQ(app_.current_stage, app_.stages[STAGE_POST].get()) << "a song ends when the focus goes";
  pad.Set(Pad(SDL_CONTROLLER_BUTTON_DPAD_LEFT), false);

  app_.ChangeStage(STAGE_MAIN_MENU, Fade::kNo);
  const int16_t cursor = app_.current_stage->Cursor();
  pad.Set(Pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN), true);
  headless_.Iterate();
  pad.Set(Pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN), false);
  headless_.Iterate();
  EXPECT_EQ(app_.current_stage->Cursor(), cursor) << "in the background the d-pad moves nothing";
  PushFocus(SDL_WINDOWEVENT_FOCUS_GAINED);
  headless_.Iterate();
  pad.Set(Pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN), true);
  headless_.Iterate();
  pad.Set(Pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN), false);
  headless_.Iterate();
  EXPECT_EQ(app_.current_stage->Cursor(), cursor + 1);
}

// A gamepad's button that arrives while a frame waits for its retrace (a script's press 5 ms into
// the wait, on the test clock) is played as it is read: its note is in the stream from the next
// audio period on, not from the next frame's.
TEST_F(ControllerPlayTest, AButtonsNoteReachesTheMixerWithinOneAudioPeriodOfItsEvent) {
  StartSong();
  platform::AudioDevice& device = *app_.sound->Device();
  test::HeardOutput heard(device);
  uint64_t pressed_at = 0;
  platform::EventPump::Handlers handlers;
  handlers.on_control = [&](const platform::InputEvent& event, const platform::ControlEvent& control) {
    if (control.down && pressed_at == 0) pressed_at = event.received_micros;
    app_.OnControl(event, control);
  };
  app_.pump.SetHandlers(handlers);
  std::vector<ScriptAction> actions;
  ASSERT_TRUE(ParseScript("controller-attach gamepad Script Pad\nwait 3\nwait-ms 5\ncontroller-down 1 dpleft\n", actions,
                          nullptr));
  ScriptRunner runner(std::move(actions));
  app_.script = &runner;
  // As the program's loop does: the script's input before each iteration.
  auto iterate = [&] {
    runner.BeforeEvents(app_);
    headless_.Iterate();
  };
  for (int i = 0; i < 8 && pressed_at == 0; ++i) iterate();
  ASSERT_NE(pressed_at, 0u) << "the press was read";
  for (int i = 0; i < 3; ++i) iterate();
  app_.script = nullptr;
  heard.Detach();
  runner.DetachControllers();

  test::ExpectSoundWithinOnePeriodOf(heard, device, pressed_at, app_.offline_audio_start, "the button");
}

// A five-key chart with a note on each lane, the turntable's first and last: played on a joystick
// with seven buttons and a turntable (buttons 2 to 6 for the chart's keys 1 to 5, the turntable
// turned one way and then the other for its notes), every note is hit.
TEST_F(ControllerPlayTest, ASevenButtonJoystickPlaysAFiveKeyChartItsTurntableIncluded) {
  VirtualController& stick = Plug(VirtualController::AttachJoystick("Seven Keys", 7, 1, 0));
  // Measure 1: turntable, keys 1, 2 and 3 a beat apart; measure 2: keys 4, 5, the turntable.
  StartChart("#00116:01000000\n#00111:00010000\n#00112:00000100\n#00113:00000001\n"
             "#00214:01000000\n#00215:00010000\n#00216:00000100\n");
  auto* game = static_cast<GameBmxStage*>(app_.current_stage);
  const KeySoundLibrary& library = *app_.key_sound_library;
  ASSERT_TRUE(game->ControlsHere().scratch_lane);
  EXPECT_EQ(*game->ControlsHere().scratch_lane, 0);
  std::vector<std::pair<int32_t, int>> notes;  // time, lane
  for (int i = 0; i < library.EventCount(); ++i)
    if (BmxEventLane(library, i) >= 0) notes.push_back({library.EventTime(i), BmxEventLane(library, i)});
  ASSERT_EQ(notes.size(), 7u);
  int turns = 0;
  for (const auto& [time, lane] : notes) {
    ASSERT_TRUE(headless_.IterateUntil([&] { return game->HeardClock() >= time; }, 20 * 60));
    const Control control = lane == 0 ? (turns++ % 2 == 0 ? kTurntable : kTurntableBack) : Button(lane + 1);
    stick.Set(control, true);
    headless_.Iterate();
    stick.Set(control, false);
    headless_.Iterate();
  }
  EXPECT_EQ(Human().hit_count, 7) << "good " << Human().good_count << ", fault " << Human().fault_count;
  EXPECT_EQ(Human().miss_count, 0);
}

// On a seven-key chart the game plays the turntable itself: the joystick's turntable plays no
// lane there, and its buttons 1 to 7 are the chart's seven keys.
TEST_F(ControllerPlayTest, OnASevenKeyChartTheTurntablePlaysNothingAndTheButtonsPlayTheSevenKeys) {
  VirtualController& stick = Plug(VirtualController::AttachJoystick("Seven Keys", 7, 1, 0));
  // A turntable note with key 7 (lane 6) a beat later.
  StartChart("#00116:01000000\n#00119:00010000\n");
  auto* game = static_cast<GameBmxStage*>(app_.current_stage);
  ASSERT_TRUE(PlaysAutoScratch(*app_.key_sound_library));
  EXPECT_FALSE(game->ControlsHere().scratch_lane);
  ASSERT_TRUE(headless_.IterateUntil([&] { return game->HeardClock() >= 3072; }, 20 * 60));
  stick.Set(kTurntable, true);
  headless_.Iterate();
  for (int lane = 0; lane < kLaneCount; ++lane) EXPECT_EQ(Human().key_down[static_cast<size_t>(lane)], 0) << lane;
  EXPECT_EQ(Judgements(), 0);
  stick.Set(kTurntable, false);
  ASSERT_TRUE(headless_.IterateUntil([&] { return game->HeardClock() >= 3072 + 768; }, 20 * 60));
  stick.Set(Button(7), true);
  headless_.Iterate();
  EXPECT_EQ(Human().key_down[6], 1);
  EXPECT_EQ(Human().hit_count, 1);
}

}  // namespace
}  // namespace tam
