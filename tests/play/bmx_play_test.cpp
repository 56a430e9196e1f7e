// Presses on a Be-Music Script chart: the lane table, the nearest event, the judgement with its
// differences from our own songs, the event walk and the note layout, on charts read by the real
// key-sound library from files made in the test.
#include "play/bmx_play.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "play/judgement.h"
#include "res/temp_directory.h"
#include "song/bms/key_sound_library.h"
#include "support/play_fixture.h"

namespace tam {
namespace {

class BmxPlayTest : public ::testing::Test {
 protected:
  // Opens a chart body (at 120 beats per minute unless it says otherwise).
  void Open(const std::string& body) {
    const std::string path = folder_.Path() + "c.bms";
    std::ofstream(path, std::ios::binary) << "#BPM 120\n" << body;
    ASSERT_EQ(library_.Open(path), 0);
    fixture_.SetHumanPart({});
    ResetTrack(fixture_.Human());
  }
  // A press of `lane` at `clock` with the stage's cursor at `cursor`, the key released after it.
  void Press(int lane, int32_t clock, int32_t cursor, int hit_threshold = 12) {
    PlayContext play = fixture_.Context(clock, hit_threshold);
    BmxPlayContext context{play, library_, cursor, [this](int number) { sounded_.push_back(number); }};
    BmxLaneDown(fixture_.Human(), lane, context);
    BmxLaneUp(fixture_.Human(), lane, context);
  }
  SongTrack& Human() { return fixture_.Human(); }

  res::TempDirectory folder_;
  KeySoundLibrary library_;
  test::PlayFixture fixture_;
  std::vector<int> sounded_;
};

TEST_F(BmxPlayTest, TheLaneTableOfTheLibraryChannels) {
  const std::vector<std::pair<int, int>> table = {{11, 1}, {12, 0}, {13, 3}, {14, 5}, {15, 4}, {16, 2},
                                                  {1, -1}, {3, -1}, {17, -1}, {20, -1}, {10, -1}};
  for (const auto& [channel, lane] : table) EXPECT_EQ(BmxLane(channel), lane) << "channel " << channel;
}

TEST_F(BmxPlayTest, APressTakesTheNearerOfThePreviousAndTheNextEventATieTheNext) {
  // Key 1 (lane 1) at ticks 3072 and 4608 with key sounds 1 and 2.
  Open("#WAV01 a.wav\n#WAV02 b.wav\n#00111:0102\n");
  ASSERT_EQ(library_.EventCount(), 2);
  Press(1, 3800, 1);  // 728 behind the first, 808 ahead of the second
  EXPECT_EQ(sounded_, std::vector<int>{1});
  EXPECT_EQ(Human().nearest_event[1], 0);
  EXPECT_EQ(Human().fault_count + Human().good_count + Human().hit_count, 0) << "outside the window";
  Press(1, 3840, 1);  // a tie
  EXPECT_EQ(sounded_, (std::vector<int>{1, 2}));
  Press(1, 100, 0);  // only a next one
  Press(1, 9000, 2);  // only a previous one
  EXPECT_EQ(sounded_, (std::vector<int>{1, 2, 1, 2}));
  Press(0, 3072, 0);  // a lane without events: nothing sounds, nothing is judged
  EXPECT_EQ(sounded_.size(), 4u);
}

// Presses between frames, before the stage's cursor has passed the notes they play: each takes
// the note of its own moment.
TEST_F(BmxPlayTest, APressAfterNotesTheCursorHasNotPassedTakesTheNearestOfThem) {
  // Lane 1 at 3072 and 3104 (a 96th apart), then 3840.
  Open("#WAV01 a.wav\n#WAV02 b.wav\n#WAV03 c.wav\n#00111:" + std::string("0102") + std::string(2 * 22, '0') +
       "03" + std::string(2 * 71, '0') + "\n");
  ASSERT_EQ(library_.EventCount(), 3);
  ASSERT_EQ(library_.EventTime(1), 3104);
  Press(1, 3072, 0);
  Press(1, 3104, 0);  // the frames' cursor still before both
  EXPECT_EQ(sounded_, (std::vector<int>{1, 2}));
  EXPECT_EQ(Human().hit_count, 2);
  EXPECT_EQ(Human().clean_hit_count, 2);
  EXPECT_EQ(Human().fault_count, 0) << "no second press on the first note";
}

TEST_F(BmxPlayTest, OnlyFifteenPointsAreCleanAndAHitNeedsThirteenInEveryEdition) {
  Open("#WAV01 a.wav\n#00111:01010101\n");  // lane 1 at 3072, 3840, 4608, 5376
  Press(1, 3072, 0);  // on time: 15, a clean Hit
  EXPECT_EQ(Human().points.Get(), 15);
  EXPECT_EQ(Human().clean_hit_count, 1);
  EXPECT_EQ(Human().clean_flag[1], 1);
  EXPECT_EQ(library_.EventJudged(0), 1);
  Press(1, 3840 + 31, 1);  // about 20 ms off: 14 points, a Hit that is not clean here
  EXPECT_EQ(Human().points.Get(), 14);
  EXPECT_EQ(Human().hit_count, 2);
  EXPECT_EQ(Human().clean_hit_count, 1);
  EXPECT_EQ(Human().clean_flag[1], 0);
  // 12 points with the easy edition's threshold of 8: still only a Good on a chart.
  Press(1, 4608 + 113, 2, 8);
  EXPECT_EQ(Human().points.Get(), 12);
  EXPECT_EQ(Human().good_count, 1);
  EXPECT_EQ(Human().combo.Get(), 0);
  EXPECT_EQ(library_.EventJudged(2), 1) << "a Good marks the event";
  EXPECT_EQ(Human().score.Get(), 15 + 14 + 12);
}

TEST_F(BmxPlayTest, AFaultLeavesTheEventToBeHitAndASecondPressOnAHitEventIsShown) {
  Open("#WAV01 a.wav\n#00111:01\n");
  Press(1, 3072 + 540, 1);  // 72 error units: 0 points, a Fault of -11
  EXPECT_EQ(Human().fault_count, 1);
  EXPECT_EQ(library_.EventJudged(0), 0);
  Press(1, 3072, 1);  // the same event hit after all
  EXPECT_EQ(Human().hit_count, 1);
  EXPECT_EQ(library_.EventJudged(0), 1);
  EXPECT_EQ(Human().score.Get(), 15);
  Press(1, 3100, 1);  // again: a Fault of -4, shown at its own time
  EXPECT_EQ(Human().fault_count, 2);
  EXPECT_EQ(Human().points.Get(), -4);
  EXPECT_EQ(Human().last_judgement_time, 3100);
  EXPECT_EQ(Human().last_judgement_kind, JudgementKind::kFault);
  EXPECT_EQ(Human().score.Get(), 11);
}

TEST_F(BmxPlayTest, TheErrorIsDividedByTheChartsCurrentTempo) {
  Open("#WAV01 a.wav\n#00111:01\n");
  fixture_.Music().tempo = 120;
  Press(1, 3072 + 100, 0);  // 100 ticks late at 120: error 13, 12 points
  EXPECT_EQ(Human().points.Get(), 12);
  Open("#WAV01 a.wav\n#00111:01\n");
  fixture_.Music().tempo = 150;
  Press(1, 3072 + 100, 0);  // at 150: error 10, 13 points
  EXPECT_EQ(Human().points.Get(), 13);
  EXPECT_EQ(Human().hit_count, 1);
}

TEST_F(BmxPlayTest, PressesCountOnlyWhileTheStageIsCurrentAndAHeldLaneIgnoresRepeats) {
  Open("#WAV01 a.wav\n#00111:01\n");
  PlayContext play = fixture_.Context(3072);
  play.game_current = false;
  BmxPlayContext context{play, library_, 0, [this](int number) { sounded_.push_back(number); }};
  BmxLaneDown(Human(), 1, context);
  EXPECT_TRUE(sounded_.empty());
  play.game_current = true;
  BmxLaneDown(Human(), 1, context);
  BmxLaneDown(Human(), 1, context);
  EXPECT_EQ(sounded_.size(), 1u);
  EXPECT_EQ(Human().hit_count, 1);
}

TEST_F(BmxPlayTest, APerfectPlayScoresTheMaximumOfTheLaneEvents) {
  // 64 notes over all six lanes, background sounds and a tempo change between them.
  std::string body = "#WAV01 a.wav\n#WAV02 b.wav\n#BPM01 150\n#00101:0202\n#00208:01\n";
  const char* channels[] = {"11", "12", "13", "14", "15", "16"};
  for (int m = 1; m <= 4; ++m)
    for (int c = 0; c < 6; ++c) body += "#00" + std::to_string(m) + channels[c] + ":01000101\n";
  Open(body);
  const uint32_t notes = CountBmxLaneEvents(library_);
  ASSERT_EQ(notes, 72u);
  const int32_t maximum = ComputeMaxScore(Human(), SongKind::kBms, notes);
  EXPECT_EQ(maximum, 15 * 72 + 5 + 7);
  int32_t cursor = 0;
  for (int i = 0; i < library_.EventCount(); ++i) {
    const int lane = BmxLane(library_.EventChannel(i));
    if (lane < 0) continue;
    cursor = AdvanceBmxEvents(library_, cursor, library_.EventTime(i), [](int) {});
    Press(lane, library_.EventTime(i), cursor);
  }
  EXPECT_EQ(Human().hit_count, 72);
  EXPECT_EQ(Human().score.Get(), maximum);
}

// Every unplayed note is looked at, however many lie within the 360 ticks (mix play's check sees
// only the five behind its cursor); background sounds and tempo changes are no notes.
TEST_F(BmxPlayTest, EveryUnhitNoteIsAMissOnce361TicksHavePassed) {
  // Sixteen notes 48 ticks apart (64ths) from 3072, over the six key channels in turn, a
  // background sound and a tempo change among them.
  // The 64 slots of measure 1 on `channel`, `value` where `at` says.
  auto line = [](const char* channel, const char* value, auto at) {
    std::string slots;
    for (int k = 0; k < 64; ++k) slots += at(k) ? value : "00";
    return std::string("#001") + channel + ":" + slots + "\n";
  };
  std::string body = "#WAV01 a.wav\n" + line("01", "01", [](int k) { return k == 3; }) +
                     line("03", "96", [](int k) { return k == 5; });
  const char* channels[] = {"11", "12", "13", "14", "15", "16"};
  for (int c = 0; c < 6; ++c) body += line(channels[c], "01", [c](int k) { return k < 16 && k % 6 == c; });
  Open(body);
  const int notes = static_cast<int>(CountBmxLaneEvents(library_));
  ASSERT_EQ(notes, 16);
  const int32_t last_note = 3072 + 48 * 15;
  Press(1, 3072, 1);  // the first note (key 1, lane 1) hit
  ASSERT_EQ(Human().hit_count, 1);
  const struct {
    int32_t clock;
    int misses;  // counted by then
  } steps[] = {{3072 + 360, 0}, {3072 + 361, 0}, {3072 + 48 + 360, 0}, {3072 + 48 + 361, 1},
               {last_note + 360, 14}, {last_note + 361, 15}, {last_note + 5000, 15}};
  int32_t from = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.clock);
    from = CheckBmxMisses(Human(), library_, from, step.clock);
    EXPECT_EQ(Human().miss_count, step.misses);
  }
  EXPECT_EQ(from, library_.EventCount()) << "every event passed";
  EXPECT_EQ(Human().combo.Get(), 0);
  EXPECT_EQ(Human().judgement_text, "Miss");
  EXPECT_EQ(Human().last_judgement_time, last_note + 361);
  EXPECT_EQ(Human().score.Get(), 15) << "a Miss costs no points";
  Press(1, 3072 + 48 * 6, 1);  // a press on a missed note (key 1's second): a Fault of -4
  EXPECT_EQ(Human().points.Get(), -4);
}

TEST_F(BmxPlayTest, TheWalkReachesEveryEventOnceInOrder) {
  Open("#WAV01 a.wav\n#WAV02 b.wav\n#00101:0102\n#00111:0001\n#00203:96\n");
  std::vector<int> reached;
  auto note = [&](int index) { reached.push_back(index); };
  int32_t cursor = AdvanceBmxEvents(library_, 0, 3071, note);
  EXPECT_EQ(cursor, 0);
  cursor = AdvanceBmxEvents(library_, cursor, 3072, note);
  EXPECT_EQ(reached, std::vector<int>{0});
  cursor = AdvanceBmxEvents(library_, cursor, 100000, note);
  EXPECT_EQ(reached, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(cursor, library_.EventCount());
  ASSERT_EQ(library_.EventChannel(3), 3);
  EXPECT_EQ(library_.EventValue(3), 150);
}

TEST_F(BmxPlayTest, HiddenNotesVanish120PixelsAboveTheLine) {
  // Lane 1 notes 1000 and 1300 ticks after the clock: 100 and 130 pixels at speed 10.
  Open("#WAV01 a.wav\n#00111:01\n#00211:01\n");
  const int32_t clock = 3072 - 1000;
  std::vector<NoteSprite> sprites;
  LayOutBmxNotes(library_, 0, clock, 10, false, sprites);
  ASSERT_EQ(sprites.size(), 1u) << "the second note is 407 pixels away";
  EXPECT_EQ(sprites[0].y, 430 - 100);
  EXPECT_EQ(sprites[0].x, 222 + 27);
  LayOutBmxNotes(library_, 0, clock, 10, true, sprites);
  EXPECT_TRUE(sprites.empty()) << "100 pixels from the line is hidden";
  LayOutBmxNotes(library_, 0, 3072 - 1300, 10, true, sprites);
  ASSERT_EQ(sprites.size(), 1u) << "130 pixels is shown";
  EXPECT_EQ(sprites[0].y, 430 - 130);
}

}  // namespace
}  // namespace tam

namespace tam {
namespace {

namespace fs = std::filesystem;

// Every chart in the program directory's BMAlbum, played perfectly: each lane event pressed at
// its own tick (the tempo of its moment applied as the stage applies tempo events), scores
// exactly the maximum.
TEST(BmxShippedCharts, APerfectPlayOfEveryShippedChartScoresExactlyItsMaximum) {
  const fs::path album = fs::path(TAMBALA_DATA_DIR) / "BMAlbum";
  std::vector<std::string> charts;
  for (const auto& entry : fs::recursive_directory_iterator(album)) {
    std::string ext = entry.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (entry.is_regular_file() && (ext == ".bms" || ext == ".bme" || ext == ".bml" || ext == ".pms"))
      charts.push_back(entry.path().string());
  }
  ASSERT_GE(charts.size(), 3u) << "the build ships at least three charts";
  for (const std::string& chart : charts) {
    SCOPED_TRACE(chart);
    KeySoundLibrary library;
    library.Reset();
    ASSERT_EQ(library.Open(chart), 0);
    test::PlayFixture fixture;
    fixture.SetHumanPart({});
    SongTrack& human = fixture.Human();
    ResetTrack(human);
    const uint32_t notes = CountBmxLaneEvents(library);
    ASSERT_GT(notes, 0u);
    const int32_t maximum = ComputeMaxScore(human, SongKind::kBms, notes);
    int tempo = library.Tempo();
    int32_t cursor = 0;
    for (int i = 0; i < library.EventCount(); ++i) {
      const int lane = BmxLane(library.EventChannel(i));
      if (lane < 0) continue;
      const int32_t tick = library.EventTime(i);
      cursor = AdvanceBmxEvents(library, cursor, tick, [&](int reached) {
        if (library.EventChannel(reached) == 3) tempo = library.EventValue(reached);
      });
      PlayContext play = fixture.Context(tick);
      fixture.Music().tempo = static_cast<int16_t>(tempo);
      BmxPlayContext context{play, library, cursor, {}};
      BmxLaneDown(human, lane, context);
      BmxLaneUp(human, lane, context);
    }
    EXPECT_EQ(human.hit_count, static_cast<int>(notes));
    EXPECT_EQ(human.clean_hit_count, static_cast<int>(notes));
    EXPECT_EQ(human.score.Get(), maximum);
  }
}

}  // namespace
}  // namespace tam
