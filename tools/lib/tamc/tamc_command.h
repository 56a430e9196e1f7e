#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "common/result.h"
#include "song/compile/midi_song.h"

namespace tam::tools {

// Exit codes of tamc.
inline constexpr int kTamcDone = 0;
inline constexpr int kTamcWriteFailed = 1;
inline constexpr int kTamcBadInput = 2;

// The command line of tamc, checked.
struct TamcArguments {
  bool help = false;
  MidiSongChoices choices;  // what the options set; the rest is made from the MIDI file
  std::string input;
  std::string output;  // the input's name with ".tam" for its extension when not given
};

// The song file name tamc writes for `input` without an output: its extension (after the last
// '.' of the file name, when there is one) replaced by ".tam", in the same folder.
std::string DefaultSongFileName(const std::string& input);

// The --help text.
std::string TamcUsage();

// Parses the arguments after the program name. --help anywhere answers `help` set and
// nothing else checked; otherwise every error names the option and what it accepts.
Result<TamcArguments> ParseTamcArguments(std::span<const std::string> args);

// Runs tamc on the arguments after the program name: reads the MIDI file, compiles it and
// writes the song file atomically. The report goes to `out`, warnings and errors to `err`.
// Answers kTamcDone, kTamcWriteFailed (the output could not be written) or kTamcBadInput
// (bad arguments or a MIDI file that cannot become a song).
int RunTamc(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace tam::tools
