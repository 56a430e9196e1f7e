#pragma once
// A song object for play tests, with parts made in the test, and the context play runs in.
#include <cstdint>
#include <vector>

#include "play/play_context.h"
#include "res/temp_directory.h"
#include "settings/settings.h"
#include "song/tam_music.h"
#include "support/fake_play_engine.h"

namespace tam::test {

// A note of lane `lane` at `start` (ticks); a hold note when `length` is given with hold.
inline SongEvent PlayNote(uint32_t start, int lane, uint32_t length = 96, bool hold = false, uint8_t velocity = 100) {
  SongEvent e;
  e.start = start;
  e.length = length;
  e.status = 0x90;
  e.note = static_cast<uint8_t>(60 + lane);
  e.velocity = velocity;
  e.lane = static_cast<int16_t>(lane);
  e.lane_code = 1;
  e.hold = hold ? 1 : 0;
  return e;
}
inline SongEvent HoldNote(uint32_t start, int lane, uint32_t length) { return PlayNote(start, lane, length, true); }

class PlayFixture {
 public:
  PlayFixture() : music_(settings_, Services()) {}

  // Makes `events` the human part in slot `slot` of a song with `part_count` parts. Slot 16
  // plays the song in mix mode.
  SongTrack& SetHumanPart(std::vector<SongEvent> events, int slot = 0, int part_count = 2) {
    music_.tracks[static_cast<size_t>(slot)].events = std::move(events);
    music_.part_count = static_cast<int16_t>(part_count);
    music_.mix_mode = slot == kMixSlot ? 1 : 0;
    music_.SetHumanPlayer(slot);
    return *music_.human_track;
  }
  SongTrack& Human() { return *music_.human_track; }
  CTamMusic& Music() { return music_; }
  FakePlayEngine& Engine() { return engine_; }
  Settings& GetSettings() { return settings_; }

  // The context of a press or a frame at `song_clock` for the edition's `hit_threshold`.
  PlayContext Context(int32_t song_clock, int hit_threshold = 12) {
    music_.song_clock = song_clock;
    engine_.SetSongClock(song_clock);
    PlayContext context{music_, engine_};
    context.hit_threshold = hit_threshold;
    return context;
  }

 private:
  SongServices Services() {
    SongServices services;
    services.temp_dir = temp_.Path();
    return services;
  }

  res::TempDirectory temp_;
  Settings settings_;
  FakePlayEngine engine_;
  CTamMusic music_;
};

}  // namespace tam::test
