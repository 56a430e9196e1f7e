#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tam::bms {

// Limits that keep a hostile chart in bounded memory and time.
inline constexpr size_t kMaxFileBytes = size_t{16} << 20;   // larger files are refused
inline constexpr size_t kMaxLineBytes = size_t{256} << 10;  // longer lines are skipped
inline constexpr size_t kMaxObjects = 1'000'000;            // note objects kept per chart
inline constexpr int kMaxMeasure = 999;                     // #mmmcc: three digits
inline constexpr int kDefinitions = 36 * 36;                // #WAV00..#WAVZZ
inline constexpr int kMaxKeySoundSlots = kDefinitions;      // numbers the library answers (0..1295)

// Two base-36 digits ("0A", "zz") to 0..1295; nullopt for anything else.
std::optional<int> Base36Pair(char high, char low);

// A two-character channel code as the chart writes it ("11" = 1 * 36 + 1).
constexpr int Channel(const char (&code)[3]) {
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
  return digit(code[0]) * 36 + digit(code[1]);
}

// A place in the chart: measure plus the exact fraction numerator / denominator of it
// (kept in lowest terms, so equal places compare equal).
struct Position {
  int measure = 0;
  int64_t numerator = 0;
  int64_t denominator = 1;
};
// Orders places by measure, then by fraction (exactly, by cross-multiplication).
bool operator<(const Position& a, const Position& b);
bool operator==(const Position& a, const Position& b);

// One non-zero object of a channel data line.
struct BmsObject {
  Position position;
  int channel = 0;  // the chart's channel code (see Channel)
  int value = 0;    // 1..1295 (a definition number), or the hexadecimal tempo of channel 03
  uint32_t order = 0;  // order of appearance in the file, for stable sorting
};

// The header commands the library keeps; texts are UTF-8.
struct BmsHeader {
  std::string title, subtitle, genre, artist, subartist, stage_file, midi_file;
  int player = 1;        // #PLAYER: 1 single, 2 couple, 3 double
  int play_level = 0;    // #PLAYLEVEL
  int rank = 2;          // #RANK (judge width)
  int difficulty = 0;    // #DIFFICULTY
  double total = 0;      // #TOTAL (0: not given)
  double bpm = 130;      // #BPM; charts without it play at 130
  int lnobj = 0;         // #LNOBJ definition number, 0: none
  int lntype = 1;        // #LNTYPE
};

// Everything the reader takes from one chart file, before it becomes a timeline.
struct BmsChart {
  BmsHeader header;
  std::array<std::string, kDefinitions> wav;  // #WAVxx names (UTF-8, as written)
  std::array<std::string, kDefinitions> wav_raw;  // the same names in the file's own bytes
  std::array<double, kDefinitions> bpm_def{};    // #BPMxx (0: undefined)
  std::array<double, kDefinitions> stop_def{};   // #STOPxx in 1/192 of a whole note (0: none)
  std::array<int64_t, kMaxMeasure + 1> measure_length{};  // channel 02 in millionths (0: 1.0)
  std::vector<BmsObject> objects;
  std::vector<uint16_t> defined;   // the definition numbers a read set in wav, wav_raw, bpm_def or stop_def
  std::vector<uint16_t> measures;  // the measures a read set in measure_length
  // A header read's note definitions: the numbers that objects of sounding channels name
  // (each once, in the branches read). A full read keeps the objects instead.
  std::vector<uint16_t> sounding;
  std::string encoding;      // "ASCII", "UTF-8", "SHIFT_JIS" or "EUC-KR"
  size_t command_lines = 0;  // lines that were header commands or channel data
  size_t skipped_lines = 0;  // over-long lines, bad measures, objects past the cap
};

}  // namespace tam::bms
