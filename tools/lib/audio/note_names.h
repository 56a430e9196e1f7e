#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tam::tools {

// A note name as musicians write it, letter, optional '#' or 'b', octave (-1..9), with middle C
// "C4" = MIDI key 60 and "A4" = 440 Hz. Nullopt when it is not a note name or the key falls
// outside 0..127.
std::optional<int> ParseNoteName(std::string_view text);

// The name of MIDI key `key` (0..127) as ParseNoteName reads it, with sharps: "C4", "F#3", "C-1".
std::string NoteName(int key);

// Equal-tempered frequency of a MIDI key (fractional keys allowed), A4 = 440 Hz.
double KeyFrequency(double key);

}  // namespace tam::tools
