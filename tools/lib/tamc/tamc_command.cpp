/*
 * Runs the tamc command from its argument list to its exit status. RunTamc has the arguments
 * parsed, reads the MIDI file, hands its bytes and the parsed choices to MakeMidiSong, writes the
 * resulting file and prints a report; a stage that fails ends the run with a message on the error
 * stream. ParseTamcArguments first gathers raw option texts and file names and checks the values
 * afterwards, so the order in which different options are given does not change the result.
 * Choices that were not given stay as TamcArguments starts them.
 */
#include "tamc/tamc_command.h"

#include <charconv>
#include <cstdio>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "platform/byte_io.h"
#include "song/compile/midi_parts.h"

namespace tam::tools {
namespace {

using ParseResult = Result<TamcArguments>;

constexpr size_t kMaxTextBytes = kSongTextSize - 1;  // the game keeps 63 bytes of each text

// Options that take a value, and the flag options.
const std::set<std::string>& ValueOptions() {
  // Built on first use and kept for the life of the program. An option missing here is refused as
  // unknown, so a new option with a value needs its name here as well as handling in
  // ParseTamcArguments.
  static const std::set<std::string> options = {"--title", "--artist", "--genre", "--maker",
                                                "--level", "--genre-text", "--codes", "--mix",
                                                "--hold-ticks", "--length-ms"};
  return options;
}

// A whole-word integer from `low` to `high`.
std::optional<int64_t> ParseWhole(const std::string& text, int64_t low, int64_t high) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars accepts a minus sign but no plus, so a leading '+' is stepped over here: "+12"
  // gives 12.
  if (first != last && *first == '+') ++first;
  int64_t value = 0;
  auto [end, error] = std::from_chars(first, last, value);
  // Empty text, trailing characters ("12x") and numbers too large for 64 bits all give nullopt,
  // the last through the error code, as does a value outside the caller's bounds.
  if (first == last || error != std::errc() || end != last || value < low || value > high) return std::nullopt;
  return value;
}

// A comma-separated list of whole numbers from `low` to `high`.
std::optional<std::vector<int64_t>> ParseList(const std::string& text, int64_t low, int64_t high) {
  std::vector<int64_t> values;
  size_t begin = 0;
  while (true) {
    const size_t comma = text.find(',', begin);
    // Without another comma, `comma` is npos and the count is clamped to the rest of the text. An
    // empty piece fails in ParseWhole, so "", "1,,2" and "1," are refused: after the comma of
    // "1,", `begin` equals the size, which substr still accepts and answers with an empty string.
    auto value = ParseWhole(text.substr(begin, comma - begin), low, high);
    if (!value) return std::nullopt;
    values.push_back(*value);
    if (comma == std::string::npos) return values;
    begin = comma + 1;
  }
}

std::string NumberError(const std::string& option, const std::string& value, const std::string& wanted) {
  return option + ": '" + value + "' is not " + wanted;
}

}  // namespace

std::string DefaultSongFileName(const std::string& input) {
  const size_t slash = input.rfind('/');
  const size_t dot = input.rfind('.');
  // A dot starts an extension only after the first character of the base name. "songs/a.mid" has
  // its slash at 5 and its dot at 7, past 6, and becomes "songs/a.tam"; "v1.2/tune" and ".mid"
  // keep their whole text and become "v1.2/tune.tam" and ".mid.tam".
  const bool has_extension = dot != std::string::npos && dot > (slash == std::string::npos ? 0 : slash + 1);
  return (has_extension ? input.substr(0, dot) : input) + ".tam";
}

// The limits in this text are written by hand, so a change to a check in ParseTamcArguments, such
// as the level range 1 to 99, has to be repeated here. The raw string ends at the first closing
// parenthesis directly followed by a double quote, so the text must not contain that pair.
std::string TamcUsage() {
  return R"(usage: tamc [--title TEXT] [--artist TEXT] [--genre N] [--maker TEXT] [--level N]
            [--genre-text TEXT] [--ranking --codes A,B,C] [--mix CH[,CH...]]
            [--hold-ticks N] [--length-ms N] INPUT.mid [OUTPUT.tam]

Compiles a Standard MIDI File into a song file (.tam) for the game: the MIDI file itself,
which the game plays, and every part with its notes laid out on the seven lanes. Only the
input is needed: OUTPUT defaults to the input's name with ".tam", and every text, the genre and
the level are made from the file as said below. (The game does the same by itself with the MIDI
files it finds in its song folders.)

Options (a value may also follow the option after '='):
  --title TEXT        song title, 1 to 63 bytes (default: the name of the file's first track,
                      read as UTF-8, Shift_JIS or Latin-1, whichever its texts are; without
                      one, the file name without its extension)
  --artist TEXT       artist, at most 63 bytes (default: the file's copyright notice without
                      a leading (C) or ©, or nothing)
  --genre N           genre 0..9: 0 Pop, 1 New Age, 2 TECHNO, 3 Rock, 4 Soundtrack,
                      5 Game N'Anime, 6 Jazz, 7 CenturyEnd, 8 Classical, 9 Other (default 9)
  --maker TEXT        who made the song, shown as "Made by", at most 63 bytes (default as
                      --artist)
  --level N           difficulty 1..99 (default: computed from the mix part, 1..9, below)
  --genre-text TEXT   a genre text shown instead of the genre's name, at most 63 bytes
  --ranking           mark the song as a ranking song; needs --codes
  --codes A,B,C       the three ranking codes, each -128..127; needs --ranking
  --mix CH[,CH...]    MIDI channels 1..16 whose notes make the mix part
                      (default: the tune, below)
  --hold-ticks N      notes at least N ticks long (768 a quarter note) become hold notes
                      (default 1152, a dotted quarter)
  --length-ms N       the song length in milliseconds (default: the end of the MIDI file,
                      timed with its tempo changes, rounded to whole milliseconds)
  -h, --help          show this text

How the song is made:
  Parts       one per MIDI track and channel that has notes, in track order and then
              channel order, at most 16, in slots 0 upward; the mix part is slot 16. A part keeps
              every note, so that it sounds whole when the game plays it. (The report
              counts MIDI tracks from 0 and channels from 1.)
  Programs    a part's instrument is the last program change on its channel at or before
              its first note (0 when none); channel 10 is drums.
  Notes       start, length, key and velocity come from the MIDI file. A note-on of
              velocity 0 ends a note; overlapping notes of one key end first-in first-out;
              a note never ended lasts to the end of the file.
  Lanes       the scale steps C D E F G A B are lanes 0..6 (the keys DO to SI); a sharp
              shares the lane of the step below (C# with C, D# with D, F# with F, G# with G,
              A# with A) and is shown as a black key.
  Collisions  within a part a lane holds one note at a time: a hold note keeps its lane
              busy for its length, any other note for a 32nd note (96 ticks). A note that
              finds its lane busy (a chord, or a note under a held note) moves to the
              nearest free lane, trying first the direction of its pitch from the note in
              its way. When all seven lanes are busy it stays, and a warning counts it.
  Holds       notes at least --hold-ticks long become hold notes, except drums.
  Colours     each part's notes carry its slot number as their colour code; notes in the
              mix part keep the colour of their own part.
  Drums       channel 10 notes lie on the game's drum lanes (kick, snare, toms, hi-hats,
              cymbals), which the game assigns itself, so a drum part is not laid out
              again (in the mix part its notes are); drum keys outside that table are
              played by the game, never by the player, and stay out of the mix part.
  Tune        the part the mix part plays without --mix, the one most likely to be the
              tune. Drums never are (unless the song has nothing else). Of the other parts
              with enough notes to play through the song (a sixth as many as the busiest of
              them, in a third of the four-beat spans where any of them plays), those whose
              track or instrument name says so are the only choice when there are any: a word
              of the name begins with melody, lead, vocal, voice, solo, tune or theme, in any
              letter case, and none with back, counter, harmon or accomp (the first track's
              name is the title; General MIDI instrument names such as Voice Oohs or Lead 1
              (square) do not count). Of those, the highest line of single notes wins: the
              mean key of its notes, less 12 for a part all in chords (notes that start within
              a 32nd note of each other), a share of 12 for a part partly in chords; the first
              of equals.
  Mix part    the notes of the chosen channels merged by time, their lanes laid out again
              across all of them, every one marked as the player's; the same notes are
              marked in their own parts, so that in mix mode the game leaves them to the
              player.
  Many parts  of more than 16 parts, the 16 with the most notes are kept; a warning says how
              many parts and notes were left out.
  Level       without --level: round(0.65 x N + B / 10 - 10) between 1 and 9, where N is
              the mix part's notes a second from its first note to its last (at least 4 s;
              chords count note by note) and B its beats a minute over that time, timed with
              the tempo changes. The songs that ship with the game (1.35 to 6 notes a second
              in their own mix parts at 87 to 161 beats a minute, levels 1 to 9) come within 1
              of their hand-set levels but one.

Exit status: 0 done, 1 the output could not be written, 2 bad arguments or a MIDI file that
cannot become a song.
)";
}

ParseResult ParseTamcArguments(std::span<const std::string> args) {
  TamcArguments parsed;
  // Help is looked for ahead of the real parse, so it wins over mistakes elsewhere on the line.
  // The scan also sees arguments after "--" and those standing where a value would: "--title -h"
  // asks for help.
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      parsed.help = true;
      return ParseResult::Ok(std::move(parsed));
    }
  }

  std::map<std::string, std::string> values;
  bool ranking = false;
  std::vector<std::string> files;
  bool options_done = false;
  MidiSongChoices& choices = parsed.choices;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // An empty argument and a lone "-" are too short to be options and count as file names, as
    // does everything after "--", which lets a file name begin with '-'.
    if (options_done || arg.size() < 2 || arg[0] != '-') {
      files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    // Only the first '=' splits, so "--title=a=b" has the value "a=b". Without one, `equals` is
    // npos and substr returns the whole argument as the name.
    const size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    if (name == "--ranking") {
      if (equals != std::string::npos) return ParseResult::Fail("--ranking takes no value");
      if (ranking) return ParseResult::Fail("--ranking given twice");
      ranking = true;
      continue;
    }
    if (!ValueOptions().contains(name)) return ParseResult::Fail("unknown option " + name);
    if (values.contains(name)) return ParseResult::Fail(name + " given twice");
    if (equals != std::string::npos) {
      values[name] = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken as the value even if it begins with '-', which "--codes -1,0,5"
      // relies on. Advancing `i` keeps the loop from reading it again as an option or a file.
      values[name] = args[++i];
    } else {
      return ParseResult::Fail(name + " needs a value");
    }
  }

  if (files.empty() || files.size() > 2) {
    return ParseResult::Fail(files.empty() ? "give the input MIDI file (and the output song file, if not "
                                             "the input's name with .tam)"
                                           : "too many files: '" + files[2] + "'");
  }
  parsed.input = files[0];
  parsed.output = files.size() == 2 ? files[1] : DefaultSongFileName(files[0]);
  // A defaulted name is compared too: the single argument "a.tam" gives the output "a.tam" and is
  // refused before anything is read or written.
  if (parsed.output == parsed.input) return ParseResult::Fail("the output would overwrite the input " + files[0]);

  // The pointers lead into `parsed`, so a text found below lands directly in the result. Lengths
  // are counted in bytes, so one UTF-8 character may use up several of the 63.
  const std::pair<const char*, std::optional<std::string>*> texts[] = {
      {"--title", &choices.title}, {"--artist", &choices.artist}, {"--maker", &choices.maker}};
  for (const auto& [option, field] : texts) {
    auto found = values.find(option);
    if (found == values.end()) continue;
    if (found->second.size() > kMaxTextBytes) {
      return ParseResult::Fail(std::string(option) + ": " + std::to_string(found->second.size()) +
                               " bytes; the game keeps at most " + std::to_string(kMaxTextBytes));
    }
    *field = found->second;
  }
  if (auto found = values.find("--genre-text"); found != values.end()) {
    if (found->second.size() > kMaxTextBytes) {
      return ParseResult::Fail("--genre-text: " + std::to_string(found->second.size()) +
                               " bytes; the game keeps at most " + std::to_string(kMaxTextBytes));
    }
    choices.genre_text = found->second;
  }
  // "--title=" is stored as an empty string, not as a missing value, so it has to be caught here.
  // The other texts may be empty.
  if (choices.title && choices.title->empty()) return ParseResult::Fail("--title must not be empty");

  if (values.contains("--genre")) {
    // The upper bound follows the size of kGenreNames, but the 0 to 9 in the message and in the
    // usage text is fixed, so a table of another size needs both changed.
    auto genre = ParseWhole(values["--genre"], 0, static_cast<int64_t>(kGenreNames.size()) - 1);
    if (!genre) return ParseResult::Fail(NumberError("--genre", values["--genre"], "a genre from 0 to 9"));
    choices.genre = static_cast<int16_t>(*genre);
  }
  if (values.contains("--level")) {
    auto level = ParseWhole(values["--level"], 1, 99);
    if (!level) return ParseResult::Fail(NumberError("--level", values["--level"], "a level from 1 to 99"));
    choices.level = static_cast<int16_t>(*level);
  }

  if (ranking != values.contains("--codes")) {
    return ParseResult::Fail(ranking ? "--ranking needs --codes A,B,C" : "--codes needs --ranking");
  }
  if (ranking) {
    // ParseList checks the range of each code but not how many there are, so the count is checked
    // here: "1,2" parses and is still refused.
    auto codes = ParseList(values["--codes"], -128, 127);
    if (!codes || codes->size() != 3) {
      return ParseResult::Fail(NumberError("--codes", values["--codes"], "three codes A,B,C from -128 to 127"));
    }
    choices.ranking_flag = 1;
    for (size_t i = 0; i < 3; ++i) choices.ranking_codes[i] = static_cast<int16_t>((*codes)[i]);
  }

  if (values.contains("--mix")) {
    auto channels = ParseList(values["--mix"], 1, 16);
    if (!channels) return ParseResult::Fail(NumberError("--mix", values["--mix"], "a list of MIDI channels 1..16"));
    // The set drops repeats and sorts, and the channels go from 1-based to 0-based: "10,1,10"
    // becomes 0, 9.
    std::set<int64_t> unique(channels->begin(), channels->end());
    for (int64_t channel : unique) choices.compile.mix_channels.push_back(static_cast<uint8_t>(channel - 1));
  }
  if (values.contains("--hold-ticks")) {
    // ParseWhole works in signed 64 bits, so the largest unsigned 32-bit value can be a bound and
    // the cast below loses nothing. Zero is refused here but allowed for --length-ms.
    auto ticks = ParseWhole(values["--hold-ticks"], 1, UINT32_MAX);
    if (!ticks) return ParseResult::Fail(NumberError("--hold-ticks", values["--hold-ticks"], "a tick count of 1 or more"));
    choices.compile.hold_ticks = static_cast<uint32_t>(*ticks);
  }
  if (values.contains("--length-ms")) {
    auto ms = ParseWhole(values["--length-ms"], 0, UINT32_MAX);
    if (!ms) return ParseResult::Fail(NumberError("--length-ms", values["--length-ms"], "a length in milliseconds"));
    choices.length_ms = static_cast<uint32_t>(*ms);
  }
  return ParseResult::Ok(std::move(parsed));
}

int RunTamc(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  auto parsed = ParseTamcArguments(args);
  if (!parsed) {
    err << "tamc: " << parsed.Error() << "\nTry 'tamc --help'.\n";
    return kTamcBadInput;
  }
  if (parsed->help) {
    out << TamcUsage();
    return kTamcDone;
  }
  const std::string& input = parsed->input;
  auto midi = platform::ReadWholeFile(input, kMaxMidiSongBytes);
  if (!midi) {
    err << "tamc: cannot read " << input << " (missing, unreadable or over 64 MiB)\n";
    return kTamcBadInput;
  }
  std::string reason;
  auto made = MakeMidiSong(*midi, input, parsed->choices, &reason);
  if (!made) {
    err << "tamc: " << input << ": " << reason << "\n";
    return kTamcBadInput;
  }
  // `song` and `info` refer into `made`, which has to stay alive until the report is done.
  // Warnings are printed before the write, so they show even if that fails, and they do not change
  // the exit status.
  const CompiledSong* song = &made->compiled;
  for (const std::string& warning : song->warnings) err << "tamc: warning: " << input << ": " << warning << "\n";

  const TamInfo& info = made->info;
  if (!platform::WriteFileAtomically(parsed->output, made->file)) {
    err << "tamc: cannot write " << parsed->output << "\n";
    return kTamcWriteFailed;
  }

  // The list of parts includes the mix part, so one is taken off: two entries read "1 part and the
  // mix part". The subtraction is unsigned and needs at least one entry.
  out << "tamc: " << parsed->output << ": \"" << info.title << "\", " << song->parts.size() - 1
      << (song->parts.size() == 2 ? " part" : " parts") << " and the mix part, " << info.length_ms << " ms, level "
      << info.level;
  if (!parsed->choices.level) {
    char pace[96];
    std::snprintf(pace, sizeof pace, " (computed: the mix part plays %.2f notes a second at %.0f beats a minute)",
                  made->mix_pace.notes_per_second, made->mix_pace.beats_per_minute);
    out << pace;
  }
  out << "\n";
  for (const PartSummary& part : song->parts) {
    out << "  slot " << part.slot << ": ";
    if (part.slot == kMixSlot) {
      out << "mix part";
    } else {
      // Channels are held from 0 and shown from 1, the numbering --mix takes, so a channel read in
      // the report can be passed to --mix as it stands.
      out << "track " << part.track << " channel " << part.channel + 1;
    }
    // Bit 31 of the program code marks drums and is masked off before printing, so 0x80000000
    // reads "drum kit 0".
    out << ((part.program_code & kDrumProgramBit) ? ", drum kit " : ", program ") << (part.program_code & 0xFF)
        << ", " << part.notes << " notes (" << part.holds << " hold, " << part.player_notes << " player)\n";
  }
  return kTamcDone;
}

}  // namespace tam::tools
