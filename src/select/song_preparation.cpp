#include "select/song_preparation.h"

#include <algorithm>
#include <set>
#include <utility>

#include "results/score_table.h"
#include "select/select_list.h"
#include "song/sorted_tree.h"

namespace tam {
namespace {

std::vector<std::string> PathsOf(const std::vector<PendingMidiSong>& pending) {
  std::vector<std::string> paths;
  paths.reserve(pending.size());
  for (const PendingMidiSong& song : pending) paths.push_back(song.path);
  return paths;
}

// The place (1-based) of `entry` in `folder`'s list; 0 when it is not listed there.
int PlaceOf(SongEntry& folder, const SongEntry* entry) {
  if (!folder.children) return 0;
  folder.children->Begin(SortedTree<SongEntry>::Order::kInOrder);
  int place = 1;
  for (SongEntry* e = folder.children->Next(); e; e = folder.children->Next(), ++place) {
    if (e == entry) return place;
  }
  return 0;
}

// A folder's highlighted entry, to put the cursor back on it.
struct Highlight {
  SongEntry* folder = nullptr;
  SongEntry* entry = nullptr;
};

}  // namespace

SongPreparation::SongPreparation(std::vector<PendingMidiSong> pending, const SongScanContext& listing,
                                 MidiSongPreparer::Gate gate)
    : pending_(std::move(pending)),
      listing_(listing),
      preparer_(PathsOf(pending_), listing.midi_song_cache, listing.instruments, std::move(gate)) {
  listing_.show_folder = nullptr;
  listing_.midi_to_compile = nullptr;
  prepared_.resize(pending_.size());
}

bool SongPreparation::Poll() {
  if (preparer_.Finished()) return false;
  for (MidiSongPreparer::Prepared& done : preparer_.Take()) {
    // The leaders are read as the songs come, a few a frame: reading them all in the frame
    // that lists would take the most of it.
    SongEntry* song = done.made.entry.get();
    if (song && listing_.scores) listing_.scores->ReadTopName(TableName(*song), song->leader);
    prepared_[done.index] = std::move(done.made);
  }
  if (!preparer_.Finished()) return false;
  ListAll();
  return true;
}

void SongPreparation::ListAll() {
  std::vector<Highlight> kept;
  std::set<const SongEntry*> folders;
  for (const PendingMidiSong& song : pending_) {
    SongEntry& folder = *song.folder;
    if (!folders.insert(&folder).second) continue;
    kept.push_back({&folder, NthChild(folder, folder.cursor)});
  }
  SongScanContext listing = listing_;
  listing.scores = nullptr;  // the leaders are read
  for (size_t i = 0; i < pending_.size(); ++i) {
    ListMidiSong(*pending_[i].folder, pending_[i].path, std::move(prepared_[i]), listing);
  }
  prepared_.clear();
  // Songs listed before the highlighted entry move it down: the cursor follows it, and the page
  // stays unless the entry would leave it.
  for (const Highlight& h : kept) {
    const int place = h.entry ? PlaceOf(*h.folder, h.entry) : 0;
    if (place == 0) continue;  // "[..]" (or nothing) was highlighted: it stays line 0
    h.folder->cursor = static_cast<int16_t>(place);
    h.folder->top = static_cast<int16_t>(std::max<int>(h.folder->top, place - (select_list::kVisibleLines - 1)));
  }
}

}  // namespace tam
