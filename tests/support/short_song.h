#pragma once
// A small song file for stage tests: two parts of four quarter notes and the mix part.
#include <cstdint>
#include <string>
#include <vector>

#include "song/tam_format.h"
#include "sound/smf_builder.h"

namespace tam::testing_support {

// A four-second song: two parts of quarter notes at 120 beats per minute and the mix part;
// `midi` replaces its arrangement (a program change and six beats of nothing) when given,
// `length_ms` its stated length (the game ends three seconds after it), `first_start` the tick of
// the first note (the others follow a beat apart) and `title` its title.
inline std::vector<uint8_t> ShortSong(int16_t ranking_flag = 0, const std::vector<uint8_t>& midi = {},
                                      int length_ms = 1000, uint32_t first_start = 768,
                                      const std::string& title = "Short") {
  TamInfo info;
  info.has_header = true;
  info.sequencer = "test";
  info.title = title;
  info.length_ms = static_cast<uint32_t>(length_ms);
  info.level = 1;
  info.ranking_flag = ranking_flag;
  std::vector<TamTrackBlock> tracks(kTrackSlots);
  for (int i = 0; i < 4; ++i) {
    SongEvent e;
    e.start = first_start + 768u * static_cast<uint32_t>(i);
    e.length = 384;
    e.status = 0x90;
    e.note = static_cast<uint8_t>(60 + 2 * i);
    e.velocity = 100;
    e.lane = static_cast<int16_t>(i);
    e.player_note = 1;
    tracks[0].events.push_back(e);
    e.status = 0x91;
    e.lane_code = 1;
    e.player_note = 0;
    tracks[1].events.push_back(e);
  }
  tracks[kMixSlot].events = tracks[0].events;
  const std::vector<uint8_t> arrangement =
      test::SmfBuilder().Header(0, 1, 768).Track(test::Cat({test::Event(0, {0xC0, 0}), test::EndOfTrack(768 * 6)})).bytes();
  return BuildTamFile(info, tracks, midi.empty() ? arrangement : midi);
}

}  // namespace tam::testing_support
