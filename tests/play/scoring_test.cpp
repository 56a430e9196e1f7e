// Combos, bonuses, titles, misses, the maximum score and the reset of a part.
#include <gtest/gtest.h>

#include <vector>

#include "play/judgement.h"
#include "play/lane_play.h"
#include "play/scheduler.h"
#include "shell/edition.h"
#include "support/play_fixture.h"

namespace tam {
namespace {

using test::HoldNote;
using test::PlayNote;

constexpr int32_t kBeat = 768;

// `count` plain notes a beat apart, over the lanes in turn.
std::vector<SongEvent> BeatRun(int count) {
  std::vector<SongEvent> events;
  // The first note is at 768 rather than 0, which leaves room to press it early as well as late.
  for (int i = 0; i < count; ++i) events.push_back(PlayNote(static_cast<uint32_t>(kBeat * (i + 1)), i % kLaneCount));
  return events;
}

class ComboTest : public ::testing::Test {
 protected:
  // Plays note `i` of the run with the press `ticks_late`, as a frame would.
  void Play(int i, int ticks_late = 0) {
    // Note i starts at 768 x (i + 1), and a negative `ticks_late` makes the press early.
    PlayContext context = f_.Context(kBeat * (i + 1) + ticks_late, kEdition10P.hit_threshold);
    // The key goes down and up before UpdateParts runs, so the press is judged while the cursor
    // has not yet moved past note i.
    LaneDown(f_.Human(), i % kLaneCount, context);
    LaneUp(f_.Human(), i % kLaneCount, context);
    UpdateParts(context);
  }
  test::PlayFixture f_;
};

TEST_F(ComboTest, EveryTwentyFifthHitPaysTheRootOfTheComboAndAFlawlessRunStaysPerfect) {
  SongTrack& t = f_.SetHumanPart(BeatRun(200));
  int expected_score = 0;
  for (int i = 0; i < 200; ++i) {
    Play(i);
    expected_score += 15;
    const int combo = i + 1;
    if (combo == 25) {
      EXPECT_EQ(t.bonus.Get(), 5);
      EXPECT_EQ(t.last_bonus_time, kBeat * 25);
    }
    if (combo == 100) {
      EXPECT_EQ(t.bonus.Get(), 10);
    }
    // The root is rounded down: a combo of 50 pays 7 and one of 200 pays 14. The eight bonuses of
    // this run add up to 80, so it ends at 200 x 15 + 80 = 3080.
    if (combo % 25 == 0) expected_score += static_cast<int>(IntSqrt(static_cast<uint32_t>(combo)));
    ASSERT_EQ(t.score.Get(), expected_score) << "combo " << combo;
  }
  EXPECT_EQ(t.combo.Get(), 200);
  EXPECT_EQ(t.hit_count, 200);
  EXPECT_EQ(t.clean_hit_count, 200);
  EXPECT_EQ(t.bonus_total, 5 + 7 + 8 + 10 + 11 + 12 + 13 + 14);
  // The run has passed combos 100 and 200 without taking their titles: as long as no hit has been
  // less than perfect, "Perfect" stays.
  EXPECT_EQ(t.hit_text, "Perfect");
  EXPECT_EQ(t.judgement_text, "Perfect");
}

TEST_F(ComboTest, TitlesComeAtTheirCombosOnceTheRunIsNoLongerFlawless) {
  SongTrack& t = f_.SetHumanPart(BeatRun(320));
  // The Good also leaves the combo at 0, so from here on the combo after note i is i, and note 100
  // brings the first title.
  Play(0, 300);  // a Good: the Hit text becomes "Hit"
  ASSERT_EQ(t.hit_text, "Hit");
  for (int i = 1; i <= 100; ++i) {
    Play(i);
    // The hundredth hit is left out of this check because it is the one that changes the text.
    if (i < 100) {
      ASSERT_EQ(t.judgement_text, "Hit") << i;
    }
  }
  EXPECT_EQ(t.combo.Get(), 100);
  EXPECT_EQ(t.hit_text, "Great");
  EXPECT_EQ(t.judgement_text, "Great");
  // A combo of 101 has no title of its own, so the text set at 100 stays in place.
  Play(101);
  EXPECT_EQ(t.judgement_text, "Great") << "the title stays until the next non-Hit";

  // Pressed 300 ticks early, where the first Good was 300 late; both sides of the note are judged
  // alike. The combo starts again from 0, so notes 103 to 202 make the next 100 and notes 203 to
  // 302 bring it to 200.
  Play(102, -300);  // a Good right after the long combo
  EXPECT_EQ(t.hit_text, "Hit");
  EXPECT_EQ(t.judgement_text, "Good");
  EXPECT_EQ(t.combo.Get(), 0);
  for (int i = 103; i < 203; ++i) Play(i);
  EXPECT_EQ(t.combo.Get(), 100);
  EXPECT_EQ(t.hit_text, "Great");
  for (int i = 203; i < 303; ++i) Play(i);
  EXPECT_EQ(t.combo.Get(), 200);
  EXPECT_EQ(t.hit_text, "Superior");
  EXPECT_EQ(t.good_count, 2);
}

TEST(ComboTitles, AreTheSevenLongCombos) {
  const std::vector<std::pair<int, std::string_view>> expected = {{100, "Great"},    {200, "Superior"}, {350, "Fantastic"},
                                                                   {500, "Ultra"},    {750, "Crazy"},    {1000, "Miracle"},
                                                                   {1500, "Insane"}};
  // The sizes are compared first, since the loop indexes both lists by the same number. The order
  // of the table is fixed by this test too.
  ASSERT_EQ(kComboTitles.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(kComboTitles[i].combo, expected[i].first);
    EXPECT_EQ(kComboTitles[i].title, expected[i].second);
  }
}

// ---- misses ----

class MissTest : public ::testing::Test {
 protected:
  void Frame(int32_t clock) {
    PlayContext context = f_.Context(clock);
    UpdateParts(context);
  }
  test::PlayFixture f_;
};

// The mix part and a part played alone count a note the player let pass alike.
TEST_F(MissTest, AnUnplayedNoteIsAMissOnce361TicksHavePassedInTheMixPartAndInAPartPlayedAlone) {
  for (int slot : {kMixSlot, 1}) {
    SCOPED_TRACE(slot == kMixSlot ? "the mix part" : "part 2 alone");
    test::PlayFixture f;
    SongTrack& t = f.SetHumanPart({PlayNote(1000, 2), PlayNote(50000, 2)}, slot, 3);
    t.combo.Set(7);
    t.score.Set(40);
    auto frame = [&f](int32_t clock) {
      PlayContext context = f.Context(clock);
      UpdateParts(context);
    };
    frame(1000);
    frame(1360);
    EXPECT_EQ(t.miss_count, 0);
    frame(1361);
    EXPECT_EQ(t.miss_count, 1);
    EXPECT_EQ(t.events[0].judged, 1);
    EXPECT_EQ(t.combo.Get(), 0);
    EXPECT_EQ(t.points.Get(), 0);
    EXPECT_EQ(t.score.Get(), 40);
    EXPECT_EQ(t.last_judgement_kind, JudgementKind::kMiss);
    EXPECT_EQ(t.judgement_text, "Miss");
    EXPECT_EQ(t.hit_text, "Hit");
    EXPECT_EQ(t.last_judgement_time, 1361);
    frame(5000);
    EXPECT_EQ(t.miss_count, 1) << "a Miss is counted once";
  }
}

// A latency setting keeps the heard clock, that presses are judged at, behind the engine's song
// clock: a note becomes a Miss 361 ticks after it was heard, not after the engine passed it, in
// the mix part and in a part played alone.
TEST_F(MissTest, AnUnplayedNoteIsAMiss361TicksAfterTheHeardClockPassedIt) {
  for (int slot : {kMixSlot, 1}) {
    SCOPED_TRACE(slot == kMixSlot ? "the mix part" : "part 2 alone");
    test::PlayFixture fixture;
    SongTrack& t = fixture.SetHumanPart({PlayNote(1000, 2), PlayNote(50000, 2)}, slot, 3);
    const struct {
      int32_t song_clock, heard_clock;
      int misses;
    } frames[] = {{1300, 1000, 0}, {1600, 1300, 0}, {1661, 1361, 1}, {1900, 1600, 1}};
    for (const auto& f : frames) {
      PlayContext context = fixture.Context(f.song_clock);
      context.action_clock = f.heard_clock;
      UpdateParts(context);
      EXPECT_EQ(t.miss_count, f.misses) << "heard at " << f.heard_clock;
    }
    EXPECT_EQ(t.last_judgement_time, 1361);
  }
}

// A part played alone counts the notes of its own that pass unplayed, every one of them by the
// song's end, and none of the parts the synthesizer plays beside it.
TEST_F(MissTest, APartPlayedAloneCountsItsOwnUnplayedNotesAndNoneOfTheOtherParts) {
  f_.Music().tracks[0].events = {PlayNote(800, 0), PlayNote(1600, 1), PlayNote(2400, 2)};
  SongTrack& t = f_.SetHumanPart(BeatRun(12), 1, 3);
  PlayContext press = f_.Context(kBeat * 3);
  LaneDown(t, 2, press);  // note 2 played, the other eleven let pass
  LaneUp(t, 2, press);
  for (int32_t clock = 0; clock <= kBeat * 14; clock += 256) Frame(clock);
  EXPECT_EQ(t.hit_count, 1);
  EXPECT_EQ(t.miss_count, 11);
  EXPECT_EQ(t.hit_count + t.good_count + t.fault_count + t.miss_count, 12) << "every note counted once";
  EXPECT_EQ(f_.Music().tracks[0].miss_count, 0);
  for (const SongEvent& e : f_.Music().tracks[0].events) EXPECT_EQ(e.judged, 0) << "an accompaniment note at " << e.start;
}

TEST_F(MissTest, OnlyTheFiveEventsBehindTheCursorAreLookedAt) {
  std::vector<SongEvent> events;
  for (int i = 0; i < 7; ++i) events.push_back(PlayNote(1000, i));
  events.push_back(PlayNote(90000, 0));
  SongTrack& t = f_.SetHumanPart(events, kMixSlot, 3);
  // The cursor goes from 0 to 7 before the misses are looked for, so the five events behind it are
  // 2 to 6. Events 0 and 1 are already out of reach and stay unjudged, although they are just as
  // late.
  Frame(1400);  // all seven pass in one frame
  EXPECT_EQ(t.cursor, 7u);
  EXPECT_EQ(t.miss_count, 5);
  EXPECT_EQ(t.events[0].judged, 0);
  EXPECT_EQ(t.events[1].judged, 0);
  for (int i = 2; i < 7; ++i) EXPECT_EQ(t.events[static_cast<size_t>(i)].judged, 1) << i;
}

TEST_F(MissTest, APlayedNoteIsNoMiss) {
  SongTrack& t = f_.SetHumanPart({PlayNote(1000, 4), PlayNote(90000, 0)}, kMixSlot, 3);
  PlayContext context = f_.Context(1000);
  // The press has to come before the frame at 2000, which is 1000 ticks after the note and would
  // otherwise count it as a Miss.
  LaneDown(t, 4, context);
  UpdateParts(context);
  Frame(2000);
  EXPECT_EQ(t.miss_count, 0);
  EXPECT_EQ(t.hit_count, 1);
}

// ---- the maximum score ----

struct MaxScoreCase {
  const char* what;
  int plain;
  std::vector<uint32_t> hold_lengths;
  int32_t expected;
};
void PrintTo(const MaxScoreCase& c, std::ostream* os) { *os << c.what; }

class MaxScore : public ::testing::TestWithParam<MaxScoreCase> {};

// The expected values come from three sums: 15 points for each press and each release of a hold,
// the rounded-down root of the combo at every 25th of these, and the length of each hold divided
// by 128.
TEST_P(MaxScore, EveryNoteAndReleaseAFifteenPointHitInOneCombo) {
  const MaxScoreCase& c = GetParam();
  SongTrack track;
  for (int i = 0; i < c.plain; ++i) track.events.push_back(PlayNote(static_cast<uint32_t>(i * 100), i % 7));
  // All holds share one tick and lane, which no player could perform; the maximum follows from the
  // number of events and the hold lengths.
  for (uint32_t length : c.hold_lengths) track.events.push_back(HoldNote(99999, 1, length));
  EXPECT_EQ(ComputeMaxScore(track, SongKind::kTam), c.expected);
  EXPECT_EQ(track.max_score, c.expected);
}

// Divisions are rounded down, so the hold of 200 pays 1 and those of 100 pay nothing. The 24 notes
// stop just short of the first bonus, and the 100 notes come to 1500 + 30 = 1530.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaxScore,
    ::testing::Values(MaxScoreCase{"empty", 0, {}, 0}, MaxScoreCase{"24 notes", 24, {}, 360},
                      MaxScoreCase{"25 notes", 25, {}, 375 + 5},
                      MaxScoreCase{"100 notes", 100, {}, 1500 + 0 + 5 + 7 + 8 + 10},
                      // 14 judged actions, holds paying 768 / 128 and 200 / 128
                      MaxScoreCase{"10 notes, 2 holds", 10, {768, 200}, 14 * 15 + 6 + 1},
                      // 15 presses and 10 releases make a combo of 25
                      MaxScoreCase{"releases count for the combo", 5, std::vector<uint32_t>(10, 100), 25 * 15 + 5}));

TEST(MaxScoreKinds, BeMusicScriptSongsCountTheirLaneEvents) {
  SongTrack track;
  EXPECT_EQ(ComputeMaxScore(track, SongKind::kBms, {24}), 360);
  EXPECT_EQ(ComputeMaxScore(track, SongKind::kBms, {100}), 1530);
  EXPECT_EQ(track.max_score, 1530);
}

// A chart's long notes are judged at their release too, as a song's hold notes are: the
// release counts for the combo and pays the hold bonus.
TEST(MaxScoreKinds, AChartsLongNotesCountTheirReleasesAndHoldBonusAsASongsHoldNotesDo) {
  const struct {
    ChartNoteCounts chart;
    int32_t expected;
  } cases[] = {
      {{12, 2, 6 + 1}, 14 * 15 + 6 + 1},  // 12 notes, 2 of them long: as "10 notes, 2 holds" of a song
      {{15, 10, 0}, 25 * 15 + 5},         // 15 presses and 10 releases make a combo of 25
  };
  for (const auto& c : cases) {
    SongTrack track;
    EXPECT_EQ(ComputeMaxScore(track, SongKind::kBms, c.chart), c.expected) << c.chart.notes << " notes";
  }
}

// ---- reset ----

TEST(ResetTrack, LeavesAPlayedPartAsANewSongFindsIt) {
  test::PlayFixture f;
  // The hold's key is never released, so the reset finds lane 1 still down beside the records of
  // two played notes.
  SongTrack& t = f.SetHumanPart({HoldNote(768, 1, 768), PlayNote(1536, 2)});
  PlayContext context = f.Context(768);
  LaneDown(t, 1, context);
  UpdateParts(context);
  PlayContext later = f.Context(1540);
  LaneDown(t, 2, later);
  UpdateParts(later);
  // Playing does not set these two, so they are given values by hand for the reset to undo.
  t.hidden_distance = 100;
  t.instrument_index = 12;
  // Without a score to clear, the checks below could pass on a part that was never played.
  ASSERT_GT(t.score.Get(), 0);

  ResetTrack(t);
  const SongTrack fresh;
  EXPECT_TRUE(t.events.empty());
  // The list is emptied but keeps room for at least ten events.
  EXPECT_GE(t.events.capacity(), 10u);
  EXPECT_EQ(t.cursor, 0u);
  EXPECT_EQ(t.silenced, 0);
  EXPECT_EQ(t.player_flag2, 0);
  EXPECT_EQ(t.hidden_distance, 0);
  EXPECT_EQ(t.instrument_index, 236);
  EXPECT_EQ(t.hit_text, "Perfect");
  for (int v : {t.score.Get(), t.combo.Get(), t.points.Get(), t.bonus.Get()}) EXPECT_EQ(v, 0);
  for (int v : {t.hit_count, t.good_count, t.fault_count, t.bonus_total, t.miss_count, t.clean_hit_count}) EXPECT_EQ(v, 0);
  EXPECT_EQ(t.key_down, fresh.key_down);
  EXPECT_EQ(t.key_down_time, fresh.key_down_time);
  EXPECT_EQ(t.key_up_time, fresh.key_up_time);
  EXPECT_EQ(t.hold_lane_code, fresh.hold_lane_code);
  EXPECT_EQ(t.clean_flag, fresh.clean_flag);
  // Lane times go back to a time far in the past and not to 0: an end of 0 would still lie ahead
  // of a clock of -200 before the song starts, as if a note were being held.
  EXPECT_EQ(t.hit_time, EveryLane(kLongAgo));
  EXPECT_EQ(t.hold_end, EveryLane(kLongAgo));
  EXPECT_EQ(t.tail_end, EveryLane(kLongAgo));
  for (const SongEvent& slot : t.lane_slots) EXPECT_EQ(slot.velocity, 0);
  EXPECT_EQ(t.last_judgement_time, kLongAgo);
  EXPECT_EQ(t.last_bonus_time, kLongAgo);
  EXPECT_EQ(t.peak_velocity, 0);
}

TEST(ResetTrack, TheSongObjectsResetGivesTheSameState) {
  test::PlayFixture f;
  SongTrack& t = f.SetHumanPart({PlayNote(768, 1)});
  PlayContext context = f.Context(768);
  // There is no release and no frame after the press, so the reset has to clear a key that is
  // still down.
  LaneDown(t, 1, context);
  f.Music().ResetTracks();
  SongTrack& after = f.Music().tracks[0];
  EXPECT_EQ(after.score.Get(), 0);
  EXPECT_EQ(after.hit_count, 0);
  EXPECT_EQ(after.hit_text, "Perfect");
  EXPECT_EQ(after.hold_end, EveryLane(kLongAgo));
  EXPECT_EQ(after.hit_time, EveryLane(kLongAgo));
  EXPECT_EQ(after.last_judgement_time, kLongAgo);
  EXPECT_EQ(after.key_down, EveryLane(0));
}

}  // namespace
}  // namespace tam
