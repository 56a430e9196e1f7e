#pragma once
#include <cstdint>
#include <span>
#include <vector>

// The tutorial's fixed script of times: for a scene and the milliseconds since the scene was
// entered, which step shows, where the simulated pointer is, whether the frame is drawn and
// whether the scene is over; and what each step of the select-screen scene draws.
namespace tam::tutorial {

inline constexpr int kSceneCount = 8;
inline constexpr int kGapMillis = 100;  // after each mark of a timed script nothing is drawn

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

// Where a scene stands at one moment.
struct SceneState {
  int step = 0;
  bool skip_draw = false;        // a frame inside the 100 ms after a mark: nothing is drawn
  bool caption_visible = true;   // scene 1: false while the pointer glides
  bool over = false;             // the scene's time has run out
  Point pointer;                 // the simulated pointer
};

// A pointer glide of a timed script: during step `step` from the previous glide's end (or
// `from` for the first) to `to`, between the step's opening mark and its own mark.
struct Glide {
  int step;
  Point to;
};

// The marks M0..Mn and end time E of a timed script, and its glides.
struct TimedScript {
  std::span<const int32_t> marks;
  int32_t end;
  std::span<const Glide> glides;
  Point first_from;  // where the first glide starts
};

// Step, gap and end of a timed script at `t`: step 0 while t <= M0; step k while
// M(k-1) + 100 <= t <= M(k); step n + 1 while M(n) + 100 <= t <= E; the 100 ms after each
// mark are skipped with the step kept; over after E.
SceneState TimedState(const TimedScript& script, int32_t t);
// The pointer of a timed script at `t`, starting at `start` (where the previous scene left it).
Point TimedPointer(const TimedScript& script, int32_t t, Point start);
// Integer interpolation from `from` to `to` over marks a..b at t (clamped to the ends).
Point GlideAt(Point from, Point to, int32_t a, int32_t b, int32_t t);

// The timed scripts of scenes 2 to 7 (scenes 0 and 1 have scripts of their own).
TimedScript SceneScript(int scene);
// Scene 1 (the options screen, no gaps): the step, the caption and the pointer at `t`, whose
// first glide starts at `mouse` (the real mouse position).
SceneState SceneOneState(int32_t t, Point mouse);
// The whole state of `scene` at `t`, the pointer starting at `pointer` (kept from the previous
// scene) and scene 1's first glide at `mouse`. Scene 0 is over after 2000 ms.
SceneState StateAt(int scene, int32_t t, Point pointer, Point mouse);

// What one step of scene 2 draws: pictures in order, then the pointer; click kind -1 for none,
// 0 and 1 the click sound, 2 the mouse-over sound. From step 20 on the mascot chosen in steps
// 17 to 19 (image 6) is drawn first, so that it does not turn back into the first one.
struct Draw {
  enum class Kind { kCaption, kImage } kind;
  int index;  // TUT_EVENT_3%02d.bmp for captions, TUT_EVENT_3i%02d.bmp for images
  Point at;
  bool operator==(const Draw&) const = default;
};
struct StepDrawing {
  int click = -1;
  std::vector<Draw> draws;
};
StepDrawing SceneTwoStep(int step);

// The numbers of captions and images each scene loads.
inline constexpr int kSceneOneCaptions = 6;
inline constexpr int kSceneTwoCaptions = 10;
inline constexpr int kSceneTwoImages = 26;
inline constexpr int kSceneFourCaptions = 8;

}  // namespace tam::tutorial
