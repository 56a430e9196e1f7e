#pragma once
#include <cairo.h>

#include <optional>
#include <string>

namespace tam::tools::art {

// The two typefaces of our art, loaded through FreeType from font files and handed to cairo.
// Each cairo face keeps its FreeType face (and the FreeType library) alive for as long as cairo
// holds it, so the faces stay valid even inside cairo's font caches.
class FontFaces {
 public:
  static constexpr const char* kDefaultRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kDefaultBold =
      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

  // Loads both font files; on failure gives nullopt and a message in `error`.
  static std::optional<FontFaces> Load(const std::string& regular_path,
                                       const std::string& bold_path, std::string* error);

  FontFaces(const FontFaces&) = delete;
  FontFaces& operator=(const FontFaces&) = delete;
  FontFaces(FontFaces&& other) noexcept;
  FontFaces& operator=(FontFaces&&) = delete;
  ~FontFaces();

  cairo_font_face_t* Regular() const { return regular_; }
  cairo_font_face_t* Bold() const { return bold_; }

 private:
  FontFaces(cairo_font_face_t* regular, cairo_font_face_t* bold) : regular_(regular), bold_(bold) {}
  cairo_font_face_t* regular_ = nullptr;
  cairo_font_face_t* bold_ = nullptr;
};

}  // namespace tam::tools::art
