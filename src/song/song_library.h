#pragma once
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "song/bms_entry.h"
#include "song/midi_song_cache.h"
#include "song/song_entry.h"
#include "song/sorted_tree.h"

namespace tam {

class InstrumentList;
class ScoreTable;
class SongListCache;

// What a scan adds next: a folder or a file, by its full path.
struct ScanTemplate {
  int32_t is_folder = 0;
  std::string path;
};

// Called with a folder's name as the scan enters it, to show "Loading .. [name]".
using ScanFolderShown = std::function<void(const std::string& folder_name)>;

// A MIDI file a scan left to compile, and the folder its song is to be listed in.
struct PendingMidiSong {
  SongEntry* folder = nullptr;
  std::string path;
};

// What the song-file scan reads besides the files; every member may be left empty.
struct SongScanContext {
  const InstrumentList* instruments = nullptr;  // instrument indexes (236 without)
  const ScoreTable* scores = nullptr;           // leaders from the score tables (empty without)
  std::optional<std::string> last_music;        // LASTMUSIC, when the setting is present
  ScanFolderShown show_folder;                  // the scan screen
  // Where the songs made from MIDI files are kept (FindMidiSong; ends with '/'); empty: MIDI
  // files are not listed.
  std::string midi_song_cache;
  // The player's own song folder ($XDG_DATA_HOME/<program>/Album), scanned after the program
  // directory's; empty: none.
  std::string user_album;
  // When set, the scan compiles no MIDI file: from the first one whose song the cache lacks (or
  // holds damaged) on, every MIDI file it comes to is left here in scan order, to be made by
  // PrepareMidiSong (on a worker) and listed by ListMidiSong in that order, so that the songs
  // listed are those of a scan that compiles.
  std::vector<PendingMidiSong>* midi_to_compile = nullptr;
  // When set, what an earlier scan listed: an unchanged song file (or MIDI file whose compiled
  // song is unchanged) is listed from it without being read, and what is read is kept there.
  SongListCache* list_cache = nullptr;
};

// Whether PrepareMidiSong may compile.
enum class MidiCompile { kNow, kLater };

// What the library makes of one MIDI file: its song's entry, or why it has none.
struct PreparedMidiSong {
  MidiSongLookup song;               // the cache's answer: the compiler's warnings, the fault
  std::unique_ptr<SongEntry> entry;  // the song (`path` the MIDI file's, `song_file` the cached one); null without
  std::array<uint32_t, kTrackSlots> program_codes{};  // of the song's track blocks, with an entry
  bool to_compile = false;           // kLater only: the cache has no song for it, or a damaged one
};

// The song of the MIDI file at `midi_path` as FindMidiSong keeps it in `cache_folder`, read as
// an entry (with `instruments`, which may be null); a damaged song in the cache is made again.
// With MidiCompile::kLater nothing is compiled or written: a song that would have to be answers
// `to_compile`. Traces nothing and touches no library folder, so any thread may call it (with a
// `listing` of its own: the files of one run share one, see FindMidiSong).
PreparedMidiSong PrepareMidiSong(const std::string& midi_path, const std::string& cache_folder,
                                 const InstrumentList* instruments, MidiCompile compile,
                                 MidiSongCacheListing* listing = nullptr);

// Lists the song of `made` (PrepareMidiSong of `midi_path`, not `to_compile`) in `folder` as the
// scan does, with its leader from the context's scores; traces the compiler's warnings
// ("MIDI song %s: %s\n") and, without a song, why ("Not a MIDI song %s: %s\n"). A song whose
// title is listed in the folder already is not listed.
void ListMidiSong(SongEntry& folder, const std::string& midi_path, PreparedMidiSong made,
                  const SongScanContext& context);

// Library order of song-file entries: folders before songs, then the titles (a folder's
// title is its name) compared with CompareFolded.
int CompareSongEntries(const SongEntry& a, const SongEntry& b);
// Library order of script entries: folders before songs, then the full paths compared with
// CompareFolded.
int CompareBmsEntries(const BmsEntry& a, const BmsEntry& b);

// The score table name of a song file: base name, length, level ("song623").
std::string TableName(const SongEntry& entry);
// The score table name of a script: base name, level ("song7").
std::string TableName(const BmsEntry& entry);

// Adds the folder or song file named by `item` to `parent`'s list and, for a folder, scans
// everything below it. Files that do not end in "tam" or do not open are skipped; a file that
// cannot be a song (CheckSongFile) is skipped with one trace line ("Not a song file %s: %s\n");
// a song whose title equals one already in the folder (letter case aside) is not listed;
// folders that cannot be read list nothing. With a MIDI song cache in `context`, Standard MIDI
// Files (IsMidiSongPath) are listed too, after a folder's song files (so a song file of the
// same title is the one listed): each as the song FindMidiSong makes of it, `path` the MIDI
// file's and `song_file` the compiled one's; a file that cannot become a song is skipped with
// one trace line ("Not a MIDI song %s: %s\n"), and a file compiled now traces the compiler's
// warnings ("MIDI song %s: %s\n"); with the context's `midi_to_compile`, the files to compile
// are left there instead. The song cache folder is walked at most once a scan.
void ScanSongFolder(SongEntry& parent, const ScanTemplate& item, const SongScanContext& context);

// A folder entry named "ROOT" whose only child is the scanned folder `<program_dir>Album`
// (`program_dir` ends with '/'; the folder name is found without regard to letter case). The
// context's user album is scanned after it into the same folder: its songs are listed beside
// the program's, and a sub-folder named like one of the program's (letter case aside) is
// merged into it the same way.
std::unique_ptr<SongEntry> ScanSongLibrary(const std::string& program_dir, const SongScanContext& context);

// The instrument list's name for the chosen part's instrument ("No Instrument" when none).
const std::string& ChosenInstrumentName(const SongEntry& entry, const InstrumentList& instruments);

// The n-th entry (1-based) of `folder` in library order; null when it has fewer entries.
template <typename Entry>
Entry* NthChild(Entry& folder, int n) {
  if (!folder.children || n < 1) return nullptr;
  folder.children->Begin(SortedTree<Entry>::Order::kInOrder);
  Entry* entry = nullptr;
  for (int i = 0; i < n; ++i) {
    entry = folder.children->Next();
    if (!entry) return nullptr;
  }
  return entry;
}

// Frees every entry below `folder` and its tree, children before parents; the folder lists
// nothing after.
template <typename Entry>
void DestroyTree(Entry& folder) {
  folder.children.reset();
}

}  // namespace tam
