#pragma once
#include "play/play_context.h"
#include "song/song_track.h"

namespace tam {

// The loudness of a note played from a controller key of velocity 1..15: 43..127.
int ControllerNoteVelocity(int controller_velocity);

// Both judge at the context's action clock (the song clock when the key event arrived), or the
// frame's song clock when it has none.
// A press of `lane` (0..6) on the human part of one of our songs: ignored outside a game stage
// and while the lane is held already; otherwise the lane's nearest note sounds (a hold note until
// the release, unless it was judged already), lights its part's meter and, when the press falls
// within the timing window, is judged.
void LaneDown(SongTrack& track, int lane, PlayContext& context);
// A press of `lane` that the music, waiting for other lanes, does not wait for: the lane's key
// state as LaneDown keeps it and its nearest note sounds, then a Fault (its points, the broken
// combo, the Fault shown) that judges no note.
void WrongLaneDown(SongTrack& track, int lane, PlayContext& context);
// A release of `lane`: ends the held note of the lane and, after a press of more than 12 points,
// judges the release against the end of the lane's hold note.
void LaneUp(SongTrack& track, int lane, PlayContext& context);

}  // namespace tam
