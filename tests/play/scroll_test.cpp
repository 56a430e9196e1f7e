// Where the human part's notes are drawn: distance from the line, the visible window, hidden notes.
#include "play/scroll.h"

#include <gtest/gtest.h>

#include <vector>

#include "play/judgement.h"
#include "support/play_fixture.h"

namespace tam {
namespace {

using test::HoldNote;
using test::PlayNote;

// Well above zero, so that the tests can place notes on both sides of the clock.
constexpr int32_t kClock = 10000;

std::vector<NoteSprite> Coming(const SongTrack& track, int speed, const NoteFieldLayout& layout = kGameFieldLayout,
                               int32_t clock = kClock) {
  std::vector<NoteSprite> sprites;
  LayOutComingNotes(track, clock, speed, layout, sprites);
  return sprites;
}

std::vector<NoteSprite> Passed(const SongTrack& track, int speed, int32_t clock = kClock) {
  std::vector<NoteSprite> sprites;
  LayOutPassedNotes(track, clock, speed, kGameFieldLayout, sprites);
  return sprites;
}

// The quotient is rounded down and unsigned. What has passed turns into a huge distance, so one
// comparison with the field's height leaves out both passed notes and those too far ahead. Before
// the start, 50 - (-100) = 150 ticks make 15 pixels at speed 10.
TEST(ScrollDistance, IsTicksAheadOverSpeedAndHugeForWhatHasPassed) {
  EXPECT_EQ(ScrollDistance(kClock + 4800, kClock, 12), 400u);
  EXPECT_EQ(ScrollDistance(kClock + 4812, kClock, 12), 401u);
  EXPECT_EQ(ScrollDistance(kClock + 4000, kClock, 10), 400u);
  EXPECT_EQ(ScrollDistance(kClock + 1200, kClock, 3), 400u);
  EXPECT_EQ(ScrollDistance(50, -100, 10), 15u) << "before the sequence starts";
  EXPECT_GT(ScrollDistance(kClock - 1, kClock, 10), 400u);
}

TEST(ComingNotes, PlainNotesFallFromTheTopToTheLine) {
  SongTrack track;
  SongEvent a = PlayNote(kClock + 2000, 0);
  a.lane_code = 4;
  // A note's y is 430 less its distance. At speed 10 the first is 200 pixels away and lands at
  // 230; 4009 ticks round down to 400, the last distance in sight, and 4010 ticks make 401.
  track.events = {a, PlayNote(kClock + 4009, 6), PlayNote(kClock + 4010, 3), PlayNote(kClock + 4011, 3)};
  const auto sprites = Coming(track, 10);
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[0], (NoteSprite{NoteSprite::Kind::kNote, 0, 4, 222, 230, {0, 35, 640, 428}}));
  EXPECT_EQ(sprites[1].y, 30);
  EXPECT_EQ(sprites[1].x, 222 + 27 * 6);
}

TEST(ComingNotes, TheWalkStartsAtTheCursorAndStopsAtTheFirstNoteOutOfSight) {
  SongTrack track;
  // The note at 4900 is 408 pixels away and ends the walk. The one after it, at 391, would be in
  // sight but is not reached, so the events have to be sorted by start. The first event lies
  // before the cursor and is skipped.
  track.events = {PlayNote(kClock - 500, 1), PlayNote(kClock + 100, 1), PlayNote(kClock + 4900, 2),
                  PlayNote(kClock + 4700, 2)};
  track.cursor = 1;
  const auto sprites = Coming(track, 12);
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(sprites[0].y, 430 - 8);
}

TEST(ComingNotes, AHoldBodyReachesFromItsCappedEndDownToItsHead) {
  SongTrack track;
  // The end is 900 pixels away and is capped at 400, the height of the field. The head at 100
  // pixels sets the bottom of the clip, measured from 436 where plain notes use 430.
  track.events = {HoldNote(kClock + 1000, 2, 8000)};
  const auto sprites = Coming(track, 10);
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(sprites[0].kind, NoteSprite::Kind::kHoldBody);
  EXPECT_EQ(sprites[0].y, 436 - 400);
  EXPECT_EQ(sprites[0].clip, (ClipRect{0, 35, 640, 436 - 100}));
}

TEST(ComingNotes, TheHiddenDistanceHidesNotesNearTheLine) {
  SongTrack track;
  track.hidden_distance = kHiddenDistance;
  track.events = {PlayNote(kClock + 600, 0), HoldNote(kClock + 800, 1, 2000), HoldNote(kClock + 1200, 2, 2000),
                  PlayNote(kClock + 3000, 3)};
  const auto sprites = Coming(track, 10);
  // Hidden notes are still put in the list; it is their clip rectangle that keeps them from being
  // seen.
  ASSERT_EQ(sprites.size(), 4u);
  // A plain note 60 pixels above the line lies wholly below the hidden edge.
  EXPECT_EQ(sprites[0].y, 370);
  EXPECT_EQ(sprites[0].clip.bottom, 328);
  EXPECT_GE(sprites[0].y, sprites[0].clip.bottom);
  // A hold whose head is nearer than the hidden distance is cut at the hidden edge...
  EXPECT_EQ(sprites[1].clip, (ClipRect{0, 35, 640, 328}));
  // ...one whose head is 120 pixels away is drawn down to its head.
  EXPECT_EQ(sprites[2].clip.bottom, 316);
  // A far plain note shows, above the edge.
  EXPECT_EQ(sprites[3].y, 130);
  EXPECT_LT(sprites[3].y + 5, sprites[3].clip.bottom);
}

TEST(ComingNotes, TheSkinFieldIsTallerAndLower) {
  SongTrack track;
  // This field reaches 438 pixels, so the first note is just in sight, with its y above the top of
  // the screen, and the second at 439 is out.
  track.events = {PlayNote(kClock + 4380, 0), PlayNote(kClock + 4390, 0)};
  const auto sprites = Coming(track, 10, kSkinFieldLayout);
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(sprites[0].y, 432 - 438);
  EXPECT_EQ(sprites[0].clip, (ClipRect{0, 0, 640, 438}));
}

// With a negative latency the clock the notes are drawn at runs ahead of the engine's, whose
// scheduler has not yet passed the notes between the two: the walk goes on past them (the notes
// above are drawn), and they are drawn as the lane records will draw them a moment later.
TEST(ComingNotes, NotesReachedBeforeTheSchedulerDoAreDrawnAsPassedAndTheWalkGoesOn) {
  SongTrack track;
  SongEvent plain = PlayNote(kClock - 40, 0);
  plain.lane_code = 3;
  SongEvent held = HoldNote(kClock - 20, 1, 520);
  held.lane_code = 9;
  track.events = {plain, held, PlayNote(kClock, 4), PlayNote(kClock + 2000, 2)};
  const auto sprites = Coming(track, 10);
  ASSERT_EQ(sprites.size(), 4u);
  EXPECT_EQ(sprites[3], (NoteSprite{NoteSprite::Kind::kNote, 2, 1, LaneX(2), 230, {0, 35, 640, 428}}))
      << "the note above is drawn";

  // The same sprites as the lane records give once the scheduler has passed the three.
  SongTrack passed;
  passed.hold_end[1] = kClock + 500;
  passed.hold_lane_code[1] = 9;
  passed.tail_end[0] = kClock - 40 + 50;
  passed.tail_lane_code[0] = 3;
  passed.tail_end[4] = kClock + 50;
  passed.tail_lane_code[4] = 1;
  const std::vector<NoteSprite> records = Passed(passed, 10);
  EXPECT_EQ(std::vector<NoteSprite>(sprites.begin(), sprites.begin() + 3), records);
  EXPECT_EQ(sprites[0], (NoteSprite{NoteSprite::Kind::kNote, 0, 3, LaneX(0), 436 - 1, {0, 35, 640, 436}}));
  EXPECT_EQ(sprites[1], (NoteSprite{NoteSprite::Kind::kHoldBody, 1, 9, LaneX(1), 436 - 50, {0, 35, 640, 436}}));

  track.hidden_distance = kHiddenDistance;
  const auto hidden = Coming(track, 10);
  ASSERT_EQ(hidden.size(), 2u) << "no sinking notes while hidden";
  EXPECT_EQ(hidden[0].kind, NoteSprite::Kind::kHoldBody);
  EXPECT_EQ(hidden[0].clip, (ClipRect{0, 35, 640, 328}));
  EXPECT_EQ(hidden[1].y, 230);
}

TEST(PassedNotes, HeldBodiesAndSinkingNotesComeFromTheLaneRecords) {
  SongTrack track;
  // The track has no events: everything drawn here is worked out from the lane records. The 500
  // ticks left of the hold are 50 pixels, so its body starts at 436 - 50 = 386, and the 30 ticks
  // left of the sinking note put it at 433.
  track.hold_end[1] = kClock + 500;
  track.hold_lane_code[1] = 9;
  track.hold_end[2] = kClock + 9000;
  track.tail_end[4] = kClock + 30;
  track.tail_lane_code[4] = 3;
  // A record is drawn while its end lies after the clock; an end equal to the clock is over.
  track.hold_end[5] = kClock;  // ended
  track.tail_end[6] = kClock;  // sunk
  auto sprites = Passed(track, 10);
  ASSERT_EQ(sprites.size(), 3u);
  EXPECT_EQ(sprites[0], (NoteSprite{NoteSprite::Kind::kHoldBody, 1, 9, 249, 386, {0, 35, 640, 436}}));
  EXPECT_EQ(sprites[1].y, 36) << "capped at the top of the field";
  EXPECT_EQ(sprites[2], (NoteSprite{NoteSprite::Kind::kNote, 4, 3, 330, 433, {0, 35, 640, 436}}));

  // Held bodies stay but are cut at 328. A sinking note lies wholly below that edge, so it is left
  // out.
  track.hidden_distance = kHiddenDistance;
  sprites = Passed(track, 10);
  ASSERT_EQ(sprites.size(), 2u) << "no sinking notes while hidden";
  EXPECT_EQ(sprites[0].clip, (ClipRect{0, 35, 640, 328}));
}

TEST(PassedNotes, APartJustResetShowsNothingPassedThroughALeadIn) {
  SongTrack track;
  ResetTrack(track);
  // A lead-in of a whole field at speed 12 and half a second of latency at 120 beats a minute.
  for (int32_t clock : {-768, -4800 - 768, -4800 - 768 - 768})
    EXPECT_TRUE(Passed(track, 12, clock).empty()) << "at " << clock;
}

// With a positive latency the clock the notes are drawn at runs behind the engine's, whose
// scheduler has passed notes this clock has not reached and written them into the lane records:
// they are still on their way down (drawn as coming notes, a hold body ending at its head), and
// the lane's note before one of them, whose record it overwrote, still sinks below the line.
TEST(PassedNotes, NotesTheSchedulerPassedAheadOfTheClockStillFallAndTheNoteBeforeThemSinks) {
  SongTrack track;
  SongEvent sinking = PlayNote(kClock - 20, 0);
  sinking.lane_code = 6;
  track.events = {sinking, PlayNote(kClock + 100, 0), HoldNote(kClock + 200, 2, 500), PlayNote(kClock + 3000, 3)};
  track.cursor = 3;  // the scheduler is past the first three, and wrote its records
  track.tail_end[0] = kClock + 100 + 50;
  track.tail_lane_code[0] = 1;
  track.hold_end[2] = kClock + 700;
  track.hold_lane_code[2] = 1;
  const auto coming = Coming(track, 10);
  ASSERT_EQ(coming.size(), 3u);
  EXPECT_EQ(coming[0], (NoteSprite{NoteSprite::Kind::kNote, 0, 1, LaneX(0), 430 - 10, {0, 35, 640, 428}}));
  EXPECT_EQ(coming[1], (NoteSprite{NoteSprite::Kind::kHoldBody, 2, 1, LaneX(2), 436 - 70, {0, 35, 640, 436 - 20}}))
      << "the body ends at its head";
  EXPECT_EQ(coming[2].y, 430 - 300);
  const auto passed = Passed(track, 10);
  ASSERT_EQ(passed.size(), 1u) << "no body down to the line, no second copy of the falling note";
  EXPECT_EQ(passed[0], (NoteSprite{NoteSprite::Kind::kNote, 0, 6, LaneX(0), 436 - 3, {0, 35, 640, 436}}));
}

}  // namespace
}  // namespace tam
