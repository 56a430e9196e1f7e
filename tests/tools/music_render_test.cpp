#include "audio/music_render.h"

#include <gtest/gtest.h>

#include <cmath>

#include "audio/soundfont_locator.h"
#include "tools/tool_test_files.h"

namespace tam::tools {
namespace {

// One bar at 240 quarter notes a minute lasts exactly one second. The first beat is silent;
// a vibraphone chord on the last beat rings on past the end of the bar.
std::string ShortSong(bool loop) {
  return std::string(
             "tempo 240\n"
             "reverb room=0.7 level=0.7\n") +
         (loop ? "loop yes\n" : "loop no\n") +
         "track vib channel=1 program=12 reverb=90 gate=1\n"
         "track drums channel=10\n"
         "pattern tune\n r:4 E5:8@90 G5 C6:4 [C5 E5 G5]:4@110 |\nend\n"
         "pattern hits\n r:4 kick:4 hat ohat |\nend\n"
         "section s\n vib tune\n drums hits\nend\n"
         "play s\n";
}

class MusicRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto found = FindSoundfont(DefaultSoundfontPaths());
    if (!found) GTEST_SKIP() << found.Error();
    soundfont_ = *found;
  }

  RenderedMusic Render(bool loop) {
    auto song = ParseComposition(ShortSong(loop), "short.tune");
    EXPECT_TRUE(song) << song.Error();
    auto music = RenderComposition(*song, soundfont_);
    EXPECT_TRUE(music) << music.Error();
    return music ? std::move(*music) : RenderedMusic{};
  }

  std::string soundfont_;
};

double RmsDb(const AudioBuffer& b, size_t first_frame, size_t frames) {
  double sum = 0.0;
  for (size_t i = first_frame * 2; i < (first_frame + frames) * 2; ++i) sum += b.samples[i] * b.samples[i];
  return ToDecibels(std::sqrt(sum / (frames * 2)));
}

TEST_F(MusicRenderTest, LoopIsTheSongLengthAndAudible) {
  const RenderedMusic music = Render(true);
  EXPECT_EQ(music.audio.sample_rate, 44100);
  EXPECT_EQ(music.audio.channels, 2);
  EXPECT_EQ(music.audio.Frames(), 44100u) << "exactly one bar";
  EXPECT_GT(music.tail_seconds, 0.2) << "reverb and release ring past the end";
  // Our music's level (gated RMS -23 dBFS), unless that would put a sample above -1 dBFS.
  const double rms_db = ToDecibels(GatedRmsLevel(music.audio)), peak_db = ToDecibels(PeakLevel(music.audio));
  EXPECT_LE(peak_db, -0.99);
  EXPECT_LE(rms_db, -22.99);
  EXPECT_TRUE(std::fabs(rms_db + 23.0) < 0.01 || std::fabs(peak_db + 1.0) < 0.01) << rms_db << " " << peak_db;
  EXPECT_GT(ToDecibels(RmsLevel(music.audio)), -35.0) << "not silent";
}

TEST_F(MusicRenderTest, LoopPointIsContinuous) {
  const RenderedMusic music = Render(true);
  const AudioBuffer& a = music.audio;
  const size_t frames = a.Frames();
  ASSERT_GT(frames, 4410u);
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    // The jump from the last sample to the first is no larger than the steps the signal
    // takes just before the end.
    double largest_step = 0.0;
    for (size_t n = frames - 2205; n + 1 < frames; ++n)
      largest_step = std::max(largest_step, static_cast<double>(std::fabs(a.samples[(n + 1) * 2 + c] - a.samples[n * 2 + c])));
    const double jump = std::fabs(a.samples[c] - a.samples[(frames - 1) * 2 + c]);
    EXPECT_GT(largest_step, 1e-4) << "the chord still sounds at the end";
    EXPECT_LE(jump, largest_step);
  }
  // The ring-out carries on over the start: its level right after the loop point is close to
  // the level right before it, although the song's first beat is a rest.
  EXPECT_NEAR(RmsDb(a, 0, 441), RmsDb(a, frames - 441, 441), 3.0);
}

TEST_F(MusicRenderTest, WithoutLoopTheRingOutIsAppended) {
  const RenderedMusic music = Render(false);
  EXPECT_GT(music.audio.Frames(), 44100u + 8820u);
  EXPECT_LT(RmsDb(music.audio, 0, 4410), -90.0) << "the first beat is a rest";
}

// A bar at 240 lasts one second; the second section halves the tempo, so its bar lasts two
// and its first note starts at exactly one second.
TEST_F(MusicRenderTest, SectionTempoMovesNotesAndLength) {
  auto song = ParseComposition(
      "tempo 240\nloop yes\n"
      "track vib channel=1 program=12 gate=1\n"
      "pattern quiet\n r:1 |\nend\n"
      "pattern tune\n C5:4@110 r r:2 |\nend\n"
      "section a\n vib quiet\nend\n"
      "section b\n tempo 120\n vib tune\nend\n"
      "play a b\n",
      "tempo.tune");
  ASSERT_TRUE(song) << song.Error();
  auto music = RenderComposition(*song, soundfont_);
  ASSERT_TRUE(music) << music.Error();
  EXPECT_EQ(music->audio.Frames(), 3u * 44100u);
  EXPECT_LT(RmsDb(music->audio, 0, 44100 - 441), -90.0) << "nothing before the second section";
  EXPECT_GT(RmsDb(music->audio, 44100, 4410), -40.0) << "the note at one second";
}

// The rendering sits at the composition's (gated) RMS level, or lower with its peak at the ceiling
// when the level would pass it; the 16-bit file holds what was measured.
TEST_F(MusicRenderTest, RendersAtTheLevelOrAtThePeakCeiling) {
  const struct {
    const char* heading;
    double rms_db, peak_db;  // what the rendering reaches; NaN: below the other limit
  } cases[] = {
      {"level -40\n", -40.0, NAN},
      {"level -30\npeak -6\n", -30.0, NAN},
      {"level -12\npeak -6\n", NAN, -6.0},
      {"level -3\n", NAN, -1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    auto song = ParseComposition(c.heading + ShortSong(true), "level.tune");
    ASSERT_TRUE(song) << song.Error();
    auto music = RenderComposition(*song, soundfont_);
    ASSERT_TRUE(music) << music.Error();
    const double rms_db = ToDecibels(GatedRmsLevel(music->audio)), peak_db = ToDecibels(PeakLevel(music->audio));
    if (std::isnan(c.rms_db)) {
      EXPECT_NEAR(peak_db, c.peak_db, 0.01);
      EXPECT_LT(rms_db, song->level_db - 0.5);
    } else {
      EXPECT_NEAR(rms_db, c.rms_db, 0.01);
      EXPECT_LT(peak_db, song->peak_db);
    }
  }
}

TEST(LevelGainTest, TheLevelsGainUnlessThePeakWouldPassTheCeiling) {
  const struct {
    double rms_db, peak_db, gain_db;
  } cases[] = {
      {-30.0, -14.0, 7.0},   // to -23 RMS, peak -7
      {-30.0, -7.0, 6.0},    // -23 would put the peak at 0: the ceiling holds it at -1
      {-10.0, -2.0, -13.0},  // too loud: down to -23
      {-23.0, -1.0, 0.0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(ToDecibels(LevelGain(FromDecibels(c.rms_db), FromDecibels(c.peak_db), kMusicRmsDb, kPeakCeilingDb)),
                c.gain_db, 1e-9)
        << c.rms_db << " " << c.peak_db;
  EXPECT_EQ(LevelGain(0.0, 0.0, kMusicRmsDb, kPeakCeilingDb), 1.0) << "silence stays silent";
}

// A sine of amplitude a has an RMS of a / sqrt(2): -3.01 dB below its peak.
AudioBuffer Sine(double seconds, double amplitude_db, int rate = 1000) {
  AudioBuffer b;
  b.sample_rate = rate;
  b.channels = 2;
  const double a = FromDecibels(amplitude_db);
  for (int n = 0; n < static_cast<int>(seconds * rate); ++n) {
    const float v = static_cast<float>(a * std::sin(2.0 * 3.141592653589793 * 50.0 * n / rate));
    b.samples.insert(b.samples.end(), {v, v});
  }
  return b;
}

AudioBuffer Then(AudioBuffer first, const AudioBuffer& second) {
  first.samples.insert(first.samples.end(), second.samples.begin(), second.samples.end());
  return first;
}

TEST(GatedRmsLevelTest, QuietStretchesCountLessThanWhereTheMusicPlays) {
  const struct {
    const char* what;
    AudioBuffer buffer;
    double gated_db;
  } cases[] = {
      {"a steady tone", Sine(10, -10), -13.01},
      {"silence first", Then(Sine(10, -200), Sine(10, -10)), -13.01},
      {"an introduction 20 dB down", Then(Sine(10, -30), Sine(10, -10)), -13.01},
      {"an introduction 6 dB down counts", Then(Sine(10, -16), Sine(10, -10)), -15.05},
      {"shorter than a block: plain", Sine(0.2, -10), -13.01},
  };
  for (const auto& c : cases) EXPECT_NEAR(ToDecibels(GatedRmsLevel(c.buffer)), c.gated_db, 0.1) << c.what;
  EXPECT_LT(ToDecibels(RmsLevel(cases[2].buffer)), -15.9) << "the plain RMS counts the introduction";
  EXPECT_EQ(GatedRmsLevel(AudioBuffer{}), 0.0);
}

TEST(SoundfontLocatorTest, TakesTheFirstThatExistsAndNamesWhatWasTried) {
  testing::TempDir dir;
  const std::string present = dir.Write("b.sf2", {1, 2, 3});
  auto found = FindSoundfont({dir.Path("a.sf2"), present, dir.Path("c.sf2")});
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, present);
  auto none = FindSoundfont({dir.Path("a.sf2"), dir.Path("c.sf2")});
  ASSERT_FALSE(none);
  EXPECT_NE(none.Error().find(dir.Path("a.sf2")), std::string::npos);
  EXPECT_NE(none.Error().find(dir.Path("c.sf2")), std::string::npos);
}

}  // namespace
}  // namespace tam::tools
