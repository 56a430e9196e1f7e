/*
 * Opens a font file as a FreeType library and face that one object then owns and releases
 * together.
 */
#include "font/freetype_face.h"

namespace tam::tools {

Result<std::unique_ptr<FreetypeFace>> FreetypeFace::Open(const std::string& path) {
  using R = Result<std::unique_ptr<FreetypeFace>>;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return R::Fail("FreeType does not start");
  FT_Face face = nullptr;
  if (const FT_Error error = FT_New_Face(library, path.c_str(), 0, &face); error != 0) {
    FT_Done_FreeType(library);
    return R::Fail("cannot open font " + path + " (FreeType error " + std::to_string(error) + ")");
  }
  return R::Ok(std::unique_ptr<FreetypeFace>(new FreetypeFace(library, face)));
}

FreetypeFace::~FreetypeFace() {
  // The face goes first: FT_Done_FreeType destroys the faces still open in its library, and face_
  // would then dangle.
  FT_Done_Face(face_);
  FT_Done_FreeType(library_);
}

}  // namespace tam::tools
