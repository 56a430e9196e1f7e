/*
 * Converts between note names, MIDI keys and frequencies by plain arithmetic, without shared
 * state; key 0 is the C of octave -1.
 */
#include "audio/note_names.h"

#include <cmath>

namespace tam::tools {

std::optional<int> ParseNoteName(std::string_view text) {
  if (text.size() < 2) return std::nullopt;
  static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  const char letter = text[0];
  if (letter < 'A' || letter > 'G') return std::nullopt;
  int key = kSemitones[letter - 'A'];
  size_t i = 1;
  if (text[i] == '#') {
    ++key;
    ++i;
  } else if (text[i] == 'b') {
    --key;
    ++i;
  }
  if (i >= text.size()) return std::nullopt;
  bool negative = false;
  if (text[i] == '-') {
    negative = true;
    ++i;
  }
  if (i + 1 != text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  const int octave = negative ? -(text[i] - '0') : text[i] - '0';
  if (octave < -1) return std::nullopt;
  // Octave -1 starts at key 0, so "A4" is 9 + 5 * 12 = 69. The accidental is already in: "B#4"
  // gives 72, the same as "C5", while "Cb-1" gives -1 and is refused below.
  key += (octave + 1) * 12;
  if (key < 0 || key > 127) return std::nullopt;
  return key;
}

std::string NoteName(int key) {
  static constexpr const char* kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  const int octave = key / 12 - 1;
  return kNames[key % 12] + std::to_string(octave);
}

double KeyFrequency(double key) { return 440.0 * std::pow(2.0, (key - 69.0) / 12.0); }

}  // namespace tam::tools
