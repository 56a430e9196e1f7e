#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sound/smf_builder.h"

namespace tam::testing_support {

// A Standard MIDI File that becomes a song: format 1 at 96 ticks a quarter, a conductor track
// named `title` at 120 beats a minute, and two parts of `notes` and `notes / 2` quarter notes.
inline std::vector<uint8_t> SmallMidiSong(const std::string& title, int notes = 8) {
  using test::Bytes;
  test::SmfBuilder builder;
  builder.Header(1, 3, 96);
  Bytes name = {0xFF, 0x03, static_cast<uint8_t>(title.size())};
  name.insert(name.end(), title.begin(), title.end());
  builder.Track(test::Cat({test::Event(0, name), test::Tempo(0, 500000), test::EndOfTrack(0)}));
  for (int part = 0; part < 2; ++part) {
    Bytes track;
    const int count = part == 0 ? notes : notes / 2;
    for (int i = 0; i < count; ++i) {
      const auto key = static_cast<uint8_t>((part == 0 ? 60 : 48) + i % 12);
      const auto channel = static_cast<uint8_t>(part);
      track = test::Cat({track, test::Event(i == 0 ? 0 : 48, {static_cast<uint8_t>(0x90 | channel), key, 100}),
                         test::Event(48, {static_cast<uint8_t>(0x80 | channel), key, 0})});
    }
    builder.Track(test::Cat({track, test::EndOfTrack(0)}));
  }
  return builder.bytes();
}

}  // namespace tam::testing_support
