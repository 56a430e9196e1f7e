// Feeds arbitrary bytes, as the info member of a song file, to the info block and track block
// readers the way the song is loaded (the head, then up to 17 track blocks with their events).
// Besides the sanitizers' checks it aborts when what they read breaks their promises (texts of at
// most 63 characters, at most 65535 events a block, fields in their bit ranges) or does not read
// back the same after our own writer has built a song file of it.
#include <cstdint>

#include "fuzz_support.h"
#include "platform/byte_io.h"
#include "song/tam_format.h"

namespace {

using tam::fuzz::Require;

void CheckText(const std::string& text) { Require(text.size() <= tam::kSongTextSize - 1); }

bool SameEvent(const tam::SongEvent& a, const tam::SongEvent& b) {
  return a.start == b.start && a.length == b.length && a.status == b.status && a.note == b.note &&
         a.velocity == b.velocity && a.player_note == b.player_note && a.lane == b.lane &&
         a.lane_code == b.lane_code && a.hold == b.hold && a.black_key == b.black_key;
}

// The head and the track blocks as the song object reads them; false when the head is cut short.
bool ReadInfo(std::span<const uint8_t> bytes, tam::TamInfo& info, std::vector<tam::TamTrackBlock>& tracks) {
  tam::platform::ByteReader in(bytes);
  auto head = tam::ReadTamInfo(in);
  if (!head) return false;
  info = *head;
  for (int slot = 0; slot < tam::kTrackSlots; ++slot) {
    tam::TamTrackBlock block;
    uint16_t count = 0;
    if (!tam::ReadTamTrackBlock(in, false, block, count)) break;
    Require(block.events.size() <= count);
    tracks.push_back(std::move(block));
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tam::TamInfo info;
  std::vector<tam::TamTrackBlock> tracks;
  if (!ReadInfo({data, size}, info, tracks)) {
    tam::platform::ByteReader in({data, size});
    tam::TamInfo partial;
    Require(!tam::ReadTamInfoInto(in, partial));
    return 0;
  }
  for (const std::string* text : {&info.sequencer, &info.title, &info.artist, &info.genre_text, &info.maker})
    CheckText(*text);
  (void)tam::GenreName(info.genre_index);
  for (const auto& track : tracks) {
    for (const tam::SongEvent& e : track.events) {
      Require(e.lane >= 0 && e.lane <= 7 && e.lane_code >= 0 && e.lane_code <= 15);
      Require((e.player_note == 0 || e.player_note == 1) && (e.hold == 0 || e.hold == 1));
    }
  }

  // Our writer's song file of what was read reads back the same.
  const std::vector<uint8_t> file = tam::BuildTamFile(info, tracks, {'M', 'T', 'h', 'd'});
  Require(file.size() > tam::kInfoDataOffset);
  tam::TamInfo info_again;
  std::vector<tam::TamTrackBlock> tracks_again;
  Require(ReadInfo(std::span<const uint8_t>(file).subspan(tam::kInfoDataOffset), info_again, tracks_again));
  Require(info_again.has_header == info.has_header && info_again.sequencer == info.sequencer &&
          info_again.title == info.title && info_again.artist == info.artist &&
          info_again.genre_text == info.genre_text && info_again.maker == info.maker &&
          info_again.genre_index == info.genre_index && info_again.spare == info.spare &&
          info_again.length_ms == info.length_ms && info_again.level == info.level &&
          info_again.ranking_flag == info.ranking_flag && info_again.ranking_codes == info.ranking_codes);
  Require(tracks_again.size() == static_cast<size_t>(tam::kTrackSlots));
  for (size_t slot = 0; slot < tracks_again.size(); ++slot) {
    const tam::TamTrackBlock empty;
    const tam::TamTrackBlock& before = slot < tracks.size() ? tracks[slot] : empty;
    const tam::TamTrackBlock& after = tracks_again[slot];
    Require(after.program_code == before.program_code && after.events.size() == before.events.size());
    for (size_t i = 0; i < after.events.size(); ++i) Require(SameEvent(after.events[i], before.events[i]));
  }
  return 0;
}
