#pragma once
#include <string>

namespace tam::bench {

// Key-sound name `d` (1..1295) in base 36, as charts write it.
inline std::string Def(int d) {
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return {kDigits[d / 36], kDigits[d % 36]};
}

// The number of key sounds chart `n` of a generated collection defines (20..119).
inline int OrdinaryChartSounds(int n) { return 20 + n % 100; }

// The header of chart `n` of a generated collection: its texts in ASCII or Shift_JIS, then its
// key sounds #WAV01.. (sound1.wav, ...). The benchmarks add their own note data.
inline std::string OrdinaryChartHeader(int n) {
  std::string s = "*---------------------- HEADER FIELD\n#PLAYER 1\n";
  s += "#GENRE " + std::string(n % 3 ? "Trance" : "\x83\x67\x83\x89\x83\x93\x83\x58") + "\n";
  s += "#TITLE Song " + std::to_string(n) + (n % 2 ? " \x83\x65\x83\x58\x83\x67" : "") + "\n";
  s += "#ARTIST Artist " + std::to_string(n % 97) + "\n#BPM " + std::to_string(90 + n % 120) + "\n";
  s += "#PLAYLEVEL " + std::to_string(1 + n % 12) + "\n#RANK 2\n#TOTAL 250\n";
  for (int d = 1; d <= OrdinaryChartSounds(n); ++d) s += "#WAV" + Def(d) + " sound" + std::to_string(d) + ".wav\n";
  return s;
}

}  // namespace tam::bench
