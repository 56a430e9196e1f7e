#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "audio/composition.h"
#include "common/result.h"

namespace tam::tools {

// Ticks per quarter note of the MIDI files made from compositions: the game's music time.
inline constexpr uint16_t kSmfTicksPerQuarter = 768;

// Texts a song's MIDI file carries in its first track; empty ones are left out.
struct SmfSongTexts {
  std::string title;      // the first track's name (meta 0x03): by custom, the song's title
  std::string copyright;  // a copyright notice (meta 0x02)
};

// The composition as a Standard MIDI File, format 1 at kSmfTicksPerQuarter:
//   track 0: the title and copyright of `texts` (when given), the time signature, then the
//   tempo at tick 0 and at every tempo change;
//   then one track per composition track, in their order: its name, its set-up at tick 0 (bank
//   select and program unless on the drum channel, volume, pan, reverb and chorus sends, as
//   TrackSetup gives them), its notes as note-on (0x90, the note's velocity) and note-off
//   (0x80, velocity 64), releases before new notes at one tick.
// Times: a composition tick goes through swing (SwungQuarters) and is rounded to the nearest
// file tick, so the file plays as the render sounds; a note keeps at least one tick. Every
// track ends at the end of the last section. Fails as ExpandComposition does.
Result<std::vector<uint8_t>> CompositionToSmf(const Composition& song, const SmfSongTexts& texts = {});

}  // namespace tam::tools
