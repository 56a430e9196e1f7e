#pragma once
#include <optional>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/pad_script.h"
#include "platform/display.h"

#include "shell/edition.h"

namespace tam::platform {
class AudioDevice;
}

namespace tam {

struct ProgramOptions {
  // --windowed or --fullscreen; none: the mode the settings keep.
  std::optional<platform::WindowMode> window_mode;
  bool headless = false;      // SDL's dummy video and audio drivers
  bool test_clock = false;    // time moves only when the program waits
  std::string script_path;    // scripted input, empty for none
  std::string play_path;      // a song file to play at once, empty for none
  int play_part = 0;          // its part, 1-based; 0 for the mix part
  bool autoplay = false;      // the game presses the keys itself
  bool practice = false;      // the song of --play is a practice play
  std::string simulate_pad_path;  // --simulate-pad: a script for the simulated music keyboard
  std::vector<PadScriptEvent> simulated_pad_events;  // that script, read by RunProgram
  std::optional<std::string> midi_input;  // --midi-input: the MIDI keyboard's port, kept in the settings
  bool calibrate = false;     // the latency calibration instead of the menus
  std::string executable_path;
  // Benchmarks: the sound device to use instead (an offline device whose stream the caller
  // pulls in real time); none: SDL's output, or an offline one on the test clock.
  std::function<std::unique_ptr<platform::AudioDevice>()> audio_device;
};

// Prints the ALSA sequencer ports a MIDI keyboard can be played from (--list-midi-inputs).
void PrintMidiInputs();

// Runs the program: start-up, the main loop, shutdown. Answers the process exit status (see
// shell/exit_status.h): kExitAfterRun after a run (also one a signal or a script ended) and when
// another copy is already running; a fatal error ends the process itself with kExitFatalError.
int RunProgram(const Edition& edition, const ProgramOptions& options);

// The version of the media layer (SDL) the program needs, and whether a runtime version is
// older than that.
inline constexpr int kRequiredSdlMajor = 2;
inline constexpr int kRequiredSdlMinor = 0;
inline constexpr int kRequiredSdlPatch = 22;
bool MediaVersionTooOld(int major, int minor, int patch);
// The alert shown when it is too old.
std::string MediaVersionAlertText();

}  // namespace tam
