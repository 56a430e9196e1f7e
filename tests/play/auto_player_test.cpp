// The perfect automatic player on songs made in the test: a perfect play scores the maximum.
#include "support/auto_player.h"

#include <gtest/gtest.h>

#include "play/judgement.h"
#include "support/play_fixture.h"

namespace tam {
namespace {

using test::AutoPlay;
using test::AutoPlayOptions;
using test::HoldNote;
using test::PlayNote;

// A part with what makes play tricky: chords, repeated notes in one lane a few ticks apart,
// holds (one of length 0, one that ends where the lane's next note starts), long runs.
std::vector<SongEvent> Tricky() {
  // Each bar adds 9 events, 108 in all. The 1000-tick hold in lane 4 runs 40 ticks into the next
  // bar of 1536, so it is still down when that bar's opening chord is pressed.
  std::vector<SongEvent> e;
  uint32_t t = 768;
  for (int bar = 0; bar < 12; ++bar) {
    e.push_back(PlayNote(t, 0));
    e.push_back(PlayNote(t, 3));
    e.push_back(PlayNote(t, 6));
    e.push_back(PlayNote(t + 192, 1));
    e.push_back(PlayNote(t + 200, 1));  // 8 ticks later, same lane
    e.push_back(HoldNote(t + 384, 2, 384));
    e.push_back(PlayNote(t + 768, 2));  // where the hold ends
    e.push_back(HoldNote(t + 400, 5, 0));
    e.push_back(HoldNote(t + 576, 4, 1000));
    t += 1536;
  }
  // The events are added out of time order, for example t + 768 before t + 400. The stable sort
  // keeps chord notes, which share a start, in the order they were added.
  std::stable_sort(e.begin(), e.end(), [](const SongEvent& a, const SongEvent& b) { return a.start < b.start; });
  return e;
}

struct AutoCase {
  const char* what;
  int slot;
  int tempo;
  const Edition* edition;
};
// GoogleTest finds this by argument lookup and prints the case's text instead of its raw bytes.
void PrintTo(const AutoCase& c, std::ostream* os) { *os << c.what; }

class PerfectPlay : public ::testing::TestWithParam<AutoCase> {};

// Plays the part with no offset and compares the track with the maximum that ComputeMaxScore gives
// for the same events, so the expected score is not written down as a number.
TEST_P(PerfectPlay, ScoresTheMaximum) {
  const AutoCase& c = GetParam();
  test::PlayFixture f;
  f.Music().tracks[static_cast<size_t>(c.slot)].events = Tricky();
  f.Music().part_count = 3;
  f.Music().tempo = static_cast<int16_t>(c.tempo);
  const auto report = AutoPlay(f.Music(), c.slot, *c.edition);
  SongTrack& t = f.Human();
  const int32_t maximum = ComputeMaxScore(t, SongKind::kTam);
  int holds = 0;
  for (const SongEvent& e : t.events) holds += e.hold;
  EXPECT_EQ(report.presses, static_cast<int>(t.events.size()));
  EXPECT_EQ(report.forced_releases, 0);
  EXPECT_EQ(t.score.Get(), maximum);
  // The release of a hold is judged as a hit of its own, so the holds are added to the 108
  // presses.
  EXPECT_EQ(t.hit_count, static_cast<int>(t.events.size()) + holds);
  EXPECT_EQ(t.clean_hit_count, t.hit_count);
  // One sum stands for three checks: none of the counts goes below zero, so a total of 0 means
  // each is 0.
  EXPECT_EQ(t.good_count + t.fault_count + t.miss_count, 0);
  EXPECT_EQ(t.hit_text, "Perfect");
  for (const SongEvent& e : t.events) EXPECT_EQ(e.judged, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, PerfectPlay,
                         ::testing::Values(AutoCase{"a part", 0, 120, &kEdition10P},
                                           AutoCase{"the mix part", kMixSlot, 200, &kEdition10P},
                                           AutoCase{"slow, easy", 1, 60, &kEdition10Easy}));

// The same late press earns 12 points in both editions, but only the easy one accepts that as a
// Hit. Sixty milliseconds is more ticks at a faster tempo, so repeating the test at three tempos
// shows that lateness is judged by time and not by ticks.
TEST(LatePlay, SixtyMillisecondsLateIsGoodIn10PAndHitIn10Easy) {
  for (int tempo : {60, 120, 200}) {
    for (const Edition* edition : {&kEdition10P, &kEdition10Easy}) {
      SCOPED_TRACE(::testing::Message() << edition->name << " at " << tempo);
      test::PlayFixture f;
      std::vector<SongEvent> events;
      // Every fourth note is a hold, 15 of the 60. Notes are 768 ticks apart and a hold lasts 384,
      // so it ends halfway to the next note.
      for (uint32_t i = 0; i < 60; ++i) events.push_back(i % 4 == 3 ? HoldNote(768 * (i + 1), i % 7, 384) : PlayNote(768 * (i + 1), i % 7));
      f.Music().tracks[0].events = events;
      f.Music().part_count = 2;
      f.Music().tempo = static_cast<int16_t>(tempo);
      AutoPlayOptions late;
      late.press_offset_ms = 60;
      AutoPlay(f.Music(), 0, *edition, late);
      SongTrack& t = f.Human();
      // Releases follow only presses above 12 points, so none is judged.
      if (edition == &kEdition10P) {
        EXPECT_EQ(t.good_count, 60);
        EXPECT_EQ(t.hit_count, 0);
        EXPECT_EQ(t.combo.Get(), 0);
      } else {
        EXPECT_EQ(t.hit_count, 60);
        EXPECT_EQ(t.good_count, 0);
        EXPECT_EQ(t.combo.Get(), 60);
        // A Hit at 12 points keeps the combo going but does not count as clean.
        EXPECT_EQ(t.clean_hit_count, 0);
      }
      // 720 points from the presses in both editions. The easy one, with its combo unbroken, gets
      // 5 + 7 more and ends at 732.
      EXPECT_EQ(t.score.Get(), 60 * 12 + (edition == &kEdition10P ? 0 : 5 + 7));
    }
  }
}

TEST(LatePlay, FollowsTheTempoMap) {
  test::PlayFixture f;
  std::vector<SongEvent> events;
  for (uint32_t i = 0; i < 20; ++i) events.push_back(PlayNote(768 * (i + 1), i % 7));
  f.Music().tracks[0].events = events;
  f.Music().part_count = 2;
  AutoPlayOptions options;
  options.press_offset_ms = 60;
  // The tempo doubles at tick 7680, exactly where the tenth of the 20 notes starts, so both tempos
  // have notes to judge.
  options.tempo_map = {{0, 90}, {768 * 10, 180}};
  AutoPlay(f.Music(), 0, kEdition10Easy, options);
  EXPECT_EQ(f.Human().hit_count, 20);
  // The song is left at the tempo of the map's last entry, which shows that the map was applied to
  // the song itself.
  EXPECT_EQ(f.Music().tempo, 180);
  // These are the points of the last press, made at tempo 180. They match the 12 of the
  // fixed-tempo test, so the 60 ms were converted with the tempo in force at that note.
  EXPECT_EQ(f.Human().points.Get(), 12);
}

}  // namespace
}  // namespace tam
