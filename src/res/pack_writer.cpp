/*
 * Lays out a container in one pass over the directory and one over the data, so offsets are
 * computed before any data is written.
 */
#include "res/pack_writer.h"

#include "platform/byte_io.h"

namespace tam::res {

bool BuildContainer(const std::vector<PackMember>& members, size_t name_size,
                    std::vector<uint8_t>& out) {
  out.clear();
  const size_t count = members.size() + 1;
  const size_t entry_size = name_size + 4;
  // Data starts after the directory: two members with 16-byte names give 4 + 3 * 20 = 64, and
  // sizes 10 and 5 give offsets 64, 74 and 79.
  size_t offset = 4 + count * entry_size;
  platform::PutU32(out, static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    const std::string name = i < members.size() ? members[i].name : std::string();
    if (name.size() >= name_size) return false;
    if (offset > UINT32_MAX) return false;
    platform::PutU32(out, static_cast<uint32_t>(offset));
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), name_size - name.size(), 0);
    if (i < members.size()) offset += members[i].bytes.size();
  }
  for (const auto& m : members) out.insert(out.end(), m.bytes.begin(), m.bytes.end());
  return true;
}

}  // namespace tam::res
