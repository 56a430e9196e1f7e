#pragma once
// A song for practice plays: eight bars of 4/4 whose bars are told apart by the band's keys.
#include <cstdint>
#include <vector>

#include "song/tam_format.h"
#include "sound/smf_builder.h"

namespace tam::testing_support {

inline constexpr uint32_t kBar = 3072;
inline constexpr int kBars = 8;
inline constexpr uint8_t kBandChannel = 1;

// The key of the band's note `half` (0..7) of bar `bar` (0-based): each bar has keys of its own.
inline uint8_t BandKey(int bar, int half) { return static_cast<uint8_t>(40 + bar * 8 + half); }

// Eight bars of 4/4 at 120 beats a minute: the player's part a note a beat (lanes 0..3 in turn),
// the band on channel 1 a note every half beat held into the next (700 ticks), its sustain pedal
// down from the start; the arrangement has the time signature and the pedal.
inline std::vector<uint8_t> BarSong(int length_ms = 16000) {
  TamInfo info;
  info.has_header = true;
  info.sequencer = "test";
  info.title = "Bars";
  info.length_ms = static_cast<uint32_t>(length_ms);
  info.level = 1;
  std::vector<TamTrackBlock> tracks(kTrackSlots);
  for (int beat = 0; beat < 4 * kBars; ++beat) {
    SongEvent e;
    e.start = 768u * static_cast<uint32_t>(beat);
    e.length = 384;
    e.status = 0x90;
    e.note = static_cast<uint8_t>(72 + beat % 4);
    e.velocity = 100;
    e.lane = static_cast<int16_t>(beat % 4);
    e.player_note = 1;
    tracks[0].events.push_back(e);
  }
  for (int bar = 0; bar < kBars; ++bar) {
    for (int half = 0; half < 8; ++half) {
      SongEvent e;
      e.start = kBar * static_cast<uint32_t>(bar) + 384u * static_cast<uint32_t>(half);
      e.length = 700;
      e.status = 0x90 | kBandChannel;
      e.note = BandKey(bar, half);
      e.velocity = 90;
      e.lane = static_cast<int16_t>(half % 7);
      e.lane_code = 1;
      tracks[1].events.push_back(e);
    }
  }
  tracks[kMixSlot].events = tracks[0].events;
  const std::vector<uint8_t> arrangement =
      test::SmfBuilder()
          .Header(0, 1, 768)
          .Track(test::Cat({test::Event(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8}), test::Tempo(0, 500000),
                            test::Event(0, {0xC1, 0}), test::Event(0, {0xB1, 64, 127}),
                            test::EndOfTrack(kBar * kBars)}))
          .bytes();
  return BuildTamFile(info, tracks, arrangement);
}

}  // namespace tam::testing_support
