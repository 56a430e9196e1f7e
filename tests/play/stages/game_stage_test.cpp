#include "play/stages/game_stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <span>

#include "platform/midi_sink.h"
#include "play/scheduler.h"
#include "play/stages/game_colors.h"
#include "res/temp_directory.h"
#include "results/post_stage.h"
#include "shell/app.h"
#include "shell/script_parser.h"
#include "shell/script_runner.h"
#include "shell/startup.h"
#include "song/compile/midi_song.h"
#include "song/song_entry.h"
#include "song/tam_format.h"
#include "song/tam_music.h"
#include "sound/ear_ds.h"
#include "sound/performance.h"
#include "sound/smf_builder.h"
#include "support/headless_app.h"
#include "support/heard_output.h"
#include "support/screen_names.h"
#include "support/shipped_content.h"
#include "support/short_song.h"

namespace tam {
namespace {

class GameStageTest : public ::testing::Test {
 protected:
  // Every song given here must have three parts, which Start asserts. A test may call Start again
  // for a second song; another file name keeps the first song's file from being overwritten.
  void Start(int part, const std::vector<uint8_t>& bytes = testing_support::ShortSong(),
             const std::string& name = "short.tam") {
    path_ = dir_.Path() + name;
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    App& app = headless_.app();
    entry_ = ReadSongEntryFromFile(path_);
    ASSERT_TRUE(entry_);
    ASSERT_EQ(entry_->part_count, 3);
    entry_->chosen_part = static_cast<int16_t>(part);
    app.music->song_entry = entry_.get();
    ASSERT_TRUE(app.music->LoadSong());
    app.music->OpenSongMidi();
    app.ChangeStage(STAGE_GAME, Fade::kNo);
    game_ = static_cast<GameStage*>(app.current_stage);
    ASSERT_EQ(app.current_stage, app.stages[STAGE_GAME].get());
  }
  res::TempDirectory dir_;
  std::unique_ptr<SongEntry> entry_;  // outlives the program, which names it until shutdown
  testing_support::HeadlessApp headless_;
  std::string path_;
  GameStage* game_ = nullptr;
};

TEST_F(GameStageTest, EscapeLeadsToTheResultInMixModeAndToTheSelectScreenOtherwise) {
  Start(2);
  EXPECT_EQ(game_->OnKeyDown(0x011B), STAGE_POST);
  EXPECT_EQ(game_->OnKeyDown(0x5800), STAGE_POST);
  EXPECT_EQ(game_->OnKeyDown(0x3B00), STAGE_SELECT) << "F1 always goes to the select screen";
  // Losing the focus ends the song here with the same answer as Escape, whereas the skin screen
  // stays on.
  EXPECT_EQ(game_->OnActivate(1), STAGE_POST);
  EXPECT_EQ(game_->OnActivate(2), STAGE_STAY);
}

TEST_F(GameStageTest, TheKeyNamesUnderTheLanesFollowARebinding) {
  Start(0);
  App& app = headless_.app();
  // The pixels under lane `lane`'s key, as the last finished page shows them.
  auto under = [&](int lane) {
    // Draw is called directly, without running a frame, so the song does not move on between two
    // pictures and only the key names can differ.
    game_->Draw();
    const platform::Bitmap page = app.display->Snapshot();
    std::vector<uint8_t> pixels;
    for (int y = 462; y < 480; ++y)
      for (int x = 221 + 27 * lane; x < 248 + 27 * lane; ++x) pixels.push_back(page.At(x, y));
    return pixels;
  };
  const auto lane0 = under(0), lane6 = under(6);
  EXPECT_EQ(game_->Screen().LaneKeyLabel(app.settings.lane_keys[0]), "A");
  // The setting is changed behind the stage's back, with no call to tell it, so the name has to be
  // looked up at each drawing. Lane 6 is compared as well to show that the change stays under its
  // own key.
  app.settings.lane_keys[0] = 0x51;  // Q
  EXPECT_NE(under(0), lane0) << "the new key's name shows at once";
  EXPECT_EQ(under(6), lane6);
  app.settings.lane_keys[0] = 0x41;
  EXPECT_EQ(under(0), lane0);
}

TEST_F(GameStageTest, KeyLabelsAreShortEnoughForTheKeys) {
  Start(0);
  const GameScreen& screen = game_->Screen();
  const auto& font = headless_.app().kit_fonts[static_cast<size_t>(KitFontId::kEngOnly8)];
  ASSERT_TRUE(font);
  const struct {
    uint32_t code;
    const char* label;
  } cases[] = {{0x41, "A"}, {0xBA, ";"}, {0x20, "Space"}, {0x31, "1"}, {0x25, "Left"}};
  for (const auto& c : cases) EXPECT_EQ(screen.LaneKeyLabel(c.code), c.label) << c.code;
  // For these codes the wording is left open and only the width counts: 26 pixels fit in a key of
  // 27.
  for (uint32_t code : {0x0Du, 0xA0u, 0xA3u, 0x90u, 0xFEu, 0x70u, 0x60u, 0x1Cu})
    EXPECT_LE(font->TextWidth(screen.LaneKeyLabel(code)), 26) << code;
}

TEST_F(GameStageTest, ALongTitleEndsInAnEllipsisInsideItsField) {
  Start(0);
  App& app = headless_.app();
  EXPECT_EQ(game_->Screen().Title().text, "Short");
  app.music->title = "Blue Alley Walk in the Long Summer Rain";
  app.ChangeStage(STAGE_GAME, Fade::kNo);
  const FittedText& shown = game_->Screen().Title();
  ASSERT_GE(shown.text.size(), 3u);
  EXPECT_FALSE(shown.whole);
  EXPECT_EQ(shown.text.substr(shown.text.size() - 3), "\xE2\x80\xA6");
  EXPECT_EQ(app.music->title.rfind(shown.text.substr(0, shown.text.size() - 3), 0), 0u) << "the title's beginning";
  EXPECT_LE(app.large_font->Width(shown), 615 - 433 - 1) << "shadow included, inside the field";
}

// The page of the play screen entered with `title` on the background.
platform::Bitmap PageWithTitle(App& app, const std::string& title, GameStage*& game) {
  app.music->title = title;
  app.ChangeStage(STAGE_GAME, Fade::kNo);
  game = static_cast<GameStage*>(app.current_stage);
  game->Draw();
  return app.display->Snapshot();
}

TEST_F(GameStageTest, TitlesStayInTheirFieldAndShowWholeWhereANarrowerOrSmallerFaceHoldsThem) {
  Start(0);
  App& app = headless_.app();
  const platform::Rect field{433, 18, 615, 50};
  const platform::Rect panel_top{380, 0, 640, 66};  // the field and what is around it
  const platform::Bitmap untitled = PageWithTitle(app, "", game_);
  struct Case {
    std::string what, title;
    bool whole;
  };
  std::vector<Case> cases = {{"shipped", "Drunken Sailor", true}, {"shipped", "Blue Alley Walk", true}};
  for (const auto& name : testing_support::ScreenNames())
    cases.push_back({name.what, name.text, name.what == std::string("short")});
  for (const Case& c : cases) {
    const platform::Bitmap page = PageWithTitle(app, c.title, game_);
    const FittedText& shown = game_->Screen().Title();
    EXPECT_EQ(shown.whole, c.whole) << c.what << ": " << c.title << " shown as " << shown.text;
    if (c.whole) {
      EXPECT_EQ(shown.text, c.title);
    }
    EXPECT_LE(app.large_font->Width(shown), field.right - field.left - 1) << c.title;
    const testing_support::PageChange change = testing_support::ChangedPixels(untitled, page, panel_top);
    EXPECT_GT(change.count, 0) << c.title << " is drawn";
    EXPECT_TRUE(testing_support::Inside(change.bounds, field))
        << c.title << " drawn from x " << change.bounds.left << " to " << change.bounds.right << ", y "
        << change.bounds.top << " to " << change.bounds.bottom;
  }
}

TEST_F(GameStageTest, ThePartNameShowsWholeInTheBalloonInASmallerCutOfItsFont) {
  Start(0);
  App& app = headless_.app();
  platform::Surface& dc = app.Dc();
  const platform::Rect balloon{520 - 73, 177, 520 + 73 + 1, 177 + 20};
  const struct {
    const char* text;
    bool whole;
    bool own_size;  // shown in the 20-row font itself
  } cases[] = {
      {"Tempo 120", true, true},
      {"1 Overdriven Guitar", true, false},
      {"4 Acoustic Grand Piano", true, false},
      {"12 Muted Electric Guitar", true, false},
      {"16 A Part Name Far Too Long For Any Balloon", false, false},
  };
  for (const auto& c : cases) {
    dc.SetColor(0);
    dc.FillRect({0, 0, 640, 480});
    const platform::Bitmap before = dc.CopyArea({0, 0, 640, 480}, app.display->GetPalette());
    const FittedText shown = game_->Screen().DrawBalloonText(177, 255, c.text);
    const platform::Bitmap after = dc.CopyArea({0, 0, 640, 480}, app.display->GetPalette());
    EXPECT_EQ(shown.whole, c.whole) << c.text << " shown as " << shown.text;
    EXPECT_EQ(shown.face == 0, c.own_size) << c.text;
    if (c.whole) {
      EXPECT_EQ(shown.text, c.text);
    }
    const testing_support::PageChange change = testing_support::ChangedPixels(before, after, {0, 0, 640, 480});
    EXPECT_GT(change.count, 0);
    EXPECT_TRUE(testing_support::Inside(change.bounds, balloon))
        << c.text << " drawn from x " << change.bounds.left << " to " << change.bounds.right << ", y "
        << change.bounds.top << " to " << change.bounds.bottom;
  }
}

// The hold bonus ("+N") is drawn above the line centred on its lane, but between the pillars of
// the note field (x 220 to 409): those of the outer lanes reached over them.
TEST_F(GameStageTest, TheHoldBonusIsDrawnOnItsLaneBetweenThePillars) {
  Start(0);
  App& app = headless_.app();
  platform::Surface& dc = app.Dc();
  const platform::Rect field{220, 0, 410, 434};
  SongTrack track;
  const struct {
    int lane, bonus;
  } cases[] = {{0, 5}, {0, 12}, {0, 1200}, {3, 48}, {6, 24}, {6, 32767}};
  for (const auto& c : cases) {
    SCOPED_TRACE("lane " + std::to_string(c.lane) + ", +" + std::to_string(c.bonus));
    track.bonus.Set(c.bonus);
    track.bonus_lane = static_cast<int16_t>(c.lane);
    track.last_bonus_time = 1000;
    dc.SetColor(0);
    dc.FillRect({0, 0, 640, 480});
    const platform::Bitmap before = dc.CopyArea({0, 0, 640, 480}, app.display->GetPalette());
    game_->Screen().DrawJudgement(track, 1100, 0, 255);
    const platform::Bitmap after = dc.CopyArea({0, 0, 640, 480}, app.display->GetPalette());
    const testing_support::PageChange change = testing_support::ChangedPixels(before, after, {0, 0, 640, 480});
    EXPECT_GT(change.count, 0);
    EXPECT_TRUE(testing_support::Inside(change.bounds, field))
        << "drawn from x " << change.bounds.left << " to " << change.bounds.right << ", y " << change.bounds.top
        << " to " << change.bounds.bottom;
    // Still over its own lane (x 222 + 27 x lane, 27 wide).
    EXPECT_LT(change.bounds.left, 222 + 27 * c.lane + 27);
    EXPECT_GT(change.bounds.right, 222 + 27 * c.lane);
  }
}

TEST_F(GameStageTest, KeysOfThePlayScreen) {
  Start(0);
  App& app = headless_.app();
  CTamMusic& music = *app.music;
  EXPECT_EQ(game_->OnKeyDown(0x011B), STAGE_SELECT);
  // F2 from the start state (softening on): both off, silencing on, softening on again.
  ASSERT_EQ(music.soften_accompaniment, 1);
  ASSERT_EQ(music.silence_others, 0);
  game_->OnKeyDown(0x3C00);
  EXPECT_EQ(music.soften_accompaniment + music.silence_others, 0);
  game_->OnKeyDown(0x3C00);
  EXPECT_EQ(music.silence_others, 1);
  // Part 0 is being played, so track 1 belongs to the others and carries the silencing flag
  // itself.
  EXPECT_EQ(music.tracks[1].silenced, 1);
  game_->OnKeyDown(0x3C00);
  EXPECT_EQ(music.soften_accompaniment, 1);
  EXPECT_EQ(music.silence_others, 0);
  EXPECT_EQ(music.tracks[1].silenced, 0);
  // F3 twice restores the hidden distance.
  game_->OnKeyDown(0x3D00);
  EXPECT_EQ(music.human_track->hidden_distance, 100);
  game_->OnKeyDown(0x3D00);
  EXPECT_EQ(music.human_track->hidden_distance, 0);
  // F5 and F6 switch the judgement display and the level bars.
  game_->OnKeyDown(0x3F00);
  game_->OnKeyDown(0x4000);
  EXPECT_FALSE(game_->JudgementDisplay());
  EXPECT_FALSE(game_->LevelBars());
  game_->OnKeyDown(0x3F00);
  game_->OnKeyDown(0x4000);
  // Up raises the shown speed, Left lowers the volume by 5.
  const int speed = app.settings.speed;
  game_->OnKeyDown(0x4800);
  // The shown speed rises as the setting falls, because the setting is a divisor: in the skin
  // tests' formula 600 ticks take 60 pixels at 10 and 66 at 9.
  EXPECT_EQ(app.settings.speed, speed - 1);
  const int volume = app.sound->Volume();
  game_->OnKeyDown(0x4B00);
  // This relies on a start volume of at least 5, as no lower limit is allowed for.
  EXPECT_EQ(app.sound->Volume(), volume - 5);
}

TEST_F(GameStageTest, TheSongEndsThreeSecondsAfterItsLengthAndAutoplayHitsEveryNote) {
  App& app = headless_.app();
  app.autoplay = true;
  Start(2);
  const uint64_t start = headless_.clock().NowMicros();
  // Its first note is due a beat after the start: the song waits the lead-in before its zero.
  const double lead_in = game_->SongLeadIn().micros / 1e6;
  EXPECT_GT(lead_in, 1.5);
  ASSERT_TRUE(headless_.IterateUntil([&] { return app.current_stage != game_; }, 1000));
  EXPECT_NEAR((headless_.clock().NowMicros() - start) / 1e6, lead_in + 4.0, 0.3);
  EXPECT_EQ(app.current_stage, app.stages[STAGE_POST].get()) << "a mix play ends on the result screen";
  const SongTrack& track = *app.music->human_track;
  EXPECT_EQ(track.hit_count + track.good_count, 4);
  EXPECT_EQ(track.fault_count + track.miss_count, 0);
  EXPECT_GT(track.score.Get(), 0);
  EXPECT_EQ(game_->TimeText(), "0:03 / 0:04") << "refreshed once a second";
}

// A part played alone, by either part of the song, plays to its end and ends on the result
// screen as a practice, every note the player let pass counted as a Miss as in the mix part;
// the one note pressed is the part's only Hit.
TEST_F(GameStageTest, APartPlayedAloneEndsOnItsResultWithItsUnplayedNotesMissed) {
  App& app = headless_.app();
  for (int part : {0, 1}) {
    SCOPED_TRACE("part " + std::to_string(part + 1));
    Start(part);
    const SongTrack& track = *app.music->human_track;
    ASSERT_EQ(track.events.size(), 4u);
    const SongEvent first = track.events[0];
    // The first note's lane pressed when the heard clock reaches the note.
    ASSERT_TRUE(headless_.IterateUntil([&] { return game_->Play().HeardClock(app.sound->SongClock()) >= int32_t(first.start); }, 2000));
    game_->Play().OnLaneKeyDown(first.lane);
    game_->Play().OnLaneKeyUp(first.lane);
    ASSERT_TRUE(headless_.IterateUntil([&] { return app.current_stage != game_; }, 2000));
    EXPECT_EQ(app.current_stage, app.stages[STAGE_POST].get());
    EXPECT_EQ(track.hit_count, 1);
    EXPECT_EQ(track.miss_count, 3);
    EXPECT_EQ(track.good_count + track.fault_count, 0);
    const auto* post = static_cast<const PostStage*>(app.current_stage);
    EXPECT_TRUE(post->Practice());
    EXPECT_EQ(post->PlaceMessage().rfind("PRACTICE ", 0), 0u) << post->PlaceMessage();
    app.ChangeStage(STAGE_SELECT, Fade::kNo);
  }
}

TEST_F(GameStageTest, ATempoChangePendingWhenASongIsLeftNeverReachesTheNextSong) {
  // The first song turns to 140 beats per minute and makes channel 0 a violin on its third beat.
  const std::vector<uint8_t> fast_midi =
      test::SmfBuilder()
          .Header(0, 1, 768)
          .Track(test::Cat({test::Tempo(1536, 428571), test::Event(0, {0xC0, 40}), test::EndOfTrack(768 * 4)}))
          .bytes();
  App& app = headless_.app();
  Start(0, testing_support::ShortSong(0, fast_midi), "fast.tam");
  // Stops short of the change at tick 1536, so the tempo must still be 120 here.
  ASSERT_TRUE(headless_.IterateUntil([&] { return app.sound->SongClock() >= 1200; }, 600));
  ASSERT_EQ(app.music->tempo, 120);
  // The music goes past the change, but the player leaves before a frame hears of it.
  headless_.clock().Advance(500'000);
  app.PumpOfflineAudio();
  ASSERT_GT(app.sound->SongClock(), 1536 + 100);
  app.ChangeStage(STAGE_SELECT, Fade::kNo);

  // The next song stays at its own 120 beats per minute and its own piano.
  Start(0, testing_support::ShortSong(), "plain.tam");
  // The tempo is checked after every frame, since a change left over from the first song could
  // arrive in any of them.
  for (int frame = 0; frame < 30; ++frame) {
    headless_.Iterate();
    ASSERT_EQ(app.music->tempo, 120) << "frame " << frame;
  }
  EXPECT_EQ(app.music->last_tempo_change, CTamMusic::kResetLastTempoChange);
  // The first song's change would have left program 40 here.
  EXPECT_EQ(app.music->tracks[0].program_code, 0u) << "the first song's violin reached this song";
  EXPECT_EQ(game_->TempoText(), "Tempo 120");
}

}  // namespace
}  // namespace tam

namespace tam {
namespace {

TEST_F(GameStageTest, LeavingDuringADemonstrationLeavesNoLaneKeyDown) {
  App& app = headless_.app();
  app.autoplay = true;
  Start(2);
  auto any_down = [&] {
    for (uint32_t key : app.settings.lane_keys)
      if (app.keys.IsDown(static_cast<int>(key))) return true;
    return false;
  };
  // The stage must be left while a key is really down; otherwise the last check would pass without
  // proving anything.
  ASSERT_TRUE(headless_.IterateUntil(any_down, 600));
  app.ChangeStage(STAGE_SELECT, Fade::kNo);
  EXPECT_FALSE(any_down()) << "a key held by the demonstration player would press on the next screen";
}

}  // namespace
}  // namespace tam

namespace tam {
namespace {

// A lane key that arrives while a frame waits for its retrace (a script's key-down 5 ms into
// the wait, on the test clock) is played as it is read: its note is in the stream from the
// next audio period on, not from the next frame's.
TEST_F(GameStageTest, ALaneKeysNoteReachesTheMixerWithinOneAudioPeriodOfItsEvent) {
  App& app = headless_.app();
  Start(0);
  platform::AudioDevice& device = *app.sound->Device();
  test::HeardOutput heard(device);
  uint64_t pressed_at = 0;
  platform::EventPump::Handlers handlers;
  handlers.on_key_state = [&](const platform::InputEvent& event, int virtual_key, bool down) {
    if (down && pressed_at == 0) pressed_at = event.received_micros;
    app.OnKeyState(event, virtual_key, down);
  };
  app.pump.SetHandlers(handlers);
  for (int i = 0; i < 3; ++i) headless_.Iterate();
  std::vector<ScriptAction> actions;
  ASSERT_TRUE(ParseScript("wait-ms 5\nkey-down A\n", actions, nullptr));
  ScriptRunner runner(std::move(actions));
  app.script = &runner;
  ASSERT_TRUE(headless_.IterateUntil([&] { return pressed_at != 0; }, 5));
  for (int i = 0; i < 3; ++i) headless_.Iterate();
  app.script = nullptr;
  heard.Detach();
  test::ExpectSoundWithinOnePeriodOf(heard, device, pressed_at, app.offline_audio_start, "the key");
  EXPECT_EQ(app.music->human_track->key_down[0], 1);
}

}  // namespace
}  // namespace tam

namespace tam {
namespace {

// The synthesizer's place for a test: counts the messages the music sends, makes no sound.
class MessageCounter final : public platform::MidiSink {
 public:
  void Send(uint8_t status, uint8_t, uint8_t data2) override {
    if ((status & 0xF0) == 0x90 && data2 > 0) note_ons.fetch_add(1);
    else messages.fetch_add(1);
  }
  void SysEx(std::span<const uint8_t>) override { messages.fetch_add(1); }
  bool Render(float*, size_t) override { return false; }
  std::atomic<int> note_ons{0};
  std::atomic<int> messages{0};  // everything else: the segment's programs and controllers
};

// What a song on the play screen showed and played until its first note: the frames' clocks,
// where the first note was first drawn, when the music began and how the note was judged.
struct FirstNoteRun {
  LeadIn lead_in;
  int64_t first_note = 0;                      // tick of the first note of the played part
  int32_t first_engine_clock = 0;              // the song clock of the first frame
  int32_t first_distance = 0;                  // the first note's distance from the line in the first frame
  std::optional<int32_t> distance_when_drawn;  // ... in the first frame that drew it
  double due_after_seconds = 0;                // from the screen's start to the frame that reached it
  // The song clock of the frame in whose time the segment's first message came, and of the one before.
  std::optional<int32_t> clock_of_segment;
  int32_t clock_before_segment = 0;
  // The same for the first note played (by the scheduler or by the demonstration player's press).
  std::optional<int32_t> clock_of_note;
  int32_t clock_before_note = 0;
  bool judged_a_hit = false;  // the demonstration player's press on it was a Hit
  bool tempo_text_steady = true;  // the tempo text kept its colour through the lead-in
};

// The pixels of the tempo text on the last page shown.
std::vector<uint8_t> TempoTextPixels(App& app) {
  const platform::Surface& page = app.display->FrontPage();
  std::vector<uint8_t> pixels;
  for (int y = 159; y < 177; ++y)
    for (int x = 446; x < 594; ++x) pixels.push_back(page.At(x, y));
  return pixels;
}

// Plays the song at `path` (its default part, the mix part) on the play screen of `headless` with
// the demonstration player until its first note has been judged (or, without a lead-in, until
// the music has begun), its music going to a counter instead of the synthesizer.
FirstNoteRun RunToTheFirstNote(testing_support::HeadlessApp& headless, const std::string& path) {
  FirstNoteRun run;
  App& app = headless.app();
  std::unique_ptr<SongEntry> entry = ReadSongEntryFromFile(path);
  if (!entry) return run;
  app.music->song_entry = entry.get();
  if (!app.music->LoadSong() || !app.music->OpenSongMidi()) return run;
  auto owned = std::make_unique<MessageCounter>();
  MessageCounter& counter = *owned;
  if (!app.sound->GetPerformance()->UseOutput(std::move(owned))) return run;
  app.PumpOfflineAudio();
  counter.messages = 0;
  app.autoplay = true;
  const uint64_t entered = headless.clock().NowMicros();
  app.ChangeStage(STAGE_GAME, Fade::kNo);
  auto* game = static_cast<GameStage*>(app.current_stage);
  const SongTrack& human = *app.music->human_track;
  run.lead_in = game->SongLeadIn();
  run.first_note = human.events.front().start;
  const int speed = app.settings.speed;
  int32_t previous_clock = 0;
  std::vector<uint8_t> tempo_text;
  for (int frame = 0; frame < 60 * 8 && app.current_stage == game; ++frame) {
    headless.Iterate();
    const int32_t clock = app.music->song_clock;
    if (clock < -100) {
      std::vector<uint8_t> now = TempoTextPixels(app);
      if (frame > 0 && now != tempo_text) run.tempo_text_steady = false;
      tempo_text = std::move(now);
    }
    const int32_t view = game->Play().ViewClock(game->Play().LockFrame());
    const auto distance = static_cast<int32_t>((run.first_note - view) / speed);
    if (frame == 0) {
      run.first_engine_clock = clock;
      run.first_distance = distance;
    }
    if (!run.distance_when_drawn && human.cursor == 0 && !game->ComingNotes().empty()) run.distance_when_drawn = distance;
    // The demonstration player presses the note at its own moment, between frames.
    const bool pressed = human.events.front().judged != 0;
    if (run.due_after_seconds == 0 && (view >= run.first_note || pressed))
      run.due_after_seconds = static_cast<double>(headless.clock().NowMicros() - entered) / 1e6;
    if (!run.clock_of_segment && counter.messages > 0) {
      run.clock_of_segment = clock;
      run.clock_before_segment = previous_clock;
    }
    if (!run.clock_of_note && counter.note_ons > 0) {
      // A note pressed since this iteration's frame sounded at the clock of its press.
      run.clock_of_note = pressed && clock < human.last_judgement_time ? human.last_judgement_time : clock;
      run.clock_before_note = previous_clock;
    }
    previous_clock = clock;
    if (pressed && run.clock_of_note) {
      run.judged_a_hit = human.hit_count >= 1 && human.good_count + human.fault_count + human.miss_count == 0;
      break;
    }
    if (run.lead_in.ticks == 0 && run.clock_of_note) break;
  }
  app.autoplay = false;
  app.ChangeStage(STAGE_SELECT, Fade::kNo);
  app.sound->GetPerformance()->UseOutput(nullptr);
  app.music->song_entry = nullptr;
  return run;
}

// The songs that ship, on their default part: the four whose first note is due at once wait
// before their zero, so that note falls in from the top of the field at least two seconds after
// the screen is shown and is hit; the music waits with it (nothing sounds during the lead-in, the
// accompaniment's first notes at tick 0 sound in the first frame of the song). The others start
// as they always did.
TEST(GameStageLeadInTest, EveryShippedSongsFirstNoteFallsFromTheTopInStepWithTheMusic) {
  constexpr int32_t kOneFrameTicks = 60;  // at most, at 140 beats a minute
  const std::vector<std::string> songs = testing_support::ShippedSongs();
  ASSERT_GE(songs.size(), 8u);
  testing_support::HeadlessApp headless;
  int waited = 0;
  for (const std::string& path : songs) {
    SCOPED_TRACE(path);
    const FirstNoteRun run = RunToTheFirstNote(headless, path);
    // The segment's programs and controllers at its tick 0 come within a frame of the song's
    // zero, its first notes (the accompaniment's, sent by the scheduler) in the first frame at it.
    ASSERT_TRUE(run.clock_of_segment) << "the segment played";
    EXPECT_GT(*run.clock_of_segment, -kOneFrameTicks) << "nothing of the music during the lead-in";
    EXPECT_LT(run.clock_before_segment, 0);
    ASSERT_TRUE(run.clock_of_note) << "the accompaniment played";
    EXPECT_GE(*run.clock_of_note, 0);
    EXPECT_LT(run.clock_before_note, 0);
    if (run.first_note > 0) {
      EXPECT_EQ(run.lead_in.ticks, 0) << "first note at " << run.first_note;
      EXPECT_GT(run.first_engine_clock, -768) << "the song starts on the next beat, as it did";
      continue;
    }
    ++waited;
    EXPECT_EQ(run.lead_in.ticks, 4000) << "a fall of the whole field at speed 10";
    EXPECT_LE(run.first_engine_clock, -4000 + 60);
    EXPECT_GE(run.first_distance, 400 - 6) << "above the field, or at its top, when the screen starts";
    ASSERT_TRUE(run.distance_when_drawn);
    EXPECT_GE(*run.distance_when_drawn, 400 - 6) << "first drawn at the top of the field";
    EXPECT_GE(run.due_after_seconds, 2.0);
    EXPECT_LE(run.due_after_seconds, run.lead_in.micros / 1e6 + 0.6) << "the lead-in and at most a beat";
    EXPECT_TRUE(run.judged_a_hit);
    EXPECT_TRUE(run.tempo_text_steady) << "no tempo change flickers it before the song starts";
  }
  EXPECT_EQ(waited, 4) << "Minuet in G, Ode to Joy, Paper Lanterns and Starfield Run";
}

// A song made from a MIDI file of a song folder waits too; a song whose first note is a beat in
// waits for what it lacks; one whose first note is late enough does not wait.
TEST(GameStageLeadInTest, SongsOfEveryShapeWaitAsMuchAsTheirFirstNoteNeeds) {
  // 100 beats a minute; two channels of quarter notes from tick 0 (96 ticks a quarter), each after
  // its program.
  auto notes = [](uint8_t channel, uint8_t key) {
    test::Bytes track = test::Event(0, {static_cast<uint8_t>(0xC0 | channel), 0});
    for (int i = 0; i < 8; ++i)
      track = test::Cat({track, test::Event(0, {static_cast<uint8_t>(0x90 | channel), key, 100}),
                         test::Event(96, {static_cast<uint8_t>(0x80 | channel), key, 0})});
    return test::Cat({track, test::EndOfTrack(0)});
  };
  const test::Bytes midi = test::SmfBuilder()
                               .Header(1, 3, 96)
                               .Track(test::Cat({test::Tempo(0, 600'000), test::EndOfTrack(0)}))
                               .Track(notes(0, 72))
                               .Track(notes(1, 48))
                               .bytes();
  std::string error;
  const std::optional<MidiSong> from_midi = MakeMidiSong(midi, "at_once.mid", {}, &error);
  ASSERT_TRUE(from_midi) << error;

  res::TempDirectory dir;
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t lead_in;
  } cases[] = {
      {"from_midi", from_midi->file, 4000},
      {"a_beat_in", testing_support::ShortSong(), 4000 - 768},
      {"late_enough", testing_support::ShortSong(0, {}, 1000, 4800), 0},
  };
  testing_support::HeadlessApp headless;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Path() + c.name + ".tam";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
    const FirstNoteRun run = RunToTheFirstNote(headless, path);
    EXPECT_EQ(run.lead_in.ticks, c.lead_in);
    ASSERT_TRUE(run.clock_of_segment);
    EXPECT_GT(*run.clock_of_segment, -60) << "nothing of the music during the lead-in";
    EXPECT_LT(run.clock_before_segment, 0);
    if (c.lead_in == 0) {
      EXPECT_GT(run.first_engine_clock, -768) << "the song starts on the next beat, as it did";
      continue;
    }
    EXPECT_GE(run.first_distance, 400 - 6);
    EXPECT_GE(run.due_after_seconds, 2.0);
    EXPECT_TRUE(run.judged_a_hit);
    EXPECT_TRUE(run.tempo_text_steady);
  }
}

}  // namespace
}  // namespace tam

namespace tam {
namespace {

// A calibration that found the player tapping early keeps a negative latency: the notes are drawn
// at a heard clock ahead of the engine's. In every frame in which a note lies between the two
// clocks (the heard one has reached it, the scheduler not yet), the notes above it are drawn, on
// the game screen and on the skin screen.
TEST_F(GameStageTest, ANegativeLatencyDrawsTheNotesWhileOneLiesBetweenTheTwoClocks) {
  App& app = headless_.app();
  app.settings.latency_ms = -100;
  const int speed = app.settings.speed;
  for (const StageId stage : {STAGE_GAME, STAGE_GAME_SKIN}) {
    SCOPED_TRACE(stage == STAGE_GAME ? "game screen" : "skin screen");
    Start(0);
    if (stage != STAGE_GAME) app.ChangeStage(stage, Fade::kNo);
    auto* game = static_cast<GameStage*>(app.current_stage);
    const NoteFieldLayout& field = stage == STAGE_GAME ? kGameFieldLayout : kSkinFieldLayout;
    const SongTrack& track = *app.music->human_track;
    int frames_between = 0;
    ASSERT_TRUE(headless_.IterateUntil(
        [&] {
          const int32_t engine = app.music->song_clock;
          const int32_t heard = game->Play().ViewClock(game->Play().LockFrame());
          const SongEvent* between = nullptr;
          const SongEvent* above = nullptr;
          for (const SongEvent& e : track.events) {
            const auto start = static_cast<int32_t>(e.start);
            if (engine < start && start <= heard) between = &e;
            if (!above && start > heard) above = &e;
          }
          const int32_t d = above ? (static_cast<int32_t>(above->start) - heard) / speed : 0;
          if (between && above && d <= static_cast<int32_t>(field.max_distance)) {
            ++frames_between;
            const int y = field.note_base_y - d;
            const NoteSprite expected{NoteSprite::Kind::kNote, above->lane, above->lane_code, LaneX(above->lane), y,
                                      field.area};
            const auto& drawn = game->ComingNotes();
            EXPECT_NE(std::find(drawn.begin(), drawn.end(), expected), drawn.end()) << "at " << heard;
            if (stage == STAGE_GAME && y > field.area.top && y + 5 < field.area.bottom) {
              EXPECT_EQ(app.display->FrontPage().At(LaneX(above->lane) + 12, y + 2), kNoteColours[0].c0) << "at " << heard;
            }
          }
          return app.current_stage != game || track.cursor >= track.events.size();
        },
        60 * 10));
    EXPECT_GT(frames_between, 10) << "100 ms a note, three times";
    app.ChangeStage(STAGE_SELECT, Fade::kNo);
  }
}

}  // namespace
}  // namespace tam

namespace tam {
namespace {

// What a demonstration of a whole song scored, against what a flawless play scores.
struct DemonstrationRun {
  bool played = false;
  int judged_actions = 0;  // the part's notes and the releases of its hold notes
  int hits = 0, clean_hits = 0, goods = 0, faults = 0, misses = 0;
  int32_t score = 0, maximum = 0;
};

// Plays part `part` (-1: the mix part) of the song at `path` on the play screen of `headless`
// with the demonstration player to its end, the music going to a counter instead of the
// synthesizer, with the player's latency setting `latency_ms`.
DemonstrationRun Demonstrate(testing_support::HeadlessApp& headless, const std::string& path, int part,
                             int latency_ms = 0) {
  DemonstrationRun run;
  App& app = headless.app();
  app.settings.latency_ms = latency_ms;
  std::unique_ptr<SongEntry> entry = ReadSongEntryFromFile(path);
  if (!entry) return run;
  entry->chosen_part = static_cast<int16_t>(part < 0 ? entry->part_count - 1 : part);
  app.music->song_entry = entry.get();
  if (!app.music->LoadSong() || !app.music->OpenSongMidi()) return run;
  if (!app.sound->GetPerformance()->UseOutput(std::make_unique<MessageCounter>())) return run;
  app.PumpOfflineAudio();
  app.autoplay = true;
  app.ChangeStage(STAGE_GAME, Fade::kNo);
  TamStage* game = app.current_stage;
  const SongTrack& human = *app.music->human_track;
  for (const SongEvent& e : human.events)
    if (!app.music->mix_mode || e.player_note) run.judged_actions += e.hold ? 2 : 1;
  run.played = headless.IterateUntil([&] { return app.current_stage != game; }, 60 * 60 * 5);
  run.hits = human.hit_count;
  run.clean_hits = human.clean_hit_count;
  run.goods = human.good_count;
  run.faults = human.fault_count;
  run.misses = human.miss_count;
  run.score = human.score.Get();
  run.maximum = human.max_score;
  app.autoplay = false;
  app.ChangeStage(STAGE_SELECT, Fade::kNo);
  app.sound->GetPerformance()->UseOutput(nullptr);
  app.music->song_entry = nullptr;
  return run;
}

// The demonstration player presses each note at its own moment and releases each hold note at
// its end, between frames, as a player's keys are judged: on a shipped song, in the mix part and
// in a part of its own, every note and every hold release is a 15-point Hit and the score is
// the part's maximum, also with a latency setting longer than the time between two notes of a lane.
TEST(GameStageDemonstrationTest, ADemonstrationOfAShippedSongScoresEveryNoteHitAndClean) {
  // Mix parts with hold notes, whose demonstration lost notes when it played on frames, and a
  // part of its own.
  const struct {
    const char* song;
    int part;  // -1: the mix part
    int latency_ms;
  } cases[] = {{"Classics/greensleeves.tam", -1, 0}, {"Classics/greensleeves.tam", 0, 0},
               {"Originals/paper_lanterns.tam", -1, 0}, {"Originals/starfield_run.tam", -1, 0},
               {"Originals/starfield_run.tam", -1, 250}};
  testing_support::HeadlessApp headless;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.song) + (c.part < 0 ? ", the mix part" : ", part 1") + ", latency " +
                 std::to_string(c.latency_ms) + " ms");
    const DemonstrationRun run =
        Demonstrate(headless, std::string(TAMBALA_DATA_DIR) + "/Album/" + c.song, c.part, c.latency_ms);
    ASSERT_TRUE(run.played);
    ASSERT_GT(run.judged_actions, 100);
    EXPECT_EQ(run.hits, run.judged_actions);
    EXPECT_EQ(run.clean_hits, run.judged_actions);
    EXPECT_EQ(run.goods + run.faults + run.misses, 0);
    EXPECT_EQ(run.score, run.maximum) << "every press and release 15 points";
  }
}

}  // namespace
}  // namespace tam

namespace tam {
namespace {

// A song whose part 1 has what the field must keep in sight at any latency: two notes of one
// lane an eighth of a beat apart, a hold note of a beat, and two notes of neighbouring lanes a
// sixteenth apart; part 2 accompanies, the mix part copies part 1.
std::vector<uint8_t> LatencySong() {
  TamInfo info;
  info.has_header = true;
  info.sequencer = "test";
  info.title = "Latency";
  info.length_ms = 2500;
  info.level = 1;
  std::vector<TamTrackBlock> tracks(kTrackSlots);
  const struct {
    uint32_t start, length;
    int16_t lane;
    bool hold;
  } notes[] = {{768, 96, 0, false}, {960, 96, 0, false}, {1536, 768, 2, true}, {2688, 96, 4, false},
               {2784, 96, 5, false}};
  for (const auto& n : notes) {
    SongEvent e;
    e.start = n.start;
    e.length = n.length;
    e.status = 0x90;
    e.note = static_cast<uint8_t>(60 + n.lane);
    e.velocity = 100;
    e.lane = n.lane;
    e.hold = n.hold ? 1 : 0;
    e.player_note = 1;
    tracks[0].events.push_back(e);
    e.status = 0x91;
    e.player_note = 0;
    e.hold = 0;
    tracks[1].events.push_back(e);
  }
  tracks[kMixSlot].events = tracks[0].events;
  const std::vector<uint8_t> arrangement =
      test::SmfBuilder().Header(0, 1, 768).Track(test::Cat({test::Event(0, {0xC0, 0}), test::EndOfTrack(768 * 6)})).bytes();
  return BuildTamFile(info, tracks, arrangement);
}

// The rows of the play screen where the judgement text (40 rows from y 300) and the combo over it
// (rising from y 270) are drawn.
constexpr int kJudgementBandTop = 250, kJudgementBandBottom = 345;

// Whether `sprites` hold one of lane `lane` of `kind` that `fits`.
template <typename Fits>
bool Drawn(const std::vector<NoteSprite>& sprites, NoteSprite::Kind kind, int lane, Fits fits) {
  return std::any_of(sprites.begin(), sprites.end(),
                     [&](const NoteSprite& s) { return s.kind == kind && s.lane == lane && fits(s); });
}

// Every frame of a play, at every latency a calibration may store from 200 ms early to 200 ms
// late, shows each note of the part where the heard clock puts it: a note on its way down at its
// distance from the line, a hold body from its end down to its head (to the line once the head
// has reached it), a note that reached the line sinking below it; on the game screen and on the
// skin screen.
TEST_F(GameStageTest, AtEveryLatencyEveryNoteInSightIsDrawnWhereTheHeardClockPutsIt) {
  App& app = headless_.app();
  const int speed = app.settings.speed;
  for (const int latency_ms : {-200, -150, -100, -60, -20, -1, 0, 1, 20, 60, 100, 150, 200}) {
    for (const StageId stage : {STAGE_GAME, STAGE_GAME_SKIN}) {
      SCOPED_TRACE(testing::Message() << latency_ms << " ms, " << (stage == STAGE_GAME ? "game screen" : "skin screen"));
      app.settings.latency_ms = latency_ms;
      Start(0, LatencySong(), "latency.tam");
      if (stage != STAGE_GAME) app.ChangeStage(stage, Fade::kNo);
      auto* game = static_cast<GameStage*>(app.current_stage);
      const NoteFieldLayout& field = stage == STAGE_GAME ? kGameFieldLayout : kSkinFieldLayout;
      const SongTrack& track = *app.music->human_track;
      const int32_t last = static_cast<int32_t>(track.events.back().start);
      int frames = 0;
      int checked = 0;
      ASSERT_TRUE(headless_.IterateUntil(
          [&] {
            if (frames++ == 0) return false;  // nothing is drawn before the first frame
            const int32_t heard = game->Play().ViewClock(game->Play().LockFrame());
            // What the frame drew: the coming notes, then the lane records' (the same layout the
            // frame made, from the same state).
            std::vector<NoteSprite> drawn = game->ComingNotes();
            std::vector<NoteSprite> passed;
            LayOutPassedNotes(track, heard, speed, field, passed);
            drawn.insert(drawn.end(), passed.begin(), passed.end());
            for (const SongEvent& e : track.events) {
              const auto start = static_cast<int32_t>(e.start);
              const auto end = static_cast<int32_t>(e.start + e.length);
              const int32_t d = (start - heard) / speed;
              const int top = field.line_y - static_cast<int>(std::min<int32_t>((end - heard) / speed, field.max_distance));
              SCOPED_TRACE(testing::Message() << "note at " << start << " in lane " << e.lane << ", heard clock " << heard);
              if (start > heard && d <= static_cast<int32_t>(field.max_distance)) {
                ++checked;
                if (e.hold) {
                  EXPECT_TRUE(Drawn(drawn, NoteSprite::Kind::kHoldBody, e.lane, [&](const NoteSprite& s) {
                    return s.y == top && s.clip.bottom == field.line_y - d;
                  })) << "a hold body from its end down to its head";
                } else {
                  const int y = field.note_base_y - d;
                  EXPECT_TRUE(Drawn(drawn, NoteSprite::Kind::kNote, e.lane,
                                    [&](const NoteSprite& s) { return s.y == y || s.y == y + 1; }))
                      << "a note on its way down, at y " << y;
                  // The judgement text and the combo, drawn over the field for a second after a
                  // judgement (a Miss too), may cover the note there.
                  const int32_t since_judgement = heard - track.last_judgement_time;
                  const bool under_judgement = since_judgement >= 0 && since_judgement < 1000 &&
                                               y + 2 >= kJudgementBandTop && y + 2 < kJudgementBandBottom;
                  if (stage == STAGE_GAME && y > field.area.top && y + 5 < field.area.bottom && !under_judgement) {
                    EXPECT_EQ(app.display->FrontPage().At(LaneX(e.lane) + 12, y + 2), kNoteColours[0].c0)
                        << "the note is on the screen at y " << y;
                  }
                }
              } else if (start <= heard && e.hold && end > heard) {
                ++checked;
                EXPECT_TRUE(Drawn(drawn, NoteSprite::Kind::kHoldBody, e.lane, [&](const NoteSprite& s) {
                  return s.y == top && s.clip.bottom == field.line_y;
                })) << "a held body down to the line";
              } else if (start <= heard && !e.hold && start + kTailSpeedSteps * speed > heard) {
                ++checked;
                const int y = field.line_y - (start + kTailSpeedSteps * speed - heard) / speed;
                EXPECT_TRUE(Drawn(drawn, NoteSprite::Kind::kNote, e.lane, [&](const NoteSprite& s) { return s.y == y; }))
                    << "a note sinking below the line, at y " << y;
              }
            }
            return app.current_stage != game || heard > last + kTailSpeedSteps * speed;
          },
          60 * 12));
      EXPECT_GT(checked, 500) << "every note is checked in many frames";
      app.ChangeStage(STAGE_SELECT, Fade::kNo);
    }
  }
}

}  // namespace
}  // namespace tam
