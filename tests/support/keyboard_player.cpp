/*
 * Plays the human part by queuing SDL key events as the engine's song clock reaches each note.
 * Each step first releases lanes that are due, then presses new notes, with a release time per
 * lane linking one step to the next.
 */
#include "support/keyboard_player.h"

#include <SDL2/SDL.h>

#include "platform/keyboard_map.h"
#include "shell/app.h"
#include "song/tam_music.h"
#include "sound/ear_ds.h"

namespace tam::testing_support {
namespace {

// The key that has virtual-key code `virtual_key` on the keyboard the program knows.
SDL_Scancode ScancodeOf(uint32_t virtual_key) {
  for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
    const auto key = platform::LookupKey(static_cast<SDL_Scancode>(code));
    if (key && key->virtual_key == virtual_key) return static_cast<SDL_Scancode>(code);
  }
  return SDL_SCANCODE_UNKNOWN;
}

}  // namespace

void KeyboardPlayer::Key(int lane, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = ScancodeOf(app_.settings.lane_keys[static_cast<size_t>(lane)]);
  e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
  SDL_PushEvent(&e);
  // Clears the lane on a press too, so Step must set the release time after calling this.
  release_at_[static_cast<size_t>(lane)] = -1;
}

void KeyboardPlayer::Step() {
  const CTamMusic& music = *app_.music;
  const SongTrack& track = *music.human_track;
  const int64_t clock = app_.sound->SongClock();
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const int64_t at = release_at_[static_cast<size_t>(lane)];
    if (at >= 0 && at <= clock) Key(lane, false);
  }
  for (; next_ < track.events.size() && track.events[next_].start <= clock; ++next_) {
    const SongEvent& e = track.events[next_];
    // In mix mode only the notes marked for the player are pressed.
    if (music.mix_mode && !e.player_note) continue;
    const int lane = e.lane & 7;
    if (lane >= kLaneCount) continue;
    if (release_at_[static_cast<size_t>(lane)] >= 0) Key(lane, false);  // the last note still held
    Key(lane, true);
    ++presses_;
    // A plain note's release time is already past, so the next Step lets go even if the clock
    // stands still; a hold from 768 of 384 ticks waits for 1152.
    release_at_[static_cast<size_t>(lane)] = e.hold ? int64_t{e.start} + e.length : int64_t{e.start};
  }
}

}  // namespace tam::testing_support
