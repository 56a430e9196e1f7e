// The eight mascots' frames "C%02d%02d.bmp" and their charinfo.ini.
#include <cstdio>

#include "art_set.h"
#include "game_art_kit.h"
#include "game_layout.h"
#include "mascot_painter.h"

namespace tam::tools::artgen {

bool MakeMascotArt(ArtSet& set) {
  const art::IndexSet stable = game::StableIndexes(set);
  for (int c = 0; c < mascot::kCharacters; ++c) {
    const mascot::Character& who = mascot::Cast()[static_cast<size_t>(c)];
    for (int f = 0; f < mascot::kFrames; ++f) {
      char name[32];
      std::snprintf(name, sizeof name, "C%02d%02d.bmp", c, f);
      art::Canvas canvas(game::kMascotW, game::kMascotH);
      mascot::PaintMascot(canvas.Cr(), who, mascot::PoseOf(f));
      // Flat cartoon colours with hard edges: no dither, the key round the figure.
      art::QuantizeOptions options;
      options.allowed = stable;
      options.transparent_key = mascot::kKey;
      options.alpha_threshold = 110;
      if (!set.Add(name, canvas, options)) return false;
    }
  }
  set.AddFile("charinfo.ini", mascot::CharInfoBytes());
  return true;
}

}  // namespace tam::tools::artgen
