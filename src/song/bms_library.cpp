#include "song/bms_library.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "res/file_paths.h"
#include "results/score_table.h"
#include "song/bms/key_sound_library.h"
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

 private:
  static SortedTree<BmsEntry>& TreeOf(BmsEntry& folder) {
    if (!folder.children) folder.children = std::make_unique<SortedTree<BmsEntry>>(CompareBmsEntries);
    return *folder.children;
  }

  void ScanFolder(BmsEntry& parent, const std::string& path, int depth) {
    if (!guard_.Enter(path, depth)) return;
    const std::vector<FolderItem> items = ListLibraryFolder(path);
    const bool has_sub_folder = std::any_of(items.begin(), items.end(), [](const FolderItem& i) { return i.is_folder; });
    auto folder = std::make_unique<BmsEntry>();
    folder->is_folder = 1;
    folder->path = path;
    folder->title = LastPathPart(path);
    folder->parent = &parent;
    BmsEntry& self = *folder;
    if (has_sub_folder) TreeOf(parent).Insert(folder);
    if (context_.show_folder) context_.show_folder(self.title);
    for (const FolderItem& item : items) Scan(self, {item.is_folder ? 1 : 0, item.path}, depth + 1);
    // A folder that is not listed (`folder` still holds it) goes now; its scripts were listed
    // in its parent.
  }

  void ScanFile(BmsEntry& folder, const std::string& path) {
    if (!EndsWithFolded(path, "bms") && !EndsWithFolded(path, "bme")) return;
    KeySoundLibrary* reader = context_.library;
    if (!reader) return;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;  // a pipe could block the library
    auto entry = ReadBmsEntryFromFile(path, *reader);
    if (!entry) return;
    // Listed one level above its own folder (in the folder itself when that is the top).
    BmsEntry& list_in = folder.parent ? *folder.parent : folder;
    entry->parent = &list_in;
    if (context_.scores) context_.scores->ReadTopName(TableName(*entry), entry->leader);
    TreeOf(list_in).Insert(entry);  // a refused entry is freed here
  }

  const BmsScanContext& context_;
  FolderGuard guard_;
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
  entry->title = library.Title();
  return entry;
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
  ScanBmsFolder(*root, {1, root->path}, context);
  return root;
}

}  // namespace tam
