// musicgen: renders a composition source through FluidSynth into a 16-bit stereo WAV file.
//
//   musicgen --out FILE.wav [--soundfont FILE.sf2] COMPOSITION
//
// Without --soundfont the General MIDI soundfonts of Debian's packages are looked for.
// Exit codes: 0 done, 1 rendering or writing failed, 2 bad arguments or a bad composition.
#include <cstdio>
#include <string>

#include "audio/composition.h"
#include "audio/music_render.h"
#include "audio/soundfont_locator.h"
#include "audio/wav_writer.h"
#include "common/text_lines.h"

namespace {

// Turns one composition into one WAV file in a single pass: arguments, composition, soundfont,
// rendering, writing, then a report line on stdout. Each stage's result is tested before it is
// used, and the first failure prints to stderr and ends the run. Failures up to loading the
// composition answer kBadInput, later ones 1. The composition is loaded before a soundfont is
// looked for, so a bad composition is reported even where no soundfont is installed.
constexpr int kBadInput = 2;

void PrintUsage(FILE* to) {
  std::fputs(
      "usage: musicgen --out FILE.wav [--soundfont FILE.sf2] COMPOSITION\n"
      "Renders the composition at 44100 Hz, 16-bit stereo, at its level: a gated RMS of -23 dBFS\n"
      "(or its 'level'), never a sample above -1 dBFS (or its 'peak'). A looping composition's\n"
      "ring-out is mixed into its start so that the file loops seamlessly.\n",
      to);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out_path;
  std::string soundfont;
  std::string source_path;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Acts as soon as it is reached, so a bad argument earlier on the line still wins over --help.
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      return 0;
    } else if (arg == "--out" && i + 1 < argc) {
      out_path = argv[++i];
    } else if (arg == "--soundfont" && i + 1 < argc) {
      soundfont = argv[++i];
    } else if (!arg.starts_with("--") && source_path.empty()) {
      // Only a leading "--" marks an option, so "-x" is taken as the composition's path.
      source_path = arg;
    } else {
      // Also reached by a second composition and by an option without its value: for a final
      // "--out", i + 1 equals argc.
      std::fprintf(stderr, "musicgen: bad argument %s\n", arg.c_str());
      PrintUsage(stderr);
      return kBadInput;
    }
  }
  if (out_path.empty() || source_path.empty()) {
    PrintUsage(stderr);
    return kBadInput;
  }
  auto song = tam::tools::LoadCompositionFile(source_path);
  if (!song) {
    std::fprintf(stderr, "musicgen: %s\n", song.Error().c_str());
    return kBadInput;
  }
  // A soundfont given by option is the only candidate, with no fall back to the default paths.
  auto found = tam::tools::FindSoundfont(soundfont.empty() ? tam::tools::DefaultSoundfontPaths()
                                                           : std::vector<std::string>{soundfont});
  if (!found) {
    std::fprintf(stderr, "musicgen: %s\n", found.Error().c_str());
    return 1;
  }
  auto music = tam::tools::RenderComposition(*song, *found);
  if (!music) {
    std::fprintf(stderr, "musicgen: %s: %s\n", source_path.c_str(), music.Error().c_str());
    return 1;
  }
  // The output path is first used here, so an earlier failure leaves an existing file as it was.
  if (auto done = tam::tools::WriteWav16(out_path, music->audio); !done) {
    std::fprintf(stderr, "musicgen: %s\n", done.Error().c_str());
    return 1;
  }
  // The levels are measured on the audio in memory, not read back from the file.
  std::printf(
      "musicgen: %s: %.2f s (ring-out %.2f s %s), peak %.2f dBFS, RMS %.2f dBFS (gated %.2f), "
      "gain %+.1f dB, soundfont %s\n",
      out_path.c_str(), music->audio.Seconds(), music->tail_seconds,
      song->loop ? "mixed into the start" : "appended",
      tam::tools::ToDecibels(tam::tools::PeakLevel(music->audio)),
      tam::tools::ToDecibels(tam::tools::RmsLevel(music->audio)),
      tam::tools::ToDecibels(tam::tools::GatedRmsLevel(music->audio)), music->gain_db, found->c_str());
  return 0;
}
