/*
 * Follows interface sounds from recipe text to samples. The parser turns text into recipes, or
 * into an error naming file and line; RenderSound turns one recipe into an interleaved
 * AudioBuffer, and the tests measure its peak, edges, pitch and echoes instead of comparing stored
 * audio. Small recipes written inline pin down the parser and the synthesiser first. The last two
 * tests then send the shipped recipe file through the same two steps and hold its sounds to limits
 * on length, loudness and attack.
 */
#include "audio/sound_recipe.h"

#include <gtest/gtest.h>

#include <cmath>

#include "audio/sound_synth.h"
#include "common/text_lines.h"
#include "tools/tool_test_files.h"

namespace tam::tools {
namespace {

// The fixed name "sfx.txt" is what the expected messages below start with, as in "sfx.txt:3:".
Result<std::vector<SoundRecipe>> Parse(const std::string& text) { return ParseSoundRecipes(text, "sfx.txt"); }

// For texts that define one sound. A parse error is recorded as a failure but doesn't stop the
// test, which goes on with a default recipe. Calling front() relies on the parser refusing a text
// without sounds, which the first rejected case below checks.
SoundRecipe One(const std::string& text) {
  auto recipes = Parse(text);
  EXPECT_TRUE(recipes) << recipes.Error();
  return recipes ? recipes->front() : SoundRecipe{};
}

TEST(SoundRecipeTest, ParsesSoundsLayersAndDefaults) {
  auto recipes = Parse(
      "defaults rate=22050 channels=1 peak=-6\n"
      "sound a.wav length=0.2   # first\n"
      "  tone freq=A4 to=880 sweep=0.05 attack=0.001 decay=0.1 gain=-3 pan=-0.5\n"
      "  tone wave=noise hp=3000 lp=C8 seed=7 length=0.02 release=0.004\n"
      "  echo delay=0.05 feedback=0.4 mix=0.2 pingpong=no\n"
      "end\n"
      "sound b.wav length=0.1 channels=2 peak=-4\n"
      "  tone wave=square freq=1000\n"
      "end\n");
  ASSERT_TRUE(recipes) << recipes.Error();
  ASSERT_EQ(recipes->size(), 2u);
  const SoundRecipe& a = (*recipes)[0];
  EXPECT_EQ(a.name, "a.wav");
  EXPECT_EQ(a.sample_rate, 22050);
  EXPECT_EQ(a.channels, 1);
  EXPECT_DOUBLE_EQ(a.peak_db, -6);
  ASSERT_EQ(a.layers.size(), 2u);
  // Note names become frequencies in Hz at parse time: A4 is 440, and C8, 39 semitones higher, is
  // 440 * 2^(39/12) = 4186.01.
  EXPECT_DOUBLE_EQ(a.layers[0].freq, 440.0);
  EXPECT_DOUBLE_EQ(a.layers[0].glide_to, 880.0);
  EXPECT_DOUBLE_EQ(a.layers[0].pan, -0.5);
  EXPECT_EQ(a.layers[1].wave, Waveform::kNoise);
  EXPECT_NEAR(a.layers[1].lowpass, 4186.01, 0.01) << "C8 as a note name";
  EXPECT_EQ(a.layers[1].seed, 7u);
  EXPECT_TRUE(a.echo.enabled);
  EXPECT_FALSE(a.echo.ping_pong);
  const SoundRecipe& b = (*recipes)[1];
  // The second sound sets channels and peak but no rate, so 22050 can only come from the defaults
  // line. The echo belongs to the first sound and must not leak into this one.
  EXPECT_EQ(b.sample_rate, 22050) << "defaults carry on";
  EXPECT_EQ(b.channels, 2) << "a sound's own keys win";
  EXPECT_FALSE(b.echo.enabled);
}

TEST(SoundRecipeTest, RejectsMalformedRecipes) {
  struct Case {
    const char* text;
    const char* error;  // expected part of the message
  };
  // Each message is matched as a substring, so only the cases that spell out "sfx.txt:N:" pin the
  // line. A missing 'end' is reported at the line that opened the sound, a missing length at the
  // 'end'. Texts that stop without 'end' yet expect another message need that error raised before
  // the missing 'end' is. Some values sit on a limit: at=0.1 in a sound of 0.1 s is already too
  // late. Others lie past it: 12000 Hz is above 11025, half of 22050.
  const Case cases[] = {
      {"", "sfx.txt: no sounds"},
      {"tone freq=440\n", "sfx.txt:1: 'tone' outside a sound"},
      {"sound a.wav length=0.1\n tone\n", "sfx.txt:1: sound a.wav has no 'end'"},
      {"sound a.wav length=0.1\n tone\nsound b.wav\n", "sfx.txt:3: 'sound' inside sound a.wav"},
      {"end\n", "'end' without 'sound'"},
      {"sound a.wav\n tone\nend\n", "sfx.txt:3: sound a.wav needs length"},
      {"sound a.wav length=0.1\nend\n", "has no 'tone'"},
      {"sound a.mp3 length=0.1\n", "ending in .wav"},
      {"sound ../a.wav length=0.1\n", "plain file name"},
      {"sound a.wav length=0.1\n tone\nend\nsound a.wav length=0.1\n", "sfx.txt:4: sound a.wav is defined twice"},
      {"sound a.wav length=0.1 rate=48000\n", "rate must be 44100 or 22050"},
      {"sound a.wav length=0.1 channels=3\n", "channels must be 1 or 2"},
      {"sound a.wav length=0.1 peak=3\n", "peak must be"},
      {"sound a.wav length=20\n", "length must be"},
      {"defaults length=0.1\n", "length belongs on each sound"},
      {"sound a.wav length=0.1\n tone freq=H4\n", "sfx.txt:2: 'freq' needs a number or a note name"},
      {"sound a.wav length=0.1\n tone wave=pulse\n", "unknown wave 'pulse'"},
      {"sound a.wav length=0.1\n tone volume=3\n", "unknown tone key 'volume'"},
      {"sound a.wav length=0.1\n tone attack=0\n", "'attack' must be"},
      {"sound a.wav length=0.1\n tone pan=2\n", "'pan' must be"},
      {"sound a.wav length=0.1\n tone freq=440 loud\n", "expected key=value"},
      {"sound a.wav length=0.1\n tone at=0.1\nend\n", "sfx.txt:2: tone starts at or after the end"},
      {"sound a.wav length=0.1 rate=22050\n tone freq=12000\nend\n", "half the sample rate"},
      {"sound a.wav length=0.1\n tone sweep=0.1\nend\n", "sweep without a glide target"},
      {"sound a.wav length=0.1\n tone wave=saw fm=2\nend\n", "fm needs wave=sine"},
      {"sound a.wav length=0.1\n tone\n echo\n echo\n", "sfx.txt:4: sound a.wav has a second 'echo'"},
      {"sound a.wav length=0.1\n tone\n echo feedback=1\n", "'feedback' must be"},
      {"sound a.wav length=0.1\n tone\n echo delay=0.2\nend\n", "echo delay is longer"},
      {"sound a.wav length=0.1\n tone\n echo pingpong=maybe\n", "pingpong must be yes or no"},
      {"play a.wav\n", "unknown directive 'play'"},
  };
  for (const auto& c : cases) {
    auto recipes = Parse(c.text);
    // Fatal, because the next line reads the error, which a successful parse doesn't have.
    ASSERT_FALSE(recipes) << c.text;
    EXPECT_NE(recipes.Error().find(c.error), std::string::npos) << "got: " << recipes.Error();
  }
}

// Zero crossings of the first channel in [from, to) seconds, as a frequency.
double CrossingFrequency(const AudioBuffer& b, double from, double to) {
  // A tone crosses zero twice a cycle: 400 Hz over 0.02 s gives 16 crossings, and 16 / 2 / 0.02 =
  // 400. One crossing more or less shifts the result by 0.5 / (to - from), so short windows need
  // wide tolerances.
  int crossings = 0;
  const size_t first = static_cast<size_t>(from * b.sample_rate);
  const size_t last = static_cast<size_t>(to * b.sample_rate);
  for (size_t n = first + 1; n < last; ++n) {
    const float prev = b.samples[(n - 1) * b.channels];
    const float cur = b.samples[n * b.channels];
    crossings += (prev < 0) != (cur < 0);
  }
  return crossings / 2.0 / (to - from);
}

// Samples are interleaved: in stereo, frame 3 of channel 1 is at index 7.
float Sample(const AudioBuffer& b, size_t frame, int channel) { return b.samples[frame * b.channels + channel]; }

TEST(SoundSynthTest, LengthPeakAndSilentEdges) {
  const SoundRecipe recipe = One(
      "sound a.wav length=0.25 peak=-4.5 fade=0.01\n"
      "  tone freq=660 attack=0.002 decay=2\n"  // still loud at the end: only the fade ends it
      "  tone wave=noise attack=0.001 decay=0.02 gain=-12\n"
      "end\n");
  const AudioBuffer sound = RenderSound(recipe);
  // The recipe names neither rate nor channels, so this and the next check also fix the defaults:
  // 44100 Hz, thus 11025 frames, and stereo.
  ASSERT_EQ(sound.Frames(), static_cast<size_t>(0.25 * 44100));
  EXPECT_EQ(sound.channels, 2);
  EXPECT_NEAR(ToDecibels(PeakLevel(sound)), -4.5, 0.01);
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(Sample(sound, 0, c), 0.0f) << "the attack starts from silence";
    EXPECT_EQ(Sample(sound, sound.Frames() - 1, c), 0.0f) << "the fade ends in silence";
    // No step at the edges larger than the tone itself makes.
    EXPECT_LT(std::fabs(Sample(sound, 1, c)), 0.02f);
    // For scale: a peak of -4.5 dB is about 0.596, and a 660 Hz tone at that level moves by up to
    // 0.056 from one frame to the next.
    EXPECT_LT(std::fabs(Sample(sound, sound.Frames() - 2, c)), 0.02f);
  }
  // Exact equality, noise layer included: the noise has to start afresh from the recipe's seed on
  // each call.
  EXPECT_EQ(RenderSound(recipe).samples, sound.samples) << "rendering is deterministic";
}

TEST(SoundSynthTest, PitchGlideAndPan) {
  // Panning hard left keeps the tone in the first channel, the one CrossingFrequency reads.
  const AudioBuffer sound = RenderSound(One(
      "sound a.wav length=0.4\n"
      "  tone freq=400 to=800 sweep=0.1 attack=0.002 pan=-1\n"
      "end\n"));
  // One crossing is worth 25 Hz in this 0.02 s window, and the pitch is already gliding upwards,
  // hence 420 and the wide margin. In the 0.18 s window below, a crossing is worth under 3 Hz.
  EXPECT_NEAR(CrossingFrequency(sound, 0.0, 0.02), 420, 40) << "starts near the first frequency";
  EXPECT_NEAR(CrossingFrequency(sound, 0.2, 0.38), 800, 15) << "holds the glide target";
  double right = 0.0;
  for (size_t n = 0; n < sound.Frames(); ++n) right = std::max(right, static_cast<double>(std::fabs(Sample(sound, n, 1))));
  EXPECT_LT(right, 1e-6) << "panned hard left";
}

TEST(SoundSynthTest, EchoRepeatsAfterTheDrySoundEnds) {
  // Left without its 'end' so that the wet version can add an echo line to an otherwise identical
  // sound.
  const std::string body =
      "sound a.wav length=0.3 channels=1\n"
      "  tone freq=1000 attack=0.002 length=0.03 release=0.005\n";
  const AudioBuffer dry = RenderSound(One(body + "end\n"));
  const AudioBuffer wet = RenderSound(One(body + "  echo delay=0.1 feedback=0.5 mix=0.5\nend\n"));
  // Indexes samples by frame number, which holds only because the recipe is mono.
  auto level = [](const AudioBuffer& b, double from, double to) {
    double peak = 0.0;
    for (size_t n = static_cast<size_t>(from * b.sample_rate); n < static_cast<size_t>(to * b.sample_rate); ++n)
      peak = std::max(peak, static_cast<double>(std::fabs(b.samples[n])));
    return peak;
  };
  EXPECT_LT(level(dry, 0.05, 0.3), 1e-6);
  // With a delay of 0.1 s the repeats of the 0.03 s tone start at 0.1 and 0.2 s; each window
  // covers one of them. Feedback of 0.5 makes the second weaker, so its threshold is half the
  // first.
  EXPECT_GT(level(wet, 0.1, 0.135), 0.1) << "first repeat";
  EXPECT_GT(level(wet, 0.2, 0.235), 0.05) << "second repeat";
  EXPECT_LT(level(wet, 0.05, 0.095), 1e-6) << "silence before the first repeat";
}

TEST(SoundSynthTest, NoiseSeedChangesTheNoise) {
  const std::string a = "sound a.wav length=0.05\n tone wave=noise seed=1\nend\n";
  const std::string b = "sound a.wav length=0.05\n tone wave=noise seed=2\nend\n";
  // The recipes differ in nothing but the seed.
  EXPECT_NE(RenderSound(One(a)).samples, RenderSound(One(b)).samples);
}

// The interface sounds the program loads, as the build makes them: short, at their level,
// with a clear attack; the result screen's jingles may ring longer.
TEST(InterfaceSoundsTest, EverySoundIsShortAndAtItsLevel) {
  const std::string path = testing::SourcePath("content/sound/interface_sounds.txt");
  auto text = ReadTextFile(path);
  ASSERT_TRUE(text) << path;
  auto recipes = ParseSoundRecipes(*text, path);
  ASSERT_TRUE(recipes) << recipes.Error();
  struct Needed {
    std::string name;
    double max_seconds;
  };
  const std::vector<Needed> needed = {
      {"common_mouse_on.wav", 0.6},    {"common_mouse_decide.wav", 0.6},
      {"common_Speed_Up.wav", 0.6},    {"common_Speed_down.wav", 0.6},
      {"common_volume_Up.wav", 0.6},   {"common_volume_down.wav", 0.6},
      {"Main_cd_decide.wav", 0.6},     {"Select_list_decide.wav", 0.6},
      {"Main_cd_move.wav", 0.6},       {"Select_list_move.wav", 0.3},
      {"Select_dir_move.wav", 0.4},    {"select_char_move.wav", 0.4},
      {"select_inst_move.wav", 0.4},   {"Post_scoreup_slow.wav", 0.6},
      {"Post_scoreup_fast.wav", 0.6},  {"Post_scoreup_end.wav", 1.0},
      {"post_1st.wav", 2.0},           {"post_ranker.wav", 1.5},
      {"post_unranker.wav", 1.5}};
  for (const auto& [name, max_seconds] : needed) {
    auto it = std::find_if(recipes->begin(), recipes->end(), [&](const SoundRecipe& r) { return r.name == name; });
    // Fatal, since the iterator is dereferenced next. Names must match exactly, upper and lower
    // case included.
    ASSERT_NE(it, recipes->end()) << name;
    const AudioBuffer sound = RenderSound(*it);
    SCOPED_TRACE(name);
    EXPECT_GE(sound.Seconds(), 0.05);
    EXPECT_LE(sound.Seconds(), max_seconds);
    // Heard beside music at -23 dBFS RMS: audible, and with room for a sound played with it.
    const double peak = ToDecibels(PeakLevel(sound));
    // Allows peaks from -9 to -6 dBFS, with 0.01 dB to spare for rounding.
    EXPECT_GE(peak, -9.01);
    EXPECT_LE(peak, -5.99);
    // A clear attack: the first 15 ms already reach within 12 dB of the peak.
    AudioBuffer head = sound;
    // The cast rounds down to whole frames before multiplying by the channels, so no frame is
    // split: at 44100 Hz, 661.5 becomes 661 frames, or 1322 samples in stereo.
    head.samples.resize(static_cast<size_t>(0.015 * sound.sample_rate) * sound.channels);
    // 12 dB is about a factor of four: a sound peaking at -6 dB must pass -18 dB within its head.
    EXPECT_GT(ToDecibels(PeakLevel(head)), peak - 12);
  }
}

// The count-up sounds are played in a loop: each ends in silence, so the jump back to the
// start is no louder than the start itself.
TEST(InterfaceSoundsTest, LoopedCountUpSoundsEndInSilence) {
  const std::string path = testing::SourcePath("content/sound/interface_sounds.txt");
  auto text = ReadTextFile(path);
  ASSERT_TRUE(text) << path;
  auto recipes = ParseSoundRecipes(*text, path);
  ASSERT_TRUE(recipes) << recipes.Error();
  for (const char* name : {"Post_scoreup_slow.wav", "Post_scoreup_fast.wav"}) {
    SCOPED_TRACE(name);
    auto it = std::find_if(recipes->begin(), recipes->end(), [&](const SoundRecipe& r) { return r.name == name; });
    ASSERT_NE(it, recipes->end());
    const AudioBuffer sound = RenderSound(*it);
    AudioBuffer tail = sound;
    const size_t keep = static_cast<size_t>(0.005 * sound.sample_rate) * sound.channels;
    // Without this guard, a sound shorter than the 5 ms kept would put the end of the erased range
    // before the start of the buffer.
    ASSERT_GT(sound.samples.size(), keep);
    tail.samples.erase(tail.samples.begin(), tail.samples.end() - static_cast<std::ptrdiff_t>(keep));
    // -60 dB is a thousandth of full scale.
    EXPECT_LT(ToDecibels(PeakLevel(tail)), -60);
  }
}

}  // namespace
}  // namespace tam::tools
