// The wait before a song's zero: how long it is for a first note due too soon, and what a song
// and a chart tell it (their first playable note, the tempo they start at and its changes).
#include "play/lead_in.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "res/temp_directory.h"
#include "song/bms/key_sound_library.h"
#include "sound/midi_events.h"
#include "sound/midi_sequence.h"
#include "support/play_fixture.h"

namespace tam {
namespace {

using test::PlayNote;

// A first note due sooner than two seconds or two beats waits that long, and long enough to fall
// the whole field; one due later waits not at all.
TEST(LeadIn, IsWhatTheFirstNoteLacksOfTwoSecondsTwoBeatsAndTheFieldsFall) {
  const struct {
    const char* name;
    std::optional<int64_t> first_note;
    double bpm;
    std::vector<TempoChange> changes;
    int64_t field_ticks;
    int32_t ticks;
  } cases[] = {
      {"at 0, the field's fall is longest (400 pixels at speed 10)", 0, 120, {}, 4000, 4000},
      {"at 0, two seconds are longest (speed 3)", 0, 120, {}, 1200, 3072},
      {"at 0, two beats are longest (40 beats a minute)", 0, 40, {}, 1200, 1536},
      {"a beat in", 768, 120, {}, 1200, 3072 - 768},
      {"a beat in, falling the field at speed 10", 768, 120, {}, 4000, 4000 - 768},
      {"fast: two seconds at 300 beats a minute", 0, 300, {}, 4000, 7680},
      {"a slower tempo before the note gives it time", 1536, 120, {{768, 60}}, 1200, 768},
      {"exactly two seconds in: none", 3072, 120, {}, 1200, 0},
      {"two seconds in, not a whole fall: none", 3200, 120, {}, 4000, 0},
      {"two seconds in at 40 beats a minute, not two beats: two beats", 1024, 40, {}, 1200, 1536 - 1024},
      {"late enough: none", 6000, 120, {}, 4000, 0},
      {"nothing to play: none", std::nullopt, 120, {}, 4000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SongOpening opening;
    opening.first_note = c.first_note;
    opening.tempo = TempoMap(c.bpm, c.changes, {});
    const LeadIn lead_in = ComputeLeadIn(opening, c.field_ticks);
    EXPECT_EQ(lead_in.ticks, c.ticks);
    EXPECT_EQ(lead_in.start_bpm, c.bpm);
    // The wait in real time runs at the starting tempo: 768 ticks a beat.
    EXPECT_NEAR(static_cast<double>(lead_in.micros), c.ticks * 60e6 / (c.bpm * 768), 1.0);
    if (c.first_note && c.ticks > 0) {
      const int64_t due = *c.first_note + lead_in.ticks;
      EXPECT_GE(lead_in.micros + opening.tempo.MicrosAt(*c.first_note), 2e6 - 1) << "two seconds";
      EXPECT_GE(due, c.field_ticks) << "it falls the whole field";
    }
  }
}

TEST(LeadIn, AnAbsurdTempoKeepsItBounded) {
  SongOpening opening;
  opening.first_note = 0;
  opening.tempo = TempoMap(60e6);  // one microsecond a quarter note
  EXPECT_EQ(ComputeLeadIn(opening, 4000).ticks, kLongestLeadIn);
}

TEST(LeadIn, AnOpeningOfOurSongsIsItsPlayersFirstNoteOverTheSegmentsTempo) {
  test::PlayFixture fixture;
  SongEvent accompaniment = PlayNote(0, 0);
  accompaniment.player_note = 0;
  SongEvent played = PlayNote(1000, 2);
  played.player_note = 1;
  SongTrack& human = fixture.SetHumanPart({accompaniment, played});

  MidiSequence segment;
  // 92 beats a minute from the zero (also when a note is due there), 60 from tick 500, 200 after
  // the first note (which changes nothing of the opening).
  segment.events = {test::TempoEvent(0, 652'174), test::TempoEvent(500, 1'000'000), test::TempoEvent(1200, 300'000)};

  SongOpening part = TamSongOpening(human, false, &segment);
  ASSERT_TRUE(part.first_note);
  EXPECT_EQ(*part.first_note, 0) << "every note of a part is the player's";
  EXPECT_NEAR(part.tempo.StartBpm(), 92.0, 0.001);
  EXPECT_NEAR(part.tempo.BpmAt(600), 92.0, 0.001) << "no change before the first note";

  SongOpening mix = TamSongOpening(human, true, &segment);
  ASSERT_TRUE(mix.first_note);
  EXPECT_EQ(*mix.first_note, 1000) << "in mix mode only the player notes";
  EXPECT_NEAR(mix.tempo.BpmAt(499), 92.0, 0.001);
  EXPECT_NEAR(mix.tempo.BpmAt(500), 60.0, 1e-9);
  EXPECT_NEAR(mix.tempo.BpmAt(1200), 60.0, 1e-9) << "the change after the first note is not its opening's";
  EXPECT_NEAR(mix.tempo.MicrosAt(1000), 500 * 652'174.0 / 768 + 500 * 1e6 / 768, 1.0);

  const SongOpening without = TamSongOpening(human, false, nullptr);
  EXPECT_EQ(without.tempo.StartBpm(), 120.0) << "no segment: a standard MIDI file's 120";
  EXPECT_EQ(TamSongOpening(fixture.SetHumanPart({}), false, &segment).first_note, std::nullopt);
}

TEST(LeadIn, AChartsOpeningIsItsFirstLaneNoteAtItsTempoAndTheTempoEventsBefore) {
  res::TempDirectory folder;
  const std::string path = folder.Path() + "c.bms";
  // A background sound and a tempo of 150 at 0, a note without a lane (the pedal, channel 17) in
  // measure 1, the first lane note (key 1) in measure 2, a tempo of 90 after it.
  std::ofstream(path, std::ios::binary) << "#BPM 100\n#WAV01 a.wav\n#00001:01\n#00003:96\n#00117:01\n"
                                           "#00211:01\n#00303:5A\n";
  KeySoundLibrary library;
  ASSERT_EQ(library.Open(path), 0);
  const SongOpening opening = ChartOpening(library);
  ASSERT_TRUE(opening.first_note);
  EXPECT_EQ(*opening.first_note, 2 * 3072);
  EXPECT_EQ(opening.tempo.StartBpm(), 100.0) << "the lead-in runs at #BPM, before the tempo event at 0";
  EXPECT_EQ(opening.tempo.BpmAt(0), 150.0);
  EXPECT_NEAR(opening.tempo.MicrosAt(2 * 3072), 2 * 3072 * 60e6 / (150 * 768), 1e-6) << "the note is due at 150";
}

}  // namespace
}  // namespace tam
