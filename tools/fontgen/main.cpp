// fontgen: renders the kit's bitmap fonts (*.fnt) from outline fonts with FreeType.
//
//   fontgen --out-dir DIR [--preview FILE.png [--scale N]] LIST
//
// LIST is the font list source (one line per font: font NAME face=PATH cell=N [size=N|auto]).
// Every font is written atomically to DIR/NAME. Exit codes: 0 done, 1 write failure, 2 bad input.
#include <cstdio>
#include <string>
#include <vector>

#include "common/text_lines.h"
#include "font/font_preview.h"
#include "font/kit_font_render.h"
#include "platform/byte_io.h"

namespace {

// Exit code for everything wrong on the input side: arguments, an unreadable or malformed list,
// and a font that cannot be rendered. Failed writes return 1 instead.
constexpr int kBadInput = 2;

// The stream is a parameter so that --help prints to stdout and exits 0, while a usage error
// prints the same text to stderr.
void PrintUsage(FILE* to) {
  std::fputs(
      "usage: fontgen --out-dir DIR [--preview FILE.png [--scale N]] LIST\n"
      "Renders each font of LIST (lines 'font NAME face=PATH cell=N [size=N|auto]')\n"
      "monochrome into DIR/NAME; --preview draws sample lines of every font into a PNG.\n",
      to);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out_dir;
  std::string preview;
  std::string list_path;
  int scale = 2;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      return 0;
    } else if (arg == "--out-dir" && i + 1 < argc) {
      // An option given last, without its value, misses this branch because of the i + 1 < argc
      // test and ends in the bad argument branch below.
      out_dir = argv[++i];
    } else if (arg == "--preview" && i + 1 < argc) {
      preview = argv[++i];
    } else if (arg == "--scale" && i + 1 < argc) {
      auto v = tam::tools::ParseInteger(argv[++i]);
      if (!v || *v < 1 || *v > 8) {
        std::fprintf(stderr, "fontgen: --scale takes 1..8\n");
        return kBadInput;
      }
      scale = *v;
    } else if (!arg.starts_with("--") && list_path.empty()) {
      // Takes one list only: with list_path already set, a second plain argument is reported as
      // bad.
      list_path = arg;
    } else {
      std::fprintf(stderr, "fontgen: bad argument %s\n", arg.c_str());
      PrintUsage(stderr);
      return kBadInput;
    }
  }
  if (out_dir.empty() || list_path.empty()) {
    PrintUsage(stderr);
    return kBadInput;
  }
  auto text = tam::tools::ReadTextFile(list_path);
  if (!text) {
    std::fprintf(stderr, "fontgen: cannot read %s\n", list_path.c_str());
    return kBadInput;
  }
  // The whole list is parsed before any font is rendered, so a malformed line stops the run with
  // nothing written.
  auto entries = tam::tools::ParseKitFontList(*text, list_path);
  if (!entries) {
    std::fprintf(stderr, "fontgen: %s\n", entries.Error().c_str());
    return kBadInput;
  }
  std::vector<tam::platform::KitFont> fonts;
  for (const auto& entry : *entries) {
    // Fonts are rendered and written one at a time. If the third fails, the first two are already
    // in the output directory.
    auto rendered = tam::tools::RenderKitFont(entry);
    if (!rendered) {
      std::fprintf(stderr, "fontgen: %s: %s\n", entry.name.c_str(), rendered.Error().c_str());
      return kBadInput;
    }
    const auto bytes = tam::platform::EncodeKitFont(rendered->font);
    const std::string path = out_dir + "/" + entry.name;
    if (!tam::platform::WriteFileAtomically(path, bytes)) {
      std::fprintf(stderr, "fontgen: cannot write %s\n", path.c_str());
      return 1;
    }
    std::printf("fontgen: %s: cell %d, ascent %d, FreeType size %d px, %zu bytes\n",
                entry.name.c_str(), rendered->font.height, rendered->font.ascent,
                rendered->pixel_size, bytes.size());
    // The move must stay after the encoding and the printf, which still read rendered->font.
    fonts.push_back(std::move(rendered->font));
  }
  if (!preview.empty()) {
    std::vector<tam::tools::PreviewFont> shown;
    // Taking &fonts[i] is valid only now that fonts has stopped growing, since push_back may move
    // its elements. Index i matches in both lists because each entry either added one font or
    // ended the run.
    for (size_t i = 0; i < fonts.size(); ++i) shown.push_back({(*entries)[i].name, &fonts[i]});
    if (auto done = tam::tools::WriteFontPreview(shown, scale, preview); !done) {
      std::fprintf(stderr, "fontgen: %s\n", done.Error().c_str());
      return 1;
    }
  }
  return 0;
}
