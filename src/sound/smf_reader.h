#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "sound/midi_sequence.h"

namespace tam {

// What the reader refuses to hold, so that a hostile file cannot exhaust memory.
struct SmfLimits {
  size_t max_events = 4'000'000;              // events kept over all tracks; more rejects the file
  size_t max_file_bytes = size_t{256} << 20;  // LoadStandardMidiFile refuses larger files
};

// Reads a Standard MIDI File (formats 0, 1 and 2; a RIFF "RMID" wrapper is unwrapped).
//
// Times: every event's absolute time t in file ticks is converted on its own (so deltas never
// add up rounding errors) to music time at kTicksPerQuarter per quarter note:
//   ticks per quarter q:  tick = floor((t * 768 + q / 2) / q)   (nearest, halves up; 64-bit)
//   SMPTE (f frames per second x r ticks per frame): the file has no musical time of its own, so
//     it is read at the default 120 beats per minute (1536 ticks per second):
//     tick = floor((t * 1536 * D + N / 2) / N) with N / D = the file's ticks per second
//     (f * r, or 30000 * r / 1001 for 29.97 drop-frame); its tempo events are dropped, so that a
//     player at the default tempo sounds every event at the file's own second.
// Tracks: every MTrk chunk present is read (at most 65535), whatever the header counts; a
//   format-0 header over several tracks is read as format 1; format-2 tracks are read one after
//   another (each starts where the previous one ended). The result's `format` is the format as
//   read (0, 1 or 2) and `track_count` the number of tracks read.
// Events: channel messages (status 0x80..0xEF), system exclusive (status 0xF0 or 0xF7, `data`
//   from that byte on) and tempo changes (status 0xFF; a tempo of 0 is dropped). End of track
//   ends a track; of the other meta events only texts are kept, as their bytes cut to 255:
//   the first track's first track name (0x03) and the first copyright notice (0x02) of any
//   track; in `names` every track's first non-empty track name (0x03) and instrument name
//   (0x04) under each channel prefix (0x20, in force until the next channel message) and
//   without one; and the time signatures (0x58, a numerator of at least 1 over a note no shorter
//   than a 128th) go into `meters`, sorted by tick (at most 65536). Running status survives meta
//   and system exclusive events. Events of all tracks are
//   merged by tick, then track, then place in track.
// Leniency: unknown chunks are skipped by their length; a chunk longer than the file is read
//   up to the file's end; a missing end of track is tolerated. Damage inside a track (a data
//   byte without running status, a variable-length number over 4 bytes, a truncated event, an
//   undefined status byte, a time beyond 2^32 music ticks) ends that track, keeping what was
//   read before it, and is traced.
// A file that cannot be read at all (no header, an unknown format or division, no track, more
// events than the limit) gives nullopt, a "SMF: ..." trace line and, when `error` is given,
// the reason. Never reads outside `bytes`.
std::optional<MidiSequence> ReadStandardMidiFile(std::span<const uint8_t> bytes, std::string* error,
                                                 const SmfLimits& limits = {});

// Reads the Standard MIDI File at `path` as ReadStandardMidiFile does; a file that cannot be
// opened or is larger than limits.max_file_bytes gives nullopt with the reason.
std::optional<MidiSequence> LoadStandardMidiFile(const std::string& path, std::string* error,
                                                 const SmfLimits& limits = {});

}  // namespace tam
