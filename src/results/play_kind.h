#pragma once

namespace tam {

class App;
class CTamMusic;

// What the play that has just ended was: a score the player made, or a play that is not one.
enum class PlayKind {
  kScored,         // the player played the song: it enters the score table and may be recorded and sent
  kDemonstration,  // the game pressed the keys itself (--autoplay): shown, never scored
  kPractice,       // the player practised (a practice play, or one part of a song alone): shown, never scored
};

// A song's own part played alone, not its mix part. A song's score table and its ranking are
// the mix part's, so such a play is practice.
bool PlaysSinglePart(const CTamMusic& music);

// The one place that decides whether a play is a score. A play that is not one never enters a
// score table, the ranking record or the ranking server: the result screen shows its counts
// under its kind's name ("DEMO", "PRACTICE") and offers retry and select only.
PlayKind KindOfPlay(const App& app);

}  // namespace tam
