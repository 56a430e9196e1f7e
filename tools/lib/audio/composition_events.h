#pragma once
#include <cstdint>
#include <vector>

#include "audio/composition.h"
#include "common/result.h"

namespace tam::tools {

// Listed in the order events at the same time are sent: set-up first, then releases, then
// new notes, so that a note ending where the next one of the same key begins does not cut it.
enum class MidiEventKind { kProgram, kControl, kNoteOff, kNoteOn };

struct MidiEvent {
  int64_t tick = 0;
  MidiEventKind kind = MidiEventKind::kNoteOn;
  int channel = 0;
  int data1 = 0;  // key, controller or program
  int data2 = 0;  // velocity or controller value
  int track = 0;  // index into Composition::tracks: the note's track; set-up goes with the
                  // first track on its channel
};

struct EventList {
  std::vector<MidiEvent> events;  // sorted by time, then kind
  int64_t length = 0;             // ticks from the start to the end of the last section
};

// A track's set-up at tick 0: bank select (coarse, fine) and program unless it is the drum
// channel, then volume, pan, reverb and chorus sends.
std::vector<MidiEvent> TrackSetup(const CompositionTrack& track, int track_index);

// Plays the sections in order into channel events: at tick 0 each channel's bank, program,
// volume, pan, reverb and chorus sends; then every note with its track's and item's
// transposition and its track's gate. A note that would still sound when the same key starts
// again on its channel is ended there. Fails when a transposed key leaves 0..127.
Result<EventList> ExpandComposition(const Composition& song);

// Quarter notes from the start to a tick as they are played: swing moves the second note of
// each pair later (or earlier) and leaves the pairs' boundaries in place.
double SwungQuarters(const Composition& song, int64_t tick);

// Seconds from the start to a tick, with the composition's tempo, its tempo changes and swing.
double TickToSeconds(const Composition& song, int64_t tick);

}  // namespace tam::tools
