/*
 * Fills a song's library entry from the bytes of its song file. ReadSongEntryFromFile makes the
 * entry and calls ReadSongEntry, which reads the file and passes its bytes to
 * ReadSongEntryFromBytes. There CheckSongFile decides first, and only a file that passes has its
 * info head and then its track blocks copied into the entry.
 */
#include "song/song_entry.h"

#include <algorithm>

#include "platform/byte_io.h"
#include "song/instrument_list.h"
#include "song/song_file_check.h"
#include "song/sorted_tree.h"

namespace tam {
namespace {

// The head of an info block (known to read whole) into the entry.
void ReadInfoHead(platform::ByteReader& in, SongEntry& entry) {
  TamInfo info;
  ReadTamInfoInto(in, info);
  entry.sequencer = info.sequencer;
  entry.title = info.title;
  entry.artist = info.artist;
  entry.genre = info.genre_text.empty() ? GenreName(info.genre_index) : info.genre_text;
  entry.maker = info.maker;
  entry.genre_index = info.genre_index;
  entry.length = static_cast<int16_t>(info.LengthSeconds());
  entry.level = info.level;
  entry.ranking_flag = info.ranking_flag;
  entry.ranking_code1 = info.ranking_codes[0];
  entry.ranking_code2 = info.ranking_codes[1];
  entry.ranking_code3 = info.ranking_codes[2];
}

}  // namespace

// Slots without a track block, and all slots when read without an instrument list, keep this
// value.
SongEntry::SongEntry() { instrument.fill(InstrumentList::kNoInstrument); }

// Defined here, where SortedTree is a complete type: the header only declares it, and the
// unique_ptr to the children needs the whole type to delete them.
SongEntry::~SongEntry() = default;

SongFileRead ReadSongEntry(const std::string& path, const InstrumentList* instruments, SongEntry& entry,
                           std::string* fault, std::array<uint32_t, kTrackSlots>* program_codes) {
  platform::FileFailure failure;
  auto bytes = platform::ReadWholeFile(path, kMaxSongFileBytes, &failure);
  if (!bytes) {
    if (fault)
      *fault = failure.kind == platform::FileFailure::Kind::kMissing ? "it cannot be read"
                                                                    : "it " + failure.Text("a song file");
    return SongFileRead::kCannotOpen;
  }
  return ReadSongEntryFromBytes(*bytes, instruments, entry, fault, program_codes);
}

SongFileRead ReadSongEntryFromBytes(std::span<const uint8_t> bytes, const InstrumentList* instruments,
                                    SongEntry& entry, std::string* fault,
                                    std::array<uint32_t, kTrackSlots>* program_codes) {
  const SongFileCheck check = CheckSongFile(bytes);
  if (!check.IsSong()) {
    if (fault) *fault = check.fault;
    return SongFileRead::kNotASong;
  }
  // One reader serves both steps: reading the head leaves it at the first track block, so the
  // order matters.
  platform::ByteReader in(check.info);
  ReadInfoHead(in, entry);
  if (program_codes) program_codes->fill(0xFFFFFFFFu);
  for (size_t slot = 0; slot < kTrackSlots; ++slot) {
    TamTrackBlock block;
    uint16_t count = 0;
    if (!ReadTamTrackBlock(in, true, block, count)) break;
    if (program_codes) (*program_codes)[slot] = block.program_code;
    if (instruments) entry.instrument[slot] = instruments->IndexOf(block.program_code);
    entry.instrument_class[slot] = InstrumentClass(block.program_code);
    entry.notes[slot] = count;
    // Counts up from what the entry already holds, so it must come in with a part count of 0.
    // Blocks without notes add nothing.
    if (count > 0) ++entry.part_count;
  }
  // With notes in 4 blocks this gives 3, the last part counted from 0.
  entry.chosen_part = static_cast<int16_t>(entry.part_count - 1);
  return SongFileRead::kComplete;
}

std::unique_ptr<SongEntry> ReadSongEntryFromFile(const std::string& path, const InstrumentList* instruments,
                                                 std::string* fault) {
  auto entry = std::make_unique<SongEntry>();
  if (ReadSongEntry(path, instruments, *entry, fault) != SongFileRead::kComplete) return nullptr;
  entry->path = path;
  entry->song_file = path;
  return entry;
}

}  // namespace tam
