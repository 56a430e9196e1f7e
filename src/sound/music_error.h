#pragma once
#include <cstdint>
#include <string>

namespace tam {

// The music side's result codes (0: success), named in its fatal texts and traces.
enum class MusicError : int32_t {
  kOk = 0,
  kNotInit,       // the music side is not initialised
  kNoDevice,      // the engine has no sound device to play into
  kNoSoundFont,   // none of the soundfont files looked for exists
  kSynth,         // the synthesizer could not be made or could not load the soundfont
  kFile,          // the music file could not be read as a Standard MIDI File
  kQueueFull,     // the audio thread's queue is full
  kInvalidArg,    // an argument outside its range
  kPortOpen,      // an output port could not be opened
};

// The code's symbolic name ("MUSIC_E_QUEUE_FULL"), or "Unknown DMError" for any other value.
const char* MusicErrorName(int32_t code);
inline const char* MusicErrorName(MusicError error) { return MusicErrorName(static_cast<int32_t>(error)); }
// The fatal text: "DirectMusic Error <name>", followed by " (<detail>)" when one is given.
std::string MusicFatalText(MusicError error, const std::string& detail = {});

}  // namespace tam
