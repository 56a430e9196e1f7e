// Writes the seed corpus of score_table_fuzz: tables of the score table's own writer (a new
// table, one with names of every length, blanks, Hangul and equal scores) and a hand-edited one.
// Usage: score_table_seeds <folder>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "results/score_table.h"

int main(int argc, char** argv) {
  using tam::ScoreTable;
  ScoreTable::Rows fresh;
  for (tam::ScoreEntry& e : fresh) e = {0, "newPlay"};
  ScoreTable::Rows played = fresh;
  const char* names[] = {"A",          "Kim",         "Player One", "LongerName",
                         "ElevenChars", "TwelveLetter", "\xED\x95\x9C\xEA\xB8\x80 \xEB\x8F\x8C", "", "two  blanks"};
  int32_t score = 900000;
  size_t row = 0;
  for (const char* name : names) {
    played[row++] = {score, ScoreTable::RecordedName(name)};
    played[row++] = {score, ScoreTable::RecordedName(name)};
    score = score * 2 / 3;
  }
  played[0].score = 0x7FFFFFFF;
  return tam::fuzz::WriteSeeds(
      argc, argv,
      {{"new.sco", tam::fuzz::Text(ScoreTable::FormatRows(fresh))},
       {"played.sco", tam::fuzz::Text(ScoreTable::FormatRows(played))},
       {"edited.sco", tam::fuzz::Text("Kim 1F40\nLee ff\n\tPark   10\r\nnoscore\n 1dc9\nX 123456789\nNeg ffffffff\n")}});
}
