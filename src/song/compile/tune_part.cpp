/*
 * Picks the part to play when no channel is chosen. DefaultPart sets drums aside, measures the
 * pitched parts and narrows them in steps, first by how much they play and then by name, before
 * the score decides. A step that would leave nothing is passed over, so there is always a
 * candidate to return. The name test compares words by hand on ASCII letters, independent of the
 * locale.
 */
#include "song/compile/tune_part.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <vector>

namespace tam {
namespace {

// These words must be in small letters, because the comparison lowers the letters of the name but
// not of the word.
constexpr std::array<std::string_view, 7> kTuneWords = {"melody", "lead", "vocal", "voice", "solo", "tune", "theme"};
// Words that make a tune word name a part beside the tune.
constexpr std::array<std::string_view, 4> kBesideWords = {"back", "counter", "harmon", "accomp"};
// The General MIDI instruments whose names carry a tune word, in the standard's spelling and
// in our instrument list's, as Folded gives them.
constexpr std::array<std::string_view, 18> kInstrumentNames = {
    "voiceoohs",     "synthvoice",   "lead1square",  "lead2sawtooth", "lead3calliope", "lead4chiff",
    "lead5charang",  "lead6voice",   "lead7fifths",  "lead8basslead", "squarelead",    "sawtoothlead",
    "calliopelead",  "chifflead",    "charanglead",  "voicelead",     "fifthslead",    "bassandlead"};

bool IsSmall(char c) { return c >= 'a' && c <= 'z'; }
bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLetter(char c) { return IsSmall(c) || IsCapital(c); }
char Lower(char c) { return IsCapital(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// The name's letters and digits, small.
std::string Folded(std::string_view name) {
  std::string folded;
  for (char c : name) {
    if (IsLetter(c) || (c >= '0' && c <= '9')) folded.push_back(Lower(c));
  }
  return folded;
}

// Whether a word of `name` begins with one of `words`.
template <size_t N>
bool AWordBeginsWith(std::string_view name, const std::array<std::string_view, N>& words) {
  for (size_t i = 0; i < name.size(); ++i) {
    if (!IsLetter(name[i])) continue;
    // "PianoSolo" has a second word at the S, which follows a small letter, while "VOCALS" has a
    // single start at its V.
    const bool starts = i == 0 || !IsLetter(name[i - 1]) || (IsCapital(name[i]) && IsSmall(name[i - 1]));
    if (!starts) continue;
    for (std::string_view word : words) {
      // Without this test a word longer than the rest of the name would be read past its end.
      if (name.size() - i < word.size()) continue;
      bool same = true;
      for (size_t k = 0; k < word.size() && same; ++k) same = Lower(name[i + k]) == word[k];
      if (same) return true;
    }
  }
  return false;
}

// One fitting name is enough; another name that fails does not veto it.
bool NamedTune(const MidiPart& part) {
  return std::any_of(part.names.begin(), part.names.end(), [](const std::string& name) { return NameSaysTune(name); });
}

}  // namespace

bool NameSaysTune(std::string_view name) {
  if (!AWordBeginsWith(name, kTuneWords) || AWordBeginsWith(name, kBesideWords)) return false;
  // The whole folded name must match: "Lead 1 (square)" becomes "lead1square" and is refused,
  // while "Voice Oohs 2" becomes "voiceoohs2" and still counts as a tune.
  const std::string folded = Folded(name);
  return std::find(kInstrumentNames.begin(), kInstrumentNames.end(), folded) == kInstrumentNames.end();
}

TuneMeasure MeasureTune(const MidiPart& part) {
  TuneMeasure measure;
  const std::vector<PartNote>& notes = part.notes;
  measure.notes = notes.size();
  // Returning here keeps the divisions below away from zero.
  if (notes.empty()) return measure;
  double pitch_sum = 0;
  size_t alone = 0;
  for (size_t i = 0; i < notes.size(); ++i) {
    pitch_sum += notes[i].note;
    // Ascending starts make the two neighbours enough to look at and keep the unsigned differences
    // from wrapping. Starts of 0, 90 and 180 leave no note alone, since each has a neighbour
    // within 96 ticks; a gap of exactly 96 does not count as near.
    const bool near_before = i > 0 && notes[i].start - notes[i - 1].start < kChordSpreadTicks;
    const bool near_after = i + 1 < notes.size() && notes[i + 1].start - notes[i].start < kChordSpreadTicks;
    if (!near_before && !near_after) ++alone;
    if (i == 0 || notes[i].start / kTuneSpanTicks != notes[i - 1].start / kTuneSpanTicks) ++measure.spans;
  }
  measure.mean_pitch = pitch_sum / static_cast<double>(notes.size());
  measure.alone_share = static_cast<double>(alone) / static_cast<double>(notes.size());
  return measure;
}

// A mean pitch of 72 with half the notes alone scores 72 - 6 = 66, and so loses to a line of
// single notes around 67.
double TuneScore(const TuneMeasure& measure) { return measure.mean_pitch - 12.0 * (1.0 - measure.alone_share); }

size_t DefaultPart(std::span<const MidiPart> parts) {
  std::vector<size_t> pitched;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!parts[i].IsDrums()) pitched.push_back(i);
  }
  if (pitched.empty()) {
    size_t busiest = 0;
    for (size_t i = 1; i < parts.size(); ++i) {
      if (parts[i].notes.size() > parts[busiest].notes.size()) busiest = i;
    }
    return busiest;
  }

  // Indexed like `parts`, so the entries of drum parts exist but stay at their defaults.
  std::vector<TuneMeasure> measures(parts.size());
  size_t busiest_notes = 0;
  std::vector<uint32_t> song_spans;
  for (size_t i : pitched) {
    measures[i] = MeasureTune(parts[i]);
    busiest_notes = std::max(busiest_notes, measures[i].notes);
    for (const PartNote& note : parts[i].notes) song_spans.push_back(note.start / kTuneSpanTicks);
  }
  // std::unique drops only neighbouring duplicates, so the spans of all parts are sorted first; a
  // span played by several parts then counts once.
  std::sort(song_spans.begin(), song_spans.end());
  const size_t spans_played = static_cast<size_t>(std::unique(song_spans.begin(), song_spans.end()) - song_spans.begin());

  std::vector<size_t> choice;
  for (size_t i : pitched) {
    // Multiplying avoids the rounding of a division: with 100 notes in the busiest part, 17 pass
    // (102) and 16 do not (96), though 100 / 6 would round down to 16.
    if (measures[i].notes * 6 >= busiest_notes && measures[i].spans * 3 >= spans_played) choice.push_back(i);
  }
  if (choice.empty()) choice = pitched;
  std::vector<size_t> named;
  // Names are looked at among the remaining candidates, so a sparse part called "Solo" does not
  // come back in when others have passed.
  std::copy_if(choice.begin(), choice.end(), std::back_inserter(named), [&](size_t i) { return NamedTune(parts[i]); });
  if (!named.empty()) choice = named;

  size_t best = choice.front();
  for (size_t i : choice) {
    // The strict comparison keeps the earlier part on a tie, as `choice` is in ascending order.
    if (TuneScore(measures[i]) > TuneScore(measures[best])) best = i;
  }
  return best;
}

}  // namespace tam
