/*
 * Loads a regular and a bold font file through FreeType and wraps them as cairo font faces. Cairo
 * may keep a face alive after FontFaces has dropped its reference, so the FreeType objects are not
 * owned by FontFaces. Each cairo face carries a FaceHolder as user data, and the holder shares the
 * library. The last reference to a cairo face thus frees its FreeType face, and the last holder
 * frees the library.
 */
#include "art/font_faces.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace tam::tools::art {
namespace {

// The FreeType library, shared by every face made from it and released with the last one.
struct FreeTypeLibrary {
  FT_Library library = nullptr;
  ~FreeTypeLibrary() {
    if (library) FT_Done_FreeType(library);
  }
};

// What a cairo face keeps alive; cairo destroys it through the user-data callback.
struct FaceHolder {
  std::shared_ptr<FreeTypeLibrary> library;
  FT_Face face = nullptr;
  // This body runs before the members are destroyed, so the face is released while its library is
  // still alive.
  ~FaceHolder() {
    if (face) FT_Done_Face(face);
  }
};

// Cairo identifies user data by the key's address, so the contents do not matter.
const cairo_user_data_key_t kHolderKey{};

void DestroyHolder(void* data) { delete static_cast<FaceHolder*>(data); }

// Returns a face whose one reference belongs to the caller, or null with *error set if error is
// given.
cairo_font_face_t* MakeFace(const std::shared_ptr<FreeTypeLibrary>& library,
                            const std::string& path, std::string* error) {
  auto holder = std::make_unique<FaceHolder>();
  holder->library = library;
  if (FT_New_Face(library->library, path.c_str(), 0, &holder->face) != 0) {
    // Keeps the holder's destructor from releasing a face that was never opened.
    holder->face = nullptr;
    if (error) *error = "cannot load font " + path;
    return nullptr;
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(holder->face, 0);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(face, &kHolderKey, holder.get(), DestroyHolder) !=
          CAIRO_STATUS_SUCCESS) {
    // The callback is not registered on this path, so the holder is still owned here and frees the
    // FreeType face on return, after the cairo face is dropped.
    cairo_font_face_destroy(face);
    if (error) *error = "cannot make a cairo face for " + path;
    return nullptr;
  }
  holder.release();  // now owned by the cairo face
  return face;
}

}  // namespace

std::optional<FontFaces> FontFaces::Load(const std::string& regular_path,
                                         const std::string& bold_path, std::string* error) {
  auto library = std::make_shared<FreeTypeLibrary>();
  if (FT_Init_FreeType(&library->library) != 0) {
    // Keeps the destructor from closing a library that never started.
    library->library = nullptr;
    if (error) *error = "cannot initialise FreeType";
    return std::nullopt;
  }
  cairo_font_face_t* regular = MakeFace(library, regular_path, error);
  if (!regular) return std::nullopt;
  cairo_font_face_t* bold = MakeFace(library, bold_path, error);
  if (!bold) {
    // Drops the regular face already made; its holder goes with its last reference.
    cairo_font_face_destroy(regular);
    return std::nullopt;
  }
  return FontFaces(regular, bold);
}

// Takes over both references and clears the source, whose destructor would otherwise drop them a
// second time.
FontFaces::FontFaces(FontFaces&& other) noexcept : regular_(other.regular_), bold_(other.bold_) {
  other.regular_ = nullptr;
  other.bold_ = nullptr;
}

FontFaces::~FontFaces() {
  if (regular_) cairo_font_face_destroy(regular_);
  if (bold_) cairo_font_face_destroy(bold_);
}

}  // namespace tam::tools::art
