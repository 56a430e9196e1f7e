/*
 * Keeps the results of a library scan in one binary file, so that a later scan can list unchanged
 * songs without parsing them. A scan passes a file's fresh stamp to Find; on a miss it reads the
 * file and hands the result to Store as a record made by RecordOf, and on a hit FillEntry turns
 * the record back into an entry. Load and Save move the records between memory and disk through
 * DecodeSongListCache and EncodeSongListCache, which must agree on the order and width of each
 * field. Load empties the memory first, so it belongs before the scan and Save after it.
 */
#include "song/song_list_cache.h"

#include <sys/stat.h>

#include <string_view>

#include "platform/byte_io.h"
#include "platform/trace.h"
#include "res/file_paths.h"
#include "song/cache_file.h"
#include "song/compile/song_compiler.h"
#include "song/instrument_list.h"
#include "song/song_entry.h"

namespace tam {
namespace {

// The file's first bytes; the digit is the version of the layout and of what a record means.
// The song compiler's version follows it: a MIDI file's song is named after that version, so a
// cache of another compiler lists songs that are no longer there and is read again.
constexpr std::string_view kMark = "TAMSONG-LIST-1";

// The seconds are widened before the multiplication, so a narrower time_t cannot overflow: 2 s and
// 5 ns give 2000000005.
int64_t Nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

void PutI16(std::vector<uint8_t>& out, int16_t v) { platform::PutU16(out, static_cast<uint16_t>(v)); }

// Undoes PutI16: the sign survives the unsigned trip, as -1 is written as 0xFFFF and read back as
// -1. On short input `v` keeps its value.
bool I16(platform::ByteReader& in, int16_t& v) {
  const auto read = in.U16();
  if (!read) return false;
  v = static_cast<int16_t>(*read);
  return true;
}

bool Stamp(platform::ByteReader& in, SongListStamp& stamp) {
  const auto size = CacheU64(in);
  const auto modified = CacheU64(in);
  const auto song_size = CacheU64(in);
  const auto song_modified = CacheU64(in);
  if (!size || !modified || !song_size || !song_modified) return false;
  stamp = {*size, static_cast<int64_t>(*modified), *song_size, static_cast<int64_t>(*song_modified)};
  return true;
}

// Reads fields in exactly the order EncodeSongListCache writes them; a field added to one must be
// added to the other at the same place, and kMark's digit changed. On false the entry may be
// partly filled and must be dropped.
bool Entry(platform::ByteReader& in, SongListCacheEntry& entry) {
  SongListRecord& r = entry.record;
  if (!Stamp(in, entry.stamp)) return false;
  if (!CacheText(in, entry.path) || !CacheText(in, r.song_file) || !CacheText(in, r.title) ||
      !CacheText(in, r.artist) || !CacheText(in, r.genre) || !CacheText(in, r.maker) || !CacheText(in, r.sequencer))
    return false;
  if (!I16(in, r.genre_index) || !I16(in, r.length) || !I16(in, r.level) || !I16(in, r.ranking_flag)) return false;
  for (int16_t& code : r.ranking_codes)
    if (!I16(in, code)) return false;
  for (size_t slot = 0; slot < kTrackSlots; ++slot) {
    const auto code = in.U32();
    const auto notes = in.U32();
    if (!code || !notes || !I16(in, r.instrument_class[slot])) return false;
    r.program_code[slot] = *code;
    r.notes[slot] = static_cast<int32_t>(*notes);
  }
  return true;
}

}  // namespace

// The two song fields stay 0, which is the complete stamp of a file that is itself the song.
SongListStamp StampOf(const struct stat& file) {
  SongListStamp stamp;
  stamp.size = static_cast<uint64_t>(file.st_size);
  stamp.modified_ns = Nanoseconds(file.st_mtim);
  return stamp;
}

std::optional<SongListStamp> WithSongFile(SongListStamp stamp, const std::string& song_file) {
  struct stat song {};
  if (stat(song_file.c_str(), &song) != 0 || !S_ISREG(song.st_mode)) return std::nullopt;
  stamp.song_size = static_cast<uint64_t>(song.st_size);
  stamp.song_modified_ns = Nanoseconds(song.st_mtim);
  return stamp;
}

// Instrument indexes are left out because they depend on the instrument list in use; the program
// codes are kept instead, and FillEntry looks the indexes up again.
SongListRecord RecordOf(const SongEntry& entry, const std::array<uint32_t, kTrackSlots>& program_codes) {
  SongListRecord r;
  r.song_file = entry.song_file;
  r.title = entry.title;
  r.artist = entry.artist;
  r.genre = entry.genre;
  r.maker = entry.maker;
  r.sequencer = entry.sequencer;
  r.genre_index = entry.genre_index;
  r.length = entry.length;
  r.level = entry.level;
  r.ranking_flag = entry.ranking_flag;
  r.ranking_codes = {entry.ranking_code1, entry.ranking_code2, entry.ranking_code3};
  r.program_code = program_codes;
  r.instrument_class = entry.instrument_class;
  r.notes = entry.notes;
  return r;
}

void FillEntry(const SongListRecord& r, const InstrumentList* instruments, SongEntry& entry) {
  entry.title = r.title;
  entry.artist = r.artist;
  entry.genre = r.genre;
  entry.maker = r.maker;
  entry.sequencer = r.sequencer;
  entry.genre_index = r.genre_index;
  entry.length = r.length;
  entry.level = r.level;
  entry.ranking_flag = r.ranking_flag;
  entry.ranking_code1 = r.ranking_codes[0];
  entry.ranking_code2 = r.ranking_codes[1];
  entry.ranking_code3 = r.ranking_codes[2];
  entry.instrument_class = r.instrument_class;
  entry.notes = r.notes;
  entry.part_count = 0;
  for (size_t slot = 0; slot < kTrackSlots; ++slot) {
    // Without a list or a track block the slot keeps the index the entry came with, so callers
    // pass a fresh entry.
    if (instruments && r.program_code[slot] != SongListRecord::kNoBlock)
      entry.instrument[slot] = instruments->IndexOf(r.program_code[slot]);
    if (r.notes[slot] > 0) ++entry.part_count;
  }
  // The last of the counted parts: three slots with notes give part_count 3 and chosen_part 2.
  // With no notes at all it is -1, which ChosenInstrumentName answers with the kNoInstrument name.
  entry.chosen_part = static_cast<int16_t>(entry.part_count - 1);
}

std::vector<uint8_t> EncodeSongListCache(std::span<const SongListCacheEntry> entries) {
  std::vector<uint8_t> out = StartCacheFile(kMark);
  platform::PutU32(out, static_cast<uint32_t>(kSongCompilerVersion));
  platform::PutU32(out, static_cast<uint32_t>(entries.size()));
  for (const SongListCacheEntry& e : entries) {
    const SongListRecord& r = e.record;
    PutCacheU64(out, e.stamp.size);
    PutCacheU64(out, static_cast<uint64_t>(e.stamp.modified_ns));
    PutCacheU64(out, e.stamp.song_size);
    PutCacheU64(out, static_cast<uint64_t>(e.stamp.song_modified_ns));
    for (const std::string* text : {&e.path, &r.song_file, &r.title, &r.artist, &r.genre, &r.maker, &r.sequencer})
      PutCacheText(out, *text);
    for (const int16_t v : {r.genre_index, r.length, r.level, r.ranking_flag}) PutI16(out, v);
    for (const int16_t code : r.ranking_codes) PutI16(out, code);
    for (size_t slot = 0; slot < kTrackSlots; ++slot) {
      platform::PutU32(out, r.program_code[slot]);
      platform::PutU32(out, static_cast<uint32_t>(r.notes[slot]));
      PutI16(out, r.instrument_class[slot]);
    }
  }
  FinishCacheFile(out);
  return out;
}

std::optional<std::vector<SongListCacheEntry>> DecodeSongListCache(std::span<const uint8_t> bytes) {
  const auto body = CacheFileBody(bytes, kMark);
  if (!body) return std::nullopt;
  platform::ByteReader in(*body);
  const auto compiler = in.U32();
  const auto count = in.U32();
  if (!compiler || *compiler != static_cast<uint32_t>(kSongCompilerVersion) || !count) return std::nullopt;
  std::vector<SongListCacheEntry> entries;  // grows with what the file holds, not with `count`
  for (uint32_t i = 0; i < *count; ++i) {
    SongListCacheEntry entry;
    // One unreadable entry rejects the whole file, so Load never takes over part of a list.
    if (!Entry(in, entry)) return std::nullopt;
    entries.push_back(std::move(entry));
  }
  // Bytes left after the last entry mean that the count and the content disagree.
  if (in.Remaining() != 0) return std::nullopt;
  return entries;
}

SongListCache::SongListCache(std::string file) : file_(std::move(file)) {}

std::string SongListCache::FileFor(const std::string& program_name) {
  return res::FindUserCacheDirectory(program_name) + kFileName;
}

bool SongListCache::Load() {
  kept_.Clear();
  const auto bytes = ReadCacheFile(file_);
  if (!bytes) return false;
  auto entries = DecodeSongListCache(*bytes);
  if (!entries) {
    platform::Trace("Song list cache: %s is damaged or of another version; the songs are read again\n",
                    file_.c_str());
    kept_.MarkChanged();  // the next Save replaces it
    return false;
  }
  for (SongListCacheEntry& e : *entries) kept_.Add(std::move(e.path), e.stamp, std::move(e.record));
  return true;
}

const SongListRecord* SongListCache::Find(const std::string& path, const SongListStamp& file) {
  return kept_.Find(path, [&](const auto& held) {
    // A song file's record names the file itself, so its own size and time decide and no further
    // stat is needed.
    if (held.record.song_file == path) return held.stamp == file;
    // A MIDI file's song: the compiled file must be as it was too.
    const auto with_song = WithSongFile(file, held.record.song_file);
    // A compiled song that is gone or no regular file gives no stamp, which counts as a miss.
    return with_song && held.stamp == *with_song;
  });
}

// For a MIDI file `stamp` must already have passed through WithSongFile, since Find compares the
// compiled song's size and time as well.
void SongListCache::Store(const std::string& path, const SongListStamp& stamp, SongListRecord record) {
  kept_.Store(path, stamp, std::move(record));
}

bool SongListCache::Save() {
  const auto kept = kept_.ToWrite<SongListCacheEntry>();
  // Having nothing to write, or no file name, counts as success.
  if (!kept || file_.empty()) return true;
  if (!WriteCacheFile(file_, EncodeSongListCache(*kept))) {
    platform::Trace("Song list cache: %s could not be written\n", file_.c_str());
    return false;
  }
  // Reached only after a successful write, so a failed one does not mark the records as written.
  kept_.Written();
  return true;
}

}  // namespace tam
