// Presses and releases of the human part, judged against its notes.
#include "play/judgement.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "play/lane_play.h"
#include "play/mascot_sink.h"
#include "play/scheduler.h"
#include "play/timing.h"
#include "shell/edition.h"
#include "support/play_fixture.h"

namespace tam {
namespace {

using test::FakePlayEngine;
using test::HoldNote;
using test::PlayNote;

// ---- timing error and points ----

// Per tempo, the largest |ticks off| that still earns 15, 14, ... 0 points.
struct StepEdges {
  // The beats a minute that the row's sixteen edges were worked out for; the edges in ticks grow
  // with it, since a tick gets shorter.
  int tempo;
  // Entry 0 is the edge for 15 points and entry 15 the edge for 0, so the entries must rise from
  // left to right.
  std::array<int, 16> last_tick;  // index: 15 - points
};
// GoogleTest finds this by the argument's namespace and prints the tempo for a failing parameter;
// without it the struct would show up as raw bytes.
void PrintTo(const StepEdges& c, std::ostream* os) { *os << c.tempo << " bpm"; }

class PointsSteps : public ::testing::TestWithParam<StepEdges> {};

// For each number of points the last tick that earns it is checked together with the tick after
// it, early and late. At 120, 7 ticks give 16 x 7 / 120 = 0.93, cut to 0, for 15 points; 8 ticks
// give 1.07, cut to 1, for 14. From there each point less spans five whole errors: 1 to 5 for 14,
// 6 to 10 for 13, and 71 to 75 for 0.
TEST_P(PointsSteps, EveryStepEndsWhereTheIntegerErrorCrossesFive) {
  const StepEdges& c = GetParam();
  // Larger than the widest edge in the table, 949 and the one tick beyond it, so the early presses
  // still have a positive clock.
  const int32_t clock = 10000;
  for (int points = 15; points >= 0; --points) {
    const int edge = c.last_tick[static_cast<size_t>(15 - points)];
    for (int sign : {-1, +1}) {
      SCOPED_TRACE(::testing::Message() << "tempo " << c.tempo << ", " << points << " points, sign " << sign);
      EXPECT_EQ(TimingPoints(clock + sign * edge, clock, c.tempo), std::optional<int>(points));
      // One tick further from the note, on the same side: the smallest step that may change the
      // result.
      const std::optional<int> beyond = TimingPoints(clock + sign * (edge + 1), clock, c.tempo);
      if (points > 0)
        EXPECT_EQ(beyond, std::optional<int>(points - 1));
      else
        EXPECT_EQ(beyond, std::nullopt) << "past the window nothing is judged";
    }
  }
}

// 16 x ticks / tempo: at every tempo about 5 ms for 15 points, 29 for 14, 78 for 12, 371 for 0.
INSTANTIATE_TEST_SUITE_P(
    Tempos, PointsSteps,
    ::testing::Values(
        StepEdges{60, {3, 22, 41, 59, 78, 97, 116, 134, 153, 172, 191, 209, 228, 247, 266, 284}},
        StepEdges{120, {7, 44, 82, 119, 157, 194, 232, 269, 307, 344, 382, 419, 457, 494, 532, 569}},
        StepEdges{200, {12, 74, 137, 199, 262, 324, 387, 449, 512, 574, 637, 699, 762, 824, 887, 949}}));

// The error is divided by the tempo, so a tempo of 0 has no error at all, and the empty result
// holds even for a press exactly on the note.
TEST(TimingPoints, NoTempoJudgesNothing) {
  EXPECT_EQ(TimingPoints(100, 100, 0), std::nullopt);
  EXPECT_EQ(TimingError(100, 100, 0), std::nullopt);
  // 16 x 92 / 120 is 12.27, cut to 12; the press is 92 ticks early, yet the error comes out
  // positive.
  EXPECT_EQ(TimingError(1000, 1092, 120), std::optional<int64_t>(12));
}

// The time off as ticks at the exact tempo, then the same steps: whole ticks off score as the
// tick formula scores them, and at any tempo (a fraction or past 32767) the steps fall at the
// same milliseconds.
TEST(TimingPointsOfMicros, AreTheTickStepsOfTheTimeOffAtTheExactTempo) {
  for (int tempo : {60, 120, 200}) {
    // Microseconds in one tick, with 768 ticks to the beat: about 651 at 120 beats a minute.
    const double tick = 60e6 / (tempo * 768.0);
    // 600 ticks go past the end of the window at 60 (284) and at 120 (569); at 200 they reach the
    // 5 point step.
    for (int off = 0; off <= 600; ++off) {
      SCOPED_TRACE(::testing::Message() << tempo << " bpm, " << off << " ticks");
      // ASSERT rather than EXPECT, so that a wrong formula stops at its first tick instead of
      // reporting up to 3606 failures.
      ASSERT_EQ(TimingPointsOfMicros(off * tick, tempo), TimingPoints(10000 + off, 10000, tempo));
      ASSERT_EQ(TimingPointsOfMicros(-off * tick, tempo), TimingPoints(10000 - off, 10000, tempo));
    }
  }
  // Pairs just either side of a step. With the tempo cancelled out the error is 0.2048 for each
  // millisecond: 4.8 ms gives 0.98 and 15 points, 5.0 ms gives 1.02 and 14. 78.0 ms gives 15.97,
  // still 12 points, and 78.2 ms gives 16.02, so 11. The last step lies between 371.0 ms (75.98)
  // and 371.2 ms (76.02).
  const struct {
    double bpm;
    double off_ms;
    std::optional<int> points;
  } cases[] = {
      {174.5, 4.8, 15}, {174.5, 5.0, 14}, {40000, 4.8, 15}, {40000, 5.0, 14},
      {65535.9999, 78.0, 12}, {65535.9999, -78.2, 11}, {75.5, 371.0, 0}, {75.5, 371.2, std::nullopt},
      {0, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bpm << " bpm, " << c.off_ms << " ms");
    EXPECT_EQ(TimingPointsOfMicros(c.off_ms * 1000, c.bpm), c.points);
  }
}

// ---- a press, by edition ----

class RecordingMascot final : public MascotSink {
 public:
  void React(MascotReaction row, int frame, int32_t song_clock) override { reactions.push_back({row, frame, song_clock}); }
  struct Reaction {
    MascotReaction row;
    int frame;
    int32_t song_clock;
  };
  // Kept in the order of the calls, so the size tells how many judgements reached the mascot and
  // the index which one.
  std::vector<Reaction> reactions;
};

// One press on a single note, with the state it must leave behind. The points counter and the
// score are listed apart because a fault takes the counter below zero while the score stops at 0.
struct PressCase {
  const char* what;
  int tempo;
  int ticks_late;    // negative: early
  int hit_threshold;
  std::optional<JudgementKind> kind;  // none: not judged
  // Stays 0 when the press isn't judged, and is -11 after a fault, whatever few points the timing
  // earned.
  int points;        // the points counter afterwards
  int score;
};
void PrintTo(const PressCase& c, std::ostream* os) { *os << c.what; }

class PressJudgement : public ::testing::TestWithParam<PressCase> {};

// The part has one note, at tick 3072 in lane 4, and a single press goes through LaneDown. No
// frame is run, so everything checked here comes from the press itself.
TEST_P(PressJudgement, KindPointsAndScore) {
  const PressCase& c = GetParam();
  test::PlayFixture f;
  SongTrack& track = f.SetHumanPart({PlayNote(3072, 4)});
  f.Music().tempo = static_cast<int16_t>(c.tempo);
  RecordingMascot mascot;
  PlayContext context = f.Context(3072 + c.ticks_late, c.hit_threshold);
  // The context holds only a pointer, so the recorder has to outlive the press.
  context.mascot = &mascot;
  LaneDown(track, 4, context);

  // The note sounds whatever the judgement.
  const auto sent = f.Engine().Take();
  // Must stop the test on a mismatch, because the next line reads the first element.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, FakePlayEngine::Kind::kNote);
  EXPECT_EQ(track.score.Get(), c.score);
  // A press outside the window or without a tempo leaves the counts, the note's judged mark, the
  // last judgement time and the mascot untouched, so the note can still be judged later.
  if (!c.kind) {
    EXPECT_EQ(track.hit_count + track.good_count + track.fault_count, 0);
    EXPECT_EQ(track.events[0].judged, 0);
    EXPECT_EQ(track.last_judgement_time, kLongAgo);
    EXPECT_TRUE(mascot.reactions.empty());
    return;
  }
  EXPECT_EQ(track.last_judgement_kind, *c.kind);
  EXPECT_EQ(track.points.Get(), c.points);
  EXPECT_EQ(track.events[0].judged, 1);
  // The clock of the press, not the start of the note.
  EXPECT_EQ(track.last_judgement_time, 3072 + c.ticks_late);
  ASSERT_EQ(mascot.reactions.size(), 1u);
  // Only the upper bound is checked; which frame is chosen is left open.
  EXPECT_LE(mascot.reactions[0].frame, 4);
  switch (*c.kind) {
    case JudgementKind::kHit:
      EXPECT_EQ(track.hit_count, 1);
      EXPECT_EQ(track.combo.Get(), 1);
      // Clean means 14 points or more, whatever the edition's threshold: the case with 13 points
      // is a Hit but doesn't set the flag.
      EXPECT_EQ(track.clean_flag[4], c.points >= 14 ? 1 : 0);
      EXPECT_EQ(track.clean_hit_count, c.points >= 14 ? 1 : 0);
      EXPECT_EQ(track.hit_time[4], 3072 + c.ticks_late);
      EXPECT_EQ(track.judgement_text, "Perfect");
      EXPECT_EQ(mascot.reactions[0].row, MascotReaction::kHit);
      break;
    case JudgementKind::kGood:
      EXPECT_EQ(track.good_count, 1);
      EXPECT_EQ(track.combo.Get(), 0);
      EXPECT_EQ(track.judgement_text, "Good");
      // The hit text of a fresh track reads "Perfect"; a Good or a Fault takes it down to "Hit",
      // which is what later hits are then called.
      EXPECT_EQ(track.hit_text, "Hit");
      EXPECT_EQ(mascot.reactions[0].row, MascotReaction::kGood);
      break;
    case JudgementKind::kFault:
      EXPECT_EQ(track.fault_count, 1);
      EXPECT_EQ(track.judgement_text, "Fault");
      EXPECT_EQ(track.hit_text, "Hit");
      EXPECT_EQ(mascot.reactions[0].row, MascotReaction::kFault);
      break;
    case JudgementKind::kMiss:
      ADD_FAILURE() << "a press is never a Miss";
  }
}

// With this threshold 13 points are a Hit and 12 a Good; with the next one 9 points are a Hit and
// 8 a Good.
constexpr int kP = kEdition10P.hit_threshold;
constexpr int kEasy = kEdition10Easy.hit_threshold;
constexpr auto kHit = JudgementKind::kHit;
constexpr auto kGood = JudgementKind::kGood;
constexpr auto kFault = JudgementKind::kFault;

// The cases sit on the edges of the kinds. At 120, 382 ticks give an error of 50 and 5 points, a
// Good; 383 give 51 and 4 points, a Fault. The three 60 ms offsets (46 ticks at 60, 92 at 120, 153
// at 200) all give an error of 12 and so 12 points, which only the threshold turns into a Hit or a
// Good.
INSTANTIATE_TEST_SUITE_P(
    Cases, PressJudgement,
    ::testing::Values(
        PressCase{"on time", 120, 0, kP, kHit, 15, 15},
        PressCase{"20 ms late, still clean", 120, 30, kP, kHit, 14, 14},
        PressCase{"13 points", 120, -82, kP, kHit, 13, 13},
        PressCase{"60 ms late at 60 bpm in 1.0P", 60, 46, kP, kGood, 12, 12},
        PressCase{"60 ms late at 60 bpm in 1.0Easy", 60, 46, kEasy, kHit, 12, 12},
        PressCase{"60 ms late at 120 bpm in 1.0P", 120, 92, kP, kGood, 12, 12},
        PressCase{"60 ms late at 120 bpm in 1.0Easy", 120, 92, kEasy, kHit, 12, 12},
        PressCase{"60 ms early at 200 bpm in 1.0P", 200, -153, kP, kGood, 12, 12},
        PressCase{"60 ms early at 200 bpm in 1.0Easy", 200, -153, kEasy, kHit, 12, 12},
        PressCase{"9 points in 1.0Easy", 120, 232, kEasy, kHit, 9, 9},
        PressCase{"8 points in 1.0Easy", 120, 233, kEasy, kGood, 8, 8},
        PressCase{"5 points", 120, 382, kP, kGood, 5, 5},
        PressCase{"4 points", 120, 383, kP, kFault, -11, 0},
        PressCase{"0 points", 120, -569, kEasy, kFault, -11, 0},
        PressCase{"outside the window", 120, 570, kP, std::nullopt, 0, 0},
        PressCase{"outside the window at 200 bpm", 200, -950, kP, std::nullopt, 0, 0},
        PressCase{"no tempo", 0, 0, kP, std::nullopt, 0, 0}));

// ---- presses and releases ----

class LaneTest : public ::testing::Test {
 protected:
  // Press and release `lane` at `clock`, then let the scheduler reach `clock` as a frame would.
  void Tap(int lane, int32_t clock, int threshold = kP) {
    PlayContext context = f_.Context(clock, threshold);
    context.mascot = &mascot_;
    LaneDown(f_.Human(), lane, context);
    LaneUp(f_.Human(), lane, context);
    // Runs last, so both the press and the release are judged before the scheduler has reached
    // this clock.
    UpdateParts(context);
  }
  // Leaves the key down and runs no frame; a test of a held note calls Frame itself between the
  // press and the release.
  void Down(int lane, int32_t clock, int threshold = kP) {
    PlayContext context = f_.Context(clock, threshold);
    context.mascot = &mascot_;
    LaneDown(f_.Human(), lane, context);
  }
  void Up(int lane, int32_t clock, int threshold = kP) {
    PlayContext context = f_.Context(clock, threshold);
    context.mascot = &mascot_;
    LaneUp(f_.Human(), lane, context);
  }
  // The recorder isn't put into this context, so mascot_ holds only the reactions to presses and
  // releases.
  void Frame(int32_t clock) {
    PlayContext context = f_.Context(clock);
    UpdateParts(context);
  }

  // GoogleTest builds a new LaneTest for each test, so no notes, keys or scores carry over.
  test::PlayFixture f_;
  RecordingMascot mascot_;
};

TEST_F(LaneTest, PressingAJudgedNoteAgainIsALightFaultThatKeepsTheLastJudgementTime) {
  SongTrack& t = f_.SetHumanPart({PlayNote(768, 1), PlayNote(3000, 1)});
  Tap(1, 768);
  ASSERT_EQ(t.score.Get(), 15);
  ASSERT_EQ(t.combo.Get(), 1);
  // 32 ticks from the first note against 2200 from the second.
  Tap(1, 800);  // still nearest to the note at 768
  EXPECT_EQ(t.fault_count, 1);
  // The counter holds the latest change, not a sum: the light fault is -4, and 15 - 4 leaves a
  // score of 11.
  EXPECT_EQ(t.points.Get(), -4);
  EXPECT_EQ(t.score.Get(), 11);
  EXPECT_EQ(t.combo.Get(), 0);
  EXPECT_EQ(t.hit_text, "Hit");
  EXPECT_EQ(t.judgement_text, "Fault");
  EXPECT_EQ(t.last_judgement_kind, JudgementKind::kFault);
  // The time of the first press, not 800.
  EXPECT_EQ(t.last_judgement_time, 768);
  ASSERT_EQ(mascot_.reactions.size(), 2u);
  EXPECT_EQ(mascot_.reactions[1].row, MascotReaction::kFault);
}

TEST_F(LaneTest, TheScoreNeverGoesBelowZero) {
  SongTrack& t = f_.SetHumanPart({PlayNote(768, 0), PlayNote(7680, 2)});
  t.score.Set(3);
  // At 120, 16 x 500 / 120 is 66, which is 1 point and so a full fault; 3 - 11 would be -8.
  Tap(0, 768 + 500);  // 1 point: -11
  EXPECT_EQ(t.fault_count, 1);
  EXPECT_EQ(t.score.Get(), 0);
  // Set again so that the lighter fault meets the floor on its own: 2 - 4 would be -2.
  t.score.Set(2);
  Tap(0, 768 + 510);  // the judged note again: -4
  EXPECT_EQ(t.fault_count, 2);
  EXPECT_EQ(t.score.Get(), 0);
}

TEST_F(LaneTest, AHoldNoteReleasedOnTimeAfterAHitPaysItsLengthBonus) {
  SongTrack& t = f_.SetHumanPart({HoldNote(768, 2, 768)});
  t.events[0].status = 0x93;
  Down(2, 768);
  // The frame comes after the press and starts the hold: it fills hold_end with the note's end,
  // 768 + 768.
  Frame(768);
  EXPECT_EQ(t.hold_end[2], 1536);
  Up(2, 1536);
  // The press and the release are each judged as a hit, so one hold note adds two to the count and
  // to the combo.
  EXPECT_EQ(t.hit_count, 2);
  EXPECT_EQ(t.combo.Get(), 2);
  EXPECT_EQ(t.bonus.Get(), 6);
  EXPECT_EQ(t.bonus_total, 6);
  EXPECT_EQ(t.bonus_lane, 2);
  EXPECT_EQ(t.last_bonus_time, 1536);
  EXPECT_EQ(t.score.Get(), 15 + 15 + 6);
  EXPECT_EQ(t.lane_slots[2].velocity, 0);

  const auto sent = f_.Engine().Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].kind, FakePlayEngine::Kind::kGateOn);
  EXPECT_EQ(sent[0].note.note, 62);
  EXPECT_EQ(sent[0].note.status & 0x0F, 3);
  EXPECT_EQ(sent[0].note.velocity, 115);  // every press makes the note louder by 15
  EXPECT_EQ(sent[1].kind, FakePlayEngine::Kind::kGateOff);
  EXPECT_EQ(sent[1].note.note, 62);
}

// A latency setting keeps the scheduler, whose hold records draw the held notes, ahead of the
// heard clock that presses and releases are judged at: when it has reached the lane's next hold
// note already, the release is still judged against the end of the note that was pressed.
TEST_F(LaneTest, AReleaseIsJudgedAgainstTheEndOfTheHoldNoteItsPressChose) {
  SongTrack& t = f_.SetHumanPart({HoldNote(768, 2, 768), HoldNote(1728, 2, 768)});
  Down(2, 768);
  Frame(1800);  // the engine's clock: the scheduler holds the second note's record
  // 2496 is the end of the second note. Judged against it the release at 1536 would be 960 ticks
  // early, outside the window, and would earn neither the second hit nor the bonus.
  ASSERT_EQ(t.hold_end[2], 1728 + 768);
  PlayContext release = f_.Context(1800);
  // Set after the context is built, to part the clock that judges from the engine's clock, which
  // stays at 1800.
  release.action_clock = 1536;  // heard on time
  LaneUp(t, 2, release);
  EXPECT_EQ(t.hit_count, 2);
  EXPECT_EQ(t.clean_hit_count, 2);
  EXPECT_EQ(t.bonus_total, 6);
  EXPECT_EQ(t.score.Get(), 15 + 15 + 6);
}

TEST_F(LaneTest, AReleaseIsJudgedOnlyAfterAPressOfMoreThanTwelvePoints) {
  // 12 points are a Good under the first threshold and a Hit under the second, so the pair shows
  // that the limit for releases doesn't move with the edition.
  for (int threshold : {kP, kEasy}) {
    // A fixture of its own for each round, because the note would still be marked as judged from
    // the round before.
    test::PlayFixture f;
    SongTrack& t = f.SetHumanPart({HoldNote(768, 5, 1536)});
    PlayContext press = f.Context(768 + 119, threshold);  // 12 points
    LaneDown(t, 5, press);
    UpdateParts(press);
    const int16_t judged = static_cast<int16_t>(t.hit_count + t.good_count);
    ASSERT_EQ(judged, 1);
    // Exactly at the note's end, where a release that was judged would earn full points, so bad
    // timing can't explain the unchanged count.
    PlayContext release = f.Context(768 + 1536, threshold);
    LaneUp(t, 5, release);
    EXPECT_EQ(t.hit_count + t.good_count + t.fault_count, 1) << "threshold " << threshold;
    EXPECT_EQ(f.Engine().Take().back().kind, FakePlayEngine::Kind::kGateOff) << "the note still ends";
  }
}

TEST_F(LaneTest, ABadReleaseOfAHeldNoteIsJudgedToo) {
  SongTrack& t = f_.SetHumanPart({HoldNote(768, 6, 1536)});
  Down(6, 768);
  Frame(768);
  // 16 x 420 / 120 is an error of 56, hence 3 points and a fault: 15 - 11 leaves the score of 4.
  Up(6, 768 + 1536 - 420);  // 3 points, early
  EXPECT_EQ(t.hit_count, 1);
  EXPECT_EQ(t.fault_count, 1);
  EXPECT_EQ(t.combo.Get(), 0);
  EXPECT_EQ(t.score.Get(), 4);
  EXPECT_EQ(t.events[0].judged, 1);
}

TEST_F(LaneTest, AJudgedHoldNoteNeitherSoundsNorCountsAgain) {
  SongTrack& t = f_.SetHumanPart({HoldNote(768, 0, 768), PlayNote(9000, 0)});
  Down(0, 768);
  Frame(768);
  // 736 ticks before the note's end at 1536, past the 569 that still earn 0 points at 120.
  Up(0, 800);  // released too early to be judged at all
  // Empties the engine's record, so that the check after the second press sees only what that
  // press sends.
  f_.Engine().Take();
  const int score = t.score.Get();
  const int judgements = t.hit_count + t.good_count + t.fault_count;
  Down(0, 820);
  // Here a hold note differs from a plain one, where a second press on a judged note costs a light
  // fault.
  EXPECT_TRUE(f_.Engine().Take().empty());
  EXPECT_EQ(t.score.Get(), score);
  EXPECT_EQ(t.hit_count + t.good_count + t.fault_count, judgements);
  // The key is still recorded as down, even though the press had no other effect.
  EXPECT_EQ(t.key_down[0], 1);
}

TEST_F(LaneTest, KeyRepeatAndPressesOutsideTheGameAreIgnored) {
  // The second note starts right where the repeated press falls; if the repeat counted, it would
  // be a second hit.
  SongTrack& t = f_.SetHumanPart({PlayNote(768, 3), PlayNote(800, 3)});
  Down(3, 768);
  Down(3, 800);  // the key is still down
  EXPECT_EQ(t.hit_count, 1);
  EXPECT_EQ(f_.Engine().Take().size(), 1u);
  // The key has to be up again, or the next press would be refused as a repeat and prove nothing
  // about game_current.
  Up(3, 900);
  PlayContext elsewhere = f_.Context(800);
  elsewhere.game_current = false;
  LaneDown(t, 3, elsewhere);
  EXPECT_EQ(t.key_down[3], 0);
  EXPECT_TRUE(f_.Engine().Take().empty());
}

TEST_F(LaneTest, APressOnAnEmptyLaneTakesThePartsFirstNote) {
  SongTrack& t = f_.SetHumanPart({PlayNote(768, 2), PlayNote(1536, 4)});
  Down(6, 770);
  // Lane 6 has no notes, so the fallback is event 0, a note of lane 2; the press at 770 is then
  // judged against its start at 768.
  EXPECT_EQ(t.nearest_event[6], 0);
  EXPECT_EQ(t.hit_count, 1);
}

TEST_F(LaneTest, APressOnAPartWithoutNotesPlaysAndJudgesNothing) {
  SongTrack& t = f_.SetHumanPart({});
  Down(1, 0);
  EXPECT_EQ(t.key_down[1], 1);
  EXPECT_TRUE(f_.Engine().Take().empty());
  EXPECT_EQ(t.score.Get(), 0);
}

TEST_F(LaneTest, AControllerPressSoundsAtItsOwnVelocity) {
  SongTrack& t = f_.SetHumanPart({PlayNote(768, 1), HoldNote(1536, 2, 768)});
  PlayContext context = f_.Context(768);
  // ControllerNoteVelocity turns the lane's velocity into the note's. The values checked here, 43
  // for 1, 85 for 7 and 127 for 13, fit 36 + 7 x velocity, so 13 already reaches the MIDI maximum.
  context.lane_velocity[1] = 15;  // beyond 13 counts as 13
  LaneDown(t, 1, context);
  EXPECT_EQ(t.events[0].velocity, 127);
  PlayContext hold_context = f_.Context(1536);
  hold_context.lane_velocity[2] = 1;
  LaneDown(t, 2, hold_context);
  // 115 is the 15 a press adds; the 43 from the controller goes only to the note that is sent.
  EXPECT_EQ(t.events[1].velocity, 115) << "a hold note keeps its own, only the slot sounds softer";
  const auto sent = f_.Engine().Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].note.velocity, 127);
  EXPECT_EQ(sent[0].note.length, 96);
  EXPECT_EQ(sent[1].note.velocity, 43);
  EXPECT_EQ(ControllerNoteVelocity(7), 85);
}

TEST_F(LaneTest, APressLightsTheMeterOfThePartNamedByTheLaneCode) {
  SongTrack& t = f_.SetHumanPart({PlayNote(768, 1, 200, false, 120)});
  // The press is in lane 1, but the meter is looked up by this code, so track 5 must light up.
  t.events[0].lane_code = 5;
  f_.Music().tracks[5].peak_velocity = 30;
  Down(1, 760);
  EXPECT_EQ(f_.Music().tracks[5].peak_velocity, 127) << "120 + 15, capped";
  // The clock of the press plus the note's length, 760 + 200; counted from the note's start it
  // would be 968.
  EXPECT_EQ(f_.Music().tracks[5].last_note_end, 960);
}

// ---- the nearest note ----

struct NearestCase {
  const char* what;
  std::vector<uint32_t> lane_starts;  // the lane's notes (lane 3); other lanes hold fillers
  // A value equal to the number of lane notes puts the cursor past the last of them.
  uint32_t cursor;                    // in the lane's own list
  int32_t clock;
  int expected;                       // index into lane_starts, -1 for "the part's first event"
};
void PrintTo(const NearestCase& c, std::ostream* os) { *os << c.what; }

class NearestEvent : public ::testing::TestWithParam<NearestCase> {};

// Builds a part in which the lane's notes alternate with notes of another lane, so that a search
// that ignores the lane would land on the wrong index. Lane note i is at event 1 + 2 x i: a cursor
// of 1 in the case becomes event 3.
TEST_P(NearestEvent, PicksTheCloserOfTheNeighboursAroundTheCursor) {
  const NearestCase& c = GetParam();
  SongTrack track;
  // Keeps index 0 out of the tested lane, so the fallback to the first event can't be mistaken for
  // a found note.
  track.events.push_back(PlayNote(0, 6));  // another lane's note first
  std::vector<int32_t> index_of;
  uint32_t cursor = static_cast<uint32_t>(track.events.size());
  for (size_t i = 0; i < c.lane_starts.size(); ++i) {
    // Translates the case's cursor, counted in lane notes, into an index in the whole event list;
    // it has to be read before the note is added.
    if (i == c.cursor) cursor = static_cast<uint32_t>(track.events.size());
    index_of.push_back(static_cast<int32_t>(track.events.size()));
    track.events.push_back(PlayNote(c.lane_starts[i], 3));
    track.events.back().judged = 1;  // judged notes are candidates all the same
    track.events.push_back(PlayNote(c.lane_starts[i], 5));
  }
  // Past the lane's last note the cursor is the end of the list, behind the filler added after
  // that note.
  if (c.cursor >= c.lane_starts.size()) cursor = static_cast<uint32_t>(track.events.size());
  track.cursor = cursor;
  const int32_t found = FindNearestEvent(track, 3, c.clock);
  const int32_t expected = c.expected < 0 ? 0 : index_of[static_cast<size_t>(c.expected)];
  EXPECT_EQ(found, expected);
  // The result is also stored for the lane, where the rest of the judging can read it.
  EXPECT_EQ(track.nearest_event[3], expected);
}

// The distances decide. At 1400 the notes at 1000 and 2000 are 400 and 600 away, so the earlier
// one wins; at 1500 both are 500 away and the later one is taken. With the cursor before both 1000
// and 1008, a press at 1008 must still find the second at distance 0. With it past 1200, a press
// at 1010 must go back to 1000, 10 away against 90 for 1100.
INSTANTIATE_TEST_SUITE_P(
    Cases, NearestEvent,
    ::testing::Values(NearestCase{"none in the lane", {}, 0, 100, -1},
                      NearestCase{"only one ahead", {1000, 2000}, 0, 100, 0},
                      NearestCase{"only one behind", {1000, 2000}, 2, 5000, 1},
                      NearestCase{"behind is closer", {1000, 2000}, 1, 1400, 0},
                      NearestCase{"ahead is closer", {1000, 2000}, 1, 1600, 1},
                      NearestCase{"a tie goes ahead", {1000, 2000}, 1, 1500, 1},
                      NearestCase{"ahead but already due", {1000, 2000}, 1, 2100, 1},
                      NearestCase{"the first ahead and the last behind", {100, 200, 300, 400}, 2, 260, 2},
                      // A press between frames: the notes that start by its clock lie behind
                      // it, though the frame's cursor has not passed them.
                      NearestCase{"two due, the cursor before both", {1000, 1008, 2000}, 0, 1008, 1},
                      NearestCase{"one due, nearer than the next", {1000, 1200}, 0, 1010, 0},
                      NearestCase{"one due, the next nearer", {1000, 1030}, 0, 1020, 1},
                      // A latency: the cursor follows the engine's clock, ahead of the heard one
                      // that presses are judged at, past notes that are still to come.
                      NearestCase{"the cursor past the note and the next two", {1000, 1100, 1200, 2000}, 3, 1010, 0},
                      NearestCase{"the cursor past every note", {1000, 1100}, 2, 990, 0},
                      NearestCase{"the cursor ahead, the next nearer", {1000, 1100, 1200}, 3, 1090, 1}));

// ---- titles ----

TEST(HitTitle, ReplacesTheHitTextUnlessItReadsPerfect) {
  SongTrack track;
  SetHitTitle(track, "Great");
  // The new title is refused, because a fresh track already reads "Perfect".
  EXPECT_EQ(track.hit_text, "Perfect");
  track.hit_text = "Hit";
  SetHitTitle(track, "Great");
  EXPECT_EQ(track.hit_text, "Great");
  // Only a Hit takes its name from the hit text; a Miss keeps its own name whatever title is set.
  EXPECT_EQ(JudgementName(JudgementKind::kHit, track.hit_text), "Great");
  EXPECT_EQ(JudgementName(JudgementKind::kMiss, track.hit_text), "Miss");
}

}  // namespace
}  // namespace tam
