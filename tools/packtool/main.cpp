// packtool: writes and lists the resource pack (Common/Global.bin).
//
//   packtool --out Global.bin FILE...   pack each FILE under its base name, in the given order
//   packtool --list Global.bin          print name, offset and size of every member
//
// Exit codes: 0 done, 1 the output could not be written, 2 bad arguments or bad input.
#include <cstdio>
#include <string>
#include <vector>

#include "pack/pack_files.h"
#include "platform/byte_io.h"

namespace {

// Packs files into one container or lists the members of an existing one. The first argument
// chooses the mode, and main checks the argument count before handing over to Pack or List, whose
// result becomes the exit code. Both pass the same kPackNameSize to the container functions, so
// the listing reads entries with the name size they were packed with.
constexpr int kBadInput = 2;

void PrintUsage(FILE* to) {
  std::fputs(
      "usage: packtool --out PACK FILE...   pack the files under their base names\n"
      "       packtool --list PACK          list the members of a pack\n"
      "       packtool --help\n"
      "Member names hold at most 63 characters and must differ without regard to case.\n",
      to);
}

// Builds the whole pack in memory before writing, so an unusable input or an oversized pack leaves
// out_path as it was. The order of inputs is passed on unchanged.
int Pack(const std::string& out_path, const std::vector<std::string>& inputs) {
  auto members = tam::tools::ReadMembers(inputs, tam::tools::kPackNameSize);
  if (!members) {
    std::fprintf(stderr, "packtool: %s\n", members.Error().c_str());
    return kBadInput;
  }
  std::vector<uint8_t> pack;
  if (!tam::res::BuildContainer(*members, tam::tools::kPackNameSize, pack)) {
    std::fprintf(stderr, "packtool: the pack would be larger than 4 GiB\n");
    return kBadInput;
  }
  if (!tam::platform::WriteFileAtomically(out_path, pack)) {
    std::fprintf(stderr, "packtool: cannot write %s\n", out_path.c_str());
    return 1;
  }
  return 0;
}

int List(const std::string& path) {
  auto bytes = tam::platform::ReadWholeFile(path);
  if (!bytes) {
    std::fprintf(stderr, "packtool: cannot read %s\n", path.c_str());
    return kBadInput;
  }
  auto entries = tam::tools::ListContainer(*bytes, tam::tools::kPackNameSize);
  if (!entries) {
    std::fprintf(stderr, "packtool: %s: %s\n", path.c_str(), entries.Error().c_str());
    return kBadInput;
  }
  std::printf("%-40s %10s %10s\n", "name", "offset", "size");
  // The name column is padded to 40 characters but never cut, so a longer name pushes its offset
  // and size to the right.
  for (const auto& e : *entries) std::printf("%-40s %10u %10u\n", e.name.c_str(), e.offset, e.size);
  std::printf("%zu members, %zu bytes\n", entries->size(), bytes->size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    PrintUsage(stderr);
    return kBadInput;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    PrintUsage(stdout);
    return 0;
  }
  // The count must match exactly: --list with a second pack falls through to the error at the end.
  if (args[0] == "--list" && args.size() == 2) return List(args[1]);
  if (args[0] == "--out" && args.size() >= 2) {
    // The size check above keeps begin() + 2 within the vector; with --out PACK alone the list of
    // inputs is empty.
    std::vector<std::string> inputs(args.begin() + 2, args.end());
    for (const auto& input : inputs) {
      // Stops an option placed among the files from being read as a file name: --out a.bin x
      // --list answers 2 before x is opened.
      if (input.starts_with("--")) {
        std::fprintf(stderr, "packtool: unknown option %s\n", input.c_str());
        return kBadInput;
      }
    }
    return Pack(args[1], inputs);
  }
  std::fprintf(stderr, "packtool: bad arguments\n");
  PrintUsage(stderr);
  return kBadInput;
}
