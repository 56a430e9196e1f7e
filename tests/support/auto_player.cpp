/*
 * Turns the human part's notes into a time-sorted list of key presses and releases, then steps a
 * song clock from one to the next. Key changes gather in a key table until the clock must move or
 * a lane would change twice; a frame of the play state then reads them at the current clock. Two
 * closing frames take in the last changes and then a time past the last note's end.
 */
#include "support/auto_player.h"

#include <algorithm>
#include <array>
#include <tuple>

#include "platform/clock.h"
#include "platform/input_event.h"
#include "play/controller_lane_holds.h"
#include "play/judgement.h"
#include "play/play_state.h"
#include "song/tam_music.h"
#include "support/fake_play_engine.h"

namespace tam::test {
namespace {

struct Action {
  int64_t time = 0;
  int phase = 0;  // 0: a release whose press came earlier, 1: a press, 2: a release at its press time
  size_t event = 0;
  int lane = 0;
  bool press = false;
};

// The map must be in tick order, since the scan stops at the first later change. A change at
// `tick` itself already counts.
int TempoAt(const AutoPlayOptions& options, int64_t tick, int fallback) {
  int tempo = fallback;
  for (const TempoChange& change : options.tempo_map) {
    if (change.tick > tick) break;
    tempo = change.bpm;
  }
  return tempo;
}

// The ticks that `ms` milliseconds last at `bpm` (768 ticks a beat), truncated towards zero.
int64_t MillisecondsToTicks(int ms, int bpm) { return static_cast<int64_t>(ms) * 768 * bpm / 60000; }

}  // namespace

AutoPlayReport AutoPlay(CTamMusic& music, int part, const Edition& edition, const AutoPlayOptions& options) {
  music.mix_mode = part == kMixSlot ? 1 : 0;
  music.SetHumanPlayer(part);
  SongTrack& track = *music.human_track;
  // Kept because run_frame overwrites music.tempo.
  const int start_tempo = music.tempo;

  std::vector<Action> actions;
  for (size_t i = 0; i < track.events.size(); ++i) {
    const SongEvent& e = track.events[i];
    const int64_t press = static_cast<int64_t>(e.start) +
                          MillisecondsToTicks(options.press_offset_ms, TempoAt(options, e.start, start_tempo));
    // A late press can pass a short hold's end: 100 ms at 120 bpm is 153 ticks, so a 96-tick hold
    // from 0 is pressed and released at 153.
    const int64_t release = std::max<int64_t>(press, e.hold ? static_cast<int64_t>(e.start) + e.length : press);
    actions.push_back({press, 1, i, e.lane, true});
    actions.push_back({release, release == press ? 2 : 0, i, e.lane, false});
  }
  // At one tick, earlier holds end before new presses, so a hold ending at 768 frees its lane for
  // a note starting there without a forced release.
  std::sort(actions.begin(), actions.end(), [](const Action& a, const Action& b) {
    return std::tie(a.time, a.phase, a.event) < std::tie(b.time, b.phase, b.event);
  });

  FakePlayEngine engine;
  PlayState play(music, engine, edition);
  platform::KeyStateTable keys;
  platform::TestClock wall;
  const uint64_t wall_start = wall.NowMicros();
  const auto& lane_keys = music.GetSettings().lane_keys;
  std::array<int64_t, kLaneCount> held_by;
  held_by.fill(-1);
  AutoPlayReport report;
  // An early first press may lie below zero; starting there keeps every clock step non-negative
  // for the unsigned wall clock.
  int64_t now = actions.empty() ? 0 : std::min<int64_t>(0, actions.front().time);
  std::array<bool, kLaneCount> touched{};

  auto run_frame = [&] {
    auto lock = play.LockFrame();
    const int tempo = TempoAt(options, now, start_tempo);
    if (tempo != music.tempo) {
      music.tempo = static_cast<int16_t>(tempo);
      music.last_tempo_change = static_cast<int32_t>(now);
    }
    engine.SetSongClock(static_cast<int32_t>(now));
    play.RunFrame(lock, keys, ControllerLaneHolds{}, static_cast<uint32_t>(wall.NowMicros() - wall_start));
    ++report.frames;
    touched.fill(false);
  };
  auto move_clock = [&](int64_t time) {
    if (time == now) return;
    // The wall clock follows the music at the tempo in force.
    const int tempo = std::max(1, static_cast<int>(music.tempo));
    wall.Advance(static_cast<uint64_t>((time - now) * 60'000'000 / (768 * tempo)));
    now = time;
  };
  auto set_key = [&](int lane, bool down) {
    if (touched[static_cast<size_t>(lane)]) run_frame();  // one change per lane and frame
    keys.Set(static_cast<int>(lane_keys[static_cast<size_t>(lane)]), down);
    touched[static_cast<size_t>(lane)] = true;
  };

  play.EnterGame();
  for (size_t a = 0; a < actions.size(); ++a) {
    const Action& action = actions[a];
    if (action.time != now) {
      // Pending changes need a frame at their own tick before the clock leaves it; notes starting
      // together share that frame.
      if (std::find(touched.begin(), touched.end(), true) != touched.end()) run_frame();
      move_clock(action.time);
    }
    const size_t lane = static_cast<size_t>(action.lane);
    if (action.press) {
      if (held_by[lane] >= 0) {  // the lane is still held: let go first
        set_key(action.lane, false);
        ++report.forced_releases;
      }
      set_key(action.lane, true);
      held_by[lane] = static_cast<int64_t>(action.event);
      ++report.presses;
    } else if (held_by[lane] == static_cast<int64_t>(action.event)) {
      // Only the event that still holds the lane may release it; the release of a note cut short
      // would otherwise end the newer one.
      set_key(action.lane, false);
      held_by[lane] = -1;
    }
  }
  run_frame();
  // Let every part play out and the miss check look at the last notes.
  if (!track.events.empty()) {
    const SongEvent& last = track.events.back();
    move_clock(std::max<int64_t>(now, static_cast<int64_t>(last.start) + last.length + kMissDelay + 1));
  }
  run_frame();
  play.LeaveGame();
  return report;
}

}  // namespace tam::test
