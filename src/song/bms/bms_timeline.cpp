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
  int chart_channel = 0;    // the key channel it plays as (a long note's as its key's)
  int written_channel = 0;  // as the chart writes it
  int value = 0;
  uint32_t order = 0;
};

bool ByChannelPlaceOrder(const BmsObject& a, const BmsObject& b) {
  if (a.channel != b.channel) return a.channel < b.channel;
  if (a.position < b.position) return true;
  if (b.position < a.position) return false;
  return a.order < b.order;
}

// The objects of the channels `wanted` picks, by channel and place; on a channel other than 01
// a later object at the same place replaces an earlier one.
template <typename Wanted>
std::vector<BmsObject> KeptObjects(const BmsChart& chart, Wanted wanted) {
  std::vector<BmsObject> objects;
  for (const BmsObject& object : chart.objects)
    if (wanted(object.channel)) objects.push_back(object);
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
  return kept;
}

}  // namespace

int RoundTempo(double bpm) {
  return static_cast<int>(std::clamp(std::floor(bpm + 0.5), 1.0, 65535.0));
}

int64_t PositionTick(const BmsChart& chart, const Position& position) {
  return Tick(chart, MeasureStarts(chart), position);
}

std::vector<int64_t> MeasureStartTicks(const BmsChart& chart) {
  int last = 0;
  for (const BmsObject& object : chart.objects) last = std::max(last, object.position.measure);
  const auto starts = MeasureStarts(chart);
  std::vector<int64_t> ticks;
  ticks.reserve(static_cast<size_t>(last) + 2);
  for (int m = 0; m <= last + 1; ++m) ticks.push_back(Tick(chart, starts, Position{m, 0, 1}));
  return ticks;
}

TempoMap BuildTempoMap(const BmsChart& chart) {
  const auto starts = MeasureStarts(chart);
  std::vector<BmsObject> objects = KeptObjects(chart, [](int c) {
    return c == Channel("03") || c == Channel("08") || c == Channel("09");
  });
  // At one tick the tempo objects hold in the order of the file, as their events come.
  std::stable_sort(objects.begin(), objects.end(), [](const BmsObject& a, const BmsObject& b) { return a.order < b.order; });
  std::vector<TempoChange> changes;
  std::vector<TempoStop> stops;
  for (const BmsObject& o : objects) {
    const int64_t tick = Tick(chart, starts, o.position);
    if (tick > kMaxTick) continue;
    if (o.channel == Channel("03")) {
      changes.push_back({tick, static_cast<double>(o.value)});
    } else if (o.channel == Channel("08")) {
      if (chart.bpm_def[o.value] > 0) changes.push_back({tick, chart.bpm_def[o.value]});
    } else if (chart.stop_def[o.value] > 0) {
      stops.push_back({tick, chart.stop_def[o.value] * kTicksPerStopUnit});
    }
  }
  return TempoMap(chart.header.bpm, std::move(changes), std::move(stops));
}

std::vector<BmsEvent> BuildTimeline(const BmsChart& chart) {
  // Stops make no event: they are in the tempo map.
  const std::vector<BmsObject> kept = KeptObjects(chart, [](int c) { return c != Channel("09"); });
  std::vector<Placed> placed;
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
      placed.push_back({o.position, {}, false, c, c, o.value, o.order});
    } else if (c == Channel("08")) {
      if (chart.bpm_def[o.value] > 0) {
        placed.push_back({o.position, {}, false, Channel("03"), c, RoundTempo(chart.bpm_def[o.value]), o.order});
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
      placed.push_back({o.position, {}, false, c, c, o.value, o.order});
      open_head = static_cast<long>(placed.size()) - 1;
    } else if (IsIn(c, "51", "59") || IsIn(c, "61", "69")) {
      // Pairs: the first object starts a long note, the next one on the channel ends it.
      if (open_head >= 0) {
        placed[open_head].end = o.position;
        placed[open_head].has_end = true;
        open_head = -1;
      } else {
        placed.push_back({o.position, {}, false, c - (Channel("51") - Channel("11")), c, o.value, o.order});
        open_head = static_cast<long>(placed.size()) - 1;
      }
    }
  }

  const auto starts = MeasureStarts(chart);
  std::vector<BmsEvent> events;
  events.reserve(placed.size());
  for (const Placed& p : placed) {
    const int64_t tick = Tick(chart, starts, p.position);
    const int64_t end = p.has_end ? Tick(chart, starts, p.end) : tick;
    if (end > kMaxTick) continue;
    BmsEvent event;
    event.tick = static_cast<int32_t>(tick);
    event.end_tick = static_cast<int32_t>(end);
    event.value = p.value;
    event.order = p.order;
    event.chart_channel = p.written_channel;
    if (event.channel != kTempoChannel) event.definition = p.value;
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
