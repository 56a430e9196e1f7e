/*
 * Checks a text format for songs from source to timing. Source text is parsed into a composition
 * of tracks, patterns, sections and a play order; that composition is expanded into a flat list of
 * channel events in ticks; ticks are then turned into seconds under the tempo and swing in force.
 * Parsing tests compare exact ticks, keys and error texts, while the event tests feed a parsed
 * song to the expansion and look at what comes out. The last test takes a real tune from the
 * content tree through all three stages.
 */
#include "audio/composition.h"

#include <gtest/gtest.h>

#include "audio/composition_events.h"
#include "common/text_lines.h"
#include "tools/tool_test_files.h"

namespace tam::tools {
namespace {

// The fixed source name becomes the prefix of error messages, so the expected texts such as
// "song.tune:3:" below depend on it.
Result<Composition> Parse(const std::string& text) { return ParseComposition(text, "song.tune"); }

// Shared by three tests that hard-code its ticks, keys and note counts, so a change here must be
// carried into them. It mixes inherited durations and velocities, a chord, a repeated group, named
// drums, a one-bar pattern under a two-bar section and a repeated play group.
const char* const kSmallSong =
    "tempo 120\n"
    "meter 4/4\n"
    "track lead channel=1 program=13 volume=90 pan=-0.5 gate=0.5\n"
    "track bass channel=2 program=34 transpose=-12\n"
    "track drums channel=10\n"
    "pattern tune\n"
    "  C5:8@80 D5 E5:4 [C4 E4 G4]:2@60 |\n"
    "  (G4:16 A4)*4 r:2 |\n"
    "end\n"
    "pattern root\n"
    "  C3:1 |\n"
    "end\n"
    "pattern beat\n"
    "  [kick hat]:8 hat n42@40 hat kick:4 snare |\n"
    "end\n"
    "section A\n"
    "  lead tune\n"
    "  bass root root+5\n"
    "  drums beat\n"
    "end\n"
    "section B\n"
    "  bass root-2*2\n"
    "end\n"
    "play (A B)*2 A\n";

TEST(CompositionTest, ParsesHeadingTracksPatternsAndForm) {
  auto song = Parse(kSmallSong);
  ASSERT_TRUE(song) << song.Error();
  EXPECT_DOUBLE_EQ(song->tempo, 120);
  EXPECT_EQ(song->BarTicks(), 4 * kTicksPerQuarter);
  ASSERT_EQ(song->tracks.size(), 3u);
  // Channels are written 1..16 but stored 0..15, so channel=1 becomes 0 and the drum channel 10
  // becomes 9.
  EXPECT_EQ(song->tracks[0].channel, 0);
  EXPECT_EQ(song->tracks[0].program, 12) << "GM numbers as printed are 1-based";
  EXPECT_DOUBLE_EQ(song->tracks[0].pan, -0.5);
  EXPECT_EQ(song->tracks[1].transpose, -12);
  EXPECT_EQ(song->tracks[2].channel, 9);

  const Pattern& tune = song->patterns[0];
  // The closing r:2 makes no note but still counts: bar two is 8 * 120 ticks of sixteenths plus a
  // 960-tick rest, 1920 in all.
  EXPECT_EQ(tune.length, 2 * song->BarTicks());
  // C5:8@80 D5 E5:4 chord:2@60, then 8 sixteenths from (G4 A4)*4.
  ASSERT_EQ(tune.notes.size(), 3u + 3u + 8u);
  // C4 is key 60, so C5 is 72. A quarter is 480 ticks, which makes the eighth 240.
  EXPECT_EQ(tune.notes[0].key, 72);
  EXPECT_EQ(tune.notes[0].length, 240);
  EXPECT_EQ(tune.notes[1].tick, 240);
  EXPECT_EQ(tune.notes[1].velocity, 80) << "velocity stays in force";
  EXPECT_EQ(tune.notes[1].length, 240) << "duration stays in force";
  EXPECT_EQ(tune.notes[2].length, 480);
  // The three chord notes start together after 240 + 240 + 480 = 960 ticks, and each takes the
  // duration and velocity written after the closing bracket.
  for (int i = 3; i < 6; ++i) {
    EXPECT_EQ(tune.notes[i].tick, 960);
    EXPECT_EQ(tune.notes[i].length, 960);
    EXPECT_EQ(tune.notes[i].velocity, 60);
  }
  EXPECT_EQ(tune.notes[6].tick, 1920);
  // The eighth note of the repeated group starts seven sixteenths into bar two: 1920 + 7 * 120 =
  // 2760. A4 has no duration of its own and inherits the :16 from G4.
  EXPECT_EQ(tune.notes[13].tick, 1920 + 7 * 120);
  EXPECT_EQ(tune.notes[13].key, 69);

  const Pattern& beat = song->patterns[2];
  EXPECT_EQ(beat.notes[0].key, 36);
  EXPECT_EQ(beat.notes[1].key, 42);
  EXPECT_EQ(beat.notes[3].key, 42) << "n42 is key 42";
  EXPECT_EQ(beat.notes[3].velocity, 40);

  ASSERT_EQ(song->sections.size(), 2u);
  EXPECT_EQ(song->sections[0].length, 2 * song->BarTicks());
  ASSERT_EQ(song->sections[1].parts[0].items.size(), 2u) << "root-2*2 is two items";
  // The number after the minus is a transposition and the one after the star a repeat count, so
  // root-2*2 is root two semitones down, twice, and not four down.
  EXPECT_EQ(song->sections[1].parts[0].items[1].transpose, -2);
  // The play order is stored flat, as indices into the sections: with A as 0 and B as 1, (A B)*2 A
  // unrolls to five entries.
  EXPECT_EQ(song->play, (std::vector<int>{0, 1, 0, 1, 0}));
}

TEST(CompositionTest, DurationsAndRepeats) {
  struct Case {
    const char* tokens;
    std::vector<int> ticks;  // start of each note
  };
  // With 480 ticks to a quarter, a dot adds half (4. is 720), t takes two thirds (8t is 160) and +
  // joins lengths (2+4 is 960 + 480 = 1440). In the nested repeat one pass lasts 240 + 2 * 120 =
  // 480, so the second pass starts at 480.
  const Case cases[] = {
      {"C4:4. D4:8 E4:2", {0, 720, 960}},
      {"C4:8t D4 E4 F4:4 G4:2", {0, 160, 320, 480, 960}},
      {"C4:2+4 D4:4", {0, 1440}},
      {"(C4:8 (D4:16)*2)*2 r:2", {0, 240, 360, 480, 720, 840}},
      {"r:1 | C4:1", {1920}},
  };
  for (const auto& c : cases) {
    // The tokens become a whole pattern, and a pattern that ends inside a bar is rejected. That is
    // why the nested case is padded with r:2, to reach 1920 ticks.
    const std::string text = std::string("pattern p\n") + c.tokens + "\nend\nsection s\n t p\nend\nplay s\n";
    auto song = Parse("track t channel=1 program=1\n" + text);
    ASSERT_TRUE(song) << c.tokens << ": " << song.Error();
    std::vector<int> ticks;
    for (const auto& note : song->patterns[0].notes) ticks.push_back(note.tick);
    EXPECT_EQ(ticks, c.ticks) << c.tokens;
  }
}

TEST(CompositionTest, SharpsAreNotesAndHashStartsACommentOnlyAtAWordStart) {
  auto song = Parse(
      "# heading comment\n"
      "track t channel=1 program=1 # trailing comment\n"
      "pattern p\n"
      "  F#4:4 C#5 Bb4 r # a comment that names F#3 and C4:1\n"
      "#C4:1\n"
      "end\n"
      "section s\n t p\nend\nplay s\n");
  ASSERT_TRUE(song) << song.Error();
  std::vector<int> keys;
  for (const auto& note : song->patterns[0].notes) keys.push_back(note.key);
  // F#4 is 66, C#5 is 73 and Bb4 is 70. A fourth key would mean that a note name inside one of the
  // comments had been read as music.
  EXPECT_EQ(keys, (std::vector<int>{66, 73, 70}));
  EXPECT_EQ(song->tracks[0].line, 2) << "line numbers count comment lines";
}

TEST(CompositionTest, RejectsMalformedSources) {
  const std::string track = "track t channel=1 program=1\n";
  struct Case {
    std::string text;
    const char* error;
  };
  // Each expected text is only a fragment of the message. Most sources stop before any play line,
  // so their fault has to be reported before the missing play line is. In the uneven case, p p
  // lasts two bars and q three, and three is no multiple of two.
  const Case cases[] = {
      {"", "no 'play' line"},
      {"tempo 500\n", "song.tune:1: tempo takes one number"},
      {"meter 4/5\n", "unit 2, 4, 8 or 16"},
      {"meter four\n", "meter takes BEATS/UNIT"},
      {"swing 0.9\n", "swing takes a share"},
      {"loop maybe\n", "loop takes yes or no"},
      {"peak 2\n", "peak takes one level"},
      {"level -2\n", "level takes one RMS level"},
      {"level loud\n", "level takes one RMS level"},
      {"reverb room=2\n", "'room' must be a number 0..1"},
      {"reverb size=1\n", "unknown key 'size'"},
      {"dance now\n", "unknown directive 'dance'"},
      {track + "tempo 100\n", "song.tune:2: 'tempo' belongs before the tracks"},
      {"track t program=1\n", "needs channel=1..16"},
      {"track t channel=1\n", "needs program=1..128"},
      {"track t channel=17 program=1\n", "'channel' must be"},
      {"track t channel=1 program=1.5\n", "whole numbers"},
      {"track d channel=10 transpose=2\n", "drum track d cannot be transposed"},
      {track + "track t channel=2 program=1\n", "track t is defined twice"},
      {track + "track u channel=1 program=2\n", "share channel 1"},
      {track + "pattern p\n C4:3\nend\n", "song.tune:3: bad duration ':3'"},
      {track + "pattern p\n C4@0\nend\n", "velocity must be @1..127"},
      {track + "pattern p\n H4\nend\n", "'H4' is not a note"},
      {track + "pattern p\n C4:2 | C4:2\nend\n", "song.tune:3: bar line after 2 beats"},
      {track + "pattern p\n C4:2\nend\n", "song.tune:4: pattern p is 2 beats long"},
      {track + "pattern p\nend\n", "pattern p is empty"},
      {track + "pattern p\n [C4 E4:4]:1\nend\n", "in a chord is not a note"},
      {track + "pattern p\n [C4 E4\nend\n", "chord not closed"},
      {track + "pattern p\n C4:1]\nend\n", "']' without '['"},
      {track + "pattern p\n (C4:1\nend\n", "'(' not closed"},
      {track + "pattern p\n (C4:1)\nend\n", "')' needs a repeat count"},
      {track + "pattern p\n C4:1)*2\nend\n", "')' without '('"},
      {track + "pattern p\n C4:1\n", "song.tune:2: pattern p has no 'end'"},
      {track + "pattern p\n C4:1\nend\npattern p\n C4:1\nend\n", "pattern p is defined twice"},
      {track + "section s\n x p\nend\n", "unknown track 'x'"},
      {track + "section s\n t p\nend\n", "unknown pattern 'p'"},
      {track + "pattern p\n C4:1\nend\nsection s\n t p\n t p\nend\n", "appears twice"},
      {track + "pattern p\n C4:1\nend\nsection s\n t p+99\nend\n", "expected PATTERN"},
      {track + "pattern p\n C4:1\nend\nsection s\nend\n", "section s is empty"},
      {track + "track u channel=2 program=1\npattern p\n C4:1\nend\npattern q\n C4:1 C4:1 C4:1\nend\n"
               "section s\n t p p\n u q\nend\n",
       "does not repeat evenly"},
      {track + "pattern p\n C4:1\nend\nsection s\n t p\nend\nplay s z\n", "unknown section 'z'"},
      {track + "pattern p\n C4:1\nend\nsection s\n t p\nend\nplay (s\n", "'(' not closed"},
      {"track d channel=10\npattern p\n C4:1\nend\nsection s\n d p+2\nend\n", "cannot be transposed on drum track"},
      {"track tempo channel=1 program=1\n", "'tempo' cannot name a track"},
      {track + "pattern p\n C4:1\nend\nsection s\n tempo 10\n t p\nend\n", "song.tune:6: a section's tempo takes"},
      {track + "pattern p\n C4:1\nend\nsection s\n tempo 90 400\n t p\nend\n", "a section's tempo takes"},
      {track + "pattern p\n C4:1\nend\nsection s\n tempo\n t p\nend\n", "a section's tempo takes"},
      {track + "pattern p\n C4:1\nend\nsection s\n tempo 90 80 70\n t p\nend\n", "a section's tempo takes"},
      {track + "pattern p\n C4:1\nend\nsection s\n tempo 90\n tempo 80\n t p\nend\n", "two tempo lines"},
  };
  for (const auto& c : cases) {
    auto song = Parse(c.text);
    ASSERT_FALSE(song) << c.text;
    EXPECT_NE(song.Error().find(c.error), std::string::npos) << c.text << "\ngot: " << song.Error();
  }
}

TEST(CompositionEventsTest, ExpandsSectionsIntoChannelEvents) {
  auto song = Parse(kSmallSong);
  ASSERT_TRUE(song);
  auto list = ExpandComposition(*song);
  ASSERT_TRUE(list) << list.Error();
  const int bar = song->BarTicks();
  EXPECT_EQ(list->length, 5 * 2 * bar) << "A and B are two bars each, played five times";

  // Set-up first: programs and volume at tick 0 on every used channel.
  bool lead_program = false;
  bool lead_volume = false;
  for (const auto& e : list->events) {
    // Stopping at the first later tick relies on the events being sorted by time, which is checked
    // at the end of this test.
    if (e.tick != 0) break;
    lead_program |= e.kind == MidiEventKind::kProgram && e.channel == 0 && e.data1 == 12;
    // Controller 7 is channel volume in MIDI; 90 is the lead's volume= value.
    lead_volume |= e.kind == MidiEventKind::kControl && e.channel == 0 && e.data1 == 7 && e.data2 == 90;
  }
  EXPECT_TRUE(lead_program);
  EXPECT_TRUE(lead_volume);

  // Collects tick and key of the note starts in a half-open range, so a note on the next bar line
  // belongs to the next range. A range of bar to bar + 1 picks out a single tick.
  auto notes_on = [&](int channel, int64_t from, int64_t to) {
    std::vector<std::pair<int64_t, int>> out;
    for (const auto& e : list->events)
      if (e.kind == MidiEventKind::kNoteOn && e.channel == channel && e.tick >= from && e.tick < to)
        out.push_back({e.tick, e.data1});
    return out;
  };
  // Bass in A: root (C3 - 12 = C2) then root+5 (F2); in B: root-2 twice (Bb1).
  EXPECT_EQ(notes_on(1, 0, 2 * bar), (std::vector<std::pair<int64_t, int>>{{0, 36}, {bar, 41}}));
  EXPECT_EQ(notes_on(1, 2 * bar, 4 * bar), (std::vector<std::pair<int64_t, int>>{{2 * bar, 34}, {3 * bar, 34}}));
  // The one-bar beat repeats to fill the two-bar section A.
  EXPECT_EQ(notes_on(9, bar, bar + 1), (std::vector<std::pair<int64_t, int>>{{bar, 36}, {bar, 42}}));
  // The lead's gate of 0.5 halves the first eighth.
  for (const auto& e : list->events) {
    // Key 72 on channel 0 is the lead's opening C5, 240 ticks long, so its release falls at 240 *
    // 0.5 = 120. Later C5s release at other ticks, hence the break after the first.
    if (e.kind == MidiEventKind::kNoteOff && e.channel == 0 && e.data1 == 72) {
      EXPECT_EQ(e.tick, 120);
      break;
    }
  }
  // Sorted by time, and at one time releases come before new notes.
  for (size_t i = 1; i < list->events.size(); ++i) {
    const auto& a = list->events[i - 1];
    const auto& b = list->events[i];
    // Compares the event kinds by their enum order, so the order of the enumerators is part of the
    // sorting rule: moving note-on ahead of note-off would break this.
    ASSERT_TRUE(a.tick < b.tick || (a.tick == b.tick && a.kind <= b.kind)) << i;
  }
}

TEST(CompositionEventsTest, OverlappingNotesOfOneKeyAreEndedWhenTheKeyStartsAgain) {
  // Two tracks may share a channel here because their programs agree; differing programs are an
  // error. The first C4 would last until 1920, but the second starts at 960 and lasts 480.
  auto song = Parse(
      "track t channel=1 program=1 gate=1\n"
      "track u channel=1 program=1 gate=1\n"
      "pattern long\n C4:1 |\nend\n"
      "pattern short\n r:2 C4:4 r |\nend\n"
      "section s\n t long\n u short\nend\n"
      "play s\n");
  ASSERT_TRUE(song) << song.Error();
  auto list = ExpandComposition(*song);
  ASSERT_TRUE(list);
  std::vector<std::tuple<int64_t, MidiEventKind>> keyed;
  for (const auto& e : list->events)
    if (e.data1 == 60 && (e.kind == MidiEventKind::kNoteOn || e.kind == MidiEventKind::kNoteOff))
      keyed.push_back({e.tick, e.kind});
  // The long note is cut at 960, just before the restart, and nothing is released at its written
  // end of 1920, so the channel gets matching pairs of on and off.
  const std::vector<std::tuple<int64_t, MidiEventKind>> expected = {
      {0, MidiEventKind::kNoteOn}, {960, MidiEventKind::kNoteOff}, {960, MidiEventKind::kNoteOn},
      {1440, MidiEventKind::kNoteOff}};
  EXPECT_EQ(keyed, expected);
}

TEST(CompositionEventsTest, KeysMovedOutOfRangeFail) {
  // C9 is key 120, and the track's transpose of 48 lifts it to 168. Parsing accepts this; the
  // range is checked when the expansion applies the transposition.
  auto song = Parse(
      "track t channel=1 program=1 transpose=48\n"
      "pattern p\n C9:1 |\nend\n"
      "section s\n t p\nend\nplay s\n");
  ASSERT_TRUE(song) << song.Error();
  auto list = ExpandComposition(*song);
  ASSERT_FALSE(list);
  EXPECT_NE(list.Error().find("outside 0..127"), std::string::npos);
}

TEST(CompositionEventsTest, TempoAndSwingPlaceTicks) {
  Composition song;
  song.tempo = 120;  // a quarter note lasts 0.5 s
  EXPECT_DOUBLE_EQ(TickToSeconds(song, 0), 0.0);
  EXPECT_DOUBLE_EQ(TickToSeconds(song, kTicksPerQuarter), 0.5);
  EXPECT_DOUBLE_EQ(TickToSeconds(song, kTicksPerQuarter / 2), 0.25);
  song.swing = 0.6;  // eighths: long-short
  // A swing of 0.6 gives the first eighth 60% of the beat: 0.6 * 0.5 s = 0.3 s.
  EXPECT_DOUBLE_EQ(TickToSeconds(song, kTicksPerQuarter / 2), 0.3);
  EXPECT_DOUBLE_EQ(TickToSeconds(song, kTicksPerQuarter), 0.5) << "beats stay in place";
  // Time runs evenly within each half of the pair, so the middle of the second eighth lies halfway
  // between 0.3 s and 0.5 s.
  EXPECT_DOUBLE_EQ(TickToSeconds(song, kTicksPerQuarter * 3 / 4), 0.4);
  song.swing_unit = 16;
  // With unit 16 the pair is two sixteenths filling one eighth of 0.25 s, so the first ends at 0.6
  // * 0.25 = 0.15 s.
  EXPECT_DOUBLE_EQ(TickToSeconds(song, kTicksPerQuarter / 4), 0.15);
  EXPECT_DOUBLE_EQ(TickToSeconds(song, kTicksPerQuarter / 2), 0.25) << "eighths stay straight";
}

TEST(CompositionTest, SectionTempoLinesBecomeTempoChangesAlongThePlayOrder) {
  // Bars of 4/4; A keeps the tempo, B sets 90, C glides from 100 to 70 over two bars.
  auto song = Parse(
      "tempo 120\n"
      "track t channel=1 program=1\n"
      "pattern p\n C4:1 |\nend\n"
      "section A\n t p\nend\n"
      "section B\n tempo 90\n t p\nend\n"
      "section C\n tempo 100 70\n t p*2\nend\n"
      "section D\n tempo 120\n t p\nend\n"
      "play A B A C D D B\n");
  ASSERT_TRUE(song) << song.Error();
  const int64_t bar = song->BarTicks();
  const int64_t beat = song->BeatTicks();
  std::vector<std::pair<int64_t, double>> changes;
  for (const auto& c : song->tempo_changes) changes.push_back({c.tick, c.bpm});
  std::vector<std::pair<int64_t, double>> expected = {{bar, 90}};  // A again keeps 90
  // The glide is a staircase with one value per beat, not a smooth curve. Its 8 beats have 7 steps
  // between them, so the first is exactly 100 and the last exactly 70.
  for (int i = 0; i < 8; ++i) expected.push_back({3 * bar + i * beat, 100 - 30.0 * i / 7});
  expected.push_back({5 * bar, 120});  // the second D changes nothing
  expected.push_back({7 * bar, 90});
  ASSERT_EQ(changes.size(), expected.size());
  for (size_t i = 0; i < changes.size(); ++i) {
    EXPECT_EQ(changes[i].first, expected[i].first) << i;
    EXPECT_NEAR(changes[i].second, expected[i].second, 1e-9) << i;
  }

  // Seconds follow the tempo in force: 2 s for the bar at 120, 8/3 s for each bar at 90.
  EXPECT_DOUBLE_EQ(TickToSeconds(*song, bar), 2.0);
  EXPECT_DOUBLE_EQ(TickToSeconds(*song, bar + beat), 2.0 + 2.0 / 3);
  EXPECT_DOUBLE_EQ(TickToSeconds(*song, 3 * bar), 2.0 + 2 * 8.0 / 3);
  double glide = 0.0;
  // Each beat is held at its own tempo, so the glide's length is the sum of 60 / bpm over its
  // beats.
  for (int i = 0; i < 8; ++i) glide += 60.0 / (100 - 30.0 * i / 7);
  EXPECT_NEAR(TickToSeconds(*song, 5 * bar), 2.0 + 2 * 8.0 / 3 + glide, 1e-9);
  // The two D bars at 120 add 2 s each.
  EXPECT_NEAR(TickToSeconds(*song, 7 * bar), 2.0 + 2 * 8.0 / 3 + glide + 4.0, 1e-9);

  // One-beat glide: only its first value.
  auto short_glide = Parse(
      "meter 1/4\ntrack t channel=1 program=1\npattern p\n C4:4 |\nend\n"
      "section s\n tempo 100 50\n t p\nend\nplay s\n");
  ASSERT_TRUE(short_glide) << short_glide.Error();
  ASSERT_EQ(short_glide->tempo_changes.size(), 1u);
  EXPECT_EQ(short_glide->tempo_changes[0].tick, 0);
  EXPECT_DOUBLE_EQ(short_glide->tempo_changes[0].bpm, 100);
  EXPECT_DOUBLE_EQ(TickToSeconds(*short_glide, kTicksPerQuarter), 0.6);
}

TEST(CompositionEventsTest, EventsCarryTheirTrack) {
  auto song = Parse(kSmallSong);
  ASSERT_TRUE(song);
  auto list = ExpandComposition(*song);
  ASSERT_TRUE(list);
  for (const auto& e : list->events) {
    // The event's track is an index into the song's tracks, not a channel: the drums are track 2
    // on channel 9. Channels can stand in for tracks here because no two tracks of this song share
    // one.
    const int expected = e.channel == 0 ? 0 : e.channel == 1 ? 1 : 2;
    EXPECT_EQ(e.track, expected) << "channel " << e.channel << " tick " << e.tick;
  }
}

// The main menu tune as the build renders it.
TEST(MainMenuTuneTest, ParsesAndLastsHalfAMinuteToAMinute) {
  // Reads the real content file, so editing the tune can fail this test: it must parse, loop and
  // keep within the time limits.
  const std::string path = testing::SourcePath("content/music/main_bgm.tune");
  auto text = ReadTextFile(path);
  ASSERT_TRUE(text) << path;
  auto song = ParseComposition(*text, path);
  ASSERT_TRUE(song) << song.Error();
  EXPECT_TRUE(song->loop);
  auto list = ExpandComposition(*song);
  ASSERT_TRUE(list) << list.Error();
  // Converting the end tick of the expanded song counts every repeated section and tempo change,
  // not just the written patterns.
  const double seconds = TickToSeconds(*song, list->length);
  EXPECT_GE(seconds, 30.0);
  EXPECT_LE(seconds, 60.0);
}

}  // namespace
}  // namespace tam::tools
