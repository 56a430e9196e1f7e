#pragma once
#include <memory>
#include <string>

#include "song/bms_entry.h"
#include "song/song_library.h"

namespace tam {

class ChartHeaderCache;
class KeySoundLibrary;

// What the script scan reads besides the files.
struct BmsScanContext {
  KeySoundLibrary* library = nullptr;  // reads the scripts' headers; without it none is listed
  const ScoreTable* scores = nullptr;  // leaders from the score tables (empty without)
  ScanFolderShown show_folder;         // the scan screen
  ChartHeaderCache* cache = nullptr;   // headers of unchanged charts from an earlier scan (none: all read)
  // The player's own chart folder ($XDG_DATA_HOME/<program>/BMAlbum), scanned after the
  // program directory's; empty: none.
  std::string user_bmalbum;
};

// Adds the folder or script named by `item` below `parent`. Every script is listed in the
// folder above its own, so a song folder with one script and its key sounds shows as the song;
// a folder is listed only when something is listed in it (so never one without sub-folders, nor
// one with no script below it, such as a chart's folder of sounds). Files that do not end in
// "bms" or "bme", or that the library refuses, are skipped; a script path already listed is not
// listed again.
void ScanBmsFolder(BmsEntry& parent, const ScanTemplate& item, const BmsScanContext& context);

// The song entry of the chart at `path` as the scan lists it (texts, level, play mode, kinds of
// key sound), read with `library`; nullptr when the library refuses the file.
std::unique_ptr<BmsEntry> ReadBmsEntryFromFile(const std::string& path, KeySoundLibrary& library);

// The name a chart is shown under, in the list and on the loading, play and result screens: its
// #TITLE as `library` read it from the chart at `path`, or without one the chart's file name.
std::string ChartShownTitle(const KeySoundLibrary& library, const std::string& path);

// True when `path` names a Be-Music Script chart by its extension (.bms, .bme, .bml or .pms,
// letter case aside): the kinds of chart the key-sound library reads.
bool IsScriptChartPath(const std::string& path);

// A folder entry named "ROOT" holding what the scan of `<program_dir>BMAlbum` lists: the
// BMAlbum folder itself when something is listed in it (and, beside it, the scripts lying
// directly in BMAlbum). What the context's user BMAlbum holds is scanned as if it lay in the
// program's BMAlbum folder.
std::unique_ptr<BmsEntry> ScanBmsLibrary(const std::string& program_dir, const BmsScanContext& context);

}  // namespace tam
