#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "art/colour.h"

// The eight mascots: animal musicians of our own, each with a name, colours and an instrument.
// Each has kMascotFrames pictures "C%02d%02d.bmp" (character, frame) of kMascotW x kMascotH
// drawn with transparent colour kMascotKey, and one record of charinfo.ini.
namespace tam::tools::artgen::mascot {

inline constexpr int kCharacters = 8;
inline constexpr int kFrames = 13;
inline constexpr uint8_t kKey = 236;
inline constexpr int kNameBytes = 32;
inline constexpr int kRecordBytes = 54;

// Frames: 0..4 idle loop, 5..7 Hit, 8..9 Good, 10..12 Fault.
enum class Mood { kIdle, kHit, kGood, kFault };
// The animation table: row 0 idle, rows 1..3 the reactions Hit, Good and Fault, five steps each.
inline constexpr std::array<std::array<uint8_t, 5>, 4> kTable = {{
    {0, 1, 2, 3, 4},
    {5, 6, 7, 6, 7},
    {8, 9, 8, 9, 9},
    {10, 11, 12, 11, 12},
}};

enum class Ears { kRound, kPointed, kTall, kTufts, kNone, kBig };
enum class Face { kMuzzle, kOwl, kPenguin, kFrog };
enum class Instrument { kDrum, kGuitar, kFlute, kTuba, kXylophone, kSax, kViolin, kKeytar };

struct Character {
  const char* name;
  Ears ears;
  art::Rgb fur;        // head and body
  art::Rgb fur_light;  // muzzle, belly
  art::Rgb accent;     // mane, stripes, tufts, beak...
  art::Rgb outfit;     // waistcoat or bow tie
  Instrument instrument;
  Face face = Face::kMuzzle;
  bool stripes = false;
  bool mane = false;
};

// The cast in character order 0..7.
const std::array<Character, kCharacters>& Cast();

// Mood and step within the mood of a frame number.
Mood MoodOf(int frame);

// charinfo.ini: eight records of 54 bytes (name NUL-padded to 32 bytes, frame count,
// transparent colour, the 4 x 5 animation table).
std::vector<uint8_t> CharInfoBytes();

}  // namespace tam::tools::artgen::mascot
