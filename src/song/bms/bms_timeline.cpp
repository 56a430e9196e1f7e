#include "song/bms/bms_timeline.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "song/bms/bms_channels.h"

namespace tam::bms {
namespace {

constexpr int64_t kMillion = 1'000'000;

int64_t Length(const BmsChart& chart, int measure) {
  const int64_t length = chart.measure_length[measure];
  return length > 0 ? length : kMillion;
}

// Measure starts in millionths of a whole note.
std::array<int64_t, kMaxMeasure + 2> MeasureStarts(const BmsChart& chart) {
  std::array<int64_t, kMaxMeasure + 2> starts{};
  for (int m = 0; m <= kMaxMeasure; ++m) starts[m + 1] = starts[m] + Length(chart, m);
  return starts;
}

int64_t Tick(const BmsChart& chart, const std::array<int64_t, kMaxMeasure + 2>& starts,
             const Position& p) {
  // 3072 * (start * b + length * a) / (1e6 * b), rounded to nearest, halves up.
  const __int128 numerator =
      static_cast<__int128>(kTicksPerMeasure) *
      (static_cast<__int128>(starts[p.measure]) * p.denominator +
       static_cast<__int128>(Length(chart, p.measure)) * p.numerator);
  const __int128 denominator = static_cast<__int128>(kMillion) * p.denominator;
  return static_cast<int64_t>((2 * numerator + denominator) / (2 * denominator));
}

bool IsIn(int channel, const char (&first)[3], const char (&last)[3]) {
  return channel >= Channel(first) && channel <= Channel(last);
}

// Objects that end up as events; long-note ends and stops are handled on the side.
struct Placed {
  Position position;
  Position end;
  bool has_end = false;
  int chart_channel = 0;
  int value = 0;
  uint32_t order = 0;
};

bool ByChannelPlaceOrder(const BmsObject& a, const BmsObject& b) {
  if (a.channel != b.channel) return a.channel < b.channel;
  if (a.position < b.position) return true;
  if (b.position < a.position) return false;
  return a.order < b.order;
}

}  // namespace

int RoundTempo(double bpm) {
  return static_cast<int>(std::clamp(std::floor(bpm + 0.5), 1.0, 65535.0));
}

int64_t PositionTick(const BmsChart& chart, const Position& position) {
  return Tick(chart, MeasureStarts(chart), position);
}

std::vector<BmsEvent> BuildTimeline(const BmsChart& chart) {
  // Per channel by place; a later object at the same place on a channel other than 01 wins.
  std::vector<BmsObject> objects = chart.objects;
  std::sort(objects.begin(), objects.end(), ByChannelPlaceOrder);
  std::vector<BmsObject> kept;
  kept.reserve(objects.size());
  for (const BmsObject& object : objects) {
    if (!kept.empty() && object.channel != Channel("01") && kept.back().channel == object.channel &&
        kept.back().position == object.position) {
      kept.back() = object;
    } else {
      kept.push_back(object);
    }
  }

  std::vector<Placed> placed;
  std::vector<std::pair<Position, int64_t>> stops;
  placed.reserve(kept.size());
  // Long notes: the open head of each channel (index into placed), per channel run.
  int run_channel = -1;
  long open_head = -1;
  for (const BmsObject& o : kept) {
    if (o.channel != run_channel) {
      run_channel = o.channel;
      open_head = -1;
    }
    const int c = o.channel;
    if (c == Channel("01") || c == Channel("03")) {
      placed.push_back({o.position, {}, false, c, o.value, o.order});
    } else if (c == Channel("08")) {
      if (chart.bpm_def[o.value] > 0) {
        placed.push_back({o.position, {}, false, Channel("03"), RoundTempo(chart.bpm_def[o.value]),
                          o.order});
      }
    } else if (c == Channel("09")) {
      if (chart.stop_def[o.value] > 0) {
        stops.emplace_back(o.position, std::llround(chart.stop_def[o.value] * kTicksPerStopUnit));
      }
    } else if (IsIn(c, "11", "19") || IsIn(c, "21", "29")) {
      if (chart.header.lnobj != 0 && o.value == chart.header.lnobj) {
        // Closes the note before it on this channel; alone it is only an end mark.
        if (open_head >= 0) {
          placed[open_head].end = o.position;
          placed[open_head].has_end = true;
          open_head = -1;
        }
        continue;
      }
      placed.push_back({o.position, {}, false, c, o.value, o.order});
      open_head = static_cast<long>(placed.size()) - 1;
    } else if (IsIn(c, "51", "59") || IsIn(c, "61", "69")) {
      // Pairs: the first object starts a long note, the next one on the channel ends it.
      if (open_head >= 0) {
        placed[open_head].end = o.position;
        placed[open_head].has_end = true;
        open_head = -1;
      } else {
        placed.push_back({o.position, {}, false, c - (Channel("51") - Channel("11")), o.value,
                          o.order});
        open_head = static_cast<long>(placed.size()) - 1;
      }
    }
  }

  // Stops by place, with the running sum of their gaps.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int64_t> gap_before(stops.size() + 1, 0);  // gap_before[k]: sum of stops[0..k)
  for (size_t k = 0; k < stops.size(); ++k) gap_before[k + 1] = gap_before[k] + stops[k].second;
  // The gap that lands on a place: every stop strictly before it.
  auto gap_at = [&](const Position& p) {
    const auto it = std::lower_bound(stops.begin(), stops.end(), p,
                                     [](const auto& stop, const Position& q) { return stop.first < q; });
    return gap_before[it - stops.begin()];
  };

  const auto starts = MeasureStarts(chart);
  std::vector<BmsEvent> events;
  events.reserve(placed.size());
  for (const Placed& p : placed) {
    const int64_t tick = Tick(chart, starts, p.position) + gap_at(p.position);
    const int64_t end = p.has_end ? Tick(chart, starts, p.end) + gap_at(p.end) : tick;
    if (end > kMaxTick) continue;
    BmsEvent event;
    event.tick = static_cast<int32_t>(tick);
    event.end_tick = static_cast<int32_t>(end);
    event.value = p.value;
    event.order = p.order;
    if (p.chart_channel == Channel("01")) {
      event.channel = kBackgroundChannel;
    } else if (p.chart_channel == Channel("03")) {
      event.channel = kTempoChannel;
    } else {
      event.channel = PlayerKeyChannel(p.chart_channel).value_or(kBackgroundChannel);
    }
    events.push_back(event);
  }
  std::sort(events.begin(), events.end(), [](const BmsEvent& a, const BmsEvent& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  return events;
}

ChartKeys KeysOf(const std::vector<BmsEvent>& events) {
  for (const BmsEvent& e : events)
    if (e.channel == kKey6Channel || e.channel == kKey7Channel) return ChartKeys::kSeven;
  return ChartKeys::kFive;
}

}  // namespace tam::bms
