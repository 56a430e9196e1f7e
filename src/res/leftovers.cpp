/*
 * Cleans up in two passes, first the private temporary folders and then unfinished whole-file
 * writes, and traces a line only for places where something was removed.
 */
#include "res/leftovers.h"

#include "platform/byte_io.h"
#include "platform/temp_folders.h"
#include "platform/trace.h"
#include "res/temp_directory.h"

namespace tam::res {

void RemoveLeftoversOfDeadRuns(const std::string& program_name, const std::vector<WriteFolder>& write_folders) {
  // What an older version left in its folders: the three temporary files of the pack and the song.
  const std::vector<std::string> legacy_files = {"global.tmp", "mid.tmp", "inf.tmp"};
  // Bases is the same list TempDirectory tries when it makes its folder, so a new place added
  // there is cleaned here too.
  for (const std::string& base : TempDirectory::Bases(program_name)) {
    const int removed = platform::RemoveDeadRunFolders(base, TempDirectory::kFolderPrefix, legacy_files,
                                                       kLegacyTempFolderAgeSeconds);
    if (removed > 0) platform::Trace("Removed %d temporary folder(s) of dead runs in %s\n", removed, base.c_str());
  }
  // The patterns limit the removal to temporaries of files the program writes in that folder.
  for (const WriteFolder& folder : write_folders) {
    const int removed = platform::RemoveStaleWriteTemporaries(folder.path, folder.file_patterns, kStaleWriteAgeSeconds);
    if (removed > 0) platform::Trace("Removed %d unfinished write(s) in %s\n", removed, folder.path.c_str());
  }
}

}  // namespace tam::res
