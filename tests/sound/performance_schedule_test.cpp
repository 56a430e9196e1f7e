/*
 * Checks the order in which scheduled notes come due, how a full schedule behaves, and how the
 * ends of one key are cancelled. Notes are added out of order and popped until none is left, so
 * the pop order is what gets compared. The last test covers the record of which note holds a key,
 * by which an earlier note's end can be told from the latest one's.
 */
#include "sound/performance_schedule.h"

#include <gtest/gtest.h>

#include <vector>

namespace tam {
namespace {

ScheduledNote Note(double tick, bool on, uint8_t key, uint8_t channel = 0) {
  ScheduledNote note;
  note.tick = tick;
  note.on = on;
  note.key = key;
  note.channel = channel;
  return note;
}

std::vector<uint8_t> DrainKeys(NoteSchedule& schedule) {
  std::vector<uint8_t> keys;
  while (!schedule.Empty()) keys.push_back(schedule.PopNext().key);
  return keys;
}

TEST(NoteScheduleTest, DueOrderIsTimeThenOffsBeforeOnsThenOrderAdded) {
  NoteSchedule schedule;
  // Keys name the expected position.
  schedule.Add(Note(200, true, 6));
  schedule.Add(Note(100, true, 3));
  // Added after a note-on of the same tick, yet due before it, so at tick 100 keys 1 and 2 end
  // before 3 and 4 start.
  schedule.Add(Note(100, false, 1));
  schedule.Add(Note(50, true, 0));
  schedule.Add(Note(100, true, 4));
  schedule.Add(Note(100, false, 2));
  schedule.Add(Note(150.5, false, 5));
  EXPECT_EQ(DrainKeys(schedule), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(NoteScheduleTest, RefusesWhenFullAndStaysUsable) {
  NoteSchedule schedule;
  for (size_t i = 0; i < NoteSchedule::kCapacity; ++i) {
    // Ticks run from the capacity down to 1, so each note goes ahead of those already there and
    // the drain can demand strictly rising ticks.
    ASSERT_TRUE(schedule.Add(Note(static_cast<double>(NoteSchedule::kCapacity - i), true, 0)));
  }
  EXPECT_TRUE(schedule.Full());
  EXPECT_FALSE(schedule.Add(Note(0, true, 9)));
  EXPECT_EQ(schedule.Size(), NoteSchedule::kCapacity);
  double last = -1;
  while (!schedule.Empty()) {
    const double tick = schedule.PopNext().tick;
    EXPECT_GT(tick, last);
    last = tick;
  }
}

TEST(NoteScheduleTest, CancelDropsOnlyThatKeysNoteOffsAndKeepsOrder) {
  NoteSchedule schedule;
  schedule.Add(Note(30, false, 60, 1));  // cancelled
  schedule.Add(Note(10, false, 61, 1));
  schedule.Add(Note(20, false, 60, 2));  // other channel
  schedule.Add(Note(40, true, 60, 1));   // a note-on of that key stays
  schedule.Add(Note(5, false, 60, 1));   // cancelled
  schedule.Add(Note(35, false, 62, 1));
  // Takes out ticks 5 and 30, the front and one from the middle, and the rest must still pop in
  // time order.
  schedule.CancelNoteOffs(1, 60);
  EXPECT_EQ(schedule.Size(), 4u);
  std::vector<double> ticks;
  while (!schedule.Empty()) ticks.push_back(schedule.PopNext().tick);
  EXPECT_EQ(ticks, (std::vector<double>{10, 20, 35, 40}));
}

TEST(SoundingKeysTest, OnlyTheLatestNoteOfAKeyIsCurrent) {
  SoundingKeys keys;
  EXPECT_FALSE(keys.IsSounding(3, 64));
  keys.Start(3, 64, 7);
  keys.Start(3, 64, 8);  // struck again
  EXPECT_FALSE(keys.IsCurrent(3, 64, 7));
  EXPECT_TRUE(keys.IsCurrent(3, 64, 8));
  EXPECT_FALSE(keys.IsSounding(4, 64));
  // Names only channel and key, so a caller with an older note's end has to ask IsCurrent first.
  keys.End(3, 64);
  EXPECT_FALSE(keys.IsSounding(3, 64));
}

}  // namespace
}  // namespace tam
