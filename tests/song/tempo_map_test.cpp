// When each tick of a song is due under its tempo changes and stops, and which tick is due at a
// moment: the one map the play screens, the lead-in and bmsinfo share.
#include "song/tempo_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tam {
namespace {

// Microseconds that `ticks` last at `bpm` (768 ticks a beat), computed apart from the map.
double Lasting(double ticks, double bpm) { return ticks * 60e6 / (bpm * 768); }

struct Due {
  double tick;
  double micros;
};

TEST(TempoMap, EveryTickIsDueWhenItsTemposAndStopsBeforeItSay) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    double start;
    std::vector<TempoChange> changes;
    std::vector<TempoStop> stops;
    std::vector<Due> due;
  } cases[] = {
      {"one tempo", 120, {}, {}, {{0, 0}, {768, 5e5}, {3072, 2e6}}},
      {"a fraction", 174.5, {}, {}, {{30720, Lasting(30720, 174.5)}}},
      {"before the zero at the starting tempo", 150, {{0, 60}}, {}, {{-1536, -Lasting(1536, 150)}, {768, 1e6}}},
      {"faster, then slower", 240, {{3072, 8}, {3120, 65535.9999}}, {},
       {{3072, 1e6}, {3096, 1e6 + Lasting(24, 8)}, {3120, 1e6 + Lasting(48, 8)},
        {3120 + 65536, 1e6 + Lasting(48, 8) + Lasting(65536, 65535.9999)}}},
      {"changes in any order", 120, {{3072, 60}, {1536, 240}}, {}, {{3072, 1e6 + Lasting(1536, 240)}}},
      {"at one tick the last change given holds", 120, {{1536, 90}, {1536, 60}}, {}, {{3072, 1e6 + 2e6}}},
      {"a stop's tick is due as it begins, later ones after it", 120, {}, {{1536, 768}},
       {{1536, 1e6}, {1537, 1e6 + 5e5 + Lasting(1, 120)}, {3072, 2.5e6}}},
      {"a stop lasts at the tempo its tick ends up with", 120, {{1536, 60}}, {{1536, 768}},
       {{1536, 1e6}, {2304, 1e6 + 1e6 + 1e6}}},
      {"two stops at one tick add up", 120, {}, {{768, 768}, {768, 768}}, {{1536, 1e6 + 1e6}}},
      {"a stop at the zero", 120, {}, {{0, 1536}}, {{0, 0}, {768, 1e6 + 5e5}}},
      {"no tempo, no stop and negative ticks are left out", 120,
       {{768, 0}, {768, -5}, {768, nan}, {-768, 60}}, {{768, 0}, {768, -3}, {-1, 768}},
       {{1536, 1e6}}},
      {"no starting tempo is 120", 0, {}, {}, {{768, 5e5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempoMap map(c.start, c.changes, c.stops);
    for (const Due& d : c.due) {
      EXPECT_NEAR(map.MicrosAt(d.tick), d.micros, 1e-6) << "tick " << d.tick;
      EXPECT_NEAR(map.TickAt(d.micros), d.tick, 1e-6) << "tick " << d.tick;
    }
  }
}

TEST(TempoMap, TheClockStandsAtTheStopsTickWhileItLastsThenRunsOn) {
  // At 120: a stop of a second (1536 ticks) at tick 1536, due at 1 s.
  const TempoMap map(120, {}, {{1536, 1536}});
  const struct {
    double micros;
    double tick;
    bool stopped;
  } moments[] = {
      {999'999, 1536 - 1536 / 1e6, false}, {1'000'000, 1536, true}, {1'400'000, 1536, true},
      {1'999'999, 1536, true},            {2'000'000, 1536, false}, {2'500'000, 1536 + 768, false},
  };
  for (const auto& m : moments) {
    SCOPED_TRACE(m.micros);
    EXPECT_NEAR(map.TickAt(m.micros), m.tick, 1e-6);
    EXPECT_EQ(map.StoppedAt(m.micros), m.stopped);
  }
}

TEST(TempoMap, TheTempoInForceChangesOnTheChangesOwnTick) {
  const TempoMap map(150, {{0, 100}, {3072, 40000}}, {});
  EXPECT_EQ(map.StartBpm(), 150) << "what a lead-in runs at";
  EXPECT_EQ(map.BpmAt(-1), 150);
  EXPECT_EQ(map.BpmAt(0), 100);
  EXPECT_EQ(map.BpmAt(3071), 100);
  EXPECT_EQ(map.BpmAt(3072), 40000);
  EXPECT_EQ(map.BpmAt(1e9), 40000);
}

// A map of many changes is looked up as fast anywhere (a binary search): every moment maps back
// onto its tick however far into the song.
TEST(TempoMap, ManyChangesMapBackAndForthAnywhere) {
  std::vector<TempoChange> changes;
  std::vector<TempoStop> stops;
  for (int i = 1; i <= 5000; ++i) {
    changes.push_back({i * 96, i % 2 ? 174.5 : 65535.9999});
    if (i % 7 == 0) stops.push_back({i * 96 + 48, 16});
  }
  const TempoMap map(120, changes, stops);
  double previous = -1;
  for (int tick = 0; tick <= 5001 * 96; tick += 37) {
    const double micros = map.MicrosAt(tick);
    ASSERT_GT(micros, previous) << tick;
    previous = micros;
    ASSERT_NEAR(map.TickAt(micros), tick, 1e-6) << tick;
  }
}

}  // namespace
}  // namespace tam
