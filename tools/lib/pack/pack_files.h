#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "res/pack_writer.h"

namespace tam::tools {

// Directory name field of the resource pack (Common/Global.bin).
inline constexpr size_t kPackNameSize = 64;

// Checks member names for a container with `name_size`-byte name fields: not empty, at most
// name_size - 1 characters, no two equal without regard to letter case (the program finds
// members case-insensitively, so the second one could never be found).
Status CheckMemberNames(const std::vector<std::string>& names, size_t name_size);

// Reads each file and makes a member of it named by the file's base name, in the given order.
Result<std::vector<res::PackMember>> ReadMembers(const std::vector<std::string>& paths,
                                                 size_t name_size);

// One member as the directory of a container describes it.
struct ContainerEntry {
  std::string name;
  uint32_t offset = 0;
  uint32_t size = 0;
};

// Reads the directory of a container: every member (the end marker excluded), with sizes from
// consecutive offsets. Fails on a truncated directory, an unterminated name, offsets that go
// backwards, start inside the directory or point past the end of the data.
Result<std::vector<ContainerEntry>> ListContainer(std::span<const uint8_t> bytes,
                                                  size_t name_size);

}  // namespace tam::tools
