#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tam::res {

// A container of named members: a u32 count, a directory of (u32 offset, name) entries, then
// the data. A member's size is the next entry's offset minus its own, so the last entry only
// marks the end. Song files use 16-byte names compared over 13 characters.
class ArchiveFile {
 public:
  // `temp_dir` (ending with '/') is where extractions of the song members go.
  explicit ArchiveFile(std::string temp_dir);
  virtual ~ArchiveFile();
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  // Reads the directory; false (and nothing changes) when already open or unreadable.
  virtual bool Open(const std::string& path);
  virtual void Close();
  // Writes the named member to `destination`; false when it is not found or cannot be written.
  bool Extract(const std::string& name, const std::string& destination);
  bool IsOpen() const { return open_; }
  // The errno of the last extraction that found its member but could not write it (a full or
  // read-only temporary folder); 0 when it succeeded or failed for another reason.
  int LastWriteError() const { return write_error_; }
  int Count() const { return count_; }

 protected:
  struct Entry {
    uint32_t offset = 0;
    std::string name;
  };
  bool OpenWith(const std::string& path, size_t name_size);
  // Index of the first entry named `name` (case-insensitive over `compare_length` characters)
  // that has a following entry; -1 when there is none.
  int Find(const std::string& name, size_t compare_length) const;
  bool ExtractEntry(int index, const std::string& destination);
  virtual void DeleteTempFiles();

  std::string temp_dir_;
  std::vector<Entry> directory_;
  FILE* pack_ = nullptr;
  int count_ = 0;
  bool open_ = false;
  int write_error_ = 0;
};

}  // namespace tam::res
