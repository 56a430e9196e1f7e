// Writes the seed corpus of bms_parser_fuzz: small charts using every command the reader knows.
// Usage: bms_parser_seeds <folder>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"

// Builds the chart texts in memory, turns each into bytes and hands them to WriteSeeds, whose
// result becomes the exit code; the command line is checked only there.
int main(int argc, char** argv) {
  // A \x escape swallows every hex digit after it, so split the literal when such a byte precedes
  // 0-9 or A-F. Names must differ, since an equal one would overwrite the earlier seed.
  const std::vector<std::pair<std::string, std::string>> charts = {
      {"header", "#PLAYER 1\n#GENRE G\n#TITLE T\n#SUBTITLE S\n#ARTIST A\n#SUBARTIST B\n#BPM 150\n"
                 "#PLAYLEVEL 7\n#RANK 2\n#TOTAL 300\n#DIFFICULTY 3\n#STAGEFILE s.bmp\n"
                 "#MIDIFILE m.mid\n#WAV01 a.wav\n#WAVZZ z.ogg\n"},
      {"timing", "#WAV01 a.wav\n#BPM01 120.5\n#STOP01 48\n#00002:0.75\n#00103:78FF\n"
                 "#00108:0001\n#00109:01\n#00101:01010101\n#00211:0001000100010001\n"
                 "#00316:01\n#00412:010101\n#00515:01\n#00618:01\n#00721:01\n"},
      {"longnotes", "#WAV01 a.wav\n#LNOBJ ZZ\n#LNTYPE 1\n#00011:01ZZ\n#00051:0101\n#00161:01\n"},
      {"random", "#WAV01 a.wav\n#RANDOM 3\n#IF 1\n#00011:01\n#ELSEIF 2\n#SETRANDOM 1\n#IF 1\n"
                 "#00012:01\n#ENDIF\n#ELSE\n#00013:01\n#ENDIF\n#ENDRANDOM\n"},
      {"shift_jis", "#TITLE \x82\xB3\x82\xAD\x82\xE7\n#WAV01 \x89\xB9.wav\n#00011:01\n"},
      {"euc_kr", "#TITLE \xBE\xC8\xB3\xE7\n#00011:01\n"},
      {"bom", "\xEF\xBB\xBF#TITLE \xE6\xAD\x8C\r\n#00011:01\r\n"},
  };
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  // Copies byte for byte without a closing NUL, so the non-UTF-8 titles reach the corpus
  // unconverted.
  for (const auto& [name, text] : charts) seeds.emplace_back(name, tam::fuzz::Text(text));
  return tam::fuzz::WriteSeeds(argc, argv, seeds);
}
