#pragma once
#include <cstdint>

#include "sound/midi_sequence.h"

namespace tam {

// The playing time of a sequence from its start to its end tick, following its tempo changes
// (120 beats per minute before the first), in whole milliseconds rounded to nearest.
uint32_t SongLengthMs(const MidiSequence& sequence);

}  // namespace tam
