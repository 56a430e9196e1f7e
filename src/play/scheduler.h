#pragma once
#include <cstdint>

#include "play/play_context.h"
#include "song/song_track.h"

namespace tam {

class CTamMusic;

// Ticks a plain note that reached the line keeps sinking below it, per step of speed.
inline constexpr int32_t kTailSpeedSteps = 5;
// Soften accompaniment plays each note the scheduler plays by itself at this share of its
// velocity (rounded, at least 1). A General MIDI synthesizer's level follows the square of the
// velocity (40 log10 of its ratio, in dB), so 9/16 is -10 dB for every note, whatever it was
// written at: the band steps back as far as a chart's softened background (half the volume
// setting, -10 dB on the volume curve), and the player's part stands above it.
inline constexpr int kSoftenVelocityNumerator = 9;
inline constexpr int kSoftenVelocityDenominator = 16;
// The velocity a softened note is sent with.
uint8_t SoftenedVelocity(uint8_t velocity);
// Every frame a sounding part's meter falls by this much.
inline constexpr int16_t kLevelDecayStep = 4;

// The scheduler step of one part: every event from the cursor on that the song clock has
// reached is played (unless the part is silenced, or in mix mode the note is the player's),
// lights the part's meter and, on the human part, sets its lane's hold or tail record; the
// cursor moves past it. Events a late frame has passed go out late in one burst, in order.
void AdvanceTrack(SongTrack& track, PlayContext& context);
// One frame's lowering of a part's meter; answers the level it leaves.
int16_t DecayLevel(SongTrack& track, int32_t song_clock);
// The per-frame update of all parts: AdvanceTrack and the meter decay for each, then the miss
// check on the human part (the mix part or a part played alone) at the clock presses are judged
// at (ActionClock: the heard clock of the frame). Answers the highest meter level (never below 0).
int16_t UpdateParts(PlayContext& context);

}  // namespace tam
