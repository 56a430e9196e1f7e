// Entry point of both editions; TAMBALA_EDITION (0 = 1.0P, 1 = 1.0Easy) is set by the build.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/edition.h"
#include "shell/exit_status.h"
#include "shell/program.h"

#ifndef TAMBALA_EDITION
// A build that does not define the macro makes the 1.0P edition.
#define TAMBALA_EDITION 0
#endif

namespace {

// Only the value 1 selects 1.0Easy; every other number gives 1.0P.
const tam::Edition& ThisEdition() { return TAMBALA_EDITION == 1 ? tam::kEdition10Easy : tam::kEdition10P; }

// The text is a printf format whose one %s takes `program`, so a literal percent sign added here
// must be doubled. The options are listed by hand: a change to the parsing in main needs the same
// change here.
void PrintHelp(const char* program) {
  std::printf(
      "Usage: %s [OPTION]...\n"
      "Tambala, a music game: play one part of a song on seven keys while the program plays\n"
      "the rest of the arrangement.\n"
      "\n"
      "  --fullscreen     run full screen (the default until Alt+Enter switches to a window,\n"
      "                   which the settings keep for the next start)\n"
      "  --windowed       run in a window (Alt+Enter switches to full screen and back)\n"
      "  --help           show this help and exit\n"
      "  --version        show the edition and exit\n"
      "  --play FILE      play the song file FILE (.tam), the Standard MIDI File FILE (.mid,\n"
      "                   .midi, .kar; compiled as the song list does) or the Be-Music\n"
      "                   Script chart FILE (.bms, .bme, .bml, .pms) at once\n"
      "  --part N         with --play of a song or MIDI file: play part N (1, 2, ...) or 'mix'\n"
      "                   (the default); a part alone is practice, never scored\n"
      "  --practice       with --play: a practice play, never scored (the practice board:\n"
      "                   speed F7/F8, loop F9/F10/F11, wait mode F4; see the README)\n"
      "  --midi-input NAME  play on the MIDI keyboard at ALSA sequencer port NAME (kept in\n"
      "                   the settings); 'none' for no MIDI keyboard, '' for the first\n"
      "                   hardware port connected (the default)\n"
      "  --list-midi-inputs  list the ports a MIDI keyboard can be played from, and exit\n"
      "  --calibrate      the options' LATENCY screen alone, then the game ends: START\n"
      "                   or a lane key starts a click, tap a lane key with each of its 16\n"
      "                   beats; the median offset is kept as the latency setting\n"
      "                   (judgement and notes shift by it)\n"
      "\n"
      "For tests and demonstrations:\n"
      "  --headless       no window and no sound device (SDL's dummy drivers)\n"
      "  --test-clock     time moves only while the program waits: exact, fast runs\n"
      "  --autoplay       the game presses the keys itself, each note at its moment (a flawless\n"
      "                   demonstration, never scored)\n"
      "  --script FILE    drive the program from a script of timed actions; one a line:\n"
      "                   wait N | wait-ms N | key NAME | key-down NAME | key-up NAME |\n"
      "                   text WORDS | mouse-move X Y | mouse-down X Y | mouse-up X Y |\n"
      "                   click X Y | pad W L | shot FILE.png | quit |\n"
      "                   controller-attach gamepad NAME |\n"
      "                   controller-attach joystick BUTTONS AXES HATS NAME |\n"
      "                   controller-down N CONTROL | controller-up N CONTROL |\n"
      "                   controller-detach N   (SDL's virtual devices, numbered from 1)\n"
      "  --simulate-pad FILE  a simulated twelve-key music keyboard on the parallel port\n"
      "                   (0x378) plays the key events of FILE, one a line, MS counted from\n"
      "                   start-up: at MS down KEY [VELOCITY] | at MS up KEY | at MS shift |\n"
      "                   at MS unshift | at MS fn escape|enter|left|down|up|right |\n"
      "                   at MS special | at MS byte N   (KEY 0..11, VELOCITY 1..15)\n"
      "\n"
      "The data folder is found beside the program; TAMBALA_DATA names another one.\n"
      "Exit status: 0 after a run (also one ended by SIGTERM, SIGINT or SIGHUP) and when\n"
      "another copy was already running (it is raised), 1 after a fatal error, 2 for bad\n"
      "options, 3 when a scripted shot could not be written.\n",
      program);
}

}  // namespace

// Options are read left to right and a later one overrides an earlier one: "--windowed
// --fullscreen" runs full screen. Those that print and exit act at once, so a bad option before
// --help is reported and one after it is not.
int main(int argc, char** argv) {
  tam::ProgramOptions options;
  options.executable_path = argc > 0 ? argv[0] : "tambala";
  {
    // argv[0] may be a bare name found through PATH, while StartUp derives the program folder from
    // this path, so the link to the running executable is preferred. readlink writes no
    // terminator, hence the byte held back for it; when it fails, argv[0] stays in use.
    char resolved[4096];
    ssize_t n = readlink("/proc/self/exe", resolved, sizeof resolved - 1);
    if (n > 0) {
      resolved[n] = 0;
      options.executable_path = resolved;
    }
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintHelp(argv[0]);
      return 0;
    } else if (arg == "--version") {
      std::printf("Tambala %s\n", ThisEdition().name);
      return 0;
    } else if (arg == "--windowed") {
      options.window_mode = tam::platform::WindowMode::kWindowed;
    } else if (arg == "--fullscreen") {
      options.window_mode = tam::platform::WindowMode::kFullscreen;
    } else if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--test-clock") {
      options.test_clock = true;
    } else if (arg == "--script" && i + 1 < argc) {
      // The increment consumes the value, so "--script --headless" takes "--headless" as the file
      // name. As the last argument an option that needs a value fails the i + 1 < argc test and
      // ends up in the unknown-option branch.
      options.script_path = argv[++i];
    } else if (arg == "--simulate-pad" && i + 1 < argc) {
      options.simulate_pad_path = argv[++i];
    } else if (arg == "--midi-input" && i + 1 < argc) {
      // Giving the option at all makes AddMidiKeyboard replace the saved setting, so an empty name
      // is a choice too, distinct from leaving the option out.
      options.midi_input = argv[++i];
    } else if (arg == "--list-midi-inputs") {
      // Runs ahead of RunProgram, so the list is printed even while another copy is running.
      tam::PrintMidiInputs();
      return 0;
    } else if (arg == "--calibrate") {
      options.calibrate = true;
    } else if (arg == "--autoplay") {
      options.autoplay = true;
    } else if (arg == "--practice") {
      options.practice = true;
    } else if (arg == "--play" && i + 1 < argc) {
      options.play_path = argv[++i];
    } else if (arg == "--part" && i + 1 < argc) {
      const std::string part = argv[++i];
      char* end = nullptr;
      // `end` stops at the first character not read: "3x" leaves it on the x and is refused, as
      // are "0" and "17" by the range. An empty argument passes the `end` test but yields 0, which
      // the range also refuses.
      const long n = std::strtol(part.c_str(), &end, 10);
      if (part == "mix") {
        // Zero stands for no single part: StartCommandLineSong then leaves the song's chosen part
        // as it was loaded. It also undoes an earlier --part on the same line.
        options.play_part = 0;
      } else if (end && *end == 0 && n >= 1 && n <= 16) {
        // Still counted from 1; StartCommandLineSong checks it against the parts the song really
        // has and stores it less one, so part 3 becomes index 2.
        options.play_part = static_cast<int>(n);
      } else {
        std::fprintf(stderr, "%s: --part takes a part number 1..16 or 'mix'\n", argv[0]);
        return tam::kExitBadOptions;
      }
    } else {
      std::fprintf(stderr, "%s: unknown option '%s' (see --help)\n", argv[0], arg.c_str());
      return tam::kExitBadOptions;
    }
  }
  // Tested after the loop so that --practice may come before or after --play.
  if (options.practice && options.play_path.empty()) {
    std::fprintf(stderr, "%s: --practice goes with --play FILE\n", argv[0]);
    return tam::kExitBadOptions;
  }
  if (options.headless) {
    // Must be set before StartUp calls SDL_Init, which reads it; the final 1 replaces a value
    // already in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  // Script and pad files are opened only in there, after the single-instance check, so an
  // unreadable one still ends with the bad-options status.
  return tam::RunProgram(ThisEdition(), options);
}
