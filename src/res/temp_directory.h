#pragma once
#include <string>
#include <vector>

#include "platform/temp_folders.h"

namespace tam::res {

// A private folder (mode 0700) for the program's temporary files, made by the program itself
// and locked for as long as the object lives; it and everything below it is removed when the
// object goes away. Tried in this order: $XDG_RUNTIME_DIR, $XDG_CACHE_HOME/<program> (else
// ~/.cache/<program>), $TMPDIR (else /tmp); never the working directory. A place is passed
// over when the folder cannot be made there, and also when a first file cannot be written in
// it (a full file system).
class TempDirectory {
 public:
  // A scratch folder for tools and tests: in $TMPDIR (else /tmp) only, never among a user's
  // own folders.
  TempDirectory();
  // The program's folder, tried in the order above.
  explicit TempDirectory(const std::string& program_name);
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  // False when no private folder could be made anywhere: nothing may be written then.
  bool Valid() const { return !path_.empty(); }
  // The folder, ending with '/'; empty when there is none.
  const std::string& Path() const { return path_; }
  // Where it was tried and why it failed, one "place: reason" after another ("" when Valid).
  const std::string& Failure() const { return failure_; }
  // Removes the folder and everything in it now (the clean-up of a fatal exit).
  void Remove();

  // The folders that hold the private folders, in the order they are tried; relative or unset
  // places are left out.
  static std::vector<std::string> Bases(const std::string& program_name);
  // Every private folder is named "<kFolderPrefix>-XXXXXX".
  static constexpr char kFolderPrefix[] = "tambala";

 private:
  // Makes the folder in the first of `bases` where it can be; `own_folder` may be made first.
  void MakeIn(const std::vector<std::string>& bases, const std::string& own_folder);

  platform::LockedTempFolder folder_;
  std::string path_;
  std::string failure_;
};

}  // namespace tam::res
