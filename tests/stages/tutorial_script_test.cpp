/*
 * Checks the tutorial's timetable as plain functions, without an app or a clock. StateAt turns a
 * scene, a time in milliseconds and two points into the step, the pointer and the drawing flags,
 * so a moment can be tested without playing up to it. SceneTwoStep says what the second scene
 * draws and clicks in a step. The tables favour the moments just before, on and just after a
 * change, where an off-by-one would show.
 */
#include "stages/tutorial_script.h"

#include <gtest/gtest.h>

#include <set>

namespace tam::tutorial {
namespace {

// A step ends at its mark M. From M + 1 to M + 99 nothing is drawn and the step number stays, and
// at M + 100 the next step begins: in scene 3, 1500 still draws step 0, 1501 and 1599 skip, and
// 1600 is step 1. The end E itself still belongs to the scene, so 5700 runs and 5701 is over.
TEST(TutorialScriptTest, TimedStepsGapsAndEnd) {
  // Scene 3: M0 = 1500, E = 5700.
  const struct {
    int scene;
    int32_t t;
    int step;
    bool skip;
    bool over;
  } cases[] = {
      {3, 0, 0, false, false},      {3, 1500, 0, false, false},   {3, 1501, 0, true, false},
      {3, 1599, 0, true, false},    {3, 1600, 1, false, false},   {3, 5700, 1, false, false},
      {3, 5701, 1, false, true},    {5, 6000, 1, false, false},   {5, 6001, 1, false, true},
      {6, 5600, 1, false, false},   {6, 5601, 1, false, true},    {7, 5701, 1, false, true},
      // Scene 2: M0 = 800, M1 = 4800, M47 = 51950, E = 55950.
      {2, 800, 0, false, false},    {2, 850, 0, true, false},     {2, 900, 1, false, false},
      {2, 4800, 1, false, false},   {2, 4850, 1, true, false},    {2, 4900, 2, false, false},
      {2, 31620, 23, false, false}, {2, 31700, 23, true, false}, {2, 51951, 47, true, false},  {2, 52050, 48, false, false},
      {2, 55950, 48, false, false}, {2, 55951, 48, false, true},
      // Scene 4: M14 = 34300, E = 38500.
      {4, 1400, 0, false, false},   {4, 34350, 14, true, false},  {4, 34400, 15, false, false},
      {4, 38501, 15, false, true},
      // Scene 0 lasts two seconds.
      {0, 2000, 0, false, false},   {0, 2001, 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scene " << c.scene << " t " << c.t);
    const SceneState s = StateAt(c.scene, c.t, {480, 450}, {0, 0});
    EXPECT_EQ(s.over, c.over);
    // For a scene that is over, the step and skip columns of the table are fillers and are not
    // compared.
    if (c.over) continue;
    EXPECT_EQ(s.step, c.step);
    EXPECT_EQ(s.skip_draw, c.skip);
  }
}

TEST(TutorialScriptTest, SceneOneGlidesFromTheRealMouseAndHidesTheCaption) {
  const Point mouse{600, 20};
  // The first glide runs from 3000 to 3500, so 3250 is half way from (600, 20) to (405, 144). The
  // x distance is -97.5, cut to -97, which gives 503. From a mouse at (0, 0) the same half way
  // point is 202.5, cut to 202.
  const struct {
    int32_t t;
    int step;
    bool caption;
    Point pointer;
  } cases[] = {
      {0, 0, true, mouse},          {3000, 0, true, mouse},       {3250, 0, false, {503, 82}},
      {3500, 0, false, {405, 144}}, {3501, 1, true, {405, 144}},  {6750, 1, false, {431, 186}},
      {10250, 2, false, {455, 258}}, {13750, 3, false, {404, 326}}, {14001, 4, true, {355, 364}},
      {17001, 5, true, {355, 364}}, {20000, 5, true, {355, 364}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "t " << c.t);
    const SceneState s = StateAt(1, c.t, {1, 1}, mouse);
    EXPECT_FALSE(s.over);
    EXPECT_EQ(s.step, c.step);
    EXPECT_EQ(s.caption_visible, c.caption);
    EXPECT_EQ(s.pointer, c.pointer);
  }
  EXPECT_TRUE(StateAt(1, 20001, {1, 1}, mouse).over);
  EXPECT_EQ(StateAt(1, 3250, {1, 1}, {0, 0}).pointer, (Point{202, 72})) << "another mouse, another glide";
}

TEST(TutorialScriptTest, PointerGlidesOfTheTimedScenes) {
  // In scene 2 the pointer goes from (320, 240) to (50, 222) in 800 ms, so at 400 it is at (185,
  // 231). From the mark at 4800 it takes 500 ms to (477, 152); at 5050 half of 427 is cut to 213
  // and x is 263.
  const struct {
    int scene;
    int32_t t;
    Point pointer;
  } cases[] = {
      {2, 0, {320, 240}},     {2, 400, {185, 231}},  {2, 800, {50, 222}},   {2, 3000, {50, 222}},
      {2, 5050, {263, 187}},  {2, 5300, {477, 152}}, {2, 9300, {477, 152}}, {2, 55000, {480, 450}},
      {3, 3000, {480, 450}},  {4, 5000, {480, 450}}, {4, 5950, {400, 345}}, {4, 6200, {320, 240}},
      {4, 38000, {29, 130}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "scene " << c.scene << " t " << c.t);
    EXPECT_EQ(StateAt(c.scene, c.t, {480, 450}, {0, 0}).pointer, c.pointer);
  }
}

TEST(TutorialScriptTest, SceneTwoDrawingAndClicks) {
  using K = Draw::Kind;
  EXPECT_TRUE(SceneTwoStep(0).draws.empty());
  // A click of -1 means that the step makes no click.
  EXPECT_EQ(SceneTwoStep(0).click, -1);
  EXPECT_EQ(SceneTwoStep(1).draws, (std::vector<Draw>{{K::kCaption, 0, {30, 332}}}));
  EXPECT_EQ(SceneTwoStep(5).click, 1);
  EXPECT_EQ(SceneTwoStep(18).draws,
            (std::vector<Draw>{{K::kImage, 2, {433, 121}}, {K::kImage, 5, {291, 233}}}));
  // Comparing vectors checks the order of the draws as well as their contents.
  EXPECT_EQ(SceneTwoStep(23).draws, (std::vector<Draw>{{K::kImage, 6, {291, 233}},
                                                       {K::kImage, 2, {433, 121}},
                                                       {K::kImage, 8, {313, 220}}}));
  EXPECT_EQ(SceneTwoStep(34).draws[2].index, 19);
  EXPECT_EQ(SceneTwoStep(46).click, 2);
  EXPECT_EQ(SceneTwoStep(48).draws.back(), (Draw{K::kCaption, 9, {30, 332}}));
  // Every caption and image is shown by some step; the clicks are the steps of the table.
  std::set<int> captions, images, clicks;
  // Scene 2 has the marks M0 to M47, which part it into the steps 0 to 48. The sets count an index
  // once, however many steps show it.
  for (int step = 0; step <= 48; ++step) {
    const StepDrawing d = SceneTwoStep(step);
    if (d.click >= 0) clicks.insert(step);
    for (const Draw& draw : d.draws) (draw.kind == K::kCaption ? captions : images).insert(draw.index);
  }
  EXPECT_EQ(captions.size(), size_t{kSceneTwoCaptions});
  EXPECT_EQ(images.size(), size_t{kSceneTwoImages});
  EXPECT_EQ(clicks, (std::set<int>{5, 7, 9, 10, 12, 17, 18, 19, 22, 37, 38, 40, 45, 46, 48}));
}

}  // namespace
}  // namespace tam::tutorial
