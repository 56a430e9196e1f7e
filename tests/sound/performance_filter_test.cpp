/*
 * Checks the filter's decision for single events and the tempo it keeps between events. A table
 * runs each event through a fresh filter, so no case depends on another. A second test sends
 * several tempos through one filter, since the last reported tempo is state that later decisions
 * compare against.
 */
#include "sound/performance_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tam {
namespace {

MidiEvent Channel(uint8_t status, uint8_t data1, uint8_t data2 = 0) {
  MidiEvent event;
  event.kind = MidiEventKind::kChannel;
  event.status = status;
  event.data1 = data1;
  event.data2 = data2;
  return event;
}

MidiEvent Tempo(uint32_t micros_per_quarter) {
  MidiEvent event;
  event.kind = MidiEventKind::kTempo;
  event.micros_per_quarter = micros_per_quarter;
  return event;
}

TEST(MusicFilterTest, DecidesEachKindOfEvent) {
  struct Case {
    const char* name;
    MidiEvent event;
    int song_tempo;
    bool pass;
    bool report;
    MusicReport::Kind kind;
    int value;       // tempo or program
    int channel;     // program changes
    int tempo_after;
  };
  MidiEvent sysex;
  sysex.kind = MidiEventKind::kSysEx;
  sysex.data = {0xF0, 0x41, 0x10, 0xF7};
  // Tempos compare as whole bpm, truncated: 60,000,000 / 497,100 is 120.7 and counts as 120, so it
  // is consumed at a song tempo of 120 but reported at 150.
  const std::vector<Case> cases = {
      {"note-on", Channel(0x93, 60, 100), 120, false, false, {}, 0, 0, 120},
      {"note-off", Channel(0x83, 60, 0), 120, false, false, {}, 0, 0, 120},
      {"note-on of velocity 0", Channel(0x9F, 60, 0), 120, false, false, {}, 0, 0, 120},
      {"120.7 bpm at 120: consumed", Tempo(497100), 120, false, false, {}, 0, 0, 120},
      {"120 at 120: consumed", Tempo(500000), 120, false, false, {}, 0, 0, 120},
      {"below 1 bpm truncates to 0: consumed", Tempo(60000001), 120, false, false, {}, 0, 0, 120},
      {"a tempo of 0 micros: consumed", Tempo(0), 120, false, false, {}, 0, 0, 120},
      {"150 at 120: reported and passed", Tempo(400000), 120, true, true, MusicReport::Kind::kTempo, 150, 0, 150},
      {"120.7 at 150: reported as 120", Tempo(497100), 150, true, true, MusicReport::Kind::kTempo, 120, 0, 120},
      {"program change", Channel(0xC9, 40), 120, true, true, MusicReport::Kind::kProgram, 40, 9, 120},
      {"controller", Channel(0xB2, 7, 90), 120, true, false, {}, 0, 0, 120},
      {"pitch bend", Channel(0xE0, 0, 64), 120, true, false, {}, 0, 0, 120},
      {"poly pressure", Channel(0xA0, 60, 10), 120, true, false, {}, 0, 0, 120},
      {"system exclusive", sysex, 120, true, false, {}, 0, 0, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MusicFilter filter;
    filter.SetSongTempo(c.song_tempo);
    // 2345 is an arbitrary song clock that a tempo report must hand back unchanged.
    const FilterDecision decision = filter.Process(c.event, 2345);
    EXPECT_EQ(decision.pass, c.pass);
    EXPECT_EQ(decision.report, c.report);
    // The message is compared only when a report is expected, and the kind then decides which of
    // its fields count.
    if (c.report) {
      EXPECT_EQ(decision.message.kind, c.kind);
      if (c.kind == MusicReport::Kind::kTempo) {
        EXPECT_EQ(decision.message.tempo, c.value);
        EXPECT_EQ(decision.message.song_clock, 2345);
      } else {
        EXPECT_EQ(decision.message.program, c.value);
        EXPECT_EQ(decision.message.channel, c.channel);
      }
    }
    // Only a reported tempo moves the stored one: 150 at 120 leaves 150, while a consumed 120.7
    // leaves 120.
    EXPECT_EQ(filter.SongTempo(), c.tempo_after);
  }
}

TEST(MusicFilterTest, AReportedTempoIsTheNewComparison) {
  // One filter serves all three events, and their order matters because each tempo is judged
  // against the one reported before it.
  MusicFilter filter;
  EXPECT_TRUE(filter.Process(Tempo(400000), 0).report);   // 150
  EXPECT_FALSE(filter.Process(Tempo(399000), 0).report);  // 150.37: still 150
  EXPECT_TRUE(filter.Process(Tempo(500000), 0).report);   // back to 120
}

}  // namespace
}  // namespace tam
