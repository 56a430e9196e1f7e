// The transport of a song's play: the practice speed, the loop over bars with its passes, the wait
// mode and the pause with its count-in, through the play state as the game stage uses it.
#include "play/song_practice.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/input_event.h"
#include "play/controller_lane_holds.h"
#include "play/play_state.h"
#include "play/scheduler.h"
#include "shell/edition.h"
#include "support/play_fixture.h"

namespace tam {
namespace {

using test::FakePlayEngine;
using test::PlayNote;
using Transport = FakePlayEngine::Transport;
using Command = FakePlayEngine::TransportCommand;

constexpr int64_t kBar = 3072;  // 4/4

// The human part: a note each beat of bars 1..6, lanes 0, 1, 2, 3 in each bar.
std::vector<SongEvent> BeatNotes() {
  std::vector<SongEvent> notes;
  for (uint32_t beat = 0; beat < 24; ++beat) notes.push_back(PlayNote(beat * 768, static_cast<int>(beat % 4)));
  return notes;
}

class SongPracticeTest : public ::testing::Test {
 protected:
  SongPracticeTest() { f_.Music().soften_accompaniment = 0; }
  // Plays with `options` from a clean transport (the start's commands taken).
  void Start(const SongPractice::Options& options, std::vector<SongEvent> human = BeatNotes()) {
    f_.SetHumanPart(std::move(human));
    play_.EnterGame();
    auto lock = play_.LockFrame();
    play_.Practice(lock).Start(BarMap(), options);
  }
  void Frame(int32_t clock, uint32_t wall = 0) {
    f_.Engine().SetSongClock(clock);
    auto lock = play_.LockFrame();
    play_.RunFrame(lock, keys_, holds_, wall);
  }
  SongPractice& Practice() {
    auto lock = play_.LockFrame();
    return play_.Practice(lock);
  }
  SongTrack& Human() { return f_.Human(); }

  test::PlayFixture f_;
  PlayState play_{f_.Music(), f_.Engine(), kEdition10P};
  platform::KeyStateTable keys_;
  ControllerLaneHolds holds_;
};

TEST_F(SongPracticeTest, ThePracticeSpeedGoesToTheEngineInStepsOfFiveWithinHalfToFull) {
  Start({true, 75, false});
  EXPECT_EQ(f_.Engine().TakeTransport(), (std::vector<Command>{{Transport::kSpeed, 0.75}}));
  struct Step {
    int steps;
    int percent;
  };
  for (const Step s : {Step{-1, 70}, Step{-9, 50}, Step{-1, 50}, Step{+11, 100}, Step{+1, 100}}) {
    Practice().StepSpeed(s.steps);
    EXPECT_EQ(Practice().SpeedPercent(), s.percent);
    EXPECT_EQ(f_.Music().practice.speed_percent, s.percent) << "kept for the next practice play";
  }
  EXPECT_EQ(f_.Engine().TakeTransport(),
            (std::vector<Command>{{Transport::kSpeed, 0.70}, {Transport::kSpeed, 0.5}, {Transport::kSpeed, 1.0}}));

  // A play that is no practice keeps its speed whatever is asked.
  Start({false, 60, false});
  Practice().StepSpeed(-1);
  EXPECT_TRUE(f_.Engine().TakeTransport().empty());
  EXPECT_EQ(Practice().SpeedShare(), 1.0);
}

TEST_F(SongPracticeTest, TheHeardClockRunsTheLatencyBehindInTheMusicsOwnTimeAtTheSpeed) {
  // 40 ms at 120 beats a minute are 61.44 ticks at full speed, half as many at half speed.
  struct Case {
    int percent;
    int32_t heard;
  };
  for (const Case c : {Case{100, 10000 - 61}, Case{50, 10000 - 31}}) {
    Start({true, c.percent, false});
    play_.SetLatency(40'000);
    EXPECT_EQ(play_.HeardClock(10000), c.heard) << c.percent << " %";
  }
}

TEST_F(SongPracticeTest, AtTheLoopsEndTheSongJumpsBackToItsFirstBarWithEveryPartFromThere) {
  Start({true, 100, false});
  CTamMusic& music = f_.Music();
  // An accompaniment part with a note every half beat, its velocities softened as they are sent.
  music.soften_accompaniment = 1;
  std::vector<SongEvent> band;
  for (uint32_t t = 0; t < 6 * kBar; t += 384) band.push_back(PlayNote(t, 0, 96, false, 100));
  music.tracks[1].events = band;
  music.part_count = 3;
  {
    auto lock = play_.LockFrame();
    play_.Practice(lock).Start(BarMap(), {true, 100, false});  // the velocities as loaded
  }
  Frame(2 * kBar + 100);
  Practice().MarkLoopStart(2 * kBar + 100);  // bar 3
  Frame(3 * kBar + 50);
  Practice().MarkLoopEnd(3 * kBar + 50);  // bar 4
  ASSERT_TRUE(Practice().Loop().On());
  EXPECT_EQ(*Practice().Loop().FirstBar(), 3);
  EXPECT_EQ(*Practice().Loop().LastBar(), 4);
  f_.Engine().TakeTransport();
  // The player hits the loop's last beat, then the song reaches the bar after it.
  keys_.Set(0x20, true);  // lane 3: the note at 4 * kBar - 768
  Frame(4 * kBar - 768);
  keys_.Set(0x20, false);
  Frame(4 * kBar - 700);
  ASSERT_EQ(Human().hit_count, 1);
  ASSERT_EQ(music.tracks[1].events[30].velocity, SoftenedVelocity(100)) << "sent softened";
  f_.Engine().Take();
  Frame(4 * kBar + 20);

  EXPECT_EQ(f_.Engine().TakeTransport(), (std::vector<Command>{{Transport::kSeek, 2.0 * kBar}}));
  EXPECT_EQ(music.song_clock, 2 * kBar) << "read again after the jump";
  EXPECT_EQ(Human().cursor, 9u) << "the human part from bar 3's first note on";
  EXPECT_EQ(music.tracks[1].cursor, 17u) << "the band from bar 3 on, its note at the bar line sent again";
  const auto sent = f_.Engine().Take();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front().note.start, 2 * kBar) << "nothing of bar 5 was sent";
  EXPECT_EQ(sent.front().note.velocity, SoftenedVelocity(100)) << "softened once, not twice";
  for (uint32_t i = 8; i < Human().events.size(); ++i) EXPECT_EQ(Human().events[i].judged, 0) << i;
  // Only the note at bar 3's line has reached the line since: lane 0's.
  for (int l = 1; l < kLaneCount; ++l) EXPECT_EQ(Human().tail_end[static_cast<size_t>(l)], kLongAgo) << l;
  ASSERT_TRUE(Practice().LastPass().has_value());
  EXPECT_EQ(Practice().LastPass()->number, 1);
  EXPECT_EQ(Practice().LastPass()->notes, 8);
  EXPECT_EQ(Practice().LastPass()->hits, 1);
  EXPECT_EQ(Practice().LastPass()->Percent(), 12);
  EXPECT_EQ(Practice().CurrentPass().number, 2);
  EXPECT_EQ(Practice().CurrentPass().hits, 0);

  // The same note is hit again in the second pass: a Hit, not a press on a judged note.
  keys_.Set(0x20, true);
  Frame(4 * kBar - 768);
  EXPECT_EQ(Human().hit_count, 2);
  EXPECT_EQ(Human().fault_count, 0);
  EXPECT_EQ(Practice().CurrentPass().hits, 1);
  // Cleared, the loop lets the song go on.
  Practice().ClearLoop();
  f_.Engine().TakeTransport();
  Frame(4 * kBar + 50);
  EXPECT_TRUE(f_.Engine().TakeTransport().empty());
}

TEST(PracticeLoopTest, EdgesAreMarkedAtABarOrMovedBarByBar) {
  struct Case {
    const char* name;
    std::function<void(PracticeLoop&)> act;
    std::optional<int> first, last;
  };
  const std::vector<Case> cases = {
      {"a start alone is no loop", [](PracticeLoop& l) { l.MarkStart(3); }, 3, std::nullopt},
      {"an end alone loops its bar", [](PracticeLoop& l) { l.MarkEnd(5); }, 5, 5},
      {"an end before the start: they change places", [](PracticeLoop& l) { l.MarkStart(6); l.MarkEnd(4); }, 4, 6},
      {"a start after the end takes the end along", [](PracticeLoop& l) { l.MarkStart(2); l.MarkEnd(3); l.MarkStart(5); }, 5, 5},
      {"a step without a loop loops the current bar", [](PracticeLoop& l) { l.Step(+1, 7); }, 7, 7},
      {"the start moves, never below bar 1", [](PracticeLoop& l) { l.MarkStart(2); l.MarkEnd(4); l.Step(-3, 0); }, 1, 4},
      {"the end moves, taking the start along", [](PracticeLoop& l) {
         l.MarkStart(3); l.MarkEnd(4); l.ChooseOtherEdge(); l.Step(-2, 0);
       }, 2, 2},
      {"cleared", [](PracticeLoop& l) { l.MarkStart(3); l.MarkEnd(4); l.Clear(); }, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    PracticeLoop loop;
    c.act(loop);
    EXPECT_EQ(loop.FirstBar(), c.first) << c.name;
    EXPECT_EQ(loop.LastBar(), c.last) << c.name;
    EXPECT_EQ(loop.On(), c.first && c.last) << c.name;
  }
}

TEST(WaitChordTest, TheNextNotesNotJudgedThatStartWithinAChordOfTheFirst) {
  auto judged = [](SongEvent e) {
    e.judged = 1;
    return e;
  };
  auto player = [](SongEvent e) {
    e.player_note = 1;
    return e;
  };
  struct Case {
    const char* name;
    std::vector<SongEvent> events;
    bool mix;
    uint32_t from;
    int64_t start;
    std::vector<uint32_t> chord;
  };
  const std::vector<Case> cases = {
      {"one note", {PlayNote(768, 2), PlayNote(1536, 3)}, false, 0, 768, {0}},
      {"from the cursor on", {PlayNote(768, 2), PlayNote(1536, 3)}, false, 1, 1536, {1}},
      {"a chord of three, the last a few ticks late", {PlayNote(768, 0), PlayNote(768, 4), PlayNote(768 + 24, 6), PlayNote(768 + 25, 1)},
       false, 0, 768, {0, 1, 2}},
      {"judged notes are passed over", {judged(PlayNote(768, 2)), PlayNote(768, 3), PlayNote(1536, 1)}, false, 0, 768, {1}},
      {"in mix play only the player's notes", {PlayNote(768, 2), player(PlayNote(800, 3)), PlayNote(810, 4)}, true, 0, 800, {1}},
  };
  for (const Case& c : cases) {
    SongTrack track;
    track.events = c.events;
    const auto chord = NextWaitChord(track, c.mix, c.from);
    ASSERT_TRUE(chord) << c.name;
    EXPECT_EQ(chord->start, c.start) << c.name;
    EXPECT_EQ(chord->events, c.chord) << c.name;
  }
  SongTrack done;
  done.events = {judged(PlayNote(768, 2))};
  EXPECT_FALSE(NextWaitChord(done, false, 0)) << "after the last note the music waits for nothing";
}

TEST_F(SongPracticeTest, WaitModeStandsTheMusicAtEachChordUntilItsLanesArePressed) {
  // Two chords: lanes 1 and 5 at 1536, lane 3 at 3072.
  Start({true, 100, true}, {PlayNote(1536, 1), PlayNote(1536, 5), PlayNote(3072, 3)});
  Frame(0);
  EXPECT_EQ(f_.Engine().TakeTransport(), (std::vector<Command>{{Transport::kHoldAt, 1535.5}}));
  EXPECT_FALSE(Practice().Waiting());
  // The engine stands at 1535 from here on, frame after frame.
  for (int frame = 0; frame < 3; ++frame) Frame(1535);
  EXPECT_TRUE(Practice().Waiting());
  EXPECT_EQ(play_.HeardClock(1535), 1536) << "the notes stand on the line";
  EXPECT_EQ(Practice().WaitLanes(), (std::array<bool, 7>{false, true, false, false, false, true, false}));

  // A wrong lane: a Fault, no note judged, the music still waits.
  play_.OnLaneKeyDown(3);
  play_.OnLaneKeyUp(3);
  EXPECT_EQ(Human().fault_count, 1);
  EXPECT_EQ(Human().judgement_text, "Fault");
  for (const SongEvent& e : Human().events) EXPECT_EQ(e.judged, 0);
  EXPECT_TRUE(f_.Engine().TakeTransport().empty());
  // One lane of the chord: a clean Hit, still waiting for the other.
  play_.OnLaneKeyDown(5);
  EXPECT_EQ(Human().hit_count, 1);
  EXPECT_EQ(Human().points.Get(), 15);
  Frame(1535);
  EXPECT_TRUE(Practice().Waiting());
  EXPECT_EQ(Practice().WaitLanes(), (std::array<bool, 7>{false, true, false, false, false, false, false}));
  EXPECT_TRUE(f_.Engine().TakeTransport().empty());
  // The chord's last lane: the music goes on and waits at the next chord.
  play_.OnLaneKeyDown(1);
  EXPECT_EQ(Human().hit_count, 2);
  EXPECT_EQ(f_.Engine().TakeTransport(), (std::vector<Command>{{Transport::kResume, 0}, {Transport::kHoldAt, 3071.5}}));
  Frame(1600);
  EXPECT_FALSE(Practice().Waiting());

  // Switched off, the music no longer waits.
  Practice().ToggleWait();
  EXPECT_EQ(f_.Engine().TakeTransport(), (std::vector<Command>{{Transport::kResume, 0}}));
  EXPECT_FALSE(f_.Music().practice.wait);
  Frame(3071);
  EXPECT_FALSE(Practice().Waiting());
  EXPECT_TRUE(f_.Engine().TakeTransport().empty());
}

TEST_F(SongPracticeTest, APausedPlayStandsTakesNoPressAndGoesOnOneBeatAfterTheSecondPress) {
  Start({false, 100, false});
  f_.Music().tempo = 120;
  Frame(1000, 1'000'000);
  Practice().TogglePause(1'000'000);
  EXPECT_EQ(f_.Engine().TakeTransport(), (std::vector<Command>{{Transport::kHold, 0}, {Transport::kNotesOff, 0}}));
  EXPECT_EQ(Practice().Pause(), PauseState::kPaused);
  play_.OnLaneKeyDown(0);
  EXPECT_EQ(Human().key_down[0], 0) << "a press while paused does nothing";
  EXPECT_TRUE(f_.Engine().Take().empty());
  play_.OnLaneKeyUp(0);

  // The count-in: one beat at 120 is half a second; the music stands until it is over.
  Practice().TogglePause(3'000'000);
  EXPECT_EQ(Practice().Pause(), PauseState::kCountingIn);
  EXPECT_DOUBLE_EQ(Practice().CountInLeft(3'250'000), 0.5);
  Frame(1000, 3'499'999);
  EXPECT_TRUE(f_.Engine().TakeTransport().empty());
  Frame(1000, 3'500'000);
  EXPECT_EQ(f_.Engine().TakeTransport(), (std::vector<Command>{{Transport::kResume, 0}}));
  EXPECT_EQ(Practice().Pause(), PauseState::kRunning);
  EXPECT_EQ(Practice().PausedMicros(4'000'000), 2'500'000u);
  play_.OnLaneKeyDown(0);
  EXPECT_EQ(Human().key_down[0], 1);
}

TEST_F(SongPracticeTest, APauseWhileTheMusicWaitsKeepsItWaitingAfterTheCountIn) {
  Start({true, 50, true}, {PlayNote(1536, 1)});
  f_.Music().tempo = 120;
  Frame(0);
  Frame(1535);
  ASSERT_TRUE(Practice().Waiting());
  f_.Engine().TakeTransport();
  Practice().TogglePause(0);
  Practice().TogglePause(0);
  Frame(1535, 999'999);
  Frame(1535, 1'000'000);  // a beat at 120 at half speed is a second
  EXPECT_EQ(Practice().Pause(), PauseState::kRunning);
  EXPECT_EQ(f_.Engine().TakeTransport(), (std::vector<Command>{{Transport::kHold, 0}, {Transport::kNotesOff, 0}}))
      << "no resume: the chord is still waited for";
  EXPECT_TRUE(Practice().Waiting());
}

}  // namespace
}  // namespace tam
