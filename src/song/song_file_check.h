#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tam {

// The largest song file that is read.
inline constexpr size_t kMaxSongFileBytes = size_t{64} << 20;

// The verdict on the bytes of a song file (".tam"), with its two members when it holds a song.
struct SongFileCheck {
  std::string fault;                // why the bytes cannot be a song; empty when they can
  std::span<const uint8_t> info;    // the "inf" member: the info block and the track blocks
  std::span<const uint8_t> midi;    // the "mid" member: the Standard MIDI File
  bool IsSong() const { return fault.empty(); }
};

// Whether `bytes` can be a song file, in either form of its info block (with or without the
// "TAM1" head): a directory of exactly the three members "inf" (at offset 64, where the
// directory ends), "mid" and the end marker, in order and within the file; an info block whose
// head reads whole, with texts free of control characters, a genre index of 0..9 and a level of
// 0..99; track blocks that are whole, at least one of them holding notes; a "mid" member that
// begins as a Standard MIDI File. Reads nothing outside `bytes`. Songs that pass may still hold
// damaged music: the MIDI engine reads that whole only when the song is loaded.
SongFileCheck CheckSongFile(std::span<const uint8_t> bytes);

}  // namespace tam
