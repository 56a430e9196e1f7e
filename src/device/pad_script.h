#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tam {

// One key byte the simulated keyboard sends at a time (milliseconds after the program started).
struct PadScriptEvent {
  int64_t at_ms = 0;
  uint8_t byte = 0;
};

// Reads a script of keyboard events, one a line ('#' starts a comment):
//   at MS down KEY [VELOCITY]   key 0..11 pressed (velocity 1..15, default 15)
//   at MS up KEY                key 0..11 released
//   at MS shift | unshift       the function key that starts / ends the shift state
//   at MS fn NAME               the function key for escape, enter, left, down, up or right
//   at MS special               the special key (frees every lane)
//   at MS byte N                a raw key byte (decimal or 0x..)
// The events come out in time order (lines with the same time in their order). False with
// `error` ("line N: ...") on the first line it cannot read.
bool ParsePadScript(std::string_view text, std::vector<PadScriptEvent>& events, std::string* error);

}  // namespace tam
