#include "results/play_kind.h"

#include "shell/app.h"
#include "song/tam_music.h"

namespace tam {

bool PlaysSinglePart(const CTamMusic& music) { return music.song_kind == SongKind::kTam && music.mix_mode == 0; }

PlayKind KindOfPlay(const App& app) {
  if (app.autoplay) return PlayKind::kDemonstration;
  // Practice: a play the player chose to practise (F9 on the select screen, --practice), and a
  // part played alone.
  if (app.music && (app.music->IsPracticePlay() || PlaysSinglePart(*app.music))) return PlayKind::kPractice;
  return PlayKind::kScored;
}

}  // namespace tam
