/*
 * Holds the cast of mascots as a fixed table and packs it into the bytes of charinfo.ini. A
 * character's place in Cast is also its number in the picture file names and its record's place in
 * CharInfoBytes, so reordering the table changes both.
 */
#include "mascot_cast.h"

#include <algorithm>
#include <cstring>

namespace tam::tools::artgen::mascot {

using art::Hex;

const std::array<Character, kCharacters>& Cast() {
  static const std::array<Character, kCharacters> kCast = {{
      {"Leo", Ears::kRound, Hex(0xe0a040), Hex(0xf8e0a8), Hex(0xa04818), Hex(0x3a6ad0),
       Instrument::kDrum, Face::kMuzzle, false, true},
      {"Ziggy", Ears::kPointed, Hex(0xf2f0ea), Hex(0xd0ccc4), Hex(0x201c1c), Hex(0xff6a30),
       Instrument::kGuitar, Face::kMuzzle, true, false},
      {"Hoot", Ears::kTufts, Hex(0x8a5a30), Hex(0xecd4a4), Hex(0xffb030), Hex(0x2a9a9a),
       Instrument::kFlute, Face::kOwl, false, false},
      {"Bruno", Ears::kRound, Hex(0x7a4a28), Hex(0xc89a6a), Hex(0x4a2a14), Hex(0x3a9a5a),
       Instrument::kTuba, Face::kMuzzle, false, false},
      {"Pip", Ears::kNone, Hex(0x283040), Hex(0xf4f4f4), Hex(0xffa020), Hex(0xff4870),
       Instrument::kXylophone, Face::kPenguin, false, false},
      {"Kiki", Ears::kPointed, Hex(0x8c96aa), Hex(0xeceef4), Hex(0xf09ab8), Hex(0x9050d0),
       Instrument::kSax, Face::kMuzzle, false, false},
      {"Fenna", Ears::kBig, Hex(0xe07028), Hex(0xfff0d8), Hex(0x3a1a0a), Hex(0x4a9a3a),
       Instrument::kViolin, Face::kMuzzle, false, false},
      {"Gogo", Ears::kNone, Hex(0x5ab848), Hex(0xdcf0a0), Hex(0x2a6a20), Hex(0xffd040),
       Instrument::kKeytar, Face::kFrog, false, false},
  }};
  return kCast;
}

// The limits repeat the grouping of the rows in PoseOf, so both must change together: 0 to 4 idle,
// 5 to 7 hit, 8 and 9 good, the rest fault.
Mood MoodOf(int frame) {
  if (frame >= 10) return Mood::kFault;
  if (frame >= 8) return Mood::kGood;
  if (frame >= 5) return Mood::kHit;
  return Mood::kIdle;
}

std::vector<uint8_t> CharInfoBytes() {
  std::vector<uint8_t> bytes(static_cast<size_t>(kCharacters) * kRecordBytes, 0);
  for (int c = 0; c < kCharacters; ++c) {
    uint8_t* record = bytes.data() + static_cast<size_t>(c) * kRecordBytes;
    const char* name = Cast()[static_cast<size_t>(c)].name;
    // At most kNameBytes - 1 characters are copied, so the zero fill always leaves a terminator.
    std::memcpy(record, name, std::min<size_t>(std::strlen(name), kNameBytes - 1));
    record[kNameBytes] = kFrames;
    record[kNameBytes + 1] = kKey;
    // Rows of five follow the two single bytes, so row 2, step 3 lands at kNameBytes + 15.
    for (size_t row = 0; row < kTable.size(); ++row) {
      for (size_t step = 0; step < 5; ++step)
        record[kNameBytes + 2 + row * 5 + step] = kTable[row][step];
    }
  }
  return bytes;
}

}  // namespace tam::tools::artgen::mascot
