#pragma once
#include <string>

namespace tam::res {

// The file name as it exists on disk: the exact name when it exists, else the first name
// that matches it without regard to letter case, component by component (song packs made on
// Windows rely on this). Answers the given path unchanged when nothing matches.
std::string ResolveCaseInsensitive(const std::string& path);

// True when `path` names an existing regular file or folder.
bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
// Creates the folder and its parents with mode 0700 for new ones; true when it exists after.
bool MakeDirectories(const std::string& path);
// True when the program can create files in `dir`.
bool IsWritableDirectory(const std::string& dir);

// The data root that holds Common/Global.bin, ending with '/': $TAMBALA_DATA when set, else the
// executable's folder when it holds Common/, else data/ beside the executable, else an
// installed copy beside it: ../share/games/tambala/ or ../share/tambala/ (when it holds Common/).
std::string FindProgramDirectory(const std::string& executable_path);

// The edition's own folder for what the program writes for the player (score tables,
// scoredir.cfg): $XDG_DATA_HOME/<program_name>/ (default ~/.local/share/<program_name>/), made
// when missing; ends with '/'. The program directory is never written.
std::string FindUserDataDirectory(const std::string& program_name);

// The edition's own cache folder: $XDG_CACHE_HOME/<program_name>/ (default
// ~/.cache/<program_name>/, the account's home folder when $HOME is unset), ending with '/'.
// Not made.
std::string FindUserCacheDirectory(const std::string& program_name);

}  // namespace tam::res
