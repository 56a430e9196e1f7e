#include "song/song_library.h"

#include <filesystem>
#include <system_error>

#include "platform/trace.h"
#include "res/file_paths.h"
#include "results/score_table.h"
#include "song/instrument_list.h"
#include "song/library_folder.h"

namespace tam {
namespace {

// One scan of a folder tree: remembers the folders it entered, so links cannot make it loop.
class SongScanner {
 public:
  explicit SongScanner(const SongScanContext& context) : context_(context) {}

  void Scan(SongEntry& parent, const ScanTemplate& item, int depth) {
    if (item.is_folder) {
      ScanFolder(parent, item.path, depth);
    } else {
      ScanFile(parent, item.path);
    }
  }

 private:
  static SortedTree<SongEntry>& TreeOf(SongEntry& folder) {
    if (!folder.children) folder.children = std::make_unique<SortedTree<SongEntry>>(CompareSongEntries);
    return *folder.children;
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
    TreeOf(parent).Insert(folder);
    if (context_.show_folder) context_.show_folder(self.title);
    for (const FolderItem& item : ListLibraryFolder(path)) Scan(self, {item.is_folder ? 1 : 0, item.path}, depth + 1);
  }

  void ScanFile(SongEntry& parent, const std::string& path) {
    if (!EndsWithFolded(path, "tam")) return;
    // Only regular files: opening a pipe or a device could block the scan.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;
    auto entry = std::make_unique<SongEntry>();
    std::string fault;
    const SongFileRead read = ReadSongEntry(path, context_.instruments, *entry, &fault);
    if (read == SongFileRead::kCannotOpen) return;
    if (read == SongFileRead::kNotASong) {
      platform::Trace("Not a song file %s: %s\n", path.c_str(), fault.c_str());
      return;
    }
    entry->path = path;
    entry->parent = &parent;
    if (context_.scores) context_.scores->ReadTopName(TableName(*entry), entry->leader);
    if (context_.last_music && *context_.last_music == path) platform::Trace("Find Prev Music %s\n", path.c_str());
    TreeOf(parent).Insert(entry);  // a refused entry (same title) is freed here
  }

  const SongScanContext& context_;
  FolderGuard guard_;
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
  ScanSongFolder(*root, {1, root->path}, context);
  return root;
}

const std::string& ChosenInstrumentName(const SongEntry& entry, const InstrumentList& instruments) {
  if (entry.chosen_part < 0 || entry.chosen_part >= kTrackSlots) return instruments.Name(InstrumentList::kNoInstrument);
  return instruments.Name(entry.instrument[static_cast<size_t>(entry.chosen_part)]);
}

}  // namespace tam
