#pragma once
#include <optional>
#include <string_view>

namespace tam::tools {

// A note name as musicians write it, letter, optional '#' or 'b', octave (-1..9), with middle C
// "C4" = MIDI key 60 and "A4" = 440 Hz. Nullopt when it is not a note name or the key falls
// outside 0..127.
std::optional<int> ParseNoteName(std::string_view text);

// Equal-tempered frequency of a MIDI key (fractional keys allowed), A4 = 440 Hz.
double KeyFrequency(double key);

}  // namespace tam::tools
