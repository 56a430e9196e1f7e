// The per-frame scheduler: which notes the program plays by itself, when, and how loud; the
// meters; the lane records of the human part.
#include "play/scheduler.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/play_fixture.h"

namespace tam {
namespace {

using test::FakePlayEngine;
using test::HoldNote;
using test::PlayNote;

class SchedulerTest : public ::testing::Test {
 protected:
  // Softening is switched off so that velocities reach the engine as written; with it on, a note
  // of 100 would go out as 56.
  SchedulerTest() { f_.Music().soften_accompaniment = 0; }
  // Part 1 is accompaniment, part 0 the human part, in a song of two parts and the mix part.
  void SetAccompaniment(std::vector<SongEvent> events) {
    f_.Music().tracks[1].events = std::move(events);
    f_.Music().part_count = 3;
  }
  // Runs one scheduler pass at the given clock and returns the highest meter level after that
  // pass's decay.
  int16_t Frame(int32_t clock) {
    PlayContext context = f_.Context(clock);
    return UpdateParts(context);
  }
  // Take empties the engine's record, so a second call lists just the notes sent since the first.
  std::vector<uint32_t> SentStarts() {
    std::vector<uint32_t> starts;
    for (const auto& sent : f_.Engine().Take()) starts.push_back(static_cast<uint32_t>(sent.note.start));
    return starts;
  }
  test::PlayFixture f_;
};

TEST_F(SchedulerTest, NotesOfTheSameTimeGoOutInTheSameFrameInListOrder) {
  // The human note lies far ahead of the frames, which leaves the accompaniment as the sole source
  // of what is checked.
  f_.SetHumanPart({PlayNote(5000, 0)});
  // The note at 769 is one tick past the frame at 768: a note goes out once the clock reaches its
  // start, so two are sent and the cursor stops at index 2.
  SongEvent a = PlayNote(768, 1), b = PlayNote(768, 2), c = PlayNote(769, 3);
  a.status = 0x92;
  b.note = 40;
  SetAccompaniment({a, b, c});
  Frame(767);
  EXPECT_TRUE(f_.Engine().Take().empty());
  Frame(768);
  const auto sent = f_.Engine().Take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].note.status, 0x92);
  EXPECT_EQ(sent[0].note.note, 61);
  EXPECT_EQ(sent[0].note.velocity, 100);
  EXPECT_EQ(sent[0].note.length, 96);
  EXPECT_EQ(sent[1].note.note, 40);
  EXPECT_TRUE(f_.Engine().ImmediateOnly());
  EXPECT_EQ(f_.Music().tracks[1].cursor, 2u);
}

TEST_F(SchedulerTest, ALateFrameSendsEveryPassedNoteAtOnceAndSkipsNone) {
  f_.SetHumanPart({PlayNote(90000, 0)});
  std::vector<SongEvent> events;
  for (uint32_t t = 100; t <= 5000; t += 100) events.push_back(PlayNote(t, 1));
  SetAccompaniment(events);
  Frame(500);
  EXPECT_EQ(SentStarts().size(), 5u);
  Frame(2500);  // 2000 ticks late
  std::vector<uint32_t> expected;
  for (uint32_t t = 600; t <= 2500; t += 100) expected.push_back(t);
  EXPECT_EQ(SentStarts(), expected);
  // Five notes went out by 500 and twenty more by 2500, so the cursor is at 25, the index of the
  // note at 2600.
  EXPECT_EQ(f_.Music().tracks[1].cursor, 25u);
  EXPECT_EQ(f_.Music().tracks[1].events[f_.Music().tracks[1].cursor].start, 2600u);
}

TEST_F(SchedulerTest, SoftenAccompanimentPlaysEveryNoteItPlaysAtNineSixteenthsOfItsVelocity) {
  // The product is rounded to the nearest whole number: 21 x 9 / 16 is 11.81 and gives 12, 15
  // gives 8.44 and so 8, and 1 gives 0.56 and so stays 1.
  const struct {
    uint8_t written, sent;
  } cases[] = {{1, 1}, {2, 1}, {15, 8}, {21, 12}, {100, 56}, {127, 71}};
  f_.Music().soften_accompaniment = 1;
  SongTrack& human = f_.SetHumanPart({PlayNote(768, 0, 96, false, 15)});
  std::vector<SongEvent> backing;
  for (const auto& c : cases) backing.push_back(PlayNote(768, 1, 96, false, c.written));
  SetAccompaniment(backing);
  Frame(768);
  const auto sent = f_.Engine().Take();
  ASSERT_EQ(sent.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(sent[i].note.velocity, cases[i].sent) << "written " << int{cases[i].written};
  // Index 4 is the note written at 100. The softened value replaces the stored one, so whoever
  // reads the note afterwards sees 56.
  EXPECT_EQ(f_.Music().tracks[1].events[4].velocity, 56) << "the change stays in the note";
  EXPECT_EQ(human.events[0].velocity, 15) << "the human part is never softened";
}

TEST_F(SchedulerTest, SilencedPartsMoveOnWithoutSounding) {
  SongTrack& human = f_.SetHumanPart({PlayNote(768, 0)});
  SetAccompaniment({PlayNote(768, 1)});
  // Silencing stops the sound but not the cursor, so the part keeps its place in the song.
  f_.Music().tracks[1].silenced = 1;
  Frame(800);
  EXPECT_TRUE(f_.Engine().Take().empty());
  EXPECT_EQ(human.cursor, 1u);
  EXPECT_EQ(f_.Music().tracks[1].cursor, 1u);
}

TEST_F(SchedulerTest, InMixModeThePlayersNotesAreLeftToThePlayerInEveryPart) {
  SongEvent mine = PlayNote(768, 2);
  mine.player_note = 1;
  SongEvent backing = PlayNote(768, 4);
  // The same marked note sits in this part and in the mix part. Here it is passed over unsent, yet
  // the cursor still moves past it to 2.
  f_.Music().tracks[3].events = {mine, backing};
  SongTrack& mix = f_.SetHumanPart({mine}, kMixSlot, 5);
  Frame(768);
  auto sent = f_.Engine().Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].note.note, backing.note);
  EXPECT_EQ(mix.cursor, 1u);
  EXPECT_EQ(f_.Music().tracks[3].cursor, 2u);

  // Outside mix mode the mark means nothing: part 3 plays its note.
  test::PlayFixture g;
  // The test fixture's constructor changed f_ alone, so this second fixture needs softening
  // switched off for itself.
  g.Music().soften_accompaniment = 0;
  g.Music().tracks[3].events = {mine};
  g.SetHumanPart({PlayNote(90000, 0)}, 0, 5);
  PlayContext context = g.Context(768);
  UpdateParts(context);
  EXPECT_EQ(g.Engine().Take().size(), 1u);
}

TEST_F(SchedulerTest, NothingMovesBeforeTheSequenceStarts) {
  f_.SetHumanPart({PlayNote(0, 0)});
  SetAccompaniment({PlayNote(0, 1)});
  // The clock can be negative before the song's zero; a note at 0 must wait until the clock itself
  // reaches 0.
  Frame(-200);
  EXPECT_TRUE(f_.Engine().Take().empty());
  EXPECT_EQ(f_.Music().tracks[1].cursor, 0u);
  Frame(0);
  EXPECT_EQ(SentStarts(), std::vector<uint32_t>{0});
}

TEST_F(SchedulerTest, MetersRiseWithThePlayedNotesAndFallByFourEachFrameUntilTheNoteEnds) {
  f_.SetHumanPart({PlayNote(90000, 0)});
  // The first note ends at 768 + 100 = 868 and the second at 800 + 10 = 810. The part keeps the
  // end of the note played last, not the later of the two, so the meter drops to zero at 810.
  SetAccompaniment({PlayNote(768, 1, 100, false, 90), PlayNote(800, 1, 10, false, 50)});
  SongTrack& part = f_.Music().tracks[1];
  EXPECT_EQ(Frame(768), 86) << "90, then the frame's decay";
  EXPECT_EQ(part.last_note_end, 868);
  // The level stands at 86 when the note of 50 arrives; the higher value is kept, and the decay of
  // 4 makes it 82.
  EXPECT_EQ(Frame(800), 82) << "a softer note does not lower the level";
  EXPECT_EQ(part.last_note_end, 810);
  EXPECT_EQ(Frame(809), 78);
  EXPECT_EQ(Frame(810), 0) << "the last note has ended";
  EXPECT_EQ(part.peak_velocity, 0);
}

TEST_F(SchedulerTest, TheHighestLevelIsTheLoudestPartAndNeverBelowZero) {
  f_.SetHumanPart({PlayNote(90000, 0)});
  f_.Music().tracks[1].events = {PlayNote(768, 1, 500, false, 60)};
  f_.Music().tracks[2].events = {PlayNote(768, 1, 500, false, 110)};
  f_.Music().part_count = 4;
  EXPECT_EQ(Frame(768), 106);
  // Both notes last until 1268, so at 770 the levels decay rather than being reset: 2 becomes -2
  // and 3 becomes -1. The stored values may go negative, but the returned maximum is held at 0.
  f_.Music().tracks[1].peak_velocity = 2;  // decays below zero
  f_.Music().tracks[2].peak_velocity = 3;
  EXPECT_EQ(Frame(770), 0);
  EXPECT_EQ(f_.Music().tracks[1].peak_velocity, -2);
}

TEST_F(SchedulerTest, TheHumanPartsLaneRecordsFollowTheChart) {
  f_.GetSettings().speed = 10;
  SongEvent plain = PlayNote(768, 3);
  plain.lane_code = 7;
  SongEvent hold = HoldNote(800, 5, 1536);
  hold.lane_code = 9;
  SongEvent empty_hold = HoldNote(900, 6, 0);
  SongTrack& human = f_.SetHumanPart({plain, hold, empty_hold});
  // The clock is past all three starts but short of the hold's end at 2336, so the records are
  // shown to be written when a note is passed, not when it ends.
  Frame(1000);
  // The tail is 50 ticks at this point although the note's own length is 96, so the record does
  // not simply copy the note's end.
  EXPECT_EQ(human.tail_end[3], 768 + 50);
  EXPECT_EQ(human.tail_lane_code[3], 7);
  EXPECT_EQ(human.hold_end[5], 800 + 1536);
  EXPECT_EQ(human.hold_lane_code[5], 9);
  EXPECT_EQ(human.hold_end[6], 900) << "no body after a hold of length 0";
  // Lane 5 had a hold, which fills the hold records and leaves the tail record at its initial
  // value.
  EXPECT_EQ(human.tail_end[5], kLongAgo);
  EXPECT_TRUE(f_.Engine().Take().empty()) << "the human part sounds only when played";

  // Other parts keep no lane records.
  SetAccompaniment({PlayNote(1200, 2)});
  Frame(1300);
  EXPECT_EQ(f_.Music().tracks[1].tail_end[2], kLongAgo);
}

// With no events there is no note at the cursor to look at, so the cursor must stay at 0 however
// far the clock has run.
TEST_F(SchedulerTest, AnEmptyPartIsNeverAdvanced) {
  f_.SetHumanPart({});
  Frame(5000);
  EXPECT_EQ(f_.Human().cursor, 0u);
  EXPECT_TRUE(f_.Engine().Take().empty());
}

}  // namespace
}  // namespace tam
