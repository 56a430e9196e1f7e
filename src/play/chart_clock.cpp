#include "play/chart_clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tam {
namespace {

// The stage clock stays this far from the ends of its 32 bits (a lead-in below zero, a
// tempo of a million beats a minute after the last event above it).
constexpr double kLowestClock = std::numeric_limits<int32_t>::min() / 2;
constexpr double kHighestClock = std::numeric_limits<int32_t>::max() - 1;
constexpr double kReachedTolerance = 1e-6;

}  // namespace

int32_t WholeTickAt(const TempoMap& tempo, double micros) {
  const double tick = std::floor(tempo.TickAt(micros) + kReachedTolerance);
  return static_cast<int32_t>(std::clamp(tick, kLowestClock, kHighestClock));
}

void ChartClock::Start(const TempoMap& tempo, double stream_micros, int32_t lead_in_ticks, int64_t latency_micros) {
  tempo_ = tempo;
  anchor_stream_micros_ = stream_micros;
  anchor_micros_ = tempo_.MicrosAt(-static_cast<double>(lead_in_ticks));
  share_ = 1.0;
  latency_micros_ = latency_micros;
}

void ChartClock::SetShare(double stream_micros, double share) {
  anchor_micros_ = At(stream_micros).micros;
  anchor_stream_micros_ = stream_micros;
  share_ = share;
}

void ChartClock::GoOnFrom(double stream_micros, double chart_micros) {
  anchor_stream_micros_ = stream_micros;
  anchor_micros_ = chart_micros;
}

ChartMoment ChartClock::At(double stream_micros) const {
  ChartMoment moment;
  moment.micros = anchor_micros_ + (stream_micros - anchor_stream_micros_) * share_;
  moment.clock = WholeTickAt(tempo_, moment.micros);
  // What the player hears is the latency older in the stream: as much less of the chart's time.
  moment.heard_micros = moment.micros - static_cast<double>(latency_micros_) * share_;
  moment.heard_clock = WholeTickAt(tempo_, moment.heard_micros);
  return moment;
}

}  // namespace tam
