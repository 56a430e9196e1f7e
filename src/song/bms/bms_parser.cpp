/*
 * Reads chart text into a BmsChart in one pass. ParseBmsInto cuts the bytes into lines, Parser
 * sends each line to the channel data or to a command, and RandomBlocks tells whether the current
 * branch is read. Names and header texts are held as raw bytes until Finish, because their
 * encoding is judged from all of them together. A full read keeps objects and measure lengths,
 * while any other mode just collects the definition numbers that sounding channels use. A chart
 * that is used again must go through ResetChart first, since a new Parser does not know what the
 * chart already lists.
 */
#include "song/bms/bms_parser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <cmath>
#include <bitset>
#include <numeric>
#include <string>

#include "song/bms/bms_channels.h"
#include "song/bms/random_blocks.h"
#include "song/bms/text_encoding.h"

namespace tam::bms {
namespace {

// Tempos above this (a measure in a quarter of a millisecond) play at it; every tempo below it,
// fractions and tempos past 65535 included, plays as written.
constexpr double kMaxTempo = 1'000'000;
constexpr size_t kMaxTextBytes = 1024;
// A measure is at most 256 times the normal length.
constexpr int64_t kMaxMeasureMillionths = int64_t{256} * 1'000'000;

// A newline is not listed because lines are already split at it; the carriage return is, so CRLF
// files lose it in Trim.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

constexpr int Digit36(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

// Digit36 of every byte, for the header read's pass over the note data.
constexpr std::array<int8_t, 256> kDigit36 = [] {
  std::array<int8_t, 256> digits{};
  // A byte from 128 up may turn negative as a char, but it still matches no range and gives -1.
  for (int c = 0; c < 256; ++c) digits[static_cast<size_t>(c)] = static_cast<int8_t>(Digit36(static_cast<char>(c)));
  return digits;
}();

int Digit16(char c) {
  const int d = Digit36(c);
  // G is 16 and becomes -1; an invalid digit is already -1 and passes through.
  return d < 16 ? d : -1;
}

// Leading integer of a text ("12", "-3", "7 stars" → 7); 0 when there is none. Clamped.
int64_t ParseInteger(std::string_view text) {
  text = Trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // The cap of 2^40 leaves room for the next multiplication by 10, so no run of digits can
    // overflow.
    value = std::min<int64_t>(value * 10 + (c - '0'), int64_t{1} << 40);
  }
  return negative ? -value : value;
}

// A decimal number; nullopt when the text does not start with one or it is not finite.
std::optional<double> ParseDecimal(std::string_view text) {
  text = Trim(text);
  // from_chars takes a minus sign but not a plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan", which the finite test turns away. Text after the number
  // is ignored.
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  (void)end;
  return value;
}

// The keyword must be given in upper case; only the token is folded, and only its ASCII letters.
bool StartsWithUpper(std::string_view token, std::string_view keyword) {
  if (token.size() < keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    const char c = token[i];
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    if (upper != keyword[i]) return false;
  }
  return true;
}

bool EqualsUpper(std::string_view token, std::string_view keyword) {
  return token.size() == keyword.size() && StartsWithUpper(token, keyword);
}

// The definition number after a keyword ("WAV0A" after "WAV" → 10).
std::optional<int> DefinitionIndex(std::string_view token, size_t keyword_length) {
  // Exactly two characters must follow, so "WAV1" and "WAV001" are no definitions.
  if (token.size() != keyword_length + 2) return std::nullopt;
  return Base36Pair(token[keyword_length], token[keyword_length + 1]);
}

// Takes the lines in file order, then one call of Finish. It keeps a reference to the chart and
// pointers to its header texts, so the chart must stay in place until Finish is done.
class Parser {
 public:
  Parser(ParseMode mode, std::mt19937& generator, BmsChart& chart)
      : mode_(mode), blocks_(generator), chart_(chart) {}

  void Line(std::string_view line) {
    line = Trim(line);
    if (line.size() < 2 || line.front() != '#') return;
    line.remove_prefix(1);
    // Tried first, because a channel line also has a colon and would otherwise be split as a
    // command.
    if (ChannelLine(line)) return;
    size_t split = 0;
    while (split < line.size() && !IsSpace(line[split]) && line[split] != ':') ++split;
    const std::string_view token = line.substr(0, split);
    // Without a separator split equals the line's length, and the min keeps substr in range and
    // gives an empty value.
    const std::string_view value = Trim(line.substr(std::min(split + 1, line.size())));
    Command(token, value);
  }

  void Finish() {
    // One encoding for the whole file, decided on every text it carries.
    const TextEncoding encoding = DetectEncoding(sample_);
    chart_.encoding = EncodingName(encoding);
    // Runs in file order, so the last of several equal commands wins.
    for (auto& [target, raw] : texts_) *target = ToUtf8(raw, encoding);
    for (const uint16_t d : chart_.defined) {
      // The list also holds numbers that only a tempo or a stop defined; those have no name to
      // convert.
      if (!chart_.wav_raw[d].empty()) chart_.wav[d] = ToUtf8(chart_.wav_raw[d], encoding);
    }
  }

  void CountSkipped() { ++chart_.skipped_lines; }
  // A byte-order mark settles the encoding as UTF-8.
  void MarkByteOrderMark() { sample_.append("\xEF\xBB\xBF"); }

 private:
  // "mmmcc:data"; true when the line has that shape (read or not).
  bool ChannelLine(std::string_view line) {
    if (line.size() < 6 || line[5] != ':') return false;
    for (int i = 0; i < 3; ++i) {
      if (line[i] < '0' || line[i] > '9') return false;
    }
    const auto channel = Base36Pair(line[3], line[4]);
    if (!channel) return false;
    ++chart_.command_lines;
    // Still true in a branch that is not read, so that the line is not tried as a command.
    if (!blocks_.Active()) return true;
    if (mode_ != ParseMode::kFull) {
      if (SoundingChartChannel(*channel)) NoteSounds(Trim(line.substr(6)));
      return true;
    }
    const int measure = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    std::string_view data = Trim(line.substr(6));
    // This channel carries one decimal number for the measure, not pairs of digits.
    if (*channel == Channel("02")) {
      if (const auto length = ParseMillionths(data)) {
        // 0 means not set yet, and ParseMillionths never returns 0, so a measure is listed once
        // even when a later line replaces its length.
        if (chart_.measure_length[measure] == 0) chart_.measures.push_back(static_cast<uint16_t>(measure));
        chart_.measure_length[measure] = std::min(*length, kMaxMeasureMillionths);
      }
      return true;
    }
    const bool hex = *channel == Channel("03");
    // Each pair is an equal share of the measure; an odd last character is dropped.
    const int64_t pairs = static_cast<int64_t>(data.size() / 2);
    for (int64_t i = 0; i < pairs; ++i) {
      const char high = data[2 * i];
      const char low = data[2 * i + 1];
      int value;
      if (hex) {
        const int h = Digit16(high);
        const int l = Digit16(low);
        if (h < 0 || l < 0) continue;
        // Tempo channel 03 is hexadecimal: "78" is 7 * 16 + 8 = 120.
        value = h * 16 + l;
      } else {
        const auto v = Base36Pair(high, low);
        if (!v) continue;
        value = *v;
      }
      // "00" is a rest: it takes up its share of the measure but makes no object.
      if (value == 0) continue;
      // At the cap the rest of the line is dropped and counted as one skipped line.
      if (chart_.objects.size() >= kMaxObjects) {
        ++chart_.skipped_lines;
        return true;
      }
      // Lowest terms let equal places compare equal. In "0000110A" the pair at i = 2 of 4 becomes
      // 1/2 and the one at i = 3 stays 3/4; i = 0 gives 0/1.
      const int64_t g = std::gcd(i, pairs);
      chart_.objects.push_back(
          {{measure, i / g, pairs / g}, *channel, value, static_cast<uint32_t>(chart_.objects.size())});
    }
    return true;
  }

  void Text(std::string* target, std::string_view value) {
    value = value.substr(0, kMaxTextBytes);
    // Holds the target's address and a copy of the bytes, as the encoding is not known before
    // Finish.
    texts_.emplace_back(target, std::string(value));
    sample_.append(value);
    sample_.push_back('\n');
  }

  // Control commands reach the count at the end even inside a branch that is not read. Other
  // commands count only when HeaderCommand accepts them.
  void Command(std::string_view token, std::string_view value) {
    // Control flow is followed in every branch; everything else only in the branches read.
    if (EqualsUpper(token, "RANDOM") || EqualsUpper(token, "RONDAM")) {
      blocks_.Random(ParseInteger(value));
    } else if (EqualsUpper(token, "SETRANDOM")) {
      blocks_.SetRandom(ParseInteger(value));
    } else if (EqualsUpper(token, "IF")) {
      blocks_.If(ParseInteger(value));
    } else if (EqualsUpper(token, "ELSEIF")) {
      blocks_.ElseIf(ParseInteger(value));
    } else if (EqualsUpper(token, "ELSE")) {
      blocks_.Else();
    } else if (EqualsUpper(token, "ENDIF") || EqualsUpper(token, "END")) {
      blocks_.EndIf();
    } else if (EqualsUpper(token, "ENDRANDOM")) {
      blocks_.EndRandom();
    } else if (blocks_.Active()) {
      if (HeaderCommand(token, value)) ++chart_.command_lines;
      return;
    } else {
      return;
    }
    ++chart_.command_lines;
  }

  // True when the command is one the library knows.
  bool HeaderCommand(std::string_view token, std::string_view value) {
    BmsHeader& h = chart_.header;
    if (EqualsUpper(token, "TITLE")) {
      Text(&h.title, value);
    } else if (EqualsUpper(token, "SUBTITLE")) {
      Text(&h.subtitle, value);
    } else if (EqualsUpper(token, "GENRE")) {
      Text(&h.genre, value);
    } else if (EqualsUpper(token, "ARTIST")) {
      Text(&h.artist, value);
    } else if (EqualsUpper(token, "SUBARTIST")) {
      Text(&h.subartist, value);
    } else if (EqualsUpper(token, "STAGEFILE")) {
      Text(&h.stage_file, value);
    } else if (EqualsUpper(token, "MIDIFILE")) {
      Text(&h.midi_file, value);
    } else if (EqualsUpper(token, "PLAYER")) {
      // A value without a number parses as 0 and is raised to 1.
      h.player = static_cast<int>(std::clamp<int64_t>(ParseInteger(value), 1, 3));
    } else if (EqualsUpper(token, "PLAYLEVEL")) {
      h.play_level = static_cast<int>(std::clamp<int64_t>(ParseInteger(value), -99999, 99999));
    } else if (EqualsUpper(token, "RANK")) {
      h.rank = static_cast<int>(std::clamp<int64_t>(ParseInteger(value), 0, 99999));
    } else if (EqualsUpper(token, "DIFFICULTY")) {
      h.difficulty = static_cast<int>(std::clamp<int64_t>(ParseInteger(value), 0, 99));
    } else if (EqualsUpper(token, "TOTAL")) {
      if (const auto total = ParseDecimal(value)) h.total = std::clamp(*total, 0.0, 1e9);
    } else if (EqualsUpper(token, "LNTYPE")) {
      h.lntype = static_cast<int>(std::clamp<int64_t>(ParseInteger(value), 1, 2));
    } else if (EqualsUpper(token, "LNOBJ")) {
      const std::string_view v = Trim(value);
      if (v.size() < 2) return false;
      // Two characters that are not base-36 digits mean no long-note object, the same as 0.
      h.lnobj = Base36Pair(v[0], v[1]).value_or(0);
    } else if (EqualsUpper(token, "BPM")) {
      // Only the bare keyword comes here; a tempo definition such as BPM0A fails the whole-word
      // test and is matched by its prefix further down.
      const auto bpm = ParseDecimal(value);
      if (!bpm || *bpm <= 0) return false;
      h.bpm = std::min(*bpm, kMaxTempo);
    } else if (StartsWithUpper(token, "WAV")) {
      const auto index = DefinitionIndex(token, 3);
      // An empty name leaves an earlier definition of the same number as it was.
      if (!index || value.empty()) return false;
      chart_.wav_raw[*index].assign(value.substr(0, kMaxTextBytes));
      Defined(*index);
      sample_.append(chart_.wav_raw[*index]);
      sample_.push_back('\n');
    } else if (StartsWithUpper(token, "BPM") || StartsWithUpper(token, "EXBPM")) {
      const size_t length = StartsWithUpper(token, "BPM") ? 3 : 5;
      const auto index = DefinitionIndex(token, length);
      const auto bpm = ParseDecimal(value);
      if (!index || !bpm || *bpm <= 0) return false;
      chart_.bpm_def[*index] = std::min(*bpm, kMaxTempo);
      Defined(*index);
    } else if (StartsWithUpper(token, "STOP")) {
      const auto index = DefinitionIndex(token, 4);
      const auto stop = ParseDecimal(value);
      if (!index || !stop || *stop <= 0) return false;
      // A stop of more than 64 whole notes is a typo or an attack; cap it.
      chart_.stop_def[*index] = std::min(*stop, 192.0 * 64);
      Defined(*index);
    } else {
      return false;
    }
    return true;
  }

  // Remembers the definitions that the objects of a sounding channel's data name (once each).
  // Most of a chart's data is "00": eight of those bytes at a time are passed over in one step.
  void NoteSounds(std::string_view data) {
    // The character 0 is byte 0x30, and with eight equal bytes the machine's byte order does not
    // matter.
    static constexpr uint64_t kEightZeros = 0x3030303030303030ull;
    size_t i = 0;
    while (i + 1 < data.size()) {
      // The index moves by 2 or 8, so these eight bytes are four whole pairs.
      if (i + 8 <= data.size()) {
        uint64_t eight;
        // The data may start at any address, so the bytes are copied instead of read through a
        // wider pointer.
        std::memcpy(&eight, data.data() + i, sizeof eight);
        if (eight == kEightZeros) {
          i += 8;
          continue;
        }
      }
      // The cast matters where char is signed: a byte above 127 would give a negative index.
      const int high = kDigit36[static_cast<uint8_t>(data[i])];
      const int low = kDigit36[static_cast<uint8_t>(data[i + 1])];
      i += 2;
      // The OR is negative exactly when at least one digit is -1.
      if ((high | low) < 0) continue;
      const auto value = static_cast<size_t>(high * 36 + low);
      if (value == 0 || sounding_[value]) continue;
      sounding_[value] = true;
      chart_.sounding.push_back(static_cast<uint16_t>(value));
    }
  }

  // Remembers a definition number for ResetChart and Finish (once each).
  void Defined(int index) {
    // One bit serves names, tempos and stops alike. Code that fills one of those tables must call
    // this, or ResetChart leaves the entry behind.
    if (!seen_[static_cast<size_t>(index)]) chart_.defined.push_back(static_cast<uint16_t>(index));
    seen_[static_cast<size_t>(index)] = true;
  }

  ParseMode mode_;
  RandomBlocks blocks_;
  BmsChart& chart_;
  std::bitset<kDefinitions> seen_;  // definition numbers already in chart_.defined
  std::bitset<kDefinitions> sounding_;  // definition numbers already in chart_.sounding
  std::vector<std::pair<std::string*, std::string>> texts_;  // raw header texts to convert
  std::string sample_;                                        // every text, for the encoding
};

}  // namespace

std::optional<int> Base36Pair(char high, char low) {
  const int h = Digit36(high);
  const int l = Digit36(low);
  if (h < 0 || l < 0) return std::nullopt;
  return h * 36 + l;
}

bool operator<(const Position& a, const Position& b) {
  if (a.measure != b.measure) return a.measure < b.measure;
  // A line of at most 256 KiB holds at most 131072 pairs, so for places read here the products
  // stay below 2^34.
  return a.numerator * b.denominator < b.numerator * a.denominator;
}

bool operator==(const Position& a, const Position& b) {
  // Compares the fields as they are and so relies on lowest terms: 2/4 would not equal 1/2.
  return a.measure == b.measure && a.numerator == b.numerator && a.denominator == b.denominator;
}

// Works in integers, so no binary rounding enters: "0.75" reads 75 with two places and is scaled
// to 750000. Text without a digit and the value zero both give nullopt.
std::optional<int64_t> ParseMillionths(std::string_view text) {
  text = Trim(text);
  int64_t whole = 0;
  size_t i = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The cap keeps whole * 1'000'000 within 64 bits.
    whole = std::min<int64_t>(whole * 10 + (text[i] - '0'), int64_t{1} << 40);
    digits = true;
  }
  int64_t fraction = 0;
  int places = 0;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      digits = true;
      if (places < 6) {
        fraction = fraction * 10 + (text[i] - '0');
        ++places;
      } else if (places == 6) {
        if (text[i] >= '5') ++fraction;  // the seventh decimal rounds, halves up
        // Makes places 7, so digits after the seventh have no effect. A carry works too:
        // "0.9999999" becomes 1000000.
        ++places;
      }
    }
  }
  if (!digits) return std::nullopt;
  // The rounding digit is not a place of its own, hence the min.
  for (int p = std::min(places, 6); p < 6; ++p) fraction *= 10;
  const int64_t value = whole * 1'000'000 + fraction;
  if (value <= 0) return std::nullopt;
  return value;
}

void ParseBmsInto(std::span<const uint8_t> bytes, ParseMode mode, std::mt19937& generator, BmsChart& chart) {
  Parser parser(mode, generator, chart);
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.starts_with("\xEF\xBB\xBF")) {
    // The mark is removed so that a command on the first line starts with its # sign.
    text.remove_prefix(3);
    parser.MarkByteOrderMark();
  }
  while (!text.empty()) {
    // A last line without a newline ends at the end of the text.
    const size_t end = std::min(text.find('\n'), text.size());
    if (end > kMaxLineBytes) {
      parser.CountSkipped();
    } else {
      parser.Line(text.substr(0, end));
    }
    // Steps over the newline as well, so each pass shortens the text and the loop ends.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  parser.Finish();
}

BmsChart ParseBms(std::span<const uint8_t> bytes, ParseMode mode, std::mt19937& generator) {
  BmsChart chart;
  ParseBmsInto(bytes, mode, generator, chart);
  return chart;
}

void ResetChart(BmsChart& chart) {
  chart.header = BmsHeader();
  // Clears just the entries the last read filled, found through the two lists, instead of walking
  // all 1296 definitions and 1000 measures. The lists must therefore be emptied after their loops,
  // not before.
  for (const uint16_t d : chart.defined) {
    chart.wav[d].clear();
    chart.wav_raw[d].clear();
    chart.bpm_def[d] = 0;
    chart.stop_def[d] = 0;
  }
  chart.defined.clear();
  for (const uint16_t m : chart.measures) chart.measure_length[m] = 0;
  chart.measures.clear();
  chart.sounding.clear();
  chart.objects = {};
  chart.encoding.clear();
  chart.command_lines = 0;
  chart.skipped_lines = 0;
}

}  // namespace tam::bms
