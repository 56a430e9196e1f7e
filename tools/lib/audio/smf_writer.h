#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace tam::tools {

// One event of a Standard MIDI File track: its time in file ticks and the whole message as it
// would be sent, status byte first: a channel message (0x80..0xEF and its one or two data
// bytes) or a meta event (0xFF, type, length as a variable-length number, data).
struct SmfEvent {
  uint32_t tick = 0;
  std::vector<uint8_t> message;
};

// One MTrk chunk: events in the order they are written (ascending ticks), then End of Track
// at `end_tick` (or at the last event, when that is later).
struct SmfTrack {
  std::vector<SmfEvent> events;
  uint32_t end_tick = 0;
};

// Message builders.
SmfEvent SmfChannelMessage(uint32_t tick, uint8_t status, uint8_t data1, uint8_t data2);
SmfEvent SmfProgramChange(uint32_t tick, uint8_t channel, uint8_t program);
SmfEvent SmfMeta(uint32_t tick, uint8_t type, const std::vector<uint8_t>& data);
// Meta 0x03: the track's name.
SmfEvent SmfTrackName(uint32_t tick, std::string_view name);
// Meta 0x51: microseconds per quarter note (kept to 24 bits).
SmfEvent SmfTempo(uint32_t tick, uint32_t micros_per_quarter);
// Meta 0x58: numerator, denominator (a power of two), 24 MIDI clocks a click, 8 32nds a quarter.
SmfEvent SmfTimeSignature(uint32_t tick, int numerator, int denominator);

// Appends a variable-length quantity: 7 bits a byte, most significant first, bit 7 set on every
// byte but the last. Values are kept to 28 bits, the largest the format can hold.
void PutVariableLength(std::vector<uint8_t>& out, uint32_t value);

// The bytes of a format-1 file ("MThd", length 6, format 1, track count, division) with one
// "MTrk" chunk per track. Delta times are written as variable-length numbers; a channel
// message whose status equals the one before it in the track leaves its status byte out
// (running status); a meta event breaks running status, so the message after it carries its
// status again. Events that are out of order are written with a delta of 0.
std::vector<uint8_t> EncodeStandardMidiFile(uint16_t ticks_per_quarter, const std::vector<SmfTrack>& tracks);

}  // namespace tam::tools
