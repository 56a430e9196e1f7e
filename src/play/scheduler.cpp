/*
 * Plays song events as the song clock reaches them and keeps each part's meter level and lane
 * records up to date. UpdateParts runs once a frame: it advances and decays the parts slot by
 * slot, in mix mode then advances the human track on its own, and checks for misses last, once the
 * cursors have moved. Cursors only move forward here, so a jump back has to set them from outside.
 */
#include "play/scheduler.h"

#include <algorithm>

#include "play/judgement.h"
#include "play/play_engine.h"
#include "song/tam_music.h"

namespace tam {

uint8_t SoftenedVelocity(uint8_t velocity) {
  // Half the denominator is added to round to nearest: 100 gives (900 + 8) / 16 = 56, while 0
  // gives 0 and is raised to 1.
  const int scaled = (velocity * kSoftenVelocityNumerator + kSoftenVelocityDenominator / 2) / kSoftenVelocityDenominator;
  return static_cast<uint8_t>(std::max(1, scaled));
}

void AdvanceTrack(SongTrack& track, PlayContext& context) {
  CTamMusic& music = context.music;
  const int32_t song_clock = music.song_clock;
  const uint32_t count = static_cast<uint32_t>(track.events.size());
  // A negative clock must stop here: the cast below would turn -1 into 4294967295 and every event
  // would count as reached.
  if (track.cursor >= count || song_clock < 0) return;
  const uint32_t now = static_cast<uint32_t>(song_clock);
  const int32_t speed = music.GetSettings().speed;
  while (track.cursor < count && track.events[track.cursor].start <= now) {
    SongEvent& event = track.events[track.cursor];
    if (!track.silenced && (!music.mix_mode || !event.player_note)) {
      // The result is stored in the event itself, so playing it again without restoring the
      // velocity softens twice: 100 becomes 56, then 32.
      if (music.soften_accompaniment)
        event.velocity = SoftenedVelocity(event.velocity);
      MusicNote note;
      note.status = event.status;
      note.note = event.note;
      note.velocity = event.velocity;
      note.start = static_cast<int32_t>(event.start);
      note.length = static_cast<int32_t>(event.length);
      context.engine.SendNote(note, NoteTiming::kImmediate);
      track.peak_velocity = std::max<int16_t>(track.peak_velocity, event.velocity);
      track.last_note_end = song_clock + static_cast<int32_t>(event.length);
    }
    // Set whether or not the note was sent, so silenced notes and the player's own get their lane
    // records too.
    if (track.player_flag2 && event.lane >= 0 && event.lane < kLaneCount) {
      const size_t lane = static_cast<size_t>(event.lane);
      if (event.hold) {
        track.hold_end[lane] = static_cast<int32_t>(event.start + event.length);
        track.hold_lane_code[lane] = event.lane_code;
      } else {
        track.tail_end[lane] = static_cast<int32_t>(event.start) + kTailSpeedSteps * speed;
        track.tail_lane_code[lane] = event.lane_code;
      }
    }
    ++track.cursor;
  }
}

int16_t DecayLevel(SongTrack& track, int32_t song_clock) {
  if (track.last_note_end > song_clock) {
    if (track.peak_velocity > 0) track.peak_velocity = static_cast<int16_t>(track.peak_velocity - kLevelDecayStep);
  } else {
    track.peak_velocity = 0;
  }
  return track.peak_velocity;
}

int16_t UpdateParts(PlayContext& context) {
  CTamMusic& music = context.music;
  const int32_t song_clock = music.song_clock;
  int16_t highest = 0;
  // Mix mode leaves out the last part: a part_count of 5 gives slots 0 to 3, otherwise 0 to 4.
  const int last = std::min<int>(music.mix_mode ? music.part_count - 2 : music.part_count - 1, kTrackSlots - 1);
  for (int slot = 0; slot <= last; ++slot) {
    SongTrack& track = music.tracks[static_cast<size_t>(slot)];
    AdvanceTrack(track, context);
    highest = std::max(highest, DecayLevel(track, song_clock));
  }
  if (music.mix_mode && music.human_track) AdvanceTrack(*music.human_track, context);
  // The notes the player let pass are Misses, whichever part is played (a part played alone was
  // advanced with the others above), at the clock presses are judged at.
  if (music.human_track) CheckMisses(*music.human_track, ActionClock(context));
  return std::max<int16_t>(highest, 0);
}

}  // namespace tam
