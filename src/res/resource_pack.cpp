/*
 * Reads members of the resource pack by way of a single temporary file: ReadMember and
 * OpenMemberStream both go through ExtractToTemp, so each extraction reuses the path the one
 * before it used.
 */
#include "res/resource_pack.h"

#include <unistd.h>

#include "platform/byte_io.h"
#include "platform/regular_file.h"

namespace tam::res {
namespace {
constexpr size_t kPackNameField = 64;
}  // namespace

ResourcePack::~ResourcePack() {
  if (open_) Close();
  // Called with its class name because the base destructor, which runs next, can no longer reach
  // this override.
  ResourcePack::DeleteTempFiles();
}

void ResourcePack::DeleteTempFiles() { unlink(TempPath().c_str()); }

bool ResourcePack::Open(const std::string& path) { return OpenWith(path, kPackNameField); }

bool ResourcePack::ExtractToTemp(const std::string& name) {
  // Find answers -1 for a missing name, and that index goes straight on to ExtractEntry.
  return ExtractEntry(Find(name, kPackNameField), TempPath());
}

bool ResourcePack::ReadMember(const std::string& name, std::vector<uint8_t>& bytes) {
  bytes.clear();
  if (!ExtractToTemp(name)) return false;
  auto read = platform::ReadWholeFile(TempPath());
  if (!read) return false;
  bytes = std::move(*read);
  return true;
}

FILE* ResourcePack::OpenMemberStream(const std::string& name) {
  if (!ExtractToTemp(name)) {
    // Callers read the stream without testing it: give them an empty one.
    FILE* empty = std::fopen(TempPath().c_str(), "w+b");
    if (empty) return empty;
    return std::tmpfile();
  }
  return platform::RegularFile::Open(TempPath()).ReleaseAsStream();
}

}  // namespace tam::res
