// The demonstration player's fingers: which lane goes down or up at which clock, for notes
// made in the test, whatever clocks the stage happens to ask at.
#include "play/auto_press.h"

#include <gtest/gtest.h>

#include <vector>

namespace tam {
namespace {

struct Key {
  int32_t tick;
  int lane;
  bool down;
  bool operator==(const Key&) const = default;
};
void PrintTo(const Key& k, std::ostream* os) { *os << (k.down ? "down " : "up ") << k.lane << " at " << k.tick; }

// Plays `notes` (nullopt: a note that is not the player's) to the end, each step asked at the
// clock of the next action as a stage's wake-up would, or at every `every` ticks when given;
// the actions with the clock they were carried out at.
std::vector<Key> Play(const std::vector<std::optional<AutoNote>>& notes, int32_t every = 0) {
  AutoPresser presser;
  presser.Reset();
  const AutoPresser::NoteAt note = [&](size_t i) { return notes[i]; };
  std::vector<Key> keys;
  int32_t clock = -1000;
  for (int guard = 0; guard < 10000; ++guard) {
    const std::optional<int32_t> next = presser.NextTick(notes.size(), note);
    if (!next) break;
    clock = every > 0 ? clock + every : std::max(clock, *next);
    presser.Step(clock, notes.size(), note, [&](int lane, bool down) { keys.push_back({clock, lane, down}); });
  }
  return keys;
}

TEST(AutoPresser, PressesAndLetsGoOfEachNoteAtItsOwnClock) {
  struct Case {
    const char* what;
    std::vector<std::optional<AutoNote>> notes;
    std::vector<Key> keys;
  };
  const Case cases[] = {
      {"a plain note and a held one", {AutoNote{2, 100, 196}, AutoNote{4, 150, 900}},
       {{100, 2, true}, {150, 4, true}, {196, 2, false}, {900, 4, false}}},
      {"a chord", {AutoNote{0, 100, 196}, AutoNote{6, 100, 196}},
       {{100, 0, true}, {100, 6, true}, {196, 0, false}, {196, 6, false}}},
      {"the lane's next note before the release: let go first", {AutoNote{1, 100, 196}, AutoNote{1, 132, 228}},
       {{100, 1, true}, {132, 1, false}, {132, 1, true}, {228, 1, false}}},
      {"a hold ending where the lane's next note starts", {AutoNote{3, 0, 768}, AutoNote{3, 768, 864}},
       {{0, 3, true}, {768, 3, false}, {768, 3, true}, {864, 3, false}}},
      {"a hold of no length", {AutoNote{5, 400, 400}}, {{400, 5, true}, {400, 5, false}}},
      {"notes that are not the player's, and a lane out of range",
       {std::nullopt, AutoNote{2, 50, 146}, std::nullopt, AutoNote{7, 60, 70}},
       {{50, 2, true}, {146, 2, false}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Play(c.notes), c.keys) << c.what;
}

TEST(AutoPresser, ALateStepCarriesOutWhatCameDueInTheOrderOfTheirClocks) {
  // Asked only every 500 ticks (from -500): every action due by then, in order.
  const std::vector<std::optional<AutoNote>> notes = {AutoNote{1, 100, 196}, AutoNote{1, 132, 228},
                                                      AutoNote{2, 300, 1000}};
  EXPECT_EQ(Play(notes, 500), (std::vector<Key>{{500, 1, true},
                                                {500, 1, false},
                                                {500, 1, true},
                                                {500, 1, false},
                                                {500, 2, true},
                                                {1000, 2, false}}));
}

TEST(AutoPresser, LeavingLetsGoOfEveryHeldLane) {
  AutoPresser presser;
  const std::vector<std::optional<AutoNote>> notes = {AutoNote{0, 0, 2000}, AutoNote{4, 10, 3000}, AutoNote{5, 5000, 5100}};
  const AutoPresser::NoteAt note = [&](size_t i) { return notes[i]; };
  std::vector<Key> keys;
  presser.Step(100, notes.size(), note, [&](int lane, bool down) { keys.push_back({100, lane, down}); });
  presser.ReleaseAll([&](int lane, bool down) { keys.push_back({-1, lane, down}); });
  EXPECT_EQ(keys, (std::vector<Key>{{100, 0, true}, {100, 4, true}, {-1, 0, false}, {-1, 4, false}}));
  EXPECT_EQ(presser.NextTick(notes.size(), note), 5000) << "no release left; the next press";
  presser.Reset();
  EXPECT_EQ(presser.NextTick(notes.size(), note), 0) << "from the first note again";
}

TEST(AutoPresser, TheWaitUntilATickAtATempo) {
  const struct {
    int32_t clock, tick;
    double bpm;
    uint64_t micros;
  } cases[] = {
      {0, 768, 120, 500'000},         // a beat at 120
      {-4000, -3232, 60, 1'000'000},  // a beat at 60, in a lead-in
      {0, 1, 120, 652},               // one tick: 651.04 µs, rounded up
      {0, 1, 65535.9999, 2},          // the fastest tempo: never 0 before the tick
      {768, 768, 120, 0},             // reached
      {800, 768, 120, 0},             // passed
      {0, 768, 0, 60'000'000},        // no tempo: as 1 beat a minute
  };
  for (const auto& c : cases)
    EXPECT_EQ(MicrosUntilTick(c.clock, c.tick, c.bpm), c.micros) << c.clock << " to " << c.tick << " at " << c.bpm;
}

}  // namespace
}  // namespace tam
