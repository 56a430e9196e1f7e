#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "song/song_event.h"

namespace tam {

// The song file (".tam"): a container of three entries, "inf" (the info block, whose data
// starts at offset 64), "mid" (a Standard MIDI File of the whole arrangement) and the end
// marker. All integers little-endian; strings are a length byte (0..127) and the text.
inline constexpr int kTrackSlots = 17;
inline constexpr int kMixSlot = 16;
inline constexpr size_t kSongTextSize = 64;  // fields hold 63 characters
inline constexpr size_t kInfoReservedRun = 1015;
inline constexpr uint32_t kInfoDataOffset = 64;
// The longest song length kept, in seconds (9:06:07): what a song entry's 16-bit field holds.
inline constexpr uint32_t kMaxSongSeconds = 32767;

// The genre table.
inline constexpr std::array<const char*, 10> kGenreNames = {
    "Pop", "New Age", "TECHNO", "Rock", "Soundtrack", "Game N'Anime", "Jazz", "CenturyEnd", "Classical", "Other"};
// The genre's name; "Other" for an index outside the table.
const char* GenreName(int index);

// The head of an info block: everything before the track blocks.
struct TamInfo {
  bool has_header = false;       // the block starts with "TAM1\0"
  std::string sequencer;         // "Unknown" without the header
  std::string title;
  std::string artist;
  std::string genre_text;        // may be empty: the genre table's name is used then
  std::string maker;
  int16_t genre_index = 0;
  int16_t spare = 0;
  uint32_t length_ms = 0;
  int16_t level = 0;
  int16_t ranking_flag = 0;
  std::array<int16_t, 3> ranking_codes{};

  // The song length the program keeps: whole seconds plus 3, at most kMaxSongSeconds (a
  // length a song entry can hold and the screens can show).
  int32_t LengthSeconds() const {
    return static_cast<int32_t>(std::min<uint32_t>(length_ms / 1000 + 3, kMaxSongSeconds));
  }
};

// A track block as stored.
struct TamTrackBlock {
  uint32_t program_code = 0;  // low byte: GM program; bit 31: drum part
  std::vector<SongEvent> events;
};

// Reads the head of an info block; nullopt when it ends before the track blocks start.
std::optional<TamInfo> ReadTamInfo(platform::ByteReader& in);
// The same, field by field into `info`: a damaged block leaves what came before the damage.
// False when it ends early.
bool ReadTamInfoInto(platform::ByteReader& in, TamInfo& info);
// Reads one track block. Answers false when fewer than 4 bytes are left (no block). Events cut
// short by the end of the data are dropped; with `skip_events` only the code and count are read
// (`event_count` tells the stored count).
bool ReadTamTrackBlock(platform::ByteReader& in, bool skip_events, TamTrackBlock& block, uint16_t& event_count);
// Moves past one track block; false when the block is cut short (its code, count, reserved run
// or any of its events missing). `event_count` tells the stored count.
bool SkipWholeTamTrackBlock(platform::ByteReader& in, uint16_t& event_count);
// Decodes one 13-byte event.
SongEvent DecodeTamEvent(std::span<const uint8_t, 13> bytes);
// Encodes one event into 13 bytes.
void EncodeTamEvent(const SongEvent& event, std::vector<uint8_t>& out);

// Builds a whole song file from its info, its 17 track blocks (missing ones are written
// empty) and the MIDI file bytes.
std::vector<uint8_t> BuildTamFile(const TamInfo& info, const std::vector<TamTrackBlock>& tracks,
                                  const std::vector<uint8_t>& midi);

}  // namespace tam
