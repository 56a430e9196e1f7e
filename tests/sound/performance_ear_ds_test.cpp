// The music side of the sound engine, rendered offline through the real synthesizer on the
// test clock: what is heard, when, and what the song clock says meanwhile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/fluid_synth.h"
#include "platform/trace.h"
#include "sound/ear_ds.h"
#include "sound/general_midi_soundfont.h"
#include "sound/music_error.h"
#include "sound/performance.h"
#include "sound/performance_ports.h"
#include "sound/performance_test_support.h"
#include "sound/smf_builder.h"
#include "sound/sound_fatal.h"
#include "sound/wav_fixture.h"
#include "support/preset_number_print.h"

namespace tam {
namespace {

using test::Bytes;
using test::Cat;
using test::EndOfTrack;
using test::Event;
using test::FirstSound;
using test::Peak;

// Drives a CEarDS engine by hand: a test writes a small MIDI file, loads and plays it, then pulls
// audio through a driver that moves the test clock on with the frames. The checks read the
// returned samples, the music clocks, the queued reports, the trace text and the presets the
// synthesizer holds. A sent note is heard in the audio rendered after the call, so the order of
// calls and renders is part of each test. Expected frames rest on 768 ticks per quarter note: a
// tick lasts 31.25 frames at 120 beats per minute and 25 at 150. Two tests on the soundfont search
// need no engine.
constexpr int kRate = 48000;
constexpr int kPeriod = 256;

// The fatal handler is a plain function pointer and carries no object, so the running fixture
// publishes its list here. Null between tests, when RecordFatal drops the text.
std::vector<std::string>* g_fatal_texts = nullptr;
void RecordFatal(const char* text) {
  if (g_fatal_texts) g_fatal_texts->push_back(text);
}

// A format-0 file at 768 ticks per quarter note holding `events`.
Bytes Smf(const Bytes& events) {
  // Event times are deltas in ticks from the event before. The end of track follows with delta 0,
  // so the segment ends on its last event; trailing silence would need an event of its own.
  return test::SmfBuilder().Header(0, 1, 768).Track(Cat({events, EndOfTrack(0)})).bytes();
}

// Dense music on several channels, drums included: everything a segment could sound.
Bytes BusySong() {
  Bytes events = Cat({test::Tempo(0, 500000), Event(0, {0xC0, 0}), Event(0, {0xC1, 48}),
                      Event(0, {0xB0, 7, 127})});
  // A round lasts 96 ticks, an eighth of a beat, because just its first note-off carries a delta.
  // 32 rounds make 3072 ticks, four beats or two seconds at 120. Keys run from 48 to 71 and then
  // wrap, and key + 7 reaches 78 at most, inside MIDI's 0 to 127.
  for (int i = 0; i < 32; ++i) {
    const uint8_t key = static_cast<uint8_t>(48 + i % 24);
    events = Cat({events, Event(0, {0x90, key, 120}), Event(0, {0x91, static_cast<uint8_t>(key + 7), 110}),
                  Event(0, {0x99, 36, 127}), Event(96, {0x80, key, 0}), Event(0, {0x81, static_cast<uint8_t>(key + 7), 0}),
                  Event(0, {0x89, 36, 0})});
  }
  return Smf(events);
}

// Holds one initialised engine and the driver that renders it. Members are destroyed in reverse
// order: the driver first, then the engine, then the clock both were given, so keep that order of
// declaration. Tests that need a fresh state per case build a second engine with MakeEngine and a
// clock and driver of their own.
class MusicEngineTest : public ::testing::Test {
 protected:
  MusicEngineTest() {
    // The list and the handler are in place before the engine is made, so a fatal error raised
    // inside InitMusic is recorded too.
    g_fatal_texts = &fatal_texts_;
    SetSoundFatalHandler(&RecordFatal);
    engine_ = MakeEngine(clock_);
    driver_ = std::make_unique<test::OfflineDriver>(*engine_->Device(), clock_);
  }
  ~MusicEngineTest() override {
    // Runs before the members go, so nothing the engine reports while it is destroyed is recorded.
    SetSoundFatalHandler(nullptr);
    g_fatal_texts = nullptr;
  }

  // An engine on an offline device, reverb and chorus off so renders repeat exactly.
  static std::unique_ptr<CEarDS> MakeEngine(platform::TestClock& clock, bool init = true) {
    auto engine = std::make_unique<CEarDS>(platform::AudioDevice::OpenOffline({kRate, kPeriod}));
    MusicOptions options;
    options.clock = &clock;
    options.reverb = false;
    options.chorus = false;
    // With init false the caller gets the engine as it is before InitMusic; the options, the clock
    // among them, are then not handed over.
    if (init) engine->InitMusic(options);
    return engine;
  }
  std::string Write(const std::string& name, const Bytes& bytes) { return folder_.Write(name, bytes); }
  std::vector<float> Render(size_t frames) { return driver_->Render(frames); }
  std::vector<MusicReport> Drain() {
    std::vector<MusicReport> reports;
    // The callback runs inside the call, so capturing the local list by reference is enough and
    // the list is complete on return.
    engine_->DrainMusicReports([&reports](const MusicReport& r) { reports.push_back(r); });
    return reports;
  }

  std::vector<std::string> fatal_texts_;
  test::TempFolder folder_;
  platform::TestClock clock_;
  std::unique_ptr<CEarDS> engine_;
  std::unique_ptr<test::OfflineDriver> driver_;
};

// Middle C on channel 0 with velocity 100, start 0 and a length of 768 ticks. At 120 beats per
// minute that is half a second, just what a render of kRate / 2 frames covers.
const MusicNote kPiano{0x90, 60, 100, 0, 768};

// RMS of each 50 ms window.
std::vector<double> Envelope(const std::vector<float>& stereo) {
  // Counted in samples of interleaved stereo, two to a frame: 2 * 48000 / 20 = 4800 samples are
  // 2400 frames. Both sides go into one sum, and a last window that is not full is left out.
  constexpr size_t kWindow = 2 * kRate / 20;
  std::vector<double> envelope;
  for (size_t start = 0; start + kWindow <= stereo.size(); start += kWindow) {
    double sum = 0.0;
    for (size_t i = start; i < start + kWindow; ++i) sum += double{stereo[i]} * stereo[i];
    envelope.push_back(std::sqrt(sum / kWindow));
  }
  return envelope;
}

TEST_F(MusicEngineTest, ASegmentWhoseNotesWouldAllSoundStaysSilentWhileSentNotesSound) {
  ASSERT_TRUE(engine_->MusicInitialized());
  engine_->LoadMusic(Write("busy.mid", BusySong()));
  engine_->Play();
  ASSERT_TRUE(engine_->MusicPlaying());
  // Three seconds outlast the song's two, so each of its notes has come and gone by the check for
  // exact zero.
  const std::vector<float> segment = Render(3 * kRate);
  EXPECT_EQ(Peak(segment), 0.0f) << "the segment's own notes must never be heard";
  // The same engine must now sound. Without this the silence above could as well come from an
  // output that plays nothing.
  engine_->SendNote(kPiano, NoteTiming::kImmediate);
  const std::vector<float> sent = Render(kRate / 2);
  EXPECT_GT(Peak(sent), 0.02f);
  EXPECT_TRUE(fatal_texts_.empty());
}

TEST_F(MusicEngineTest, ATimedNoteSoundsWithinOnePeriodOfItsMusicTimeAndTheSongClockFollowsTheAudio) {
  struct Case {
    const char* name;
    double bpm;     // sent before play
    Bytes events;   // the segment
    // Music time from frame 0: ticks per frame, and where a tempo change of the segment starts.
    double ticks_per_frame;
    std::optional<uint64_t> change_frame;
    double ticks_per_frame_after;
    uint64_t note_frame;  // where music time reaches segment start + 1536
  };
  // Each case starts the segment at tick 768 and the note 1536 ticks later. At 150 that is 768 /
  // 0.04 = 19200 frames plus 1536 / 0.04 = 38400. In the last case the segment starts at frame
  // 24000, its tempo changes one beat later at 48000, and the second beat takes 19200 frames at
  // 150.
  const std::vector<Case> cases = {
      {"120 bpm", 120.0, Bytes{}, 0.032, std::nullopt, 0.0, 24000 + 48000},
      {"150 bpm", 150.0, Bytes{}, 0.04, std::nullopt, 0.0, 19200 + 38400},
      {"120 then 150 from the segment's second beat", 120.0, test::Tempo(768, 400000), 0.032,
       uint64_t{48000}, 0.04, 48000 + 19200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::TestClock clock;
    auto engine = MakeEngine(clock);
    test::OfflineDriver driver(*engine->Device(), clock);
    engine->LoadMusic(Write("timed.mid", Smf(c.events)));
    ASSERT_EQ(engine->SendTempo(c.bpm), 0);
    // Moves music time past tick 0, so that Play has to wait for the beat at 768. With nothing
    // rendered the segment would start at 0.
    driver.Render(kPeriod);
    engine->Play();
    EXPECT_EQ(engine->SegmentStart(), 768);  // the next beat
    engine->SendNote({0x90, 72, 100, 1536, 384}, NoteTiming::kAtStartTime);

    // Music time is linear on each side of the tempo change. In the last case frame 67200 gives
    // 48000 * 0.032 + 19200 * 0.04 = 1536 + 768 = 2304, which is the segment start plus 1536.
    auto expected_tick = [&c](uint64_t frame) {
      if (c.change_frame && frame > *c.change_frame) {
        return *c.change_frame * c.ticks_per_frame + (frame - *c.change_frame) * c.ticks_per_frame_after;
      }
      return frame * c.ticks_per_frame;
    };
    std::vector<float> audio;
    // Starts at kPeriod because one period is already rendered, and goes on for a quarter second
    // past the note so that a late onset is still found.
    for (uint64_t frame = kPeriod; frame < c.note_frame + kRate / 4; frame += kPeriod) {
      const std::vector<float> block = driver.Render(kPeriod);
      audio.insert(audio.end(), block.begin(), block.end());
      const uint64_t rendered = frame + kPeriod;
      // The song clock counts from the segment's start and is negative before it: after 512 frames
      // at 120 it is 16 - 768 = -752. The small addend covers rounding, since frame 32000 is
      // exactly tick 1024 and a product a hair below would floor to 1023.
      ASSERT_EQ(engine->SongClock(), static_cast<int32_t>(std::floor(expected_tick(rendered) + 1e-9)) - 768)
          << "after " << rendered << " frames";
    }
    const std::optional<size_t> onset = FirstSound(audio);
    ASSERT_TRUE(onset.has_value());
    // The collected audio leaves out the period rendered before Play, so its first frame is frame
    // 256 of the stream.
    const int64_t onset_frame = static_cast<int64_t>(*onset) + kPeriod;
    EXPECT_LE(std::abs(onset_frame - static_cast<int64_t>(c.note_frame)), kPeriod)
        << "heard at " << onset_frame << ", due at " << c.note_frame;
  }
}

TEST_F(MusicEngineTest, ASegmentTempoIsConsumedWhenItsWholeBeatsEqualTheSongsAndReportedOtherwise) {
  struct Case {
    const char* name;
    uint32_t micros;
    std::vector<int> reported;
    const char* trace;  // "" for none
    double ticks_per_frame;
  };
  // 60000000 / 497100 is 120.7, whose whole beats equal the song's 120, so music time keeps to
  // 1536 ticks a second and does not run at the file's 1545. 400000 microseconds are 150 beats per
  // minute, which differs and takes effect.
  const std::vector<Case> cases = {
      {"120.7 while at 120: consumed, no line", 497100, {}, "", 0.032},
      {"150 while at 120: reported and in effect", 400000, {150}, "Tempo Change to 150 0\n", 0.04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::TestClock clock;
    auto engine = MakeEngine(clock);
    test::OfflineDriver driver(*engine->Device(), clock);
    engine->LoadMusic(Write("tempo.mid", Smf(test::Tempo(0, c.micros))));
    engine->SetSongTempo(120);
    engine->Play();
    ASSERT_EQ(engine->SegmentStart(), 0);  // nothing rendered yet: the first beat
    driver.Render(kRate);
    // The capture opens after the render, so the expected line is written while the reports are
    // drained, not by the audio side.
    platform::TraceCapture trace;
    std::vector<int> reported;
    engine->DrainMusicReports([&reported](const MusicReport& r) { reported.push_back(r.tempo); });
    EXPECT_EQ(reported, c.reported);
    EXPECT_EQ(trace.Text(), c.trace);
    EXPECT_EQ(engine->SongClock(), static_cast<int32_t>(std::lround(kRate * c.ticks_per_frame)));
  }
}

TEST_F(MusicEngineTest, SendTempoZeroIs120) {
  platform::TraceCapture trace;
  EXPECT_EQ(engine_->SendTempo(150), 0);
  // One second at 150 is 48000 * 0.04 = 1920 ticks; the second after SendTempo(0) adds 1536, the
  // figure for 120. The trace keeps the 0 as it was passed.
  Render(kRate);
  EXPECT_EQ(engine_->MusicTime(), 1920);
  EXPECT_EQ(engine_->SendTempo(0), 0);
  Render(kRate);
  EXPECT_EQ(engine_->MusicTime(), 1920 + 1536);
  EXPECT_EQ(trace.Text(), "PlayTempo 150\nPlayTempo 0\n");
  // A negative tempo is refused with an error code. The trace was compared before this call, so
  // nothing is said about what it logs.
  EXPECT_EQ(engine_->SendTempo(-5), static_cast<int>(MusicError::kInvalidArg));
}

TEST_F(MusicEngineTest, PlayTwiceOnlyLogs) {
  engine_->LoadMusic(Write("a.mid", Smf(Bytes{})));
  // 1000 frames are 32 ticks, which makes 768 the next beat.
  Render(1000);
  engine_->Play();
  const int64_t start = engine_->SegmentStart();
  EXPECT_EQ(start, 768);
  Render(kRate);
  platform::TraceCapture trace;
  // Music time is now 49000 * 0.032 = 1568. A restart would move the segment's start to the next
  // beat, 2304, so an unchanged start shows that the second call left the segment running.
  engine_->Play();
  EXPECT_EQ(trace.Text(), "\t(CEarDS) Music is already playing.\n");
  EXPECT_TRUE(engine_->MusicPlaying());
  EXPECT_EQ(engine_->SegmentStart(), start);
}

TEST_F(MusicEngineTest, LoadMusicWhilePlayingStopsUnloadsResetsAndDoesNotPlay) {
  // The first song makes channel 0 a violin and reports; the second would change the tempo.
  engine_->LoadMusic(Write("first.mid", Smf(Cat({test::Tempo(0, 400000), Event(0, {0xC0, 40})}))));
  engine_->Play();
  Render(kRate);
  EXPECT_EQ(Drain().size(), 2u);  // its tempo and its program change
  // Rendered while the first song's program is in effect, as the counterexample for the comparison
  // at the end.
  engine_->SendNote(kPiano, NoteTiming::kImmediate);
  const std::vector<float> violin = Render(kRate / 2);
  Render(2 * kRate);  // let it fade out

  platform::TraceCapture trace;
  const std::string second = Write("second.mid", Smf(Cat({test::Tempo(0, 666667), Event(0, {0xC0, 73})})));
  engine_->LoadMusic(second);
  EXPECT_EQ(trace.Text(), "\t(CEarDS) Loading music file (" + second + ")\n");
  EXPECT_FALSE(engine_->MusicPlaying());
  EXPECT_TRUE(engine_->MusicLoaded());
  EXPECT_EQ(engine_->SegmentStart(), 0);
  Render(kRate);
  EXPECT_TRUE(Drain().empty()) << "the second song must not play";

  // After the General MIDI reset channel 0 is a piano again, as in a fresh engine (the first
  // song's tempo stays with the performance until changed, as at the end of a stage).
  engine_->SendTempo(0);
  // At 120 the note fills the half second in both engines. At the first song's 150 it would end
  // after 19200 of the 24000 frames, and the last two windows would differ for that reason alone.
  engine_->SendNote(kPiano, NoteTiming::kImmediate);
  const std::vector<float> after = Render(kRate / 2);
  platform::TestClock fresh_clock;
  auto fresh = MakeEngine(fresh_clock);
  test::OfflineDriver fresh_driver(*fresh->Device(), fresh_clock);
  fresh_driver.Render(kPeriod);
  fresh->SendNote(kPiano, NoteTiming::kImmediate);
  const std::vector<float> piano = fresh_driver.Render(kRate / 2);
  ASSERT_GT(Peak(piano), 0.02f);
  // The synthesizer's voices keep a trace of earlier notes, so compare loudness envelopes
  // (50 ms windows) rather than samples: a piano's decay against a violin's swell.
  const std::vector<double> piano_envelope = Envelope(piano);
  const std::vector<double> after_envelope = Envelope(after);
  const std::vector<double> violin_envelope = Envelope(violin);
  const double loudest = *std::max_element(piano_envelope.begin(), piano_envelope.end());
  double after_vs_piano = 0.0;
  double violin_vs_piano = 0.0;
  // One index serves the three envelopes because each comes from kRate / 2 frames, ten windows.
  // Change the length of one render and the others must follow.
  for (size_t i = 0; i < piano_envelope.size(); ++i) {
    after_vs_piano = std::max(after_vs_piano, std::abs(after_envelope[i] - piano_envelope[i]) / loudest);
    violin_vs_piano = std::max(violin_vs_piano, std::abs(violin_envelope[i] - piano_envelope[i]) / loudest);
  }
  // The differences are fractions of the piano's loudest window. Below 2 percent passes as the
  // same instrument, while the violin has to differ by more than 30 percent somewhere, which shows
  // that the measure can tell them apart.
  EXPECT_LT(after_vs_piano, 0.02);
  EXPECT_GT(violin_vs_piano, 0.3) << "the first song's program change must have been heard";
}

// A song that changes programs all along, on several channels, with banks, drum kits and a reset
// in the middle, a change every half beat.
Bytes ProgramChangingSong() {
  Bytes events = test::Tempo(0, 500000);
  // The bank select on channel 2 comes before its program 4, which is then looked up in bank 8. In
  // the reset the 5 is the length a MIDI file writes after 0xF0. The reset cancels the drum kits
  // chosen before it, and two program changes follow it, on channels 3 and 0.
  const Bytes changes[] = {{0xC0, 40}, {0xC1, 48}, {0xB2, 0, 8}, {0xC2, 4},  {0xC9, 25}, {0xC0, 41},
                           {0xC1, 73}, {0xC9, 40}, {0xC0, 40}, {0xF0, 5, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
                           {0xC3, 19}, {0xC0, 56}};
  for (const Bytes& change : changes) events = Cat({events, Event(384, change)});
  return Smf(events);
}

platform::FluidSynth& BuiltinSynth(CEarDS& engine) {
  // The cast is to a reference, so a built-in output of another type throws std::bad_cast and does
  // not yield null.
  return dynamic_cast<platform::FluidSynth&>(engine.GetPerformance()->Builtin());
}

// Compared as a set, so the order in which the synthesizer lists its presets does not matter.
std::set<platform::PresetNumber> KeptPresets(CEarDS& engine) {
  const std::vector<platform::PresetNumber> kept = BuiltinSynth(engine).KeptPresets();
  return {kept.begin(), kept.end()};
}

TEST_F(MusicEngineTest, EveryPresetASongSelectsIsLoadedBeforeItsFirstNoteAndItsProgramChangesNeverReadTheSoundfont) {
  ASSERT_TRUE(engine_->LoadMusic(Write("programs.mid", ProgramChangingSong())));
  // Before it plays: every preset it will select (FluidR3's: bank 8 has program 4; the reset puts
  // the piano and the standard kit back).
  EXPECT_EQ(KeptPresets(*engine_),
            (std::set<platform::PresetNumber>{{0, 0}, {0, 19}, {0, 40}, {0, 41}, {0, 48}, {0, 56}, {0, 73},
                                               {8, 4}, {128, 0}, {128, 25}, {128, 40}}));
  // Taken after the load, which may read the soundfont, and before Play, so that a difference at
  // the end comes from playing.
  const platform::SoundFontReads before = BuiltinSynth(*engine_).SoundFontReadCount();
  engine_->Play();
  // The last of the twelve changes falls at 12 * 384 = 4608 ticks, three seconds in; six seconds
  // leave none outstanding.
  Render(6 * kRate);
  platform::FluidSynth& synth = BuiltinSynth(*engine_);
  // The changes reached the synthesizer: its channels select the song's last programs.
  EXPECT_EQ(synth.ChannelPreset(0), (platform::PresetNumber{0, 56}));
  EXPECT_EQ(synth.ChannelPreset(3), (platform::PresetNumber{0, 19}));
  // Kits 25 and 40 were chosen before the reset and none after it, so the drum channel is back on
  // the standard kit.
  EXPECT_EQ(synth.ChannelPreset(9), (platform::PresetNumber{128, 0}));
  for (uint8_t channel : {0, 1, 2, 3, 9}) {
    engine_->SendNote({static_cast<uint8_t>(0x90 | channel), 60, 100, 0, 384}, NoteTiming::kImmediate);
  }
  EXPECT_GT(Peak(Render(kRate / 2)), 0.02f) << "the presets the song selected sound";
  EXPECT_EQ(synth.SoundFontReadCount().playing, before.playing) << "a program change read the soundfont on the audio side";
  EXPECT_EQ(synth.SoundFontReadCount().playing, 0u);
}

// The second load runs after the first song has ended. The piano and the standard kit stay kept
// beside the flute because the channels rest on them after the reset. Channel 0 is checked with no
// render after the load, so the reset has reached the synthesizer by the time LoadMusic returns.
TEST_F(MusicEngineTest, TheNextSongKeepsItsOwnPresetsAndLetsGoOfTheOnesOnlyTheLastOneUsed) {
  ASSERT_TRUE(engine_->LoadMusic(Write("programs.mid", ProgramChangingSong())));
  engine_->Play();
  Render(8 * kRate);
  ASSERT_TRUE(engine_->LoadMusic(Write("flute.mid", Smf(Cat({Event(0, {0xC0, 73}), Event(0, {0x90, 60, 100}),
                                                               Event(768, {0x80, 60, 0})})))));
  EXPECT_EQ(KeptPresets(*engine_), (std::set<platform::PresetNumber>{{0, 0}, {0, 73}, {128, 0}}));
  // The reset before it put the channels back: the last song's presets are nowhere selected.
  EXPECT_EQ(BuiltinSynth(*engine_).ChannelPreset(0), (platform::PresetNumber{0, 0}));
  engine_->Play();
  Render(2 * kRate);
  EXPECT_EQ(BuiltinSynth(*engine_).ChannelPreset(0), (platform::PresetNumber{0, 73}));
  EXPECT_EQ(BuiltinSynth(*engine_).SoundFontReadCount().playing, 0u);
}

TEST_F(MusicEngineTest, ReportsOfAStoppedSegmentNeverReachTheNextSong) {
  // The first song turns to 140 beats per minute and makes channel 0 a violin on its second
  // beat; the game's last frame drained before that, so both reports are pending at Stop.
  engine_->LoadMusic(Write("fast.mid", Smf(Cat({test::Tempo(768, 428571), Event(0, {0xC0, 40})}))));
  engine_->SetSongTempo(120);
  engine_->Play();
  // Ends at frame 12000, halfway through the first beat; the changes are due at frame 24000. The
  // next render passes them, and no drain follows before Stop.
  Render(kRate / 4);
  EXPECT_TRUE(Drain().empty()) << "nothing before the second beat";
  Render(kRate);
  // A tempo set by a segment stays with the performance after it, so 120 has to be sent again
  // before the next song.
  engine_->SendTempo(120);
  engine_->Stop();

  // The second song keeps 120 beats per minute and its own instruments throughout.
  engine_->LoadMusic(Write("plain.mid", Smf(Event(1536, {0xC1, 24}))));
  engine_->SetSongTempo(120);
  engine_->Play();
  // The program change is due 48000 frames after the segment starts, and the start is at most one
  // beat, 24000 frames, away. 96000 frames therefore cover it.
  Render(2 * kRate);
  const std::vector<MusicReport> reports = Drain();
  ASSERT_EQ(reports.size(), 1u) << "only the second song's own program change";
  EXPECT_EQ(reports[0].kind, MusicReport::Kind::kProgram);
  EXPECT_EQ(reports[0].channel, 1);
  EXPECT_EQ(reports[0].program, 24);
}

TEST_F(MusicEngineTest, SelectPortWithTheCurrentIndexOrThePortCountStopsPlay) {
  engine_->LoadMusic(Write("a.mid", Smf(Bytes{})));
  struct Case {
    int index;
    int result;
  };
  // Play succeeds in each round without another load, so SelectPort stops the segment but leaves
  // it loaded. The port count is one past the last index and, like -1, is refused with 0; the
  // current index returns 1. Both stop play.
  for (const Case c : {Case{0, 1}, Case{engine_->PortCount(), 0}, Case{-1, 0}}) {
    SCOPED_TRACE(c.index);
    engine_->Play();
    ASSERT_TRUE(engine_->MusicPlaying());
    EXPECT_EQ(engine_->SelectPort(c.index), c.result);
    EXPECT_FALSE(engine_->MusicPlaying());
    EXPECT_EQ(engine_->SegmentStart(), 0);
    EXPECT_EQ(engine_->CurrentPortIndex(), 0);
  }
  EXPECT_EQ(engine_->PortDescription(0), MusicPortList::kBuiltinDescription);
}

TEST_F(MusicEngineTest, WithoutAnAlsaSequencerOnlyTheBuiltInPortIsListed) {
  // The port list depends on the machine: with a sequencer device present there may be further
  // ports, and the count of 1 would not hold.
  if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
  EXPECT_EQ(engine_->PortCount(), 1);
  EXPECT_EQ(engine_->PortDescription(0), MusicPortList::kBuiltinDescription);
  // An index past the end gives an empty description.
  EXPECT_EQ(engine_->PortDescription(1), "");
}

TEST_F(MusicEngineTest, TheMasterVolumeFollowsTheVolumeCurve) {
  struct Case {
    int volume;
    double gain;  // 10^(attenuation / 2000)
  };
  Render(kPeriod);
  engine_->SendNote(kPiano, NoteTiming::kImmediate);
  // The reference peak comes from the fixture's engine at its starting volume; each case divides
  // its own peak by it, so the loudness of the soundfont cancels out.
  const float full = Peak(Render(kRate / 4));
  ASSERT_GT(full, 0.02f);
  // Volume 50 is -1000 hundredths of a decibel, 10^(-1000 / 2000) = 0.316. Volume 25 is -2000 and
  // gives 0.1. Volume 0 is -6000 and gives 0.001, so the synthesizer is still faintly there.
  for (const Case c : {Case{50, 0.31622777}, Case{25, 0.1}, Case{0, 0.001}}) {
    SCOPED_TRACE(c.volume);
    platform::TestClock clock;
    auto engine = MakeEngine(clock);
    engine->SetMasterVolume(c.volume);
    engine->ChangeVolume(0);
    test::OfflineDriver driver(*engine->Device(), clock);
    // A gain change is spread over one block, so this period lets it finish before the note's
    // attack is measured.
    driver.Render(kPeriod);
    engine->SendNote(kPiano, NoteTiming::kImmediate);
    // The tolerance scales with the gain, down to 1e-7 at volume 0.
    EXPECT_NEAR(Peak(driver.Render(kRate / 4)) / full, c.gain, c.gain * 1e-4);
  }
}

TEST_F(MusicEngineTest, CallsInTheWrongStateAreLoggedAndIgnored) {
  struct Case {
    const char* name;
    void (*call)(CEarDS&);
    const char* trace;
  };
  // The cases run in order on one engine, so none may leave a segment loaded or playing. The texts
  // are compared whole, line ends included; the message of the second initialisation has none.
  const std::vector<Case> cases = {
      {"play without a segment", [](CEarDS& e) { e.Play(); },
       "\t(CEarDS) Cannot play music without loading it first.\n"},
      {"load with an empty path", [](CEarDS& e) { e.LoadMusic(""); },
       "\t(CEarDS) You must specify a full pathname for a music file.\n"},
      {"initialise twice", [](CEarDS& e) { e.InitMusic(); },
       "(CEarDS) Do not initialize the music interface more than once!"},
      {"stop while stopped", [](CEarDS& e) { e.Stop(); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::TraceCapture trace;
    c.call(*engine_);
    EXPECT_EQ(trace.Text(), c.trace);
    EXPECT_FALSE(engine_->MusicPlaying());
  }
  EXPECT_TRUE(fatal_texts_.empty());
}

TEST_F(MusicEngineTest, BeforeInitMusicLoadLogsAndSendingFails) {
  platform::TestClock clock;
  auto engine = MakeEngine(clock, /*init=*/false);
  platform::TraceCapture trace;
  engine->LoadMusic("/nowhere/song.mid");
  EXPECT_EQ(trace.Text(), "\t(CEarDS) Attempt to load music without initializing interface!\n");
  // A gate call hands the error back as its result, while SendNote further down goes to the fatal
  // handler. Exactly one recorded text at the end shows that the gate call raised none.
  EXPECT_EQ(engine->SendNoteGate(kPiano, NoteGate::kOn), static_cast<int>(MusicError::kNotInit));
  EXPECT_EQ(engine->SongClock(), 0);
  EXPECT_EQ(engine->PortCount(), 0);
  engine->SendNote(kPiano, NoteTiming::kImmediate);
  EXPECT_EQ(fatal_texts_, std::vector<std::string>{"DirectMusic Error MUSIC_E_NOT_INIT"});
}

TEST_F(MusicEngineTest, MusicThatCannotBeReadIsRefusedWithItsReasonAndLeavesNothingLoaded) {
  engine_->LoadMusic(Write("good.mid", Smf(Bytes{})));
  ASSERT_TRUE(engine_->MusicLoaded());
  const struct {
    const char* name;
    std::optional<Bytes> bytes;  // none: the file does not exist
    const char* reason;
  } cases[] = {
      {"missing.mid", std::nullopt, "cannot read "},
      {"empty.mid", Bytes{}, "no MThd header"},
      {"cut.mid", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}, "the file ends inside the header"},
      {"noise.mid", Bytes{'R', 'I', 'F', 'X', 1, 2, 3}, "no MThd header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A case without bytes gets a path in the same folder at which nothing was written.
    const std::string path = c.bytes ? Write(c.name, *c.bytes) : folder_.Path() + "/" + c.name;
    platform::TraceCapture trace;
    std::string error;
    EXPECT_FALSE(engine_->LoadMusic(path, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_TRUE(trace.Contains("\t(CEarDS) Cannot load music file: ")) << trace.Text();
    // The first case begins with good.mid loaded, the later ones with nothing loaded.
    EXPECT_FALSE(engine_->MusicLoaded()) << "nothing of the song before stays loaded";
    engine_->Play();
    EXPECT_FALSE(engine_->MusicPlaying());
  }
  EXPECT_TRUE(fatal_texts_.empty());
  EXPECT_TRUE(engine_->LoadMusic(Write("again.mid", Smf(Bytes{}))));
}

TEST_F(MusicEngineTest, ADamagedSoundfontInTheSettingsFallsBackToTheSystemsWithOneTraceLine) {
  if (!FindSoundFont(SoundFontCandidates(""))) GTEST_SKIP() << "no system soundfont here";
  // A RIFF header of type sfbk whose size, 4, covers just that type. It has the start of a
  // soundfont but no chunks to load.
  const std::string bad = Write("bad.sf2", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 's', 'f', 'b', 'k'});
  platform::TraceCapture trace;
  platform::TestClock clock;
  // Built here and not through MakeEngine because the soundfont has to be in the options when
  // InitMusic is called.
  auto engine = std::make_unique<CEarDS>(platform::AudioDevice::OpenOffline({kRate, kPeriod}));
  MusicOptions options;
  options.soundfont = bad;
  options.reverb = false;
  options.clock = &clock;
  engine->InitMusic(options);
  EXPECT_TRUE(engine->MusicInitialized());
  EXPECT_TRUE(fatal_texts_.empty());
  const std::string text = trace.Text();
  const std::string line = "Music: soundfont " + bad + " cannot be used (cannot load the soundfont " + bad;
  EXPECT_NE(text.find(line), std::string::npos) << text;
  // Searches on from one character past the first match, so a second line about the same file
  // would be found.
  EXPECT_EQ(text.find("Music: soundfont " + bad, text.find(line) + 1), std::string::npos) << "one line";
  EXPECT_NE(text.find("Music: soundfont " + *FindSoundFont(SoundFontCandidates("")) + ", "), std::string::npos)
      << "the system's soundfont is in use: " << text;
  // It plays: a note is heard.
  test::OfflineDriver driver(*engine->Device(), clock);
  driver.Render(kPeriod);
  engine->SendNote(kPiano, NoteTiming::kImmediate);
  EXPECT_GT(Peak(driver.Render(kRate / 4)), 0.02f);
}

TEST(GeneralMidiSoundFontTest, WhenNoCandidateLoadsTheFailureSaysWhyForEach) {
  test::TempFolder folder;
  const std::string bad = folder.Write("bad.sf2", {'n', 'o', 't', ' ', 's', 'f', '2'});
  const std::string empty = folder.Write("empty.sf2", {});
  platform::TraceCapture trace;
  // The first path does not exist, while the other two are files that fail to load. One existing
  // file is enough to make the error kSynth and not kNoSoundFont.
  SynthOnSoundFont made = CreateSynthOnSoundFont({folder.Path() + "/none.sf2", bad, empty}, {});
  EXPECT_EQ(made.synth, nullptr);
  EXPECT_EQ(made.error, MusicError::kSynth);
  // A match at position 0 means that the text starts with this reason, so the missing file is not
  // named ahead of it.
  EXPECT_EQ(made.detail.rfind("cannot load the soundfont " + bad, 0), 0u) << made.detail;
  EXPECT_NE(made.detail.find("cannot load the soundfont " + empty), std::string::npos) << made.detail;
  EXPECT_TRUE(trace.Contains("Music: soundfont " + empty + " cannot be used"));

  // Neither candidate is a file, one being absent and the other a folder. Nothing is tried, and
  // the detail lists the places looked at in their order.
  made = CreateSynthOnSoundFont({folder.Path() + "/none.sf2", folder.Path()}, {});
  EXPECT_EQ(made.synth, nullptr);
  EXPECT_EQ(made.error, MusicError::kNoSoundFont);
  EXPECT_EQ(made.detail, "no General MIDI soundfont; looked for " + folder.Path() + "/none.sf2, " + folder.Path());
}

TEST(GeneralMidiSoundFontTest, TheSettingComesFirstThenDebiansSoundfontsAndOnlyFilesCount) {
  EXPECT_EQ(SoundFontCandidates(""), (std::vector<std::string>{"/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                                               "/usr/share/sounds/sf2/TimGM6mb.sf2"}));
  const std::vector<std::string> with_setting = SoundFontCandidates("/opt/my.sf2");
  ASSERT_EQ(with_setting.size(), 3u);
  EXPECT_EQ(with_setting[0], "/opt/my.sf2");

  test::TempFolder folder;
  // Three arbitrary bytes are enough: the search asks whether the path is a file, not whether it
  // holds a soundfont.
  const std::string real = folder.Write("real.sf2", {1, 2, 3});
  EXPECT_EQ(FindSoundFont({folder.Path() + "/none.sf2", folder.Path(), real}), real);
  EXPECT_EQ(FindSoundFont({folder.Path() + "/none.sf2", folder.Path()}), std::nullopt);
}

TEST_F(MusicEngineTest, ShutdownMusicLeavesTheStreamAndAllowsANewStart) {
  engine_->LoadMusic(Write("a.mid", Smf(Bytes{})));
  engine_->Play();
  Render(kPeriod);
  platform::TraceCapture trace;
  engine_->ShutdownMusic();
  EXPECT_TRUE(trace.Contains("ShutdownMusic"));
  EXPECT_FALSE(engine_->MusicInitialized());
  EXPECT_FALSE(engine_->MusicPlaying());
  EXPECT_FALSE(engine_->MusicLoaded());
  // The device outlives the music and can still be rendered, and the engine no longer adds
  // anything to it.
  EXPECT_EQ(Peak(Render(kPeriod)), 0.0f);
  // The options are given afresh, with the clock again so that music time follows the driver.
  // Reverb and chorus keep their defaults, as the check needs no more than a peak.
  MusicOptions options;
  options.clock = &clock_;
  engine_->InitMusic(options);
  EXPECT_TRUE(engine_->MusicInitialized());
  Render(kPeriod);
  engine_->SendNote(kPiano, NoteTiming::kImmediate);
  EXPECT_GT(Peak(Render(kRate / 4)), 0.02f);
}

}  // namespace
}  // namespace tam
