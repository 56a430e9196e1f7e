#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "art/canvas.h"
#include "art/font_faces.h"
#include "art/palette_source.h"
#include "art/quantize.h"
#include "platform/bitmap.h"

namespace tam::tools::artgen {

// One finished picture, named as the program loads it.
struct Picture {
  std::string name;
  platform::Bitmap bitmap;
};

// One finished data file of the pack (not a picture), named as the program loads it.
struct DataFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

// What every screen generator draws with (master palette, fonts) and the pictures it makes.
class ArtSet {
 public:
  ArtSet(const art::PaletteSource& palette, const art::FontFaces& fonts)
      : palette_(palette), fonts_(fonts) {}

  const art::PaletteSource& Palette() const { return palette_; }
  const art::FontFaces& Fonts() const { return fonts_; }
  // Every index but the transparent keys: what art may land on unless a picture says otherwise.
  art::IndexSet ArtIndexes() const { return ~palette_.KeyIndexes(); }

  // Quantises `image` to the master palette and keeps it under `name`; false (see Error) when
  // the canvas failed or nothing can be quantised.
  bool Add(const std::string& name, const art::RgbaImage& image,
           const art::QuantizeOptions& options);
  bool Add(const std::string& name, const art::Canvas& canvas, const art::QuantizeOptions& options);
  // Keeps a picture that is already 8-bit; its colour table becomes the master palette.
  void AddBitmap(const std::string& name, platform::Bitmap bitmap);
  // Keeps a picture that is already 8-bit with a colour table of its own (a character palette).
  void AddBitmap(const std::string& name, platform::Bitmap bitmap,
                 const platform::Palette& palette);
  // Keeps a data file that goes into the pack beside the pictures.
  void AddFile(const std::string& name, std::vector<uint8_t> bytes);

  // The picture of that name, or nullptr.
  const Picture* Find(const std::string& name) const;
  const std::vector<Picture>& Pictures() const { return pictures_; }
  const std::vector<DataFile>& Files() const { return files_; }
  const std::string& Error() const { return error_; }
  // Records a failure of a generator; always false, for `return set.Fail(...)`.
  bool Fail(const std::string& message) {
    if (error_.empty()) error_ = message;
    return false;
  }

 private:
  const art::PaletteSource& palette_;
  const art::FontFaces& fonts_;
  std::vector<Picture> pictures_;
  std::vector<DataFile> files_;
  std::string error_;
};

// The screen generators; each adds its pictures to the set and returns false on failure.
bool MakePaletteArt(ArtSet& set);
bool MakeOpeningArt(ArtSet& set);
bool MakeMainMenuArt(ArtSet& set);
// The game screen: the seven other character palettes (pal1..pal7), its background, plates,
// gauges and meters, the keys and beams, the instrument pictures, and the mascots with their
// charinfo.ini. The character palettes come after MakePaletteArt (they copy its swatches).
bool MakeCharacterPalettes(ArtSet& set);
bool MakeGameArt(ArtSet& set);
bool MakeGameKeysArt(ArtSet& set);
bool MakeInstrumentArt(ArtSet& set);
bool MakeMascotArt(ArtSet& set);
// The select screen's background, pointer, highlights, kind buttons, level meters, part mode
// pictures, script icons and ranking mark.
bool MakeSelectArt(ArtSet& set);
// The result screen's pictures and the loading screen's background.
bool MakePostArt(ArtSet& set);
// The options screen: background, pointer, setting highlights, dialogs and the gauge.
bool MakeOptionArt(ArtSet& set);
// The latency screen the options' LATENCY item opens: background, lamp, tap mark and buttons.
bool MakeCalibrationArt(ArtSet& set);
// The credits page's background and the pack's credit.ini.
bool MakeCreditArt(ArtSet& set);
// The tutorial's captions and the screens it shows, composed from the other screens' pictures
// (after every other generator).
bool MakeTutorialArt(ArtSet& set);

// The default skin of the skin play screen (plain files of the program's skin folder, not
// pack members): note.bmp and lnote.bmp, note00..15.bmp, lnote00..15.bmp, bar0..6.bmp and
// bggame.bmp, all in the master palette.
bool MakeSkinArt(ArtSet& set);

// Writes a PNG of every picture, plus composed views of the screens, into `dir`.
bool WritePreviews(const ArtSet& set, const std::string& dir);
// Composed views of the game screen, one per character palette, and the mascot frames.
bool WriteGamePreviews(const ArtSet& set, const std::string& dir);
// Composed views of the select (folder list, solo and mix part, script song), loading and
// result (first place, a middle place, unplaced) screens.
bool WriteScreenPreviews(const ArtSet& set, const std::string& dir);

}  // namespace tam::tools::artgen
