#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tam::res {

// A member to be packed: its name and its bytes, stored as they are.
struct PackMember {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Builds a container: a u32 count, `count` directory entries of `name_size + 4` bytes
// (u32 offset, then the NUL-padded name), then the member data in order. The last entry is the
// end marker (empty name, offset = end of the data), so count = members + 1.
// name_size is 64 for the resource pack and 16 for a song file. Names that do not fit
// (name_size - 1 characters at most) make it fail.
bool BuildContainer(const std::vector<PackMember>& members, size_t name_size,
                    std::vector<uint8_t>& out);

}  // namespace tam::res
