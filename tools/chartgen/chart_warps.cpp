/*
 * Places warps on the composition's ticks and works out the chart time and tempo objects they add.
 * TempoObjects relies on the caller's chart_tick to include Before. The composition is held by
 * reference and must outlive the object.
 */
#include "chart_warps.h"

namespace tam::tools {

namespace {
// Composition ticks of a 192nd of a whole note.
constexpr int64_t kTicksPer192nd = 4 * kTicksPerQuarter / 192;
}  // namespace

ChartWarps::ChartWarps(const Composition& song, const std::vector<WarpRule>& warps) : song_(song) {
  for (const WarpRule& w : warps)
    warps_.push_back({int64_t{w.bar} * song.BarTicks() + int64_t{w.beat} * song.BeatTicks(), w.length * kTicksPer192nd, w.bpm});
}

int64_t ChartWarps::Before(int64_t tick) const {
  int64_t added = 0;
  for (const Warp& w : warps_)
    if (w.tick < tick) added += w.length;
  return added;
}

double ChartWarps::Seconds() const {
  double seconds = 0;
  for (const Warp& w : warps_) seconds += static_cast<double>(w.length) / kTicksPerQuarter * 60.0 / w.bpm;
  return seconds;
}

double ChartWarps::TempoAt(int64_t tick) const {
  double bpm = song_.tempo;
  // The last match wins, so the changes must be in tick order.
  for (const TempoChange& change : song_.tempo_changes)
    if (change.tick <= tick) bpm = change.bpm;
  return bpm;
}

std::map<int64_t, double> ChartWarps::TempoObjects(const std::function<int64_t(int64_t)>& chart_tick) const {
  std::map<int64_t, double> objects;
  for (const TempoChange& change : song_.tempo_changes) {
    int64_t on_beat = 0;  // a warp on the change's own beat: the change comes after it
    for (const Warp& w : warps_)
      if (w.tick == change.tick) on_beat += w.length;
    objects[chart_tick(change.tick) + on_beat] = change.bpm;
  }
  // Runs after the changes so that a warp's entries win on a shared tick. At 120 BPM, a warp of
  // 192 at 40000 sets 40000 at its start and 120 a whole note later.
  for (const Warp& w : warps_) {
    const int64_t start = chart_tick(w.tick);
    objects[start] = w.bpm;
    objects[start + w.length] = TempoAt(w.tick);
  }
  return objects;
}

}  // namespace tam::tools
