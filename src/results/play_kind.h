#pragma once

#include "shell/app.h"

namespace tam {

// What the play that has just ended was: a score the player made, or a play that is not one.
enum class PlayKind {
  kScored,         // the player played: it enters the score table and may be recorded and sent
  kDemonstration,  // the game pressed the keys itself (--autoplay): shown, never scored
};

// The one place that decides whether a play is a score. A play that is not one (the
// demonstration; a practice play, once there is one, belongs here too) never enters a score
// table, the ranking record or the ranking server: the result screen shows it as a demonstration
// and offers retry and select only.
inline PlayKind KindOfPlay(const App& app) { return app.autoplay ? PlayKind::kDemonstration : PlayKind::kScored; }

}  // namespace tam
