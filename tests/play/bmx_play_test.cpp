// Presses on a Be-Music Script chart: the lane table, the nearest event, the judgement with its
// differences from our own songs, the event walk and the note layout, on charts read by the real
// key-sound library from files made in the test.
#include "play/bmx_play.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "play/judgement.h"
#include "res/temp_directory.h"
#include "song/bms/key_sound_library.h"
#include "support/play_fixture.h"

namespace tam {
namespace {

// Plays the opened chart as a flawless player would: each note pressed at its own tick and let go
// at once, each long note held to its end; the event walk (and the tempo of each moment) follows
// the clock as the stage's does.
void PlayChartPerfectly(KeySoundLibrary& library, test::PlayFixture& fixture) {
  struct Action {
    int32_t tick;
    int phase;  // at one tick: long notes let go, then presses, then plain notes let go
    int lane;
  };
  std::vector<Action> actions;
  for (int i = 0; i < library.EventCount(); ++i) {
    const int lane = BmxEventLane(library, i);
    if (lane < 0) continue;
    actions.push_back({library.EventTime(i), 1, lane});
    const bool held = IsLongNote(library, i);
    actions.push_back({held ? library.EventEndTime(i) : library.EventTime(i), held ? 0 : 2, lane});
  }
  std::stable_sort(actions.begin(), actions.end(), [](const Action& a, const Action& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.phase < b.phase;
  });
  int tempo = library.Tempo();
  int32_t cursor = 0;
  for (const Action& action : actions) {
    cursor = AdvanceBmxEvents(library, cursor, action.tick, [&](int reached) {
      if (library.EventChannel(reached) == 3) tempo = library.EventValue(reached);
    });
    PlayContext play = fixture.Context(action.tick);
    fixture.Music().tempo = static_cast<int16_t>(tempo);
    BmxPlayContext context{play, library, cursor, {}};
    if (action.phase == 1) BmxLaneDown(fixture.Human(), action.lane, context);
    else BmxLaneUp(fixture.Human(), action.lane, context);
  }
}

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
  // Five keys: the turntable and keys 1..5 on lanes 0..5. Seven keys: keys 1..7 on lanes 0..6,
  // the turntable (12) on none.
  const struct {
    int channel, five, seven;
  } table[] = {{11, 1, 0},  {12, 0, -1},  {13, 3, 2},   {14, 5, 4},   {15, 4, 3},   {16, 2, 1},   {18, -1, 5},
               {19, -1, 6}, {1, -1, -1}, {3, -1, -1}, {17, -1, -1}, {20, -1, -1}, {10, -1, -1}};
  for (const auto& c : table) {
    EXPECT_EQ(BmxLane(c.channel, bms::ChartKeys::kFive), c.five) << "channel " << c.channel;
    EXPECT_EQ(BmxLane(c.channel, bms::ChartKeys::kSeven), c.seven) << "channel " << c.channel;
  }
}

// The chart's own keys, read by the library: a five-key chart keeps its lanes (the turntable
// leftmost); a seven-key chart plays keys 1 to 7 from left to right, and the game its turntable.
TEST_F(BmxPlayTest, AChartsKeysLieOnTheLanesFromLeftToRight) {
  const struct {
    const char* name;
    std::vector<const char*> left_to_right;  // chart channels
    const char* auto_scratch;                // the chart channel the game plays, if any
  } cases[] = {
      {"five keys", {"16", "11", "12", "13", "14", "15"}, nullptr},
      {"seven keys", {"11", "12", "13", "14", "15", "18", "19"}, "16"},
      {"seven keys in long notes", {"51", "52", "53", "54", "55", "58", "59"}, "56"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body = "#WAV01 a.wav\n";
    for (const char* channel : c.left_to_right) body += std::string("#001") + channel + ":0101\n";
    if (c.auto_scratch) body += std::string("#001") + c.auto_scratch + ":0101\n";
    Open(body);
    EXPECT_EQ(PlaysAutoScratch(library_), c.auto_scratch != nullptr);
    std::map<int, int> notes_per_lane;
    int scratch = 0;
    for (int i = 0; i < library_.EventCount(); ++i) {
      if (IsAutoScratch(library_, i)) {
        ++scratch;
        EXPECT_EQ(BmxEventLane(library_, i), -1);
        continue;
      }
      const int lane = BmxEventLane(library_, i);
      ASSERT_GE(lane, 0) << "event " << i;
      ++notes_per_lane[lane];
      // Events at one tick come in the file's order: the chart's keys from left to right.
      if (i > 0 && library_.EventTime(i) == library_.EventTime(i - 1) && !IsAutoScratch(library_, i - 1)) {
        EXPECT_EQ(lane, BmxEventLane(library_, i - 1) + 1) << "event " << i;
      }
    }
    EXPECT_EQ(notes_per_lane.size(), c.left_to_right.size());
    const bool long_notes = std::string(c.left_to_right[0]) == "51";
    for (const auto& [lane, count] : notes_per_lane) EXPECT_EQ(count, long_notes ? 1 : 2) << "lane " << lane;
    EXPECT_EQ(scratch, c.auto_scratch ? (long_notes ? 1 : 2) : 0);
    EXPECT_EQ(CountBmxNotes(library_).notes, c.left_to_right.size() * (long_notes ? 1 : 2))
        << "the game's turntable is no note";
  }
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

// A latency puts the stage's cursor, which follows the engine's clock, ahead of the heard clock
// that presses are judged at: a press still takes the note of its own moment, not the last one
// the cursor passed.
TEST_F(BmxPlayTest, APressBehindTheCursorTakesTheNoteOfItsOwnMoment) {
  // Lane 1 at 3072, 3264 and 3456 (sixteenths), then 6144.
  Open("#WAV01 a.wav\n#WAV02 b.wav\n#WAV03 c.wav\n#WAV04 d.wav\n#00111:010203" + std::string(2 * 13, '0') +
       "\n#00211:04\n");
  ASSERT_EQ(library_.EventCount(), 4);
  ASSERT_EQ(library_.EventTime(2), 3456);
  Press(1, 3072, 3);  // the cursor past the three sixteenths
  Press(1, 3264, 3);
  Press(1, 3456, 4);  // and past every note
  EXPECT_EQ(sounded_, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Human().hit_count, 3);
  EXPECT_EQ(Human().clean_hit_count, 3);
  EXPECT_EQ(Human().fault_count + Human().good_count, 0);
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

// The error is the time off the note as ticks at the chart's exact tempo there, divided by it:
// whatever the tempo, about 0.2048 x the milliseconds off.
TEST_F(BmxPlayTest, TheErrorIsDividedByTheChartsExactTempoAtTheNote) {
  const struct {
    const char* name;
    std::string body;  // a lane-1 note at 3072
    int32_t press;     // the clock of the press
    std::optional<int> points;
  } cases[] = {
      {"100 ticks late at 120: error 13", "", 3072 + 100, 12},
      {"100 ticks late at 150: error 10", "#BPM 150\n", 3072 + 100, 13},
      {"a change to 150 at the note's own tick", "#00103:96\n", 3072 + 100, 13},
      {"a change to 240 48 ticks after the note: 48 ticks at 120 and 100 at 240 late, error 13",
       "#00103:00F0" + std::string(62 * 2, '0') + "\n", 3072 + 48 + 100, 12},
      {"20 ms late at 40000: error 4", "#BPM01 40000\n#00108:01\n", 3072 + 10240, 14},
      {"20 ms late at 65535.9999: error 4", "#BPM01 65535.9999\n#00008:01\n", 3072 + 16777, 14},
      {"60 ms late at 174.5: error 12", "#BPM 174.5\n", 3072 + 134, 12},
      {"400 ms late at 40000: not judged", "#BPM01 40000\n#00108:01\n", 3072 + 204800, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open("#WAV01 a.wav\n#00111:01\n" + c.body);
    Press(1, c.press, 1);
    const SongTrack& human = Human();
    if (c.points) {
      EXPECT_EQ(human.hit_count + human.good_count + human.fault_count, 1);
      EXPECT_EQ(human.points.Get(), *c.points);
    } else {
      EXPECT_EQ(human.hit_count + human.good_count + human.fault_count, 0);
    }
  }
}

// Near a stop the time decides: a press inside the stop on its own note is off by the time since
// the stop began, and the nearer note is the nearer in time.
TEST_F(BmxPlayTest, APressInAStopIsOffByTheTimeSinceTheStopBegan) {
  // Lane-1 notes at 3072 (where a stop of a whole note, 2 s at 120, begins) and at 3840.
  const std::string chart = "#WAV01 a.wav\n#WAV02 b.wav\n#STOP01 192\n#00109:01\n#00111:01020000\n";
  const struct {
    double after_micros;  // into the stop (past its 2 s: after it)
    int sounded;          // the key sound of the note chosen
    std::optional<int> points;
  } cases[] = {
      {0, 1, 15},
      {20'000, 1, 14},            // 20 ms late: error 4
      {200'000, 1, 7},            // 200 ms late: error 40, a Good
      {1'300'000, 2, std::nullopt},  // nearer the second note's 2.5 s than the first's 0 s, 1.2 s early
      {2'000'000 + 500'000, 2, 15},  // the second note on time
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after_micros);
    Open(chart);
    sounded_.clear();
    const double stop_begins = library_.Tempos().MicrosAt(3072);
    PlayContext play = fixture_.Context(3072);
    BmxPlayContext context{play, library_, 1, [this](int number) { sounded_.push_back(number); },
                           stop_begins + c.after_micros};
    BmxLaneDown(Human(), 1, context);
    BmxLaneUp(Human(), 1, context);
    EXPECT_EQ(sounded_, std::vector<int>{c.sounded});
    if (c.points) EXPECT_EQ(Human().points.Get(), *c.points);
    else EXPECT_EQ(Human().hit_count + Human().good_count + Human().fault_count, 0);
  }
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
  const ChartNoteCounts notes = CountBmxNotes(library_);
  ASSERT_EQ(notes.notes, 72u);
  EXPECT_EQ(notes.long_notes, 0u);
  const int32_t maximum = ComputeMaxScore(Human(), SongKind::kBms, notes);
  EXPECT_EQ(maximum, 15 * 72 + 5 + 7);
  int32_t cursor = 0;
  for (int i = 0; i < library_.EventCount(); ++i) {
    const int lane = BmxEventLane(library_, i);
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
  const int notes = CountBmxNotes(library_).notes;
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

// ---- long notes ----

// One long note on key 1 (lane 1) from 3072 to 4608 (1536 ticks: a hold bonus of 12) in each
// notation a chart can write it, with a key sound of its own at the head.
const char* const kLongNoteNotations[] = {
    "#WAV01 a.wav\n#WAV02 b.wav\n#00151:0102\n",               // a channel-51 pair
    "#WAV01 a.wav\n#LNTYPE 1\n#00151:0101\n",                  // the same, its type said
    "#WAV01 a.wav\n#WAV0Z z.wav\n#LNOBJ 0Z\n#00111:010Z\n",  // a note closed by #LNOBJ
};

struct LongNotePlay {
  const char* what;
  int32_t press, release;  // clocks
  int hits, goods, score, bonus_total;
};

// What one press and release of the long note leave.
struct LongNoteResult {
  int hits = 0, goods = 0, faults = 0, score = 0, bonus_total = 0, judged_release_points = -1;
  std::vector<int> sounded;
};

LongNoteResult PlayLongNote(const std::string& body, int32_t press, int32_t release) {
  res::TempDirectory folder;
  KeySoundLibrary library;
  const std::string path = folder.Path() + "ln.bms";
  std::ofstream(path, std::ios::binary) << "#BPM 120\n" << body;
  LongNoteResult result;
  if (library.Open(path) != 0) return result;
  test::PlayFixture fixture;
  fixture.SetHumanPart({});
  SongTrack& human = fixture.Human();
  ResetTrack(human);
  auto act = [&](int32_t clock, bool down) {
    const int32_t cursor = AdvanceBmxEvents(library, 0, clock, [](int) {});
    PlayContext play = fixture.Context(clock);
    BmxPlayContext context{play, library, cursor, [&](int number) { result.sounded.push_back(number); }};
    if (down) BmxLaneDown(human, 1, context);
    else BmxLaneUp(human, 1, context);
  };
  act(press, true);
  const int judged_before = human.hit_count + human.good_count + human.fault_count;
  act(release, false);
  if (human.hit_count + human.good_count + human.fault_count > judged_before) result.judged_release_points = human.points.Get();
  result.hits = human.hit_count;
  result.goods = human.good_count;
  result.faults = human.fault_count;
  result.score = human.score.Get();
  result.bonus_total = human.bonus_total;
  return result;
}

// The head is judged as a press and sounds the long note's key sound; the release is judged as
// a song's hold release: only after a press above 12 points, against the end, with the hold
// bonus of 1 per 128 ticks on a Hit; a release far from the end is not judged at all.
TEST(BmxLongNotes, TheHeadIsAPressAndTheReleaseIsJudgedAsASongsHoldRelease) {
  const LongNotePlay plays[] = {
      {"held from head to tail", 3072, 4608, 2, 0, 15 + 15 + 12, 12},
      {"let go halfway: the release is not judged", 3072, 3840, 1, 0, 15, 0},
      {"let go 100 ticks late: a Good release, no bonus", 3072, 4608 + 100, 1, 1, 15 + 12, 0},
      {"let go 100 ticks early", 3072, 4608 - 100, 1, 1, 15 + 12, 0},
      {"a press of 12 points: the release is not judged", 3072 + 100, 4608, 0, 1, 12, 0},
      {"a press outside the window: nothing is judged", 3072 - 600, 4608, 0, 0, 0, 0},
  };
  for (const char* notation : kLongNoteNotations) {
    for (const LongNotePlay& p : plays) {
      SCOPED_TRACE(testing::Message() << p.what << " | " << notation);
      const LongNoteResult r = PlayLongNote(notation, p.press, p.release);
      EXPECT_EQ(r.sounded, std::vector<int>{1}) << "the key sound at the head, once";
      EXPECT_EQ(r.hits, p.hits);
      EXPECT_EQ(r.goods, p.goods);
      EXPECT_EQ(r.faults, 0);
      EXPECT_EQ(r.score, p.score);
      EXPECT_EQ(r.bonus_total, p.bonus_total);
    }
  }
}

// The maximum counts the release and its bonus; a flawless play reaches it exactly.
TEST_F(BmxPlayTest, APerfectPlayOfLongNotesScoresTheMaximum) {
  for (const char* notation : kLongNoteNotations) {
    SCOPED_TRACE(notation);
    // The long note and a plain note after it on the same key.
    Open(std::string(notation) + "#00211:01\n");
    const ChartNoteCounts counts = CountBmxNotes(library_);
    EXPECT_EQ(counts.notes, 2u);
    EXPECT_EQ(counts.long_notes, 1u);
    EXPECT_EQ(counts.hold_bonus, 12u);
    const int32_t maximum = ComputeMaxScore(Human(), SongKind::kBms, counts);
    EXPECT_EQ(maximum, 3 * 15 + 12);
    PlayChartPerfectly(library_, fixture_);
    EXPECT_EQ(Human().hit_count, 3);
    EXPECT_EQ(Human().score.Get(), maximum);
  }
}

// A second press on a long note that was hit does not hold it again: its release judges nothing.
TEST_F(BmxPlayTest, ALongNoteIsHeldOnceAndASecondPressIsAFault) {
  Open(kLongNoteNotations[0]);
  auto act = [&](int32_t clock, bool down) {
    PlayContext play = fixture_.Context(clock);
    BmxPlayContext context{play, library_, AdvanceBmxEvents(library_, 0, clock, [](int) {}), {}};
    if (down) BmxLaneDown(Human(), 1, context);
    else BmxLaneUp(Human(), 1, context);
  };
  act(3072, true);
  act(3300, false);  // let go early
  act(3400, true);   // the same long note again
  EXPECT_EQ(Human().fault_count, 1);
  EXPECT_EQ(Human().points.Get(), -4);
  act(4608, false);  // on time, but nothing is held
  EXPECT_EQ(Human().hit_count, 1);
  EXPECT_EQ(Human().score.Get(), 15 - 4);
}

// A long note is drawn as its body (from its end, capped at the field, down to its head), its
// head and its tail; once its head has passed the line, as a song's held note is drawn, from the
// lane's hold record: the body from the line up to its end, and the tail. While hidden, the heads
// and tails nearer than 120 pixels vanish and no body reaches below where they vanish.
TEST_F(BmxPlayTest, ALongNoteIsDrawnAsItsHeadBodyAndTailComingAndHeld) {
  Open(kLongNoteNotations[0]);  // lane 1 from 3072 to 4608
  constexpr int x = 222 + 27;
  using Kind = NoteSprite::Kind;
  const ClipRect area{0, 35, 640, 428};
  auto body = [&](int y, int bottom) { return NoteSprite{Kind::kHoldBody, 1, 1, x, y, {0, 35, 640, bottom}}; };
  auto note = [&](int y) { return NoteSprite{Kind::kNote, 1, 1, x, y, area}; };
  const struct {
    const char* what;
    int32_t clock;
    bool hidden;
    std::vector<NoteSprite> coming, held;
    bool walked = true;  // the event walk has reached the clock (not: a clock ahead of it)
  } cases[] = {
      // Head 100 pixels from the line, end 253.
      {"coming", 3072 - 1000, false, {body(436 - 253, 436 - 100), note(430 - 100), note(431 - 253)}, {}},
      {"coming, hidden", 3072 - 1000, true, {body(436 - 253, 315), note(431 - 253)}, {}},
      // Head 300 pixels away, its end beyond the field: no tail yet.
      {"coming, longer than the field", 3072 - 3000, false, {body(436 - 400, 436 - 300), note(430 - 300)}, {}},
      // Halfway: 76 pixels of it are left.
      {"held", 3840, false, {}, {body(436 - 76, 436), note(431 - 76)}},
      {"held, hidden", 3840, true, {}, {body(436 - 76, 315)}},
      {"released", 4608, false, {}, {}},
      // The heard clock 10 pixels past the head before the walk reached it (a negative latency):
      // the body ends at the line, not below it.
      {"passed before the walk", 3072 + 100, false, {body(436 - 143, 436), note(430 + 10), note(431 - 143)}, {},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetTrack(Human());
    Human().hidden_distance = c.hidden ? kHiddenDistance : 0;
    const int32_t cursor =
        c.walked ? AdvanceBmxEvents(library_, 0, c.clock, [&](int index) { RecordBmxHold(Human(), library_, index); }) : 0;
    std::vector<NoteSprite> coming, held;
    LayOutBmxNotes(library_, cursor, c.clock, 10, c.hidden, coming);
    LayOutHeldBmxNotes(Human(), c.clock, 10, held);
    EXPECT_EQ(coming, c.coming);
    EXPECT_EQ(held, c.held);
  }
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
    const ChartNoteCounts notes = CountBmxNotes(library);
    ASSERT_GT(notes.notes, 0u);
    const int32_t maximum = ComputeMaxScore(human, SongKind::kBms, notes);
    PlayChartPerfectly(library, fixture);
    // Every press and every release of a long note a clean Hit.
    const int judged = static_cast<int>(notes.notes + notes.long_notes);
    EXPECT_EQ(human.hit_count, judged);
    EXPECT_EQ(human.clean_hit_count, judged);
    EXPECT_EQ(human.score.Get(), maximum);
  }
}

}  // namespace
}  // namespace tam
