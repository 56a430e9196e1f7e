/*
 * Turns the music side's result codes into text, giving each a symbolic name and building the
 * fatal message around that name.
 */
#include "sound/music_error.h"

namespace tam {

const char* MusicErrorName(int32_t code) {
  switch (static_cast<MusicError>(code)) {
    case MusicError::kOk: return "MUSIC_S_OK";
    case MusicError::kNotInit: return "MUSIC_E_NOT_INIT";
    case MusicError::kNoDevice: return "MUSIC_E_NO_DEVICE";
    case MusicError::kNoSoundFont: return "MUSIC_E_NO_SOUNDFONT";
    case MusicError::kSynth: return "MUSIC_E_SYNTH";
    case MusicError::kFile: return "MUSIC_E_FILE";
    case MusicError::kQueueFull: return "MUSIC_E_QUEUE_FULL";
    case MusicError::kInvalidArg: return "MUSIC_E_INVALIDARG";
    case MusicError::kPortOpen: return "MUSIC_E_PORT_OPEN";
  }
  // Reached by integers that match no enumerator. The switch has no default label, so compilers
  // can warn when a new code is added without a name.
  return "Unknown DMError";
}

std::string MusicFatalText(MusicError error, const std::string& detail) {
  std::string text = std::string("DirectMusic Error ") + MusicErrorName(error);
  if (!detail.empty()) text += " (" + detail + ")";
  return text;
}

}  // namespace tam
