// bmsinfo: shows what the game's key-sound library reads from a Be-Music Script chart, for chart
// makers checking their files. Usage: bmsinfo [--seed N] [--header | --times] <chart>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "song/bms/bms_channels.h"
#include "song/bms/key_sound_library.h"

namespace {

// Goes to stdout for --help and to stderr when no chart is named. It also documents the line
// formats and exit codes used below, so a change to a printf or a return value belongs here as
// well.
constexpr const char* kHelp =
    "Usage: bmsinfo [--seed N] [--header | --times] <chart.bms|bme|bml|pms>\n"
    "\n"
    "Prints what the game reads from a Be-Music Script chart, as plain text:\n"
    "  the header values (texts in UTF-8, the encoding decided for the file, tempo in whole\n"
    "  beats per minute, play mode, level, rank, whether key sound files and a MIDI file exist);\n"
    "  the key sounds the events use: 'sound N #WAVxx name -> path (kind)' or '... missing',\n"
    "  where N is the number the events carry and kind is wav, ogg or flac (a missing .wav is\n"
    "  looked for as .ogg and .flac, letter case ignored);\n"
    "  the events sorted by time, one a line: 'TICK CHANNEL VALUE [END]'\n"
    "    TICK     chart ticks from the start, 768 per quarter note (a stop adds none: the\n"
    "             clock stands in it; --times gives the moments)\n"
    "    CHANNEL  1 background sound, 3 tempo change, 11..16, 18, 19 the player's keys; keys\n"
    "             11..16 sit on stage lanes 1, 0, 3, 5, 4, 2 (the turntable is 12, keys 1..5 are\n"
    "             11, 16, 13, 15, 14); a chart with keys 6 and 7 (18, 19) is a seven-key chart:\n"
    "             keys 1..7 on lanes 0..6, the turntable played by the game; the pedal and\n"
    "             player two play as background\n"
    "    VALUE    the key sound number (0: none), or the new tempo on channel 3 (whole beats\n"
    "             per minute; the play follows the exact one)\n"
    "    END      only on long notes: the tick where the note ends\n"
    "\n"
    "Options:\n"
    "  --seed N   seed for #RANDOM (the same seed chooses the same branches)\n"
    "  --header   read the header only, as the song list does\n"
    "  --times    print only the chart's notes as the play screen plays them, one a line:\n"
    "             'MS CC KK [END]'\n"
    "    MS       when the note is due, in milliseconds from the chart's start (three\n"
    "             decimals), by the chart's tempo map: its exact tempos (#BPM, #BPMxx and\n"
    "             channel 03), its stops (the clock stands during them; a note at a stop's\n"
    "             place is due as the stop begins) and its measure lengths\n"
    "    CC       the channel as the chart writes it: 01 for a background sound, 11..19 and\n"
    "             21..29 keys, 51..59 and 61..69 long notes\n"
    "    KK       the key sound's #WAV number as the chart writes it\n"
    "    END      only on long notes: when the note ends, in milliseconds\n"
    "Exit codes: 0 read, 1 bad arguments, 2 the file is not a readable chart.\n";

// Writes a number as the two base-36 digits a chart uses: 46 is 1 * 36 + 10 and gives 1A. The
// remainder on the upper digit keeps the index inside the table for large values, so 1296 wraps to
// 00. The number must not be negative.
std::string DefinitionName(int d) {
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return {digits[(d / 36) % 36], digits[d % 36]};
}

// The notes that sound, by the same tempo map as the play screen (the library's).
void PrintTimes(const tam::KeySoundLibrary& library) {
  const tam::TempoMap& tempo = library.Tempos();
  for (int i = 0; i < library.EventCount(); ++i) {
    // Tempo changes make no sound. Their effect is already in the times that the tempo map
    // returns.
    if (library.EventChannel(i) == tam::bms::kTempoChannel) continue;
    const int definition = library.EventDefinition(i);
    // Microseconds to milliseconds. Dividing by 1000.0 keeps the fraction for the three decimals:
    // 1500500 prints as 1500.500.
    const double due = tempo.MicrosAt(library.EventTime(i)) / 1000.0;
    // The chart's channel is a base-36 number as well, so 37 prints as 11, the way the chart
    // spells it.
    std::printf("%.3f %s %s", due, DefinitionName(library.EventChartChannel(i)).c_str(), DefinitionName(definition).c_str());
    // An end equal to the start marks a short note, which gets no END column.
    if (library.EventEndTime(i) != library.EventTime(i)) std::printf(" %.3f", tempo.MicrosAt(library.EventEndTime(i)) / 1000.0);
    std::printf("\n");
  }
}

// Takes the negative result of ReadHeader or Open. Codes without a text of their own get the
// general message.
const char* ReadError(int result) {
  switch (static_cast<tam::ChartReadResult>(result)) {
    case tam::ChartReadResult::kTooLarge: return "the file is too large for a chart";
    case tam::ChartReadResult::kNotAChart: return "no chart commands in the file";
    default: return "cannot read the file";
  }
}

}  // namespace

// Reads the arguments, then the chart, then prints in one of three forms: times alone, header
// alone, or header, key sounds and events. Messages about errors go to stderr, so stdout carries
// nothing but the requested text.
int main(int argc, char** argv) {
  std::string path;
  bool header_only = false;
  bool times = false;
  bool seeded = false;
  unsigned long seed = 0;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (!std::strcmp(argv[i], "--header")) {
      header_only = true;
    } else if (!std::strcmp(argv[i], "--times")) {
      // As the last argument, --seed has no value and fails this test. It then drops to the branch
      // for unexpected arguments because of its dash.
      times = true;
    } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
      char* end = nullptr;
      // Steps over the value as well, so the loop does not take it for the chart's path.
      seed = std::strtoul(argv[++i], &end, 10);
      // strtoul stops at the first character that does not fit: 12x leaves end on the x and is
      // refused.
      if (!end || *end) {
        std::fprintf(stderr, "bmsinfo: --seed needs a number\n");
        return 1;
      }
      // Needed beside the value itself, because --seed 0 is a valid choice and differs from giving
      // no seed.
      seeded = true;
    } else if (argv[i][0] == '-' || !path.empty()) {
      // Reached by an unknown option and by a second path. A chart whose name starts with a dash
      // has to be given as ./-name.
      std::fprintf(stderr, "bmsinfo: unexpected argument '%s' (see --help)\n", argv[i]);
      return 1;
    } else {
      path = argv[i];
    }
  }
  if (path.empty()) {
    std::fputs(kHelp, stderr);
    return 1;
  }
  // Tested after the loop, so the two options exclude each other in either order.
  if (header_only && times) {
    std::fprintf(stderr, "bmsinfo: --header and --times exclude each other (see --help)\n");
    return 1;
  }

  tam::KeySoundLibrary library;
  // The seed has to be in place before the chart is read, as it decides the #RANDOM branches. The
  // cast keeps the low 32 bits.
  if (seeded) library.SeedRandom(static_cast<uint32_t>(seed));
  library.Reset();
  const int result = header_only ? library.ReadHeader(path) : library.Open(path);
  // Negative results are errors; zero and above count as read.
  if (result < 0) {
    std::fprintf(stderr, "bmsinfo: %s: %s\n", path.c_str(), ReadError(result));
    return 2;
  }

  // Leaves before the header is printed, so the output holds note lines and nothing else.
  if (times) {
    PrintTimes(library);
    return 0;
  }

  const tam::bms::BmsHeader& h = library.Header();
  std::printf("file: %s\nencoding: %s\n", path.c_str(), library.Encoding().c_str());
  std::printf("title: %s\nsubtitle: %s\ngenre: %s\nartist: %s\nsubartist: %s\n",
              library.Title().c_str(), library.Subtitle().c_str(), library.Genre().c_str(),
              library.Artist().c_str(), library.SubArtist().c_str());
  // Shows the tempo twice: in whole beats per minute as the library reports it, and the #BPM value
  // with its fraction.
  std::printf("tempo: %d (#BPM %g)\nplay mode: %d\nlevel: %d\nrank: %d\ndifficulty: %d\n",
              library.Tempo(), h.bpm, library.PlayMode(), library.Level(),
              library.FurtherNumber(), h.difficulty);
  // An lnobj of 0 means none and prints a dash. The temporary string behind c_str() lives until
  // the printf call has ended.
  std::printf("total: %g\nlnobj: %s\nlntype: %d\nstagefile: %s\nmidifile: %s\n", h.total,
              h.lnobj ? DefinitionName(h.lnobj).c_str() : "-", h.lntype, h.stage_file.c_str(),
              h.midi_file.c_str());
  std::printf("has key sound files: %d\nhas midi: %d\n", library.IsWAV(), library.IsMIDI());
  if (library.SkippedLines() > 0) std::printf("skipped lines: %zu\n", library.SkippedLines());
  // After ReadHeader there are no key sounds or events to list, so --header ends here.
  if (header_only) return 0;

  const auto& sounds = library.KeySounds();
  // Entry 0 stands for no sound and is not counted. The test for an empty list matters because 0 -
  // 1 would wrap to a huge unsigned number.
  const size_t count = sounds.empty() ? 0 : sounds.size() - 1;
  std::printf("key sounds: %zu\n", count);
  // Starts at 1, so that n is the same number the events carry in their VALUE column.
  for (size_t n = 1; n < sounds.size(); ++n) {
    const auto& sound = sounds[n];
    if (sound.found.kind == tam::bms::SoundKind::kMissing) {
      std::printf("sound %zu #WAV%s %s missing\n", n, DefinitionName(sound.definition).c_str(),
                  sound.name.c_str());
    } else {
      std::printf("sound %zu #WAV%s %s -> %s (%s)\n", n, DefinitionName(sound.definition).c_str(),
                  sound.name.c_str(), sound.found.path.c_str(), SoundKindName(sound.found.kind));
    }
  }
  std::printf("events: %d\n", library.EventCount());
  for (int i = 0; i < library.EventCount(); ++i) {
    // Long notes alone have an end that differs from their start. Unlike PrintTimes, this list is
    // in chart ticks and includes the tempo changes.
    if (library.EventEndTime(i) != library.EventTime(i)) {
      std::printf("%d %d %d %d\n", library.EventTime(i), library.EventChannel(i),
                  library.EventValue(i), library.EventEndTime(i));
    } else {
      std::printf("%d %d %d\n", library.EventTime(i), library.EventChannel(i),
                  library.EventValue(i));
    }
  }
  return 0;
}
