// artgen: draws the pictures of the opening, the main menu, the game, select, loading and result
// screens (and the palette pictures) from content/art/palette.txt and writes them as 8-bit BMP
// files, with the mascots' charinfo.ini beside them.
#include <cstdio>
#include <filesystem>
#include <string>

#include "art/font_faces.h"
#include "art/palette_source.h"
#include "art_set.h"
#include "platform/bmp_file.h"

namespace {

// Command-line driver that turns the palette source and two fonts into a folder of picture and
// data files. Arguments are parsed first, then the palette and fonts are loaded, and the
// generators chosen by the skin flag fill one shared ArtSet in memory. Its pictures and files are
// written to disk only after every chosen generator has succeeded, so a drawing error leaves the
// output folder untouched. Previews come last, from the same set. The exit code is 2 for a bad
// command line, 1 for a failed load, drawing or write, and 0 otherwise.
constexpr const char* kUsage =
    "usage: artgen --out DIR [--palette FILE] [--preview DIR] [--font-regular FILE]\n"
    "              [--font-bold FILE] [--skin]\n"
    "  --out DIR        write every picture as an 8-bit BMP (and charinfo.ini) into DIR\n"
    "  --skin           draw the default skin of the skin play screen instead (plain files\n"
    "                   of the program's skin folder)\n"
    "  --palette FILE   the master palette source (default content/art/palette.txt)\n"
    "  --preview DIR    also write PNG views of every picture and composed screens\n"
    "  --font-regular, --font-bold   the DejaVu Sans font files to draw text with\n";

}  // namespace

int main(int argc, char** argv) {
  std::string out_dir, preview_dir, palette_path = "content/art/palette.txt";
  bool skin = false;
  std::string regular = tam::tools::art::FontFaces::kDefaultRegular;
  std::string bold = tam::tools::art::FontFaces::kDefaultBold;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the option's value and advances i, so the loop does not read it
    // again as an option. With "--out" as the last argument, i + 1 equals argc: it returns false
    // and leaves the target unchanged.
    auto value = [&](std::string& target) {
      if (i + 1 >= argc) return false;
      target = argv[++i];
      return true;
    };
    bool ok = true;
    // Help ends the run as soon as it is reached, so a bad argument before it still exits with 2,
    // while anything after it is not looked at.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--skin") {
      skin = true;
    } else if (arg == "--out") {
      ok = value(out_dir);
    } else if (arg == "--palette") {
      ok = value(palette_path);
    } else if (arg == "--preview") {
      ok = value(preview_dir);
    } else if (arg == "--font-regular") {
      ok = value(regular);
    } else if (arg == "--font-bold") {
      ok = value(bold);
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "artgen: bad argument %s\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if (out_dir.empty()) {
    std::fprintf(stderr, "artgen: --out is required\n%s", kUsage);
    return 2;
  }

  auto palette = tam::tools::art::LoadPaletteSource(palette_path);
  if (!palette.source) {
    std::fprintf(stderr, "artgen: %s\n", palette.error.c_str());
    return 1;
  }
  std::string error;
  auto fonts = tam::tools::art::FontFaces::Load(regular, bold, &error);
  if (!fonts) {
    std::fprintf(stderr, "artgen: %s\n", error.c_str());
    return 1;
  }

  tam::tools::artgen::ArtSet set(*palette.source, *fonts);
  namespace gen = tam::tools::artgen;
  // && binds tighter than ?:, so the whole chain is the non-skin branch. It stops at the first
  // generator that returns false, and the message is then read from the set.
  const bool made =
      skin ? gen::MakeSkinArt(set)
           : gen::MakePaletteArt(set) && gen::MakeOpeningArt(set) && gen::MakeMainMenuArt(set) &&
                 gen::MakeCharacterPalettes(set) && gen::MakeGameArt(set) &&
                 gen::MakeGameKeysArt(set) && gen::MakeInstrumentArt(set) &&
                 gen::MakeMascotArt(set) && gen::MakeSelectArt(set) && gen::MakePostArt(set) &&
                 gen::MakeOptionArt(set) &&
                 gen::MakeCalibrationArt(set) && gen::MakeCreditArt(set) && gen::MakeTutorialArt(set);
  if (!made) {
    std::fprintf(stderr, "artgen: %s\n", set.Error().c_str());
    return 1;
  }

  std::error_code ec;
  // The error code overload keeps a failure from throwing; a folder that could not be made shows
  // up as "cannot write" at the first file.
  std::filesystem::create_directories(out_dir, ec);
  for (const auto& picture : set.Pictures()) {
    const std::string path = (std::filesystem::path(out_dir) / picture.name).string();
    if (!tam::platform::WriteBmpFile(path, picture.bitmap)) {
      std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  for (const auto& file : set.Files()) {
    const std::string path = (std::filesystem::path(out_dir) / file.name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool written =
        f && std::fwrite(file.bytes.data(), 1, file.bytes.size(), f) == file.bytes.size();
    // Buffered bytes may reach the disk only at the close, so a failed fclose counts as a failed
    // write. The file is closed even after a short fwrite.
    if (f && std::fclose(f) != 0) written = false;
    if (!written) {
      std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  // With --skin a preview folder is accepted but nothing is written there.
  if (!preview_dir.empty() && !skin) {
    std::filesystem::create_directories(preview_dir, ec);
    if (!gen::WritePreviews(set, preview_dir) || !gen::WriteGamePreviews(set, preview_dir) ||
        !gen::WriteScreenPreviews(set, preview_dir)) {
      std::fprintf(stderr, "artgen: cannot write the previews into %s\n", preview_dir.c_str());
      return 1;
    }
  }
  std::printf("artgen: %zu pictures and %zu data files in %s\n", set.Pictures().size(),
              set.Files().size(), out_dir.c_str());
  return 0;
}
