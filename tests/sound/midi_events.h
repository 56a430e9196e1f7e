#pragma once
// MIDI events as the sequences the tests build hold them: a channel message or a tempo change at
// a tick. (Named apart from smf_builder.h's, which write file bytes.)
#include <cstdint>

#include "sound/midi_sequence.h"

namespace tam::test {

inline MidiEvent ChannelEvent(uint32_t tick, uint8_t status, uint8_t data1, uint8_t data2 = 0) {
  MidiEvent event;
  event.tick = tick;
  event.kind = MidiEventKind::kChannel;
  event.status = status;
  event.data1 = data1;
  event.data2 = data2;
  return event;
}

inline MidiEvent TempoEvent(uint32_t tick, uint32_t micros_per_quarter) {
  MidiEvent event;
  event.tick = tick;
  event.kind = MidiEventKind::kTempo;
  event.micros_per_quarter = micros_per_quarter;
  return event;
}

}  // namespace tam::test
