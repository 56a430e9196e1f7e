/*
 * Turns the text of a composition into a Composition, or into a single error tied to a file and
 * line. The text is cut into numbered lines of words, and a line-driven parser takes them one by
 * one: it is either at top level, inside an open pattern or inside an open section, and that state
 * decides how a line is read. Names are resolved to vector indices as they are met, so tracks and
 * patterns have to precede the sections that use them, and sections the play lines that list them.
 * Section tempos become a tempo map at the very end, once the playing order is known.
 */
#include "audio/composition.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "audio/note_names.h"
#include "common/text_lines.h"

namespace tam::tools {
namespace {

// 1920 ticks. Units down to a 64th divide it evenly (1920 / 64 = 30), and the dotted (45) and
// triplet (20) forms of that smallest unit are still whole, so no duration is rounded.
constexpr int kWholeTicks = kTicksPerQuarter * 4;

// General MIDI percussion keys by the short names compositions use.
const std::map<std::string, int, std::less<>>& DrumNames() {
  // Built on the first call and shared after that. The transparent comparator std::less<> lets
  // ParseKey search with a string_view without building a std::string.
  static const std::map<std::string, int, std::less<>> names = {
      {"kick2", 35},    {"kick", 36},     {"rim", 37},       {"snare", 38},    {"clap", 39},
      {"snare2", 40},   {"tomfloor", 41}, {"hat", 42},       {"tomfloor2", 43}, {"pedal", 44},
      {"tomlo", 45},    {"ohat", 46},     {"tommid", 47},    {"tommid2", 48},  {"crash", 49},
      {"tomhi", 50},    {"ride", 51},     {"china", 52},     {"bell", 53},     {"tamb", 54},
      {"splash", 55},   {"cowbell", 56},  {"crash2", 57},    {"vibraslap", 58}, {"ride2", 59},
      {"bongohi", 60},  {"bongolo", 61},  {"congamute", 62}, {"congahi", 63},  {"congalo", 64},
      {"timbhi", 65},   {"timblo", 66},   {"agogohi", 67},   {"agogolo", 68},  {"cabasa", 69},
      {"shaker", 70},   {"claves", 75},   {"woodhi", 76},    {"woodlo", 77},   {"trianglemute", 80},
      {"triangle", 81},
  };
  return names;
}

}  // namespace

std::string DrumName(int key) {
  // The map is ordered by name, so the reverse lookup has to scan it. Each key number is listed
  // under one name, which makes the first match the sole one; keep it so when adding names.
  for (const auto& [name, number] : DrumNames())
    if (number == key) return name;
  return {};
}

namespace {

// The source's lines split into words, as SplitSourceLines does, except that '#' starts a
// comment only at the start of a word, so that sharps (F#3) stay notes.
std::vector<SourceLine> CompositionLines(std::string_view text) {
  // Blank and comment-only lines are counted but not returned. The parser relies on both: the
  // numbers match the source, and a returned line has at least one word, so words[0] can be read
  // without a check.
  std::vector<SourceLine> lines;
  int number = 1;
  SourceLine current{number, {}};
  std::string word;
  bool in_comment = false;
  auto end_word = [&] {
    // The string is moved out, which leaves its content unspecified, hence the clear() that
    // follows before it is filled again.
    if (!word.empty()) current.words.push_back(std::move(word));
    word.clear();
  };
  for (char c : text) {
    // Tested ahead of the comment state, since the newline is what ends a comment.
    if (c == '\n') {
      end_word();
      if (!current.words.empty()) lines.push_back(std::move(current));
      current = SourceLine{++number, {}};
      in_comment = false;
    } else if (in_comment) {
      // '\r' is among the separators below, so text with CRLF line ends gives the same words as
      // text with plain newlines.
      continue;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      end_word();
    } else if (c == '#' && word.empty()) {
      in_comment = true;
    } else {
      word.push_back(c);
    }
  }
  // The last line may lack a newline, so its word and line are flushed here as the loop would have
  // done.
  end_word();
  if (!current.words.empty()) lines.push_back(std::move(current));
  return lines;
}

bool IsName(std::string_view text) {
  // The casts to unsigned char matter: the <cctype> functions are undefined for negative char
  // values, which bytes above 127 can be. Because '+', '-', '*' and ':' are not allowed in names,
  // ParseItem can cut a word at those signs without splitting a name.
  if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
  return std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// A key from a note name, a drum name or "n<number>".
std::optional<int> ParseKey(std::string_view text) {
  // The order sets precedence: a word that reads as a note is a note, then drum names are tried,
  // and the numeric form comes last, so a drum name that begins with 'n' would still be found.
  if (auto key = ParseNoteName(text)) return key;
  const auto& drums = DrumNames();
  if (auto it = drums.find(text); it != drums.end()) return it->second;
  if (text.size() > 1 && text[0] == 'n') {
    auto number = ParseInteger(text.substr(1));
    if (number && *number >= 0 && *number <= 127) return *number;
  }
  return std::nullopt;
}

// ":4", ":8.", ":8t", ":2+8" without the colon -> ticks.
std::optional<int> ParseDuration(std::string_view text) {
  // Each part between '+' signs has its own unit and modifier, and the parts add up: "8." is 240 *
  // 3 / 2 = 360, "8t" is 240 * 2 / 3 = 160, and "2+8" is 960 + 240 = 1200.
  int total = 0;
  size_t start = 0;
  // The comparison is <= so that a trailing '+' still yields an empty part to be judged. With <,
  // "8+" would end the loop early and pass as a plain "8".
  while (start <= text.size()) {
    size_t end = text.find('+', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(start, end - start);
    char modifier = 0;
    if (!part.empty() && (part.back() == '.' || part.back() == 't')) {
      modifier = part.back();
      part.remove_suffix(1);
    }
    auto unit = ParseInteger(part);
    if (!unit || (*unit != 1 && *unit != 2 && *unit != 4 && *unit != 8 && *unit != 16 &&
                  *unit != 32 && *unit != 64)) {
      return std::nullopt;
    }
    int ticks = kWholeTicks / *unit;
    if (modifier == '.') ticks = ticks * 3 / 2;
    if (modifier == 't') ticks = ticks * 2 / 3;
    total += ticks;
    if (end == text.size()) break;
    start = end + 1;
  }
  return total;
}

// Splits pattern words so that "(", "[" stand alone and ")"/"]" start a token that keeps its
// suffix: "[C4" -> "[", "C4";  "G4]:4@80" -> "G4", "]:4@80";  "E5)*2" -> "E5", ")*2".
std::vector<std::string> PatternTokens(const std::vector<std::string>& words) {
  // Tokens are never empty, which lets PatternToken and Play look at token[0] directly. '|' is not
  // split off, so a bar line has to be a word of its own.
  std::vector<std::string> tokens;
  for (const auto& word : words) {
    std::string current;
    for (char c : word) {
      if (c == '(' || c == '[') {
        if (!current.empty()) tokens.push_back(current);
        tokens.emplace_back(1, c);
        current.clear();
      } else if (c == ')' || c == ']') {
        if (!current.empty()) tokens.push_back(current);
        // The closing bracket stays in `current` so that the characters after it join the same
        // token, up to the next bracket or the end of the word.
        current.assign(1, c);
      } else {
        current.push_back(c);
      }
    }
    if (!current.empty()) tokens.push_back(current);
  }
  return tokens;
}

std::string BeatsText(int ticks) {
  // Counts quarter notes whatever the meter's unit is: 1200 ticks read "2 240/480 beats".
  const int whole = ticks / kTicksPerQuarter;
  const int rest = ticks % kTicksPerQuarter;
  std::string text = std::to_string(whole);
  if (rest != 0) text += " " + std::to_string(rest) + "/" + std::to_string(kTicksPerQuarter);
  return text + " beats";
}

// "NAME", "NAME*3", "NAME+5", "NAME-2*4" -> name, transpose, count.
struct Item {
  std::string name;
  int transpose = 0;
  int count = 1;
};
std::optional<Item> ParseItem(std::string_view text, bool transposable) {
  Item item;
  // The count is cut off first because it stands last. "NAME-2*4" gives count 4 and leaves
  // "NAME-2", from which the shift -2 and then the name are taken.
  if (size_t star = text.find('*'); star != std::string_view::npos) {
    auto count = ParseInteger(text.substr(star + 1));
    if (!count || *count < 1 || *count > 256) return std::nullopt;
    item.count = *count;
    text = text.substr(0, star);
  }
  // When transposition is not allowed the sign stays in the text, and IsName then rejects the
  // word; this is how "A+5" fails in a play line.
  if (transposable) {
    if (size_t sign = text.find_first_of("+-"); sign != std::string_view::npos) {
      // A '+' is skipped before the number is read, while a '-' is kept as part of it.
      auto shift = ParseInteger(text.substr(sign + (text[sign] == '+' ? 1 : 0)));
      if (!shift || *shift < -48 || *shift > 48) return std::nullopt;
      item.transpose = *shift;
      text = text.substr(0, sign);
    }
  }
  if (!IsName(text)) return std::nullopt;
  item.name = std::string(text);
  return item;
}

// Parses one source per object: Parse moves the finished song out, and the block and song state is
// not reset for a second call. Methods that handle a line return an empty string for success or a
// message without position, to which Parse adds the file and line.
class CompositionParser {
 public:
  explicit CompositionParser(std::string_view file) : file_(file) {}

  Result<Composition> Parse(std::string_view text) {
    for (const auto& line : CompositionLines(text)) {
      line_ = line.number;
      std::string error = Line(line.words);
      // The first error ends the parse, so the methods below may leave half-updated state behind
      // when they fail.
      if (!error.empty()) return Result<Composition>::Fail(SourceError(file_, line_, error));
    }
    std::string error;
    // An unclosed block is reported at the line that opened it, since block_line_ stands still
    // while a block is open. For a missing play line it is the last line read at top level.
    if (pattern_) error = "pattern " + pattern_->name + " has no 'end'";
    else if (section_) error = "section " + section_->name + " has no 'end'";
    else if (song_.play.empty()) error = "no 'play' line";
    if (!error.empty()) return Result<Composition>::Fail(SourceError(file_, block_line_, error));
    // Has to come after the last line: it needs the complete playing order and the final section
    // lengths.
    LayOutTempo();
    return Result<Composition>::Ok(std::move(song_));
  }

 private:
  std::string Line(const std::vector<std::string>& words) {
    const std::string& head = words[0];
    const std::vector<std::string> args(words.begin() + 1, words.end());
    // An open block takes the line before directives are looked at. So a pattern and a section are
    // never open together, and a word like "track" inside a pattern is read as a token and not as
    // a directive.
    if (pattern_) return head == "end" ? EndPattern() : PatternLine(words);
    if (section_) return head == "end" ? EndSection() : SectionLine(words);
    block_line_ = line_;
    if (head == "tempo") return Tempo(args);
    if (head == "meter") return Meter(args);
    if (head == "swing") return Swing(args);
    if (head == "reverb") return Reverb(args);
    if (head == "chorus") return Chorus(args);
    if (head == "level") return Level(args);
    if (head == "peak") return Peak(args);
    if (head == "loop") return Loop(args);
    if (head == "track") return Track(args);
    if (head == "pattern") return BeginPattern(args);
    if (head == "section") return BeginSection(args);
    if (head == "play") return Play(args);
    if (head == "end") return "'end' without 'pattern' or 'section'";
    return "unknown directive '" + head + "'";
  }

  // The heading values can only be set before the first track, so that every part of the
  // music sees the same meter.
  std::string Heading(const char* name) {
    // Bar checks in patterns use the meter at the time they are read, so a later change would make
    // earlier checks wrong. Sections need no test here, because a finished one requires a track
    // and a pattern. Tempo and meter are the callers; the other settings can stand anywhere at top
    // level.
    if (!song_.tracks.empty() || !song_.patterns.empty()) {
      return std::string("'") + name + "' belongs before the tracks and patterns";
    }
    return {};
  }

  static std::optional<double> TempoValue(const std::string& word) {
    auto v = ParseNumber(word);
    // The lower bound also keeps 0 free to mean "not set" in Section::tempo and
    // Section::tempo_end.
    if (!v || *v < 20 || *v > 300) return std::nullopt;
    return v;
  }

  std::string Tempo(const std::vector<std::string>& args) {
    if (auto e = Heading("tempo"); !e.empty()) return e;
    auto v = args.size() == 1 ? TempoValue(args[0]) : std::nullopt;
    if (!v) return "tempo takes one number, 20..300 quarter notes a minute";
    song_.tempo = *v;
    return {};
  }

  // "tempo N" or "tempo N M" inside a section.
  std::string SectionTempo(const std::vector<std::string>& args) {
    if (section_->tempo != 0.0) return "section " + section_->name + " has two tempo lines";
    // A second word that is present but invalid must be an error and not a missing glide, which is
    // why the argument count is tested again below.
    auto from = !args.empty() && args.size() <= 2 ? TempoValue(args[0]) : std::nullopt;
    auto to = args.size() == 2 ? TempoValue(args[1]) : std::nullopt;
    if (!from || (args.size() == 2 && !to)) {
      return "a section's tempo takes one number, or two to glide from one to the other, "
             "20..300 quarter notes a minute";
    }
    section_->tempo = *from;
    section_->tempo_end = to ? *to : 0.0;
    return {};
  }

  // Walks the play order and turns the sections' tempo lines into tempo changes; a glide
  // takes one step a beat, reaching its end value on the section's last beat.
  void LayOutTempo() {
    // The tempo in force while walking. A section without a tempo line keeps what the section
    // before it ended with, not the song's opening tempo.
    double current = song_.tempo;
    auto change = [&](int64_t tick, double bpm) {
      // Skipping equal values keeps each entry different from the tempo before it, as the
      // tempo_changes field promises.
      if (bpm == current) return;
      if (!song_.tempo_changes.empty() && song_.tempo_changes.back().tick == tick) {
        song_.tempo_changes.back().bpm = bpm;
      } else {
        song_.tempo_changes.push_back({tick, bpm});
      }
      current = bpm;
    };
    int64_t start = 0;
    const int beat = song_.BeatTicks();
    // Repeats are already expanded in `play`, so a section played twice gets its changes twice,
    // each at its own start tick.
    for (int index : song_.play) {
      const Section& section = song_.sections[index];
      if (section.tempo != 0.0 && section.tempo_end == 0.0) change(start, section.tempo);
      if (section.tempo != 0.0 && section.tempo_end != 0.0) {
        // Divides evenly, because sections are built from whole-bar patterns and a bar is a whole
        // number of beats.
        const int beats = section.length / beat;
        for (int i = 0; i < beats; ++i) {
          // One bar of 4/4 with "tempo 90 120" has 4 beats and shares 0, 1/3, 2/3 and 1, giving
          // 90, 100, 110 and 120 at ticks 0, 480, 960 and 1440 from the start. Dividing by beats -
          // 1 puts the end value on the last beat; the test avoids dividing by zero when there is
          // a single beat.
          const double share = beats > 1 ? static_cast<double>(i) / (beats - 1) : 0.0;
          change(start + static_cast<int64_t>(i) * beat,
                 section.tempo + (section.tempo_end - section.tempo) * share);
        }
      }
      start += section.length;
    }
  }

  std::string Meter(const std::vector<std::string>& args) {
    if (auto e = Heading("meter"); !e.empty()) return e;
    const size_t slash = args.size() == 1 ? args[0].find('/') : std::string::npos;
    if (slash == std::string::npos) return "meter takes BEATS/UNIT, such as 4/4";
    auto beats = ParseInteger(std::string_view(args[0]).substr(0, slash));
    auto unit = ParseInteger(std::string_view(args[0]).substr(slash + 1));
    if (!beats || *beats < 1 || *beats > 16) return "meter: 1..16 beats a bar";
    // Each permitted unit divides a whole note's 1920 ticks, so BeatTicks and BarTicks are exact:
    // 6/8 gives beats of 240 and bars of 1440.
    if (!unit || (*unit != 2 && *unit != 4 && *unit != 8 && *unit != 16)) return "meter: unit 2, 4, 8 or 16";
    song_.beats_per_bar = *beats;
    song_.beat_unit = *unit;
    return {};
  }

  std::string Swing(const std::vector<std::string>& args) {
    auto share = !args.empty() && args.size() <= 2 ? ParseNumber(args[0]) : std::nullopt;
    if (!share || *share < 0.5 || *share > 0.75) return "swing takes a share 0.5..0.75 and optionally 8 or 16";
    // A line without a unit means eighths, even if an earlier swing line chose sixteenths.
    int unit = 8;
    if (args.size() == 2) {
      auto u = ParseInteger(args[1]);
      if (!u || (*u != 8 && *u != 16)) return "swing unit must be 8 or 16";
      unit = *u;
    }
    song_.swing = *share;
    song_.swing_unit = unit;
    return {};
  }

  // Reads KEY=VALUE words into numbers with inclusive ranges.
  struct NumberKey {
    const char* name;
    // Points into the caller's variable, which Numbers overwrites when the key occurs and leaves
    // alone otherwise. Whatever the caller stored there beforehand is therefore the default.
    double* field;
    double min;
    double max;
  };
  std::string Numbers(const std::vector<std::string>& args, std::initializer_list<NumberKey> keys) {
    // Values are stored as they are read, so a key given twice ends with its last value.
    for (const auto& arg : args) {
      auto kv = SplitKeyValue(arg);
      if (!kv) return "expected key=value, found '" + arg + "'";
      const NumberKey* key = nullptr;
      for (const auto& k : keys) {
        if (kv->key == k.name) key = &k;
      }
      if (!key) return "unknown key '" + kv->key + "'";
      auto v = ParseNumber(kv->value);
      if (!v || *v < key->min || *v > key->max) {
        return "'" + kv->key + "' must be a number " + Short(key->min) + ".." + Short(key->max);
      }
      *key->field = *v;
    }
    return {};
  }

  static std::string Short(double v) {
    // std::to_string writes six decimals: "0.050000" becomes "0.05", and "100.000000" becomes
    // "100." and then "100". The decimal point stops the trimming before it can reach the zeros of
    // the whole part.
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  }

  std::string Reverb(const std::vector<std::string>& args) {
    ReverbSettings& r = song_.reverb;
    return Numbers(args, {{"room", &r.room, 0, 1}, {"damp", &r.damp, 0, 1}, {"width", &r.width, 0, 100},
                          {"level", &r.level, 0, 1}});
  }

  std::string Chorus(const std::vector<std::string>& args) {
    ChorusSettings& c = song_.chorus;
    // Numbers writes doubles, so the integer field goes through a local that starts with the
    // present count and keeps it when the key is left out.
    double voices = c.voices;
    std::string error = Numbers(args, {{"level", &c.level, 0, 10}, {"depth", &c.depth, 0, 256},
                                       {"speed", &c.speed, 0.1, 5}, {"voices", &voices, 1, 99}});
    c.voices = static_cast<int>(voices);
    // The line itself switches the chorus on, even when it has no keys.
    c.enabled = true;
    return error;
  }

  std::string Level(const std::vector<std::string>& args) {
    auto v = args.size() == 1 ? ParseNumber(args[0]) : std::nullopt;
    if (!v || *v < -60 || *v > -3) return "level takes one RMS level, -60..-3 dBFS";
    song_.level_db = *v;
    return {};
  }

  std::string Peak(const std::vector<std::string>& args) {
    auto v = args.size() == 1 ? ParseNumber(args[0]) : std::nullopt;
    if (!v || *v < -40 || *v > 0) return "peak takes one level, -40..0 dBFS";
    song_.peak_db = *v;
    return {};
  }

  std::string Loop(const std::vector<std::string>& args) {
    if (args.size() != 1 || (args[0] != "yes" && args[0] != "no")) return "loop takes yes or no";
    song_.loop = args[0] == "yes";
    return {};
  }

  std::string Track(const std::vector<std::string>& args) {
    if (args.empty() || !IsName(args[0])) return "'track' needs a name";
    // SectionLine tests for "tempo" before it looks up tracks, so a track of that name could never
    // be used.
    if (args[0] == "tempo") return "'tempo' cannot name a track: inside a section it sets the tempo";
    if (FindTrack(args[0]) >= 0) return "track " + args[0] + " is defined twice";
    CompositionTrack t;
    t.name = args[0];
    t.line = line_;
    // Channel and program start at 0, which lies below their permitted range and so marks them as
    // not given. The integer settings pass through doubles because Numbers stores those; pan and
    // gate are doubles already and are written straight into the track.
    double channel = 0, program = 0, bank = 0, volume = t.volume, reverb = t.reverb, chorus = t.chorus,
           transpose = 0;
    std::string error = Numbers(
        std::vector<std::string>(args.begin() + 1, args.end()),
        {{"channel", &channel, 1, 16}, {"program", &program, 1, 128}, {"bank", &bank, 0, 16383},
         {"volume", &volume, 0, 127}, {"pan", &t.pan, -1, 1}, {"reverb", &reverb, 0, 127},
         {"chorus", &chorus, 0, 127}, {"gate", &t.gate, 0.05, 1}, {"transpose", &transpose, -48, 48}});
    if (!error.empty()) return error;
    auto whole = [](double v) { return v == static_cast<int>(v); };
    if (!whole(channel) || !whole(program) || !whole(bank) || !whole(volume) || !whole(reverb) ||
        !whole(chorus) || !whole(transpose)) {
      return "channel, program, bank, volume, reverb, chorus and transpose are whole numbers";
    }
    if (channel == 0) return "track " + t.name + " needs channel=1..16";
    t.channel = static_cast<int>(channel) - 1;
    // Sources count channels and programs from 1, the struct from 0, so channel=10 is stored as 9,
    // the drum channel. That one may omit its program and then gets 0.
    if (program == 0 && t.channel != 9) return "track " + t.name + " needs program=1..128";
    t.program = program > 0 ? static_cast<int>(program) - 1 : 0;
    t.bank = static_cast<int>(bank);
    t.volume = static_cast<int>(volume);
    t.reverb = static_cast<int>(reverb);
    t.chorus = static_cast<int>(chorus);
    t.transpose = static_cast<int>(transpose);
    // On the drum channel a key selects an instrument, so shifting it would change the sound and
    // not the pitch. SectionLine refuses transposed items there for the same reason.
    if (t.channel == 9 && t.transpose != 0) return "drum track " + t.name + " cannot be transposed";
    for (const auto& other : song_.tracks) {
      // MIDI keeps program, bank and these controllers per channel, so tracks on one channel
      // cannot differ in them. Gate and transpose act on single notes and may differ.
      if (other.channel == t.channel &&
          (other.program != t.program || other.bank != t.bank || other.volume != t.volume ||
           other.pan != t.pan || other.reverb != t.reverb || other.chorus != t.chorus)) {
        return "tracks " + other.name + " and " + t.name + " share channel " +
               std::to_string(t.channel + 1) + " but not its program, bank, volume, pan, reverb and chorus";
      }
    }
    song_.tracks.push_back(t);
    return {};
  }

  std::string BeginPattern(const std::vector<std::string>& args) {
    if (args.size() != 1 || !IsName(args[0])) return "'pattern' takes one name";
    if (FindPattern(args[0]) >= 0) return "pattern " + args[0] + " is defined twice";
    // Kept apart from song_.patterns until EndPattern accepts it, so indices handed out by
    // FindPattern refer to complete patterns.
    pattern_ = Pattern{args[0], 0, {}, line_};
    tick_ = 0;
    // Starting values are restored for each pattern, so the sticky duration and velocity do not
    // leak from the one before.
    duration_ = kTicksPerQuarter;
    velocity_ = 100;
    groups_.clear();
    chord_.reset();
    return {};
  }

  // One line of pattern tokens.
  std::string PatternLine(const std::vector<std::string>& words) {
    // Open chords and groups live in members, not here, so both may run over several lines of the
    // source.
    for (const auto& token : PatternTokens(words)) {
      std::string error = PatternToken(token);
      if (!error.empty()) return error;
    }
    return {};
  }

  // Reads ":DUR" and "@VEL" after a note, rest or chord into the sticky values.
  std::string Suffix(std::string_view suffix) {
    std::string_view duration;
    std::string_view velocity;
    // The velocity is cut off from the right part first: ":4@80" leaves ":4" for the duration
    // step, and "@80" leaves nothing, which keeps the duration in force.
    if (size_t at = suffix.find('@'); at != std::string_view::npos) {
      velocity = suffix.substr(at + 1);
      suffix = suffix.substr(0, at);
      auto v = ParseInteger(velocity);
      if (!v || *v < 1 || *v > 127) return "velocity must be @1..127, found '@" + std::string(velocity) + "'";
      velocity_ = *v;
    }
    if (!suffix.empty()) {
      if (suffix[0] != ':') return "expected :DURATION or @VELOCITY, found '" + std::string(suffix) + "'";
      duration = suffix.substr(1);
      auto ticks = ParseDuration(duration);
      if (!ticks) return "bad duration ':" + std::string(duration) + "' (units 1 2 4 8 16 32 64, '.' dotted, 't' triplet, '+' ties)";
      duration_ = *ticks;
    }
    return {};
  }

  void Emit(const std::vector<int>& keys) {
    // The keys of a chord share one start tick, and time moves on once for the whole chord.
    for (int key : keys) pattern_->notes.push_back({tick_, duration_, key, velocity_});
    tick_ += duration_;
  }

  std::string PatternToken(const std::string& token) {
    if (token == "[") {
      if (chord_) return "'[' inside a chord";
      // An engaged but empty vector means a chord has been opened and has no notes yet; the
      // closing bracket uses that difference to tell "no '['" from "empty chord".
      chord_.emplace();
      return {};
    }
    if (token[0] == ']') {
      if (!chord_) return "']' without '['";
      if (chord_->empty()) return "empty chord";
      // The suffix is read before Emit so that the chord sounds with its own duration and velocity
      // and not with the previous ones.
      if (auto e = Suffix(std::string_view(token).substr(1)); !e.empty()) return e;
      Emit(*chord_);
      chord_.reset();
      return {};
    }
    // Stands before the tests for bars, groups and rests, so that inside a chord a token can be
    // nothing but a key.
    if (chord_) {
      auto key = ParseKey(token);
      if (!key) return "'" + token + "' in a chord is not a note or drum name (chord notes take no duration)";
      chord_->push_back(*key);
      return {};
    }
    if (token == "|") {
      // Checks the position and adds no time. Inside a group it is tested for the first pass
      // alone, because repeats copy notes and do not read the tokens again.
      if (tick_ % song_.BarTicks() != 0) {
        return "bar line after " + BeatsText(tick_ % song_.BarTicks()) + " of a bar of " +
               BeatsText(song_.BarTicks());
      }
      return {};
    }
    if (token == "(") {
      // Remembers an index and not a pointer, as the note vector may reallocate while the group is
      // filled.
      groups_.push_back({pattern_->notes.size(), tick_});
      return {};
    }
    if (token[0] == ')') {
      if (groups_.empty()) return "')' without '('";
      if (token.size() < 3 || token[1] != '*') return "')' needs a repeat count, as in )*2";
      auto count = ParseInteger(std::string_view(token).substr(2));
      if (!count || *count < 1 || *count > 256) return "repeat count must be 1..256";
      // Copied by value, since pop_back destroys the entry.
      const auto [first_note, start_tick] = groups_.back();
      groups_.pop_back();
      const int span = tick_ - start_tick;
      // Fixed before copying so that each pass copies the original notes and not earlier copies.
      // Notes from an inner group, already expanded, lie in this range and are repeated with it.
      const size_t end_note = pattern_->notes.size();
      for (int pass = 1; pass < *count; ++pass) {
        for (size_t i = first_note; i < end_note; ++i) {
          PatternNote copy = pattern_->notes[i];
          // Copies keep the length and velocity of the first pass. In "( C4 D4:8 )*2" the second
          // C4 is again a quarter, although the sticky duration is an eighth by then.
          copy.tick += pass * span;
          pattern_->notes.push_back(copy);
        }
      }
      // Uses the span and not the last note, so closing rests count: "( C4:4 r )*3" from tick 0
      // has a span of 960, notes at 0, 960 and 1920, and ends at 2880.
      tick_ = start_tick + span * *count;
      return {};
    }
    const size_t split = token.find_first_of(":@");
    const std::string head = token.substr(0, split);
    const std::string_view suffix = split == std::string::npos ? std::string_view() : std::string_view(token).substr(split);
    // Applied before the head is looked at, so it covers this note; on a rest it also changes the
    // values for the tokens that follow.
    if (auto e = Suffix(suffix); !e.empty()) return e;
    if (head == "r") {
      tick_ += duration_;
      return {};
    }
    auto key = ParseKey(head);
    if (!key) return "'" + head + "' is not a note (C4, F#3, Bb5), drum name, n<key> or rest r";
    Emit({*key});
    return {};
  }

  std::string EndPattern() {
    if (chord_) return "chord not closed with ']'";
    if (!groups_.empty()) return "'(' not closed with ')*N'";
    // Zero would pass the whole-bar test below, and a pattern of no length could give a part of
    // length 0, by which EndSection would then divide. A pattern of rests alone is accepted, as it
    // does take time.
    if (tick_ == 0) return "pattern " + pattern_->name + " is empty";
    if (tick_ % song_.BarTicks() != 0) {
      return "pattern " + pattern_->name + " is " + BeatsText(tick_) + " long; patterns are whole bars of " +
             BeatsText(song_.BarTicks());
    }
    pattern_->length = tick_;
    song_.patterns.push_back(std::move(*pattern_));
    // Emptying the optional is what returns Line to top level.
    pattern_.reset();
    return {};
  }

  std::string BeginSection(const std::vector<std::string>& args) {
    if (args.size() != 1 || !IsName(args[0])) return "'section' takes one name";
    if (FindSection(args[0]) >= 0) return "section " + args[0] + " is defined twice";
    // The tempo fields keep their default 0, meaning the section has no tempo line so far.
    section_ = Section{args[0], {}, 0, line_};
    return {};
  }

  std::string SectionLine(const std::vector<std::string>& words) {
    if (words[0] == "tempo") return SectionTempo(std::vector<std::string>(words.begin() + 1, words.end()));
    const int track = FindTrack(words[0]);
    if (track < 0) return "unknown track '" + words[0] + "' (tracks come before the sections)";
    for (const auto& part : section_->parts) {
      if (part.track == track) return "track " + words[0] + " appears twice in section " + section_->name;
    }
    if (words.size() < 2) return "track " + words[0] + " needs at least one pattern";
    SectionPart part{track, {}, 0};
    for (size_t i = 1; i < words.size(); ++i) {
      auto item = ParseItem(words[i], true);
      if (!item) return "expected PATTERN, PATTERN+N or PATTERN-N, optionally *COUNT; found '" + words[i] + "'";
      const int pattern = FindPattern(item->name);
      if (pattern < 0) return "unknown pattern '" + item->name + "' (patterns come before the sections)";
      if (item->transpose != 0 && song_.tracks[track].channel == 9) {
        return "pattern " + item->name + " cannot be transposed on drum track " + words[0];
      }
      // Counts are expanded here, so later steps need not know about them. With A of 1920 ticks
      // and B of 3840, "bass A*2 B+5" stores A, A, B with shift 5 and a length of 7680.
      for (int n = 0; n < item->count; ++n) {
        part.items.push_back({pattern, item->transpose});
        part.length += song_.patterns[pattern].length;
      }
    }
    section_->parts.push_back(std::move(part));
    return {};
  }

  std::string EndSection() {
    Section& s = *section_;
    if (s.parts.empty()) return "section " + s.name + " is empty";
    // The longest part has to be known before the parts can be checked against it, hence two
    // loops. With a longest part of 7680, one of 3840 fits twice, while one of 5760 leaves 1920
    // over and is refused.
    for (const auto& part : s.parts) s.length = std::max(s.length, part.length);
    for (const auto& part : s.parts) {
      if (s.length % part.length != 0) {
        return "in section " + s.name + ", track " + song_.tracks[part.track].name + " lasts " +
               BeatsText(part.length) + ", which does not repeat evenly to " + BeatsText(s.length);
      }
    }
    song_.sections.push_back(std::move(s));
    section_.reset();
    return {};
  }

  std::string Play(const std::vector<std::string>& args) {
    if (args.empty()) return "'play' needs sections";
    // Groups "( A B )*2" as in patterns; each entry holds the start of its group in `play`.
    std::vector<size_t> groups;
    // Lines append to the same list, so several play lines continue one another. The group stack
    // is local, though, so unlike in patterns a group must close on the line where it opens.
    std::vector<int>& play = song_.play;
    for (const auto& token : PatternTokens(args)) {
      if (token == "(") {
        groups.push_back(play.size());
      } else if (token[0] == ')') {
        auto count = token.size() > 2 && token[1] == '*' ? ParseInteger(std::string_view(token).substr(2))
                                                          : std::nullopt;
        if (groups.empty()) return "')' without '('";
        if (!count || *count < 1 || *count > 256) return "')' needs a repeat count 1..256, as in )*2";
        // A copy is needed because inserting a vector's own range into itself is undefined. With A
        // and B as sections 0 and 1, "( A B )*2" turns 0 1 into 0 1 0 1.
        const std::vector<int> body(play.begin() + static_cast<ptrdiff_t>(groups.back()), play.end());
        groups.pop_back();
        for (int pass = 1; pass < *count; ++pass) play.insert(play.end(), body.begin(), body.end());
      } else {
        auto item = ParseItem(token, false);
        if (!item) return "expected SECTION or SECTION*COUNT, found '" + token + "'";
        const int section = FindSection(item->name);
        if (section < 0) return "unknown section '" + item->name + "'";
        play.insert(play.end(), static_cast<size_t>(item->count), section);
      }
    }
    if (!groups.empty()) return "'(' not closed with ')*N'";
    return {};
  }

  template <typename T>
  static int FindByName(const std::vector<T>& list, std::string_view name) {
    // Returns the index, or -1 when the name is absent. Indices stay valid for the whole parse
    // because the lists are only ever appended to.
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i].name == name) return static_cast<int>(i);
    }
    return -1;
  }
  int FindTrack(std::string_view name) const { return FindByName(song_.tracks, name); }
  int FindPattern(std::string_view name) const { return FindByName(song_.patterns, name); }
  int FindSection(std::string_view name) const { return FindByName(song_.sections, name); }

  // An owned copy, so the parser does not depend on how long the caller's view lives.
  std::string file_;
  int line_ = 0;
  int block_line_ = 0;
  Composition song_;
  std::optional<Pattern> pattern_;
  std::optional<Section> section_;
  // Pattern reading state.
  int tick_ = 0;
  // The sticky values: Suffix changes them, and Emit and rests use them.
  int duration_ = kTicksPerQuarter;
  int velocity_ = 100;
  std::vector<std::pair<size_t, int>> groups_;  // (first note, start tick) of open "(" groups
  std::optional<std::vector<int>> chord_;
};

}  // namespace

Result<Composition> ParseComposition(std::string_view text, std::string_view file) {
  return CompositionParser(file).Parse(text);
}

Result<Composition> LoadCompositionFile(const std::string& path) {
  auto text = ReadTextFile(path);
  if (!text) return Result<Composition>::Fail("cannot read " + path);
  // The path doubles as the file name in error messages.
  return ParseComposition(*text, path);
}

}  // namespace tam::tools
