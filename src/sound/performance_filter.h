#pragma once
#include <cstdint>

#include "sound/midi_sequence.h"
#include "sound/performance_types.h"

namespace tam {

// What the message filter decides for one event of the playing segment.
struct FilterDecision {
  bool pass = false;    // the event reaches the output (a tempo takes effect); else consumed
  bool report = false;  // `message` goes to the song object
  MusicReport message;
};

// The message filter between the segment and the output: the segment never plays its own
// notes; a tempo whose whole number of beats per minute differs from the song's tempo (and is
// not 0) becomes the song's tempo, is reported and takes effect as it is, fraction and all;
// any other tempo is consumed, so the performance's tempo stays; program changes are reported
// and passed; everything else passes unchanged. Audio thread only.
class MusicFilter {
 public:
  // The song object's tempo in whole beats per minute (120 until set).
  void SetSongTempo(int bpm) { song_tempo_ = bpm; }
  int SongTempo() const { return song_tempo_; }
  // Decides for `event`, which sounds at song clock `song_clock`.
  FilterDecision Process(const MidiEvent& event, int32_t song_clock);

 private:
  int song_tempo_ = 120;
};

}  // namespace tam
