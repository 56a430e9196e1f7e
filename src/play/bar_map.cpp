#include "play/bar_map.h"

#include <algorithm>
#include <limits>

#include "sound/midi_sequence.h"

namespace tam {
namespace {

// Bars are counted in an int: a song never has more.
constexpr int64_t kMostBars = std::numeric_limits<int>::max() / 2;

}  // namespace

BarMap::BarMap() : runs_{Run{}} {}

BarMap::BarMap(std::vector<BarLength> lengths) : BarMap() {
  std::stable_sort(lengths.begin(), lengths.end(), [](const BarLength& a, const BarLength& b) { return a.tick < b.tick; });
  for (const BarLength& length : lengths) {
    if (length.tick < 0 || length.ticks_per_bar < 1) continue;
    Run& last = runs_.back();
    if (length.tick == last.tick) {
      last.ticks_per_bar = length.ticks_per_bar;  // the last of one tick holds
      continue;
    }
    // The bar under way when the length changes ends there; the new length begins a bar.
    const int64_t whole = (length.tick - last.tick + last.ticks_per_bar - 1) / last.ticks_per_bar;
    const int64_t bar = std::min<int64_t>(last.bar + whole, kMostBars);
    if (length.ticks_per_bar == last.ticks_per_bar && (length.tick - last.tick) % last.ticks_per_bar == 0) continue;
    runs_.push_back({length.tick, static_cast<int>(bar), length.ticks_per_bar});
  }
}

BarMap BarMap::OfSequence(const MidiSequence* sequence) {
  if (!sequence) return BarMap();
  std::vector<BarLength> lengths;
  lengths.reserve(sequence->meters.size());
  for (const MeterChange& meter : sequence->meters) {
    // A bar of n notes of 1 / 2^p: n x 4 quarters / 2^p.
    const int64_t ticks = (int64_t{meter.numerator} * kCommonBarTicks) >> meter.denominator_power;
    lengths.push_back({meter.tick, ticks});
  }
  return BarMap(std::move(lengths));
}

BarMap BarMap::OfMeasureStarts(const std::vector<int64_t>& starts) {
  std::vector<BarLength> lengths;
  for (size_t i = 0; i + 1 < starts.size(); ++i) lengths.push_back({starts[i], starts[i + 1] - starts[i]});
  return BarMap(std::move(lengths));
}

int BarMap::BarAt(int64_t tick) const {
  if (tick <= 0) return 1;
  const auto next = std::upper_bound(runs_.begin(), runs_.end(), tick, [](int64_t t, const Run& run) { return t < run.tick; });
  const Run& run = *(next - 1);
  return static_cast<int>(std::min<int64_t>(run.bar + (tick - run.tick) / run.ticks_per_bar, kMostBars));
}

int64_t BarMap::StartOf(int bar) const {
  if (bar <= 1) return 0;
  const auto next = std::upper_bound(runs_.begin(), runs_.end(), bar, [](int b, const Run& run) { return b < run.bar; });
  const Run& run = *(next - 1);
  return run.tick + int64_t{bar - run.bar} * run.ticks_per_bar;
}

}  // namespace tam
