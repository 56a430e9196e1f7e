#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>

#include "common/result.h"

namespace tam::tools {

// Owns a FreeType library instance and one face loaded from a font file.
class FreetypeFace {
 public:
  // Opens the first face of the font file.
  static Result<std::unique_ptr<FreetypeFace>> Open(const std::string& path);
  ~FreetypeFace();
  FreetypeFace(const FreetypeFace&) = delete;
  FreetypeFace& operator=(const FreetypeFace&) = delete;

  // The face, valid as long as this object lives.
  FT_Face Face() const { return face_; }

 private:
  FreetypeFace(FT_Library library, FT_Face face) : library_(library), face_(face) {}
  FT_Library library_;
  FT_Face face_;
};

}  // namespace tam::tools
