// Feeds arbitrary bytes, as a song file on disk, to what reads one: the check of a song file's
// bytes, the container (its directory, then the "inf" and "mid" members extracted as the song
// object extracts them) and the song library's reading of the info block and track counts.
// Besides the sanitizers' checks it aborts when a member lies outside the file, an extracted
// member is larger than the file, or an entry breaks its promises.
#include <cstdint>

#include "fuzz_support.h"
#include "platform/byte_io.h"
#include "res/archive_file.h"
#include "song/song_entry.h"
#include "song/song_file_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tam::fuzz::FileSize;
  using tam::fuzz::Require;
  const tam::SongFileCheck check = tam::CheckSongFile({data, size});
  for (std::span<const uint8_t> member : {check.info, check.midi})
    Require(member.empty() || (member.data() >= data && member.data() + member.size() <= data + size));
  Require(!check.IsSong() || (!check.info.empty() && check.midi.size() >= 4));

  const std::string& folder = tam::fuzz::PrivateFolder();
  const std::string path = folder + "song.tam";
  Require(tam::fuzz::WriteBytes(path, {data, size}));

  {
    tam::res::ArchiveFile container(folder);
    if (container.Open(path)) {
      Require(container.Count() >= 0 && static_cast<size_t>(container.Count()) <= size / 20);
      for (const char* member : {"inf", "mid"}) {
        const std::string out = folder + member + ".tmp";
        if (container.Extract(member, out)) Require(FileSize(out) >= 0 && FileSize(out) <= static_cast<long long>(size));
      }
      container.Close();
    } else {
      Require(!container.Extract("inf", folder + "inf.tmp"));
    }
  }  // the container removes its extractions

  tam::SongEntry entry;
  const tam::SongFileRead read = tam::ReadSongEntry(path, nullptr, entry);
  Require(read != tam::SongFileRead::kCannotOpen);
  Require((read == tam::SongFileRead::kComplete) == check.IsSong());
  if (read != tam::SongFileRead::kComplete) {
    Require(entry.part_count == 0 && entry.title.empty());  // a file that is no song leaves the entry
    Require(tam::ReadSongEntryFromFile(path) == nullptr);
    return 0;
  }
  Require(entry.part_count >= 1 && entry.part_count <= tam::kTrackSlots);
  Require(entry.chosen_part == entry.part_count - 1);
  for (const std::string* text : {&entry.title, &entry.artist, &entry.maker, &entry.sequencer})
    Require(text->size() <= tam::kSongTextSize - 1);
  for (int32_t notes : entry.notes) Require(notes >= 0 && notes <= 65535);
  Require(tam::ReadSongEntryFromFile(path) != nullptr);
  return 0;
}
