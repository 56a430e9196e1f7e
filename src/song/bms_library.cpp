#include "song/bms_library.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "res/file_paths.h"
#include "results/score_table.h"
#include "song/bms/bms_chart.h"
#include "song/bms/key_sound_library.h"
#include "song/chart_header_cache.h"
#include "song/library_folder.h"
#include "song/sorted_tree.h"

namespace tam {
namespace {

class BmsScanner {
 public:
  explicit BmsScanner(const BmsScanContext& context) : context_(context) {}

  void Scan(BmsEntry& parent, const ScanTemplate& item, int depth) {
    if (item.is_folder) {
      ScanFolder(parent, item.path, depth);
    } else {
      ScanFile(parent, item.path);
    }
  }

  // The top folder at `path` below `root`, with the items of the player's own folder `more`
  // (empty: none) scanned into it.
  void ScanTop(BmsEntry& root, const std::string& path, const std::string& more) { ScanFolder(root, path, 0, more); }

 private:
  // Scans the items of the folder at `path` into `into`.
  void ScanItemsInto(BmsEntry& into, const std::string& path, int depth) {
    if (!guard_.Enter(path, depth)) return;
    if (context_.show_folder) context_.show_folder(LastPathPart(path));
    for (const FolderItem& item : ListLibraryFolder(path)) Scan(into, {item.is_folder ? 1 : 0, item.path}, depth + 1);
  }

  static SortedTree<BmsEntry>& TreeOf(BmsEntry& folder) {
    if (!folder.children) folder.children = std::make_unique<SortedTree<BmsEntry>>(CompareBmsEntries);
    return *folder.children;
  }

  // The folder at `path` (with the items of the folder `more` as if they lay in it, when given)
  // is listed in `parent` only when something is listed in it: a folder without sub-folders
  // lists nothing (its scripts are listed above it), and neither does one with no script below
  // it, such as a chart's folder of sounds.
  void ScanFolder(BmsEntry& parent, const std::string& path, int depth, const std::string& more = {}) {
    auto folder = std::make_unique<BmsEntry>();
    folder->is_folder = 1;
    folder->path = path;
    folder->title = LastPathPart(path);
    folder->parent = &parent;
    BmsEntry& self = *folder;
    if (guard_.Enter(path, depth)) {
      if (context_.show_folder) context_.show_folder(self.title);
      for (const FolderItem& item : ListLibraryFolder(path)) Scan(self, {item.is_folder ? 1 : 0, item.path}, depth + 1);
    }
    if (!more.empty()) ScanItemsInto(self, more, depth);
    if (self.children && self.children->Count() > 0) TreeOf(parent).Insert(folder);
    // A folder that is not listed (`folder` still holds it) goes now; its scripts were listed
    // in its parent.
  }


  void ScanFile(BmsEntry& folder, const std::string& path) {
    if (!EndsWithFolded(path, "bms") && !EndsWithFolded(path, "bme")) return;
    KeySoundLibrary* reader = context_.library;
    if (!reader) return;
    // Only regular files: a pipe could block the library.
    if (!ReadableLibraryFile(path, bms::kMaxFileBytes, "a chart file")) return;
    const std::optional<ChartFileStamp> stamp = StampChartFile(path, FolderModified(path));
    if (!stamp) return;
    auto entry = ReadThroughCache(path, *stamp, *reader);
    if (!entry) return;
    // Listed one level above its own folder (in the folder itself when that is the top).
    BmsEntry& list_in = folder.parent ? *folder.parent : folder;
    entry->parent = &list_in;
    if (context_.scores) context_.scores->ReadTopName(TableName(*entry), entry->leader);
    TreeOf(list_in).Insert(entry);  // a refused entry is freed here
  }

  // The chart's entry from the cache when it is unchanged since it was kept, else read (and
  // kept); nullptr when the library refuses the file.
  std::unique_ptr<BmsEntry> ReadThroughCache(const std::string& path, const ChartFileStamp& stamp,
                                             KeySoundLibrary& reader) {
    ChartHeaderCache* cache = context_.cache;
    if (cache) {
      if (const ChartHeaderRecord* kept = cache->Find(path, stamp)) {
        if (kept->refused) return nullptr;
        auto entry = std::make_unique<BmsEntry>();
        entry->path = path;
        entry->level = kept->level;
        entry->play_mode = kept->play_mode;
        entry->has_wav = kept->has_wav;
        entry->has_midi = kept->has_midi;
        entry->artist = kept->artist;
        entry->genre = kept->genre;
        entry->title = kept->title;
        return entry;
      }
    }
    auto entry = ReadBmsEntryFromFile(path, reader);
    if (cache) {
      ChartHeaderRecord record;
      record.refused = !entry;
      if (entry) {
        record.level = entry->level;
        record.play_mode = entry->play_mode;
        record.has_wav = entry->has_wav;
        record.has_midi = entry->has_midi;
        record.artist = entry->artist;
        record.genre = entry->genre;
        record.title = entry->title;
      }
      cache->Store(path, stamp, std::move(record));
    }
    return entry;
  }

  // The modification time of the folder of `path`, read once for the charts of one folder.
  int64_t FolderModified(const std::string& path) {
    const std::string_view folder(path.data(), std::min(path.find_last_of('/'), path.size()));
    if (folder != stamped_folder_) {
      stamped_folder_ = folder;
      stamped_folder_ns_ = FolderModifiedNs(path);
    }
    return stamped_folder_ns_;
  }

  const BmsScanContext& context_;
  FolderGuard guard_;
  std::string stamped_folder_;
  int64_t stamped_folder_ns_ = 0;
};

}  // namespace

BmsEntry::BmsEntry() = default;
BmsEntry::~BmsEntry() = default;

void ScanBmsFolder(BmsEntry& parent, const ScanTemplate& item, const BmsScanContext& context) {
  BmsScanner(context).Scan(parent, item, 0);
}

std::unique_ptr<BmsEntry> ReadBmsEntryFromFile(const std::string& path, KeySoundLibrary& library) {
  library.Reset();
  if (library.ReadHeader(path) < 0) return nullptr;
  auto entry = std::make_unique<BmsEntry>();
  entry->path = path;
  // The library still holds the header it just read: its values are taken without a second read.
  entry->level = library.Level();
  entry->play_mode = library.PlayMode();
  entry->has_wav = library.IsWAV();
  entry->has_midi = library.IsMIDI();
  entry->artist = library.Artist();
  entry->genre = library.Genre();
  entry->title = ChartShownTitle(library, path);
  return entry;
}

std::string ChartShownTitle(const KeySoundLibrary& library, const std::string& path) {
  return library.Title().empty() ? LastPathPart(path) : library.Title();
}

bool IsScriptChartPath(const std::string& path) {
  for (const char* extension : {".bms", ".bme", ".bml", ".pms"})
    if (EndsWithFolded(path, extension)) return true;
  return false;
}

std::unique_ptr<BmsEntry> ScanBmsLibrary(const std::string& program_dir, const BmsScanContext& context) {
  auto root = std::make_unique<BmsEntry>();
  root->is_folder = 1;
  root->title = "ROOT";
  root->path = res::ResolveCaseInsensitive(program_dir + "BMAlbum");
  BmsScanner scanner(context);
  const bool user_album = !context.user_bmalbum.empty() && res::IsDirectory(context.user_bmalbum);
  scanner.ScanTop(*root, root->path, user_album ? context.user_bmalbum : std::string());
  return root;
}

}  // namespace tam
