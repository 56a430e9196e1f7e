// midigen: turns a composition source into a Standard MIDI File (format 1, 768 ticks a
// quarter note) for the song compiler.
//
//   midigen --out FILE.mid [--title TEXT] [--copyright TEXT] COMPOSITION
//
// Exit codes: 0 done, 1 writing failed, 2 bad arguments or a bad composition.
#include <cstdio>
#include <string>

#include "audio/composition.h"
#include "audio/composition_events.h"
#include "audio/composition_smf.h"
#include "common/text_lines.h"
#include "platform/byte_io.h"

namespace {

// Turns one composition file into MIDI bytes in memory and then saves them. The argument loop
// fills two paths and the optional texts; the loaded song goes to the converter with those texts,
// and the resulting bytes go to the writer. Each step runs only when the one before it succeeded,
// so a bad composition ends the program before the output path is touched.
constexpr int kBadInput = 2;

void PrintUsage(FILE* to) {
  std::fputs(
      "usage: midigen --out FILE.mid [--title TEXT] [--copyright TEXT] COMPOSITION\n"
      "Writes the composition as a Standard MIDI File: format 1, 768 ticks a quarter note, a\n"
      "first track with the song's title as its name and its copyright notice (when given),\n"
      "the meter and the tempo map, then one track per composition track with its name,\n"
      "program, volume, pan, reverb and chorus, and its notes.\n",
      to);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out_path;
  std::string source_path;
  tam::tools::SmfSongTexts texts;
  // An option takes the next argument whatever it looks like, and ++i steps over that value; when
  // an option is repeated, the last value wins. An option that comes last has no value and drops
  // through to the error branch.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      return 0;
    } else if (arg == "--out" && i + 1 < argc) {
      out_path = argv[++i];
    } else if (arg == "--title" && i + 1 < argc) {
      texts.title = argv[++i];
    } else if (arg == "--copyright" && i + 1 < argc) {
      texts.copyright = argv[++i];
    } else if (!arg.starts_with("-") && source_path.empty()) {
      // A second bare argument finds source_path filled and is refused.
      source_path = arg;
    } else {
      std::fprintf(stderr, "midigen: bad argument %s\n", arg.c_str());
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
    std::fprintf(stderr, "midigen: %s\n", song.Error().c_str());
    return kBadInput;
  }
  auto bytes = tam::tools::CompositionToSmf(*song, texts);
  if (!bytes) {
    std::fprintf(stderr, "midigen: %s: %s\n", source_path.c_str(), bytes.Error().c_str());
    return kBadInput;
  }
  if (!tam::platform::WriteFileAtomically(out_path, *bytes)) {
    std::fprintf(stderr, "midigen: cannot write %s\n", out_path.c_str());
    return 1;
  }
  auto events = tam::tools::ExpandComposition(*song);
  // The added 1 stands for the leading track with the title and tempo map, so 3 composition tracks
  // are reported as 4.
  std::printf("midigen: %s: %zu tracks, %zu tempo changes, %.2f s, %zu bytes\n", out_path.c_str(),
              song->tracks.size() + 1, song->tempo_changes.size(),
              tam::tools::TickToSeconds(*song, events->length), bytes->size());
  return 0;
}
