#pragma once
#include <cstdio>
#include <string>

#include "res/archive_file.h"

namespace tam::res {

// The resource pack Common/Global.bin: 64-byte member names, extracted one at a time to
// "global.tmp" in the temporary folder.
class ResourcePack : public ArchiveFile {
 public:
  explicit ResourcePack(std::string temp_dir) : ArchiveFile(std::move(temp_dir)) {}
  ~ResourcePack() override;

  bool Open(const std::string& path) override;
  // Writes the named member to "global.tmp"; false when it is missing (or is the end marker).
  bool ExtractToTemp(const std::string& name);
  // The path of "global.tmp".
  std::string TempPath() const { return temp_dir_ + "global.tmp"; }
  // The member's bytes (through "global.tmp", as every reader does), empty when missing.
  bool ReadMember(const std::string& name, std::vector<uint8_t>& bytes);
  // Opens the member for binary reading; a missing member reads as an empty stream. Never null
  // unless the temporary folder cannot be written.
  FILE* OpenMemberStream(const std::string& name);

 protected:
  void DeleteTempFiles() override;
};

}  // namespace tam::res
