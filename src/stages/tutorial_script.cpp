/*
 * Turns a scene number and the milliseconds since that scene was entered into a step, a pointer
 * position and drawing flags, keeping no state between calls, so times can be asked for in any
 * order. StateAt is the way in: it answers scene 0 itself, hands scene 1 to SceneOneState, and for
 * the rest takes a script from SceneScript and combines TimedState (step, gap, end) with
 * TimedPointer (glides). Marks and glides are tied by index, a glide's step picking the marks it
 * runs between. SceneTwoStep separately turns a step of scene 2 into a click and a list of
 * pictures.
 */
#include "stages/tutorial_script.h"

#include <array>

namespace tam::tutorial {
namespace {

// Must stay in ascending order, since TimedState takes the first mark that is not below t. The 48
// marks give steps 0 to 48, which are the case numbers of SceneTwoStep, so adding or removing a
// mark shifts the later steps there and in kSceneTwoGlides.
constexpr std::array<int32_t, 48> kSceneTwoMarks = {
    800,   4800,  5300,  9300,  10300, 11300, 11800, 12800, 13300, 14300, 14800, 15800,
    16300, 16800, 20800, 21300, 25300, 25800, 26300, 26800, 30800, 31300, 31500, 31650,
    31750, 31850, 31950, 32050, 32750, 32950, 33050, 33150, 33250, 33350, 33450, 37450,
    37950, 38450, 38950, 39450, 39950, 41450, 42950, 46950, 50450, 50950, 51450, 51950};
// Ascending by step, because TimedPointer stops at the first glide that has not begun. The glide
// of step 2 runs from mark 1 to mark 2, 4800 to 5300 ms. The last target, {480, 450}, is also
// where scene 4's first glide starts; scene 3 has no glides and leaves the pointer there in
// between.
constexpr std::array<Glide, 12> kSceneTwoGlides = {{{0, {50, 222}},
                                                    {2, {477, 152}},
                                                    {6, {466, 135}},
                                                    {8, {477, 165}},
                                                    {11, {466, 135}},
                                                    {13, {488, 293}},
                                                    {15, {364, 304}},
                                                    {21, {357, 224}},
                                                    {36, {470, 193}},
                                                    {39, {466, 178}},
                                                    {42, {525, 70}},
                                                    {47, {480, 450}}}};
constexpr std::array<int32_t, 15> kSceneFourMarks = {1500,  5700,  6200,  10400, 10900, 15100, 15500, 19700,
                                                     20200, 24400, 24900, 29100, 29700, 33900, 34300};
// Glides take the even steps from 2 on, while TutorialStage::Draw shows captions in the odd ones,
// so the pointer rests while a caption is up.
constexpr std::array<Glide, 7> kSceneFourGlides = {{{2, {320, 240}},
                                                    {4, {224, 432}},
                                                    {6, {398, 433}},
                                                    {8, {35, 40}},
                                                    {10, {40, 67}},
                                                    {12, {55, 101}},
                                                    {14, {29, 130}}}};
constexpr std::array<int32_t, 1> kCaptionMark = {1500};

}  // namespace

Point GlideAt(Point from, Point to, int32_t a, int32_t b, int32_t t) {
  if (t <= a) return from;
  // An empty or reversed span ends here at the latest, so the division below never sees a zero
  // divisor.
  if (t >= b || b <= a) return to;
  // Multiplies before dividing, or the integer fraction would be lost. At 400 ms of 0 to 800,
  // going from {320, 240} to {50, 222} gives {185, 231}.
  return {from.x + (to.x - from.x) * (t - a) / (b - a), from.y + (to.y - from.y) * (t - a) / (b - a)};
}

// Needs at least one mark, as the first is read unchecked. With the single mark 1500 and end 5700,
// 1500 is step 0, 1550 is step 0 with drawing skipped, 1600 to 5700 is step 1, and 5701 is over,
// still numbered step 1.
SceneState TimedState(const TimedScript& script, int32_t t) {
  SceneState state;
  const auto& m = script.marks;
  const int n = static_cast<int>(m.size()) - 1;
  if (t > script.end) {
    state.over = true;
    state.step = n + 1;
    return state;
  }
  if (t <= m[0]) return state;
  for (int k = 1; k <= n + 1; ++k) {
    // The step after the last mark has no mark of its own and runs to the script's end.
    const int32_t until = k <= n ? m[k] : script.end;
    if (t <= until || k == n + 1) {
      if (t >= m[k - 1] + kGapMillis) {
        state.step = k;
      } else {
        state.step = k - 1;
        state.skip_draw = true;
      }
      return state;
    }
  }
  return state;
}

// Between glides the pointer rests at the last target reached. The gap after a mark does not delay
// a glide: in scene 2 the one starting at 4800 ms has already moved from {50, 222} to {135, 208}
// at 4900, the first moment that may be drawn.
Point TimedPointer(const TimedScript& script, int32_t t, Point start) {
  // A script whose first glide starts with the scene starts its pointer where that glide does.
  Point at = !script.glides.empty() && script.glides[0].step == 0 ? script.first_from : start;
  Point from = script.first_from;
  for (const Glide& g : script.glides) {
    const int32_t a = g.step == 0 ? 0 : script.marks[g.step - 1];
    const int32_t b = g.step < static_cast<int>(script.marks.size()) ? script.marks[g.step] : script.end;
    if (t <= a) break;
    at = GlideAt(from, g.to, a, b, t);
    from = g.to;
  }
  return at;
}

// The spans refer to the constant tables above, which last as long as the program, so a returned
// script stays valid.
TimedScript SceneScript(int scene) {
  switch (scene) {
    case 2: return {kSceneTwoMarks, 55950, kSceneTwoGlides, {320, 240}};
    case 3: return {kCaptionMark, 5700, {}, {}};
    case 4: return {kSceneFourMarks, 38500, kSceneFourGlides, {480, 450}};
    case 5: return {kCaptionMark, 6000, {}, {}};
    case 6: return {kCaptionMark, 5600, {}, {}};
    default: return {kCaptionMark, 5700, {}, {}};
  }
}

SceneState SceneOneState(int32_t t, Point mouse) {
  struct Row {
    int32_t until;
    int step;
    bool glide;
    Point from, to;
  };
  static constexpr Point kP1{405, 144}, kP2{457, 228}, kP3{452, 289}, kP4{355, 364};
  const Row rows[] = {{3000, 0, false, {}, {}},    {3500, 0, true, {}, kP1},   {6500, 1, false, kP1, kP1},
                      {7000, 1, true, kP1, kP2},   {10000, 2, false, kP2, kP2}, {10500, 2, true, kP2, kP3},
                      {13500, 3, false, kP3, kP3}, {14000, 3, true, kP3, kP4},  {17000, 4, false, kP4, kP4},
                      {20000, 5, false, kP4, kP4}};
  SceneState state;
  state.pointer = mouse;
  int32_t from_time = 0;
  // A row covers the time after the previous row's `until` up to and including its own. Glide rows
  // keep the step number of the caption before them but hide it.
  for (const Row& row : rows) {
    if (t <= row.until) {
      state.step = row.step;
      state.caption_visible = !row.glide;
      if (row.glide) {
        // The table cannot know the mouse position, so the first glide is recognised by its end
        // time; change 3500 in both places or neither. With the mouse at {205, 44}, 3250 ms gives
        // {305, 94}, halfway to kP1.
        const Point from = row.until == 3500 ? mouse : row.from;
        state.pointer = GlideAt(from, row.to, from_time, row.until, t);
      } else if (row.until > 3000) {
        // The first row is left out, so the pointer stays at `mouse` for the first 3000 ms.
        state.pointer = row.to;
      }
      return state;
    }
    from_time = row.until;
  }
  state.over = true;
  state.step = 5;
  state.pointer = kP4;
  return state;
}

SceneState StateAt(int scene, int32_t t, Point pointer, Point mouse) {
  if (scene == 0) {
    SceneState state;
    state.over = t > 2000;
    state.pointer = pointer;
    return state;
  }
  if (scene == 1) return SceneOneState(t, mouse);
  const TimedScript script = SceneScript(scene);
  SceneState state = TimedState(script, t);
  // TimedState does not set the pointer, which would otherwise stay at {0, 0}.
  state.pointer = TimedPointer(script, t, pointer);
  return state;
}

StepDrawing SceneTwoStep(int step) {
  constexpr Point A{30, 332}, B{433, 121}, P{291, 233}, Q{313, 220}, R{434, 10}, O{0, 0};
  using K = Draw::Kind;
  auto c = [](int n, Point at) { return Draw{K::kCaption, n, at}; };
  auto i = [](int n, Point at) { return Draw{K::kImage, n, at}; };
  // Assigning a braced pair below sets both click and pictures; assigning d.draws alone leaves the
  // step silent at -1.
  StepDrawing d;
  // The mascot chosen in steps 17 to 19 stays on the screen for the rest of the scene.
  const std::vector<Draw> mascot = step >= 20 ? std::vector<Draw>{i(6, P)} : std::vector<Draw>{};
  switch (step) {
    case 0: case 2: break;
    case 1: d.draws = {c(0, A)}; break;
    case 3: d.draws = {c(1, A)}; break;
    case 4: d.draws = {i(0, B)}; break;
    case 5: d = {1, {i(1, B)}}; break;
    case 6: d.draws = {i(1, B)}; break;
    case 7: d = {1, {i(0, B)}}; break;
    case 8: d.draws = {i(0, B)}; break;
    case 9: d = {0, {i(2, B)}}; break;
    case 10: d = {1, {i(3, B)}}; break;
    case 11: d.draws = {i(3, B)}; break;
    case 12: d = {1, {i(2, B)}}; break;
    case 13: case 15: case 21: d.draws = {i(2, B)}; break;
    case 14: d.draws = {i(2, B), c(2, A)}; break;
    case 16: d.draws = {i(2, B), c(3, A)}; break;
    case 17: case 18: case 19: d = {0, {i(2, B), i(4 + step - 17, P)}}; break;
    case 20: d.draws = {i(2, B), c(4, A)}; break;
    case 22: d = {0, {i(2, B), i(7, Q)}}; break;
    case 35: d.draws = {i(2, B), i(19, Q), c(5, A)}; break;
    case 36: d.draws = {i(2, B), i(19, Q)}; break;
    case 37: d = {0, {i(19, Q), i(20, B)}}; break;
    case 38: d = {1, {i(19, Q), i(21, B)}}; break;
    case 39: d.draws = {i(19, Q), i(21, B)}; break;
    case 40: d = {0, {i(19, Q), i(22, B), i(23, O)}}; break;
    case 41: d.draws = {i(19, Q), c(6, A), i(22, B), i(23, O)}; break;
    case 42: d.draws = {i(19, Q), i(22, B), i(23, O)}; break;
    case 43: case 44: d.draws = {i(19, Q), c(step == 43 ? 7 : 8, A), i(22, B), i(23, O)}; break;
    case 45: case 46: d = {2, {i(19, Q), i(22, B), i(23, O), i(step == 45 ? 24 : 25, R)}}; break;
    case 47: d.draws = {i(19, Q), i(22, B), i(23, O), i(25, R)}; break;
    case 48: d = {0, {i(19, Q), i(22, B), i(23, O), i(25, R), c(9, A)}}; break;
    default:
      // Steps 23 to 34 run through images 8 to 19, and step 35 goes on with image 19. Other steps
      // without a case add no pictures of their own.
      if (step >= 23 && step <= 34) d.draws = {i(2, B), i(step - 15, Q)};
      break;
  }
  d.draws.insert(d.draws.begin(), mascot.begin(), mascot.end());
  return d;
}

}  // namespace tam::tutorial
