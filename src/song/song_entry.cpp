#include "song/song_entry.h"

#include "platform/byte_io.h"
#include "song/instrument_list.h"

namespace tam {

std::unique_ptr<SongEntry> ReadSongEntryFromFile(const std::string& path) {
  auto bytes = platform::ReadWholeFile(path, size_t{64} << 20);
  if (!bytes || bytes->size() < kInfoDataOffset) return nullptr;
  platform::ByteReader in(std::span<const uint8_t>(*bytes).subspan(kInfoDataOffset));
  auto info = ReadTamInfo(in);
  if (!info) return nullptr;
  auto entry = std::make_unique<SongEntry>();
  entry->path = path;
  entry->title = info->title;
  entry->artist = info->artist;
  entry->genre = info->genre_text.empty() ? GenreName(info->genre_index) : info->genre_text;
  entry->maker = info->maker;
  entry->sequencer = info->sequencer;
  entry->genre_index = info->genre_index;
  entry->length = static_cast<int16_t>(info->LengthSeconds());
  entry->level = info->level;
  entry->ranking_flag = info->ranking_flag;
  for (int slot = 0; slot < kTrackSlots; ++slot) {
    TamTrackBlock block;
    uint16_t count = 0;
    if (!ReadTamTrackBlock(in, true, block, count)) break;
    entry->notes[static_cast<size_t>(slot)] = count;
    entry->instrument_class[static_cast<size_t>(slot)] = InstrumentClass(block.program_code);
    if (count > 0) ++entry->part_count;
  }
  entry->chosen_part = static_cast<int16_t>(entry->part_count - 1);
  return entry;
}

}  // namespace tam
