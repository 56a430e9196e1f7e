// Feeds arbitrary bytes to the Be-Music Script reader and timeline. Besides the sanitizers'
// checks it aborts when a timeline breaks the library's promises: sorted times within range,
// long notes that end after they start, only the library's channels, values in range.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>

#include "song/bms/bms_channels.h"
#include "song/bms/bms_parser.h"
#include "song/bms/bms_timeline.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tam::bms;
  std::mt19937 generator(size);  // fixed per input, so a crash reproduces
  const BmsChart header = ParseBms({data, size}, ParseMode::kHeader, generator);
  Require(header.objects.empty());
  Require(header.header.player >= 1 && header.header.player <= 3);
  generator.seed(size);
  const BmsChart chart = ParseBms({data, size}, ParseMode::kFull, generator);
  Require(chart.objects.size() <= kMaxObjects);
  Require(chart.header.title == header.header.title && chart.encoding == header.encoding);
  const auto events = BuildTimeline(chart);
  Require(events.size() <= chart.objects.size());
  for (size_t i = 0; i < events.size(); ++i) {
    const BmsEvent& e = events[i];
    Require(e.tick >= 0 && e.tick <= kMaxTick && e.end_tick >= e.tick && e.end_tick <= kMaxTick);
    if (i > 0) Require(events[i - 1].tick <= e.tick);
    if (e.channel == kTempoChannel) {
      Require(e.value >= 1 && e.value <= 65535);
    } else {
      Require(e.channel == kBackgroundChannel || (e.channel >= 11 && e.channel <= 16) || e.channel == kKey6Channel ||
              e.channel == kKey7Channel);
      Require(e.value >= 1 && e.value < kDefinitions);
    }
  }
  // Every event is due at a moment, later events no sooner, and each moment maps back to its tick.
  const tam::TempoMap tempo = BuildTempoMap(chart);
  double previous = 0;
  for (const BmsEvent& e : events) {
    const double due = tempo.MicrosAt(e.tick);
    Require(std::isfinite(due) && due >= previous);
    Require(std::abs(tempo.TickAt(due) - e.tick) <= 1e-3 * std::max(1.0, static_cast<double>(e.tick)));
    previous = due;
  }
  return 0;
}
