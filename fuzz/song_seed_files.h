/*
 * Builds complete song files in memory from fixed arithmetic patterns, so the same bytes come out
 * on every run. SeedSongs joins a head from SeedInfo with the blocks of SeedTracks and a minimal
 * MIDI file, and tam::BuildTamFile turns them into one file each. The functions share no state.
 */
#pragma once
// The song files of the seed corpora of song_file_fuzz and song_info_fuzz, made by our own
// writer: with and without the TAM1 head, empty and full track blocks, holds, drums, long texts.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "song/tam_format.h"

namespace tam::fuzz {

inline std::vector<tam::TamTrackBlock> SeedTracks(int parts, int notes) {
  std::vector<tam::TamTrackBlock> tracks;
  for (int p = 0; p < parts; ++p) {
    tam::TamTrackBlock block;
    // Part 1 is the drum part: it alone gets this program code, and channel 9 below.
    block.program_code = p == 1 ? 0x80000000u : static_cast<uint32_t>(p * 8);
    for (int i = 0; i < notes; ++i) {
      tam::SongEvent e;
      e.start = static_cast<uint32_t>(i * 384);
      // Notes start 384 apart, so each 768-long one overlaps the next; the hold flag below uses
      // the same test and must change with it.
      e.length = i % 3 == 0 ? 768 : 96;
      // With 17 parts, part 16 gives 0x90 | 16 = 0x90 again, the status of part 0.
      e.status = static_cast<uint8_t>(0x90 | (p == 1 ? 9 : p));
      // Stays within 36..83: note 10 gives 36 + 50 % 48 = 38.
      e.note = static_cast<uint8_t>(36 + (i * 5) % 48);
      e.velocity = 100;
      e.player_note = i % 2;
      e.lane = static_cast<int16_t>(i % 7);
      e.lane_code = static_cast<int16_t>(i % 16);
      e.hold = i % 3 == 0;
      e.black_key = tam::IsBlackKey(e.note);
      block.events.push_back(e);
    }
    tracks.push_back(std::move(block));
  }
  return tracks;
}

inline tam::TamInfo SeedInfo(bool header, const std::string& title) {
  tam::TamInfo info;
  info.has_header = header;
  info.sequencer = header ? "tamc" : "Unknown";
  info.title = title;
  info.artist = "Traditional";
  info.genre_text = header ? "" : "Folk";
  info.maker = "Tambala";
  info.genre_index = 8;
  info.length_ms = 93500;
  info.level = 4;
  info.ranking_flag = header ? 1 : 0;
  info.ranking_codes = {3, -1, 7};
  return info;
}


inline std::vector<std::pair<std::string, std::vector<uint8_t>>> SeedSongs() {
  // One format 0 track at 96 ticks a quarter, holding nothing but its end-of-track event.
  const std::vector<uint8_t> midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
                                     'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
  // The 100-character title exceeds the 63 a song text keeps, and 17 parts fill every track slot.
  return {
      {"header.tam", tam::BuildTamFile(SeedInfo(true, "Ode to Joy"), SeedTracks(4, 12), midi)},
      {"plain.tam", tam::BuildTamFile(SeedInfo(false, "Greensleeves"), SeedTracks(2, 5), midi)},
      {"empty.tam", tam::BuildTamFile(SeedInfo(false, ""), {}, {})},
      {"long_texts.tam", tam::BuildTamFile(SeedInfo(true, std::string(100, 'T')), SeedTracks(17, 2), midi)},
  };
}

}  // namespace tam::fuzz
