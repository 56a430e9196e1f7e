#pragma once
#include <string>
#include <vector>

namespace tam::res {

// A folder where the program writes files whole (temporary file, then rename), and shell
// patterns of the names written there ("settings", "*.sco").
struct WriteFolder {
  std::string path;
  std::vector<std::string> file_patterns;
};

// Temporaries of whole-file writes this old are left by a writer that died: no write takes
// anywhere near as long.
inline constexpr int kStaleWriteAgeSeconds = 10 * 60;
// Private temporary folders without a lock file (made by an older version) this old are gone.
inline constexpr int kLegacyTempFolderAgeSeconds = 60 * 60;

// The clean-up at start-up of what dead runs (killed, crashed, ended by a fatal error) left
// behind: their private temporary folders, wherever the program makes them, and the stale
// temporaries of whole-file writes in `write_folders`. Nothing of a running copy (of either
// edition, or a test) is touched: its temporary folder is locked and its writes are fresh.
void RemoveLeftoversOfDeadRuns(const std::string& program_name, const std::vector<WriteFolder>& write_folders);

}  // namespace tam::res
