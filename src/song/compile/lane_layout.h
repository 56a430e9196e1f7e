#pragma once
#include <cstdint>
#include <span>

#include "song/song_event.h"
#include "song/song_track.h"

namespace tam {

// How long a short note keeps its lane busy: a 32nd note, so that one lane never asks for two
// presses closer together than that.
inline constexpr uint32_t kShortNoteWindow = 96;

// The lane of a pitch: the scale steps C D E F G A B are lanes 0..6, and a sharp shares the
// lane of the step below it (C# lane 0, D# 1, F# 3, G# 4, A# 5).
int16_t PitchLane(uint8_t note);

// The span during which a note keeps its lane busy: a hold note for its length, any note for
// at least `short_window` ticks.
uint32_t LaneBusyTicks(const SongEvent& event, uint32_t short_window);

// Gives every note a lane of its own at its moment. `events` must be sorted by start; each
// event's `lane` is the lane it wants on entry. An event wants a lane that an earlier event
// keeps busy (its busy span [start, start + LaneBusyTicks) reaches past this event's start):
// it moves to the nearest lane that no earlier span covers at its start, searching outward one
// step at a time and trying first the direction of its pitch from the note that blocks it
// (upward when it is higher or equal, downward when lower); later events are checked against
// its own span in turn. When all seven lanes are busy the event keeps the lane it wanted.
// Answers the number of such events.
int LayOutLanes(std::span<SongEvent> events, uint32_t short_window = kShortNoteWindow);

}  // namespace tam
