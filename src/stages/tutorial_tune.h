#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sound/performance_types.h"

namespace tam {

class CEarDS;

// The tutorial's tune on the MIDI performance. The performance's filter never lets a segment
// sound its own notes, so the segment gives the tune its tempo and instruments and this feeder
// sends the file's notes at their music times, a little ahead of the song clock, over and over
// while the tutorial runs.
class TutorialTune {
 public:
  // Reads the notes of the Standard MIDI File at `path` (note-on to its note-off); false when
  // the file cannot be read or holds no note.
  bool ReadNotes(const std::string& path);
  // The next note to send is the first of the tune's first pass.
  void Rewind();
  // Sends every note that starts before `song_clock` + the look-ahead, as timed notes (segment
  // start + start). After the last note the tune starts again one tune length later.
  void Feed(CEarDS& engine, int32_t song_clock);
  // The notes sent since the last Rewind, through `send` instead of an engine (tests).
  template <typename Send>
  void FeedTo(Send send, int32_t song_clock);

  const std::vector<MusicNote>& Notes() const { return notes_; }
  // The length of one pass in music ticks (the file's end, at least one bar of 4/4).
  int32_t Length() const { return length_; }
  static constexpr int32_t kLookAhead = 4 * 768;

 private:
  std::vector<MusicNote> notes_;  // by start time
  int32_t length_ = 0;
  size_t next_ = 0;
  int32_t pass_ = 0;
};

template <typename Send>
void TutorialTune::FeedTo(Send send, int32_t song_clock) {
  if (notes_.empty()) return;
  for (;;) {
    if (next_ == notes_.size()) {
      next_ = 0;
      ++pass_;
    }
    MusicNote note = notes_[next_];
    note.start += pass_ * length_;
    if (note.start >= song_clock + kLookAhead) return;
    send(note);
    ++next_;
  }
}

}  // namespace tam
