#include "song/song_library.h"

#include <sys/stat.h>

#include "platform/trace.h"
#include "res/file_paths.h"
#include "results/score_table.h"
#include "song/instrument_list.h"
#include "song/library_folder.h"
#include "song/compile/midi_song.h"
#include "song/midi_song_cache.h"
#include "song/song_file_check.h"
#include "song/song_list_cache.h"

namespace tam {
namespace {

SortedTree<SongEntry>& TreeOf(SongEntry& folder) {
  if (!folder.children) folder.children = std::make_unique<SortedTree<SongEntry>>(CompareSongEntries);
  return *folder.children;
}

// Lists a song entry in `parent` (a refused entry, of a title already listed, is freed).
void ListEntry(SongEntry& parent, std::unique_ptr<SongEntry>& entry, const SongScanContext& context) {
  const std::string& path = entry->path;
  entry->parent = &parent;
  if (context.scores) context.scores->ReadTopName(TableName(*entry), entry->leader);
  if (context.last_music && *context.last_music == path) platform::Trace("Find Prev Music %s\n", path.c_str());
  TreeOf(parent).Insert(entry);  // a refused entry (same title) is freed here
}

// One scan of a folder tree: remembers the folders it entered, so links cannot make it loop.
class SongScanner {
 public:
  explicit SongScanner(const SongScanContext& context)
      : context_(context), cache_listing_(context.midi_song_cache) {}

  void Scan(SongEntry& parent, const ScanTemplate& item, int depth) {
    if (item.is_folder) {
      ScanFolder(parent, item.path, depth);
    } else if (IsMidiSongPath(item.path)) {
      ScanMidiFile(parent, item.path);
    } else {
      ScanFile(parent, item.path);
    }
  }

  // Scans the folder at `path` into `into` (a folder entry already listed), merging its
  // sub-folders into `into`'s folders of the same name.
  void MergeFolder(SongEntry& into, const std::string& path, int depth) {
    if (!guard_.Enter(path, depth)) return;
    if (context_.show_folder) context_.show_folder(LastPathPart(path));
    ScanItems(into, path, depth, Merge::kYes);
  }

 private:
  enum class Merge { kNo, kYes };

  // A folder listed in `folder` whose title is `title` (letter case aside); null when none.
  static SongEntry* ChildFolder(SongEntry& folder, const std::string& title) {
    for (int n = 1; SongEntry* child = NthChild(folder, n); ++n) {
      if (child->is_folder && CompareFolded(child->title, title) == 0) return child;
    }
    return nullptr;
  }

  void ScanFolder(SongEntry& parent, const std::string& path, int depth) {
    if (!guard_.Enter(path, depth)) return;
    auto folder = std::make_unique<SongEntry>();
    folder->is_folder = 1;
    folder->path = path;
    folder->title = LastPathPart(path);
    folder->parent = &parent;
    SongEntry& self = *folder;
    // A folder whose name equals another's but for letter case is refused; it is still
    // scanned, and dropped with everything below it when this call ends.
    const bool listed = TreeOf(parent).Insert(folder) == 1;
    if (context_.show_folder) context_.show_folder(self.title);
    std::vector<PendingMidiSong>* later = context_.midi_to_compile;
    const size_t later_before = later ? later->size() : 0;
    ScanItems(self, path, depth, Merge::kNo);
    // What waits to be compiled below a dropped folder goes with it.
    if (!listed && later) later->resize(later_before);
  }

  // The items of the folder at `path` into `self`: folders and song files first, then MIDI files.
  void ScanItems(SongEntry& self, const std::string& path, int depth, Merge merge) {
    std::vector<std::string> midi_files;
    for (const FolderItem& item : ListLibraryFolder(path)) {
      if (item.is_folder && merge == Merge::kYes) {
        if (SongEntry* same = ChildFolder(self, LastPathPart(item.path))) {
          MergeFolder(*same, item.path, depth + 1);
          continue;
        }
      }
      if (!item.is_folder && IsMidiSongPath(item.path)) {
        midi_files.push_back(item.path);
        continue;
      }
      Scan(self, {item.is_folder ? 1 : 0, item.path}, depth + 1);
    }
    for (const std::string& midi : midi_files) ScanMidiFile(self, midi);
  }

  // The entry of `path` as the song list cache keeps it, when the file (`stamp`) and a MIDI
  // file's compiled song are as they were kept; null otherwise (or without a cache).
  std::unique_ptr<SongEntry> Kept(const std::string& path, const SongListStamp& stamp) {
    const SongListRecord* kept = context_.list_cache ? context_.list_cache->Find(path, stamp) : nullptr;
    if (!kept) return nullptr;
    auto entry = std::make_unique<SongEntry>();
    FillEntry(*kept, context_.instruments, *entry);
    entry->path = path;
    entry->song_file = kept->song_file;
    return entry;
  }

  void ScanFile(SongEntry& parent, const std::string& path) {
    if (!EndsWithFolded(path, "tam")) return;
    struct stat info {};
    if (!ReadableLibraryFile(path, kMaxSongFileBytes, "a song file", &info)) return;
    const SongListStamp stamp = StampOf(info);
    if (auto kept = Kept(path, stamp)) {
      ListEntry(parent, kept, context_);
      return;
    }
    auto entry = std::make_unique<SongEntry>();
    std::string fault;
    std::array<uint32_t, kTrackSlots> program_codes{};
    const SongFileRead read = ReadSongEntry(path, context_.instruments, *entry, &fault, &program_codes);
    if (read == SongFileRead::kCannotOpen) {
      platform::Trace("Left out %s: %s\n", path.c_str(), fault.c_str());
      return;
    }
    if (read == SongFileRead::kNotASong) {
      platform::Trace("Not a song file %s: %s\n", path.c_str(), fault.c_str());
      return;
    }
    entry->path = path;
    entry->song_file = path;
    if (context_.list_cache) context_.list_cache->Store(path, stamp, RecordOf(*entry, program_codes));
    ListEntry(parent, entry, context_);
  }

  // A Standard MIDI File, listed as the song compiled from it (kept in the MIDI song cache).
  void ScanMidiFile(SongEntry& parent, const std::string& path) {
    if (context_.midi_song_cache.empty()) return;
    struct stat info {};
    if (!ReadableLibraryFile(path, kMaxMidiSongBytes, "a song file", &info)) return;
    std::vector<PendingMidiSong>* later = context_.midi_to_compile;
    // Once one file waits to be compiled, the files after it wait too: the first of two songs
    // of one title stays the one listed.
    if (later && !later->empty()) {
      later->push_back({&parent, path});
      return;
    }
    const SongListStamp stamp = StampOf(info);
    if (auto kept = Kept(path, stamp)) {
      ListEntry(parent, kept, context_);
      return;
    }
    PreparedMidiSong made = PrepareMidiSong(path, context_.midi_song_cache, context_.instruments,
                                            later ? MidiCompile::kLater : MidiCompile::kNow, &cache_listing_);
    if (made.to_compile) {
      later->push_back({&parent, path});
      return;
    }
    if (context_.list_cache && made.entry) {
      if (const auto with_song = WithSongFile(stamp, made.entry->song_file))
        context_.list_cache->Store(path, *with_song, RecordOf(*made.entry, made.program_codes));
    }
    ListMidiSong(parent, path, std::move(made), context_);
  }

  const SongScanContext& context_;
  FolderGuard guard_;
  MidiSongCacheListing cache_listing_;  // the song cache as the scan found it (walked when it first compiles)
};

}  // namespace

int CompareSongEntries(const SongEntry& a, const SongEntry& b) {
  if (a.is_folder != b.is_folder) return a.is_folder ? -1 : 1;
  return CompareFolded(a.title, b.title);
}

int CompareBmsEntries(const BmsEntry& a, const BmsEntry& b) {
  if (a.is_folder != b.is_folder) return a.is_folder ? -1 : 1;
  return CompareFolded(a.path, b.path);
}

std::string TableName(const SongEntry& entry) {
  return BaseName(entry.path) + std::to_string(entry.length) + std::to_string(entry.level);
}

std::string TableName(const BmsEntry& entry) { return BaseName(entry.path) + std::to_string(entry.level); }

void ScanSongFolder(SongEntry& parent, const ScanTemplate& item, const SongScanContext& context) {
  SongScanner(context).Scan(parent, item, 0);
}

std::unique_ptr<SongEntry> ScanSongLibrary(const std::string& program_dir, const SongScanContext& context) {
  auto root = std::make_unique<SongEntry>();
  root->is_folder = 1;
  root->title = "ROOT";
  root->path = res::ResolveCaseInsensitive(program_dir + "Album");
  SongScanner scanner(context);
  scanner.Scan(*root, {1, root->path}, 0);
  if (SongEntry* album = NthChild(*root, 1); album && !context.user_album.empty() && res::IsDirectory(context.user_album)) {
    scanner.MergeFolder(*album, context.user_album, 0);
  }
  return root;
}

PreparedMidiSong PrepareMidiSong(const std::string& midi_path, const std::string& cache_folder,
                                 const InstrumentList* instruments, MidiCompile compile,
                                 MidiSongCacheListing* listing) {
  PreparedMidiSong made;
  made.song = compile == MidiCompile::kNow ? FindMidiSong(midi_path, cache_folder, listing)
                                           : LookUpMidiSong(midi_path, cache_folder);
  if (made.song.needs_compiling) {
    made.to_compile = true;
    return made;
  }
  auto entry = std::make_unique<SongEntry>();
  std::string fault;
  // The cache answers only a whole song (a damaged one is compiled again there), with the bytes
  // it read or wrote: the entry is read from them, not from the file again.
  if (made.song.song_file && ReadSongEntryFromBytes(made.song.song_bytes, instruments, *entry, &fault, &made.program_codes) != SongFileRead::kComplete) {
    made.song.song_file.reset();
    made.song.fault = fault;
  }
  made.song.song_bytes = {};  // the list keeps only the entry
  if (!made.song.song_file) return made;
  entry->path = midi_path;
  entry->song_file = *made.song.song_file;
  made.entry = std::move(entry);
  return made;
}

void ListMidiSong(SongEntry& folder, const std::string& midi_path, PreparedMidiSong made,
                  const SongScanContext& context) {
  for (const std::string& warning : made.song.warnings) platform::Trace("MIDI song %s: %s\n", midi_path.c_str(), warning.c_str());
  if (!made.entry) {
    platform::Trace("Not a MIDI song %s: %s\n", midi_path.c_str(), made.song.fault.c_str());
    return;
  }
  ListEntry(folder, made.entry, context);
}

const std::string& ChosenInstrumentName(const SongEntry& entry, const InstrumentList& instruments) {
  if (entry.chosen_part < 0 || entry.chosen_part >= kTrackSlots) return instruments.Name(InstrumentList::kNoInstrument);
  return instruments.Name(entry.instrument[static_cast<size_t>(entry.chosen_part)]);
}

}  // namespace tam
