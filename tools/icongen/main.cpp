// icongen: draws the desktop icons of the two editions from content/icons/icons.txt, as PNG
// files at the usual sizes and as SVG, laid out as the hicolor icon theme wants them:
// OUT/NxN/apps/NAME.png and OUT/scalable/apps/NAME.svg.
#include <cairo-svg.h>
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/text_lines.h"
#include "icon_art.h"
#include "icon_source.h"

namespace {

// Passed to printf-style calls only as a %s argument, never as the format.
constexpr const char* kUsage =
    "usage: icongen --out DIR [--source FILE] [--sizes N,N,...]\n"
    "  --out DIR      write DIR/NxN/apps/NAME.png for every size and DIR/scalable/apps/NAME.svg\n"
    "  --source FILE  the icon source (default content/icons/icons.txt)\n"
    "  --sizes LIST   the PNG sizes in pixels (default 16,22,24,32,48,64,128,256)\n";

// Draws into an image surface of size x size pixels and saves it. Cairo's create functions return
// an object in an error state rather than null, so the steps run without checks and the status is
// tested once at the end.
bool WriteIconPng(const std::string& path, int size, const tam::tools::icongen::IconStyle& style,
                  const std::vector<tam::tools::icongen::IconNote>& notes) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  tam::tools::icongen::DrawIcon(cr, size, style, notes);
  cairo_destroy(cr);
  // A surface in error short-circuits here, and no file is attempted.
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
                  cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

// Unlike the PNG case, the surface is bound to the path from its creation, so there is no separate
// save step.
bool WriteIconSvg(const std::string& path, const tam::tools::icongen::IconStyle& style,
                  const std::vector<tam::tools::icongen::IconNote>& notes) {
  // The nominal size of the drawing, which scales freely. It must stay at 24 or above, or DrawIcon
  // would choose its simplified small variant.
  constexpr double kSize = 256;
  cairo_surface_t* surface = cairo_svg_surface_create(path.c_str(), kSize, kSize);
  // Has to come before any drawing on the surface.
  cairo_svg_surface_restrict_to_version(surface, CAIRO_SVG_VERSION_1_1);
  cairo_t* cr = cairo_create(surface);
  tam::tools::icongen::DrawIcon(cr, kSize, style, notes);
  cairo_destroy(cr);
  // Completes the output while the surface still exists, so that a write error shows in the status
  // read next. After cairo_surface_destroy there would be nothing left to ask.
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace

// Exit codes: 2 for bad arguments, 1 when the source cannot be read or parsed or a file cannot be
// written, 0 when all icons are written.
int main(int argc, char** argv) {
  std::string out_dir, source_path = "content/icons/icons.txt";
  // Of these, 16 and 22 fall below DrawIcon's limit of 24 and get the simplified drawing.
  std::vector<int> sizes = {16, 22, 24, 32, 48, 64, 128, 256};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--out" && has_value) {
      out_dir = argv[++i];
    } else if (arg == "--source" && has_value) {
      source_path = argv[++i];
    } else if (arg == "--sizes" && has_value) {
      // The option replaces the default sizes instead of adding to them.
      sizes.clear();
      std::string list = argv[++i];
      size_t start = 0;
      // For "16,32" the first pass reads "16" and sets start to 3; the second finds no comma,
      // reads "32" and sets start to 6, past the size of 5. The <= also lets the empty text after
      // a trailing comma reach ParseInteger.
      while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const auto n = tam::tools::ParseInteger(list.substr(start, comma - start));
        if (!n || *n < 8 || *n > 1024) {
          std::fprintf(stderr, "icongen: bad size in %s\n%s", list.c_str(), kUsage);
          return 2;
        }
        sizes.push_back(*n);
        start = comma + 1;
      }
    } else {
      std::fprintf(stderr, "icongen: bad argument %s\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if (out_dir.empty()) {
    std::fprintf(stderr, "icongen: --out is required\n%s", kUsage);
    return 2;
  }
  const auto text = tam::tools::ReadTextFile(source_path);
  if (!text) {
    std::fprintf(stderr, "icongen: cannot read %s\n", source_path.c_str());
    return 1;
  }
  tam::tools::icongen::IconSource source;
  std::string error;
  if (!tam::tools::icongen::ParseIconSource(*text, source_path, &source, &error)) {
    std::fprintf(stderr, "icongen: %s\n", error.c_str());
    return 1;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  int written = 0;
  for (const auto& icon : source.icons) {
    for (int size : sizes) {
      const fs::path dir = fs::path(out_dir) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
      // Passing ec keeps this call from throwing on a file system error. The code is not looked
      // at, because a missing directory makes the write below fail, and that is reported.
      fs::create_directories(dir, ec);
      const std::string path = (dir / (icon.name + ".png")).string();
      if (!WriteIconPng(path, size, icon, source.notes)) {
        std::fprintf(stderr, "icongen: cannot write %s\n", path.c_str());
        return 1;
      }
      ++written;
    }
    const fs::path dir = fs::path(out_dir) / "scalable" / "apps";
    fs::create_directories(dir, ec);
    const std::string path = (dir / (icon.name + ".svg")).string();
    if (!WriteIconSvg(path, icon, source.notes)) {
      std::fprintf(stderr, "icongen: cannot write %s\n", path.c_str());
      return 1;
    }
    ++written;
  }
  // Counts files, not icon styles: one style at the eight default sizes makes nine, eight PNG and
  // one SVG.
  std::printf("icongen: %d icons in %s\n", written, out_dir.c_str());
  return 0;
}
