/*
 * Turns a list of files into named pack members, and reads the directory of a container back.
 * ReadMembers derives the names and has CheckMemberNames refuse a bad set before any file is read.
 * ListContainer works on raw bytes and gets each size from the offset of the following entry,
 * which is why the last entry is needed but not returned.
 */
#include "pack/pack_files.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/byte_io.h"

namespace tam::tools {
namespace {

std::string Lowered(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values other than EOF, so the bytes pass through
  // unsigned char.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Status CheckMemberNames(const std::vector<std::string>& names, size_t name_size) {
  std::map<std::string, std::string> seen;  // lowered name -> name as given
  for (const auto& name : names) {
    if (name.empty()) return Status::Fail("a member name is empty");
    // One byte stays free for the terminating zero that ListContainer insists on.
    if (name.size() >= name_size) {
      return Status::Fail("member name \"" + name + "\" has " + std::to_string(name.size()) +
                          " characters; at most " + std::to_string(name_size - 1) + " fit");
    }
    // On a clash emplace keeps the earlier entry and returns it, so the message can show both
    // spellings.
    auto [it, inserted] = seen.emplace(Lowered(name), name);
    if (!inserted) {
      return Status::Fail("member names \"" + it->second + "\" and \"" + name +
                          "\" differ only in letter case (or not at all)");
    }
  }
  return Success();
}

Result<std::vector<res::PackMember>> ReadMembers(const std::vector<std::string>& paths,
                                                 size_t name_size) {
  using R = Result<std::vector<res::PackMember>>;
  std::vector<std::string> names;
  for (const auto& path : paths) names.push_back(BaseName(path));
  // Files from different directories can clash here: a/x.bin and b/X.bin share a name once the
  // directories are gone.
  if (auto check = CheckMemberNames(names, name_size); !check) return R::Fail(check.Error());
  std::vector<res::PackMember> members;
  for (size_t i = 0; i < paths.size(); ++i) {
    auto bytes = platform::ReadWholeFile(paths[i]);
    if (!bytes) return R::Fail("cannot read " + paths[i]);
    members.push_back({names[i], std::move(*bytes)});
  }
  return R::Ok(std::move(members));
}

Result<std::vector<ContainerEntry>> ListContainer(std::span<const uint8_t> bytes,
                                                  size_t name_size) {
  using R = Result<std::vector<ContainerEntry>>;
  platform::ByteReader in(bytes);
  auto count = in.U32();
  if (!count) return R::Fail("shorter than its 4-byte entry count");
  if (*count == 0) return R::Fail("no directory entries (not even the end marker)");
  // Computed in 64 bits, since a large count would overflow 32. Three entries with 64-byte names
  // end at 4 + 3 * 68 = 208. Once this fits the data, the reads in the loop cannot run short, so
  // their results are used unchecked.
  const uint64_t directory_end = 4 + uint64_t{*count} * (name_size + 4);
  if (directory_end > bytes.size()) {
    return R::Fail("directory of " + std::to_string(*count) + " entries does not fit in " +
                   std::to_string(bytes.size()) + " bytes");
  }
  std::vector<ContainerEntry> entries;
  for (uint32_t i = 0; i < *count; ++i) {
    const uint32_t offset = *in.U32();
    auto field = *in.Bytes(name_size);
    auto nul = std::find(field.begin(), field.end(), uint8_t{0});
    if (nul == field.end()) return R::Fail("entry " + std::to_string(i) + ": name not terminated");
    // An offset equal to the data size is allowed, because the end marker may lie there.
    if (offset < directory_end || offset > bytes.size()) {
      return R::Fail("entry " + std::to_string(i) + ": offset " + std::to_string(offset) +
                     " outside the data (" + std::to_string(directory_end) + ".." +
                     std::to_string(bytes.size()) + ")");
    }
    if (!entries.empty() && offset < entries.back().offset) {
      return R::Fail("entry " + std::to_string(i) + ": offset goes backwards");
    }
    // Offsets cannot decrease at this point, so the subtraction does not wrap; equal offsets give
    // an empty member.
    if (!entries.empty()) entries.back().size = offset - entries.back().offset;
    entries.push_back({std::string(field.begin(), nul), offset, 0});
  }
  entries.pop_back();  // the end marker only closes the member before it
  return R::Ok(std::move(entries));
}

}  // namespace tam::tools
