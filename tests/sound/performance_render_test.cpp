// The performance's audio side rendered offline into a sink that records every message with
// its frame: commands, music-time dispatch, the filter, notes and outputs.
#include "sound/performance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sound/peak_limiter.h"
#include "sound/performance_renderer.h"
#include "sound/performance_fixture.h"

namespace tam {
namespace {

using test::ChannelEvent;
using test::Note;
using test::RecordingSink;
using test::Sequence;
using test::TempoEvent;

// Renders a Performance block by block into a sink that notes each message with the frame at which
// it arrived, so timing is checked to the frame and no synthesizer is needed. Calls on the
// performance queue commands; the audio side takes them at the start of a later block, so a test
// queues, renders and then reads the sink. Objects the audio side may still use are retired first
// and freed by CollectRetired after another render. Most expected frames come from 768 ticks to
// the beat, 24000 frames at 120 beats per minute and 19200 at 150.
constexpr int kRate = test::kPerformanceRate;

std::vector<uint64_t> Frames(const std::vector<RecordingSink::Message>& messages) {
  std::vector<uint64_t> frames;
  for (const auto& m : messages) frames.push_back(m.frame);
  return frames;
}

// With the default sink block of 1 a message can land on any frame, so the tests can compare exact
// frames. The block tests pass 64.
class PerformanceRenderTest : public test::OfflinePerformanceTest {
 protected:
  explicit PerformanceRenderTest(size_t sink_block = 1) : OfflinePerformanceTest(sink_block) {}
};

TEST(PerformanceNoteTest, AnImmediateNoteStartsWithTheNextBlockAndLastsItsLengthInMusicTime) {
  struct Case {
    double bpm;
    uint64_t off_frame;  // 1000 + 768 ticks at that tempo
  };
  for (const Case c : {Case{120.0, 1000 + 24000}, Case{150.0, 1000 + 19200}}) {
    SCOPED_TRACE(c.bpm);
    // With periods of 250 the fourth block ends at frame 1000, where the note's block then begins;
    // periods of 256 have no boundary there.
    test::OfflinePerformance run{250};  // a block starts at 1000
    RecordingSink& sink = *run.sink;
    Performance& performance = *run.performance;
    test::OfflineDriver& driver = run.driver;
    ASSERT_TRUE(performance.SetTempo(c.bpm));
    driver.Render(1000);
    // The start time 99999 must have no effect on an immediate note. The length of 768 ticks does
    // count: 24000 frames at 120 and 19200 at 150.
    ASSERT_TRUE(performance.SendNote(Note(3, 64, 99999, 768), NoteTiming::kImmediate));
    driver.Render(30000);
    const auto ons = sink.WithStatus(0x90);
    const auto offs = sink.WithStatus(0x80);
    ASSERT_EQ(ons.size(), 1u);
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_EQ(ons[0].frame, 1000u);
    EXPECT_EQ(ons[0].bytes, (std::vector<uint8_t>{0x93, 64, 100}));
    EXPECT_EQ(offs[0].frame, c.off_frame);
    EXPECT_EQ(offs[0].bytes, (std::vector<uint8_t>{0x83, 64, 0}));
  }
}

TEST(PerformanceNoteTest, TimedNotesSoundAtSegmentStartPlusTheirStartThroughTheSegmentsTempoMap) {
  struct Case {
    const char* name;
    double bpm;                    // the performance's tempo before play
    std::vector<MidiEvent> events;  // the segment
    uint64_t start_frame;          // where the segment starts (music time 768)
    uint64_t note_frame;           // where a note at start time 1536 sounds
  };
  // In the third case the segment starts at 24000, its first beat lasts 24000 frames and the
  // second 19200. In the last, 120.7 taken literally would bring the note about 278 frames early;
  // because the tempo is consumed it stays at 72000.
  const std::vector<Case> cases = {
      {"120 bpm", 120.0, {}, 24000, 24000 + 48000},
      {"150 bpm", 150.0, {}, 19200, 19200 + 38400},
      {"150 bpm from the segment's second beat", 120.0, {TempoEvent(768, 400000)}, 24000, 24000 + 24000 + 19200},
      {"120.7 bpm while at 120: consumed, the tempo stays", 120.0, {TempoEvent(0, 497100)}, 24000, 24000 + 48000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::OfflinePerformance run;
    ASSERT_TRUE(run.performance->SetTempo(c.bpm));
    test::ExpectTimedNoteSoundsAt(run, c.events, c.note_frame);
  }
}

TEST_F(PerformanceRenderTest, TheSegmentsNotesNeverSoundItsOtherMessagesDoAndTheFilterReports) {
  std::vector<MidiEvent> events = {
      ChannelEvent(0, 0x90, 60, 100), ChannelEvent(0, 0xC2, 40),     ChannelEvent(10, 0xB2, 7, 90),
      ChannelEvent(96, 0x80, 60, 0),  TempoEvent(768, 400000),       ChannelEvent(800, 0x99, 36, 127),
      ChannelEvent(900, 0xE1, 0, 80), ChannelEvent(1000, 0x89, 36, 0),
  };
  MidiEvent sysex;
  sysex.tick = 20;
  sysex.kind = MidiEventKind::kSysEx;
  sysex.data = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
  // Events have to stay in tick order. Index 3 puts tick 20 between the controller at 10 and the
  // note-off at 96.
  events.insert(events.begin() + 3, sysex);
  ASSERT_TRUE(performance_->Load(Sequence(events)));
  Render(256);
  const int64_t start = performance_->NextBeat();
  ASSERT_TRUE(performance_->Play(start));
  Render(3 * kRate);

  EXPECT_TRUE(sink_->WithStatus(0x90).empty());
  EXPECT_TRUE(sink_->WithStatus(0x80).empty());
  const auto programs = sink_->WithStatus(0xC0);
  ASSERT_EQ(programs.size(), 1u);
  // The sink takes channel messages as three bytes, so a program change, which has one data byte,
  // arrives padded with 0.
  EXPECT_EQ(programs[0].bytes, (std::vector<uint8_t>{0xC2, 40, 0}));
  EXPECT_EQ(programs[0].frame, 24000u);  // the segment's start
  ASSERT_EQ(sink_->WithStatus(0xB0).size(), 1u);
  EXPECT_EQ(sink_->WithStatus(0xB0)[0].frame, 24313u);  // 10 ticks in: 312.5 frames, due at 313
  ASSERT_EQ(sink_->WithStatus(0xF0).size(), 1u);
  EXPECT_EQ(sink_->WithStatus(0xF0)[0].bytes, sysex.data);
  ASSERT_EQ(sink_->WithStatus(0xE0).size(), 1u);
  // Pitch bend at tick 900: one beat at 120, then 132 ticks at 150.
  EXPECT_EQ(sink_->WithStatus(0xE0)[0].frame, 24000u + 24000u + 3300u);

  std::vector<MusicReport> reports;
  performance_->DrainReports([&reports](const MusicReport& r) { reports.push_back(r); });
  // Two reports from the whole segment: the controller, the system exclusive message and the pitch
  // bend reach the sink without being reported.
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].kind, MusicReport::Kind::kProgram);
  EXPECT_EQ(reports[0].channel, 2);
  EXPECT_EQ(reports[0].program, 40);
  EXPECT_EQ(reports[1].kind, MusicReport::Kind::kTempo);
  EXPECT_EQ(reports[1].tempo, 150);
  EXPECT_EQ(reports[1].song_clock, 768);
}

TEST_F(PerformanceRenderTest, SongTempoDecidesWhichSegmentTemposAreConsumed) {
  // The song tempo is what segment tempos are compared with. It does not change the speed, which
  // stays at the performance's 120.
  ASSERT_TRUE(performance_->SetSongTempo(150));
  ASSERT_TRUE(performance_->Load(Sequence({TempoEvent(0, 400000), TempoEvent(768, 500000)})));
  ASSERT_TRUE(performance_->Play(0));
  ASSERT_TRUE(performance_->SendNote(Note(0, 60, 1536, 10), NoteTiming::kAtStartTime));
  Render(60000);
  std::vector<int> tempos;
  performance_->DrainReports([&tempos](const MusicReport& r) { tempos.push_back(r.tempo); });
  EXPECT_EQ(tempos, std::vector<int>{120});  // 150 equalled the song's tempo
  // So the first beat ran at the performance's 120, the second at the segment's 120.
  ASSERT_EQ(sink_->WithStatus(0x90).size(), 1u);
  // 1536 ticks at 31.25 frames each. Had the consumed 150 taken effect for the first beat, the
  // note would come at 19200 + 24000 = 43200.
  EXPECT_EQ(sink_->WithStatus(0x90)[0].frame, 48000u);
}

TEST_F(PerformanceRenderTest, AHeldNoteSoundsUntilItsGateOffAndAStrikeAgainIsNotCutByTheEarlierEnd) {
  ASSERT_TRUE(performance_->SendNoteGate(Note(1, 60, 0, 0), NoteGate::kOn));
  // 10240 frames are 40 whole periods, so the gate-off queued next takes effect at exactly that
  // frame.
  Render(10240);
  ASSERT_TRUE(performance_->SendNoteGate(Note(1, 60, 0, 0), NoteGate::kOff));
  Render(256);
  // Two notes of one key: the first's end comes while the second sounds and is not sent.
  ASSERT_TRUE(performance_->SendNote(Note(1, 62, 0, 768), NoteTiming::kImmediate));
  Render(2560);
  ASSERT_TRUE(performance_->SendNote(Note(1, 62, 0, 4 * 768), NoteTiming::kImmediate));
  Render(4 * kRate);

  const auto ons = sink_->WithStatus(0x90);
  const auto offs = sink_->WithStatus(0x80);
  ASSERT_EQ(ons.size(), 3u);
  // One end for key 60 and one for key 62. The first strike of 62 was due to end at 10496 + 24000
  // = 34496, while the second, struck at 13056, was sounding; sending that end would have cut it
  // short.
  ASSERT_EQ(offs.size(), 2u);
  EXPECT_EQ(ons[0].frame, 0u);
  EXPECT_EQ(offs[0].frame, 10240u);  // the block after the gate-off
  EXPECT_EQ(offs[0].bytes[1], 60);
  EXPECT_EQ(ons[1].frame, 10496u);
  EXPECT_EQ(ons[2].frame, 10496u + 2560u);
  EXPECT_EQ(offs[1].bytes[1], 62);
  EXPECT_EQ(offs[1].frame, 10496u + 2560u + 4 * 24000u);
}

TEST_F(PerformanceRenderTest, StopEndsSoundingNotesDropsPendingOnesAndTheSegment) {
  // The second controller is due at 7680 ticks, frame 240000. The renders add up to 240512 frames,
  // so it would have arrived if Stop had left the segment in place.
  ASSERT_TRUE(performance_->Load(Sequence({ChannelEvent(0, 0xB0, 7, 100), ChannelEvent(7680, 0xB0, 7, 50)})));
  ASSERT_TRUE(performance_->Play(0));
  ASSERT_TRUE(performance_->SendNote(Note(0, 60, 0, 768 * 8), NoteTiming::kImmediate));
  ASSERT_TRUE(performance_->SendNote(Note(0, 64, 768, 10), NoteTiming::kAtStartTime));
  Render(512);
  ASSERT_TRUE(performance_->Stop());
  Render(5 * kRate);
  EXPECT_EQ(Frames(sink_->WithStatus(0x90)), std::vector<uint64_t>{0});
  // The held note ends with the first block after Stop, far ahead of its eight beats. The note
  // timed for tick 768 never starts.
  EXPECT_EQ(Frames(sink_->WithStatus(0x80)), std::vector<uint64_t>{512});
  EXPECT_EQ(sink_->WithStatus(0xB0).size(), 1u);  // the segment's second controller never came
}

TEST_F(PerformanceRenderTest, AnotherOutputTakesTheMessagesTheOldOneHasItsNotesEndedAndIsFreedLater) {
  ASSERT_TRUE(performance_->SendNoteGate(Note(0, 60, 0, 0), NoteGate::kOn));
  Render(256);
  auto other_owned = std::make_unique<RecordingSink>();
  // The performance owns the sink from here on. This pointer stays good until CollectRetired frees
  // the sink, so the reads of it have to come before that.
  RecordingSink* other = other_owned.get();
  ASSERT_TRUE(performance_->UseOutput(std::move(other_owned)));
  ASSERT_TRUE(performance_->SendNote(Note(0, 62, 0, 10), NoteTiming::kImmediate));
  Render(256);
  // The old output gets the end of the one note it had sounding and then a controller message on
  // each of the 16 channels. The new note goes to the other sink, so no key hangs on an output
  // that receives nothing more.
  EXPECT_EQ(sink_->WithStatus(0x80).size(), 1u);
  EXPECT_EQ(sink_->WithStatus(0xB0).size(), 16u);  // all notes off on every channel
  EXPECT_EQ(sink_->WithStatus(0x90).size(), 1u);
  ASSERT_EQ(other->WithStatus(0x90).size(), 1u);
  EXPECT_EQ(other->WithStatus(0x90)[0].bytes[1], 62);

  // Back to the built-in output: the external one is freed once the audio side let go.
  ASSERT_TRUE(performance_->UseOutput(nullptr));
  // No block has run since the change, so the audio side may still be using the external sink;
  // collecting now must leave it.
  performance_->CollectRetired();
  EXPECT_EQ(performance_->RetiredCount(), 1u);
  Render(256);
  EXPECT_EQ(other->WithStatus(0xB0).size(), 16u);  // read before it goes
  performance_->CollectRetired();
  EXPECT_EQ(performance_->RetiredCount(), 0u);
}

TEST_F(PerformanceRenderTest, ALoadedSequenceReplacesTheOldWhichIsFreedOnlyAfterTheAudioSideLetGo) {
  ASSERT_TRUE(performance_->Load(Sequence({ChannelEvent(0, 0xC0, 1)})));
  Render(256);
  ASSERT_TRUE(performance_->Load(Sequence({ChannelEvent(0, 0xC0, 2)})));
  ASSERT_TRUE(performance_->Play(performance_->NextBeat()));
  // The first sequence is already replaced but still counted, and collecting before a render does
  // not free it. Freed here, it could vanish under an audio block still reading it.
  EXPECT_EQ(performance_->RetiredCount(), 1u);
  performance_->CollectRetired();
  EXPECT_EQ(performance_->RetiredCount(), 1u);
  // One second takes the segment past its start on the beat at frame 24000. The single program
  // change is the second sequence's, since the first was never played.
  Render(kRate);
  performance_->CollectRetired();
  EXPECT_EQ(performance_->RetiredCount(), 0u);
  ASSERT_EQ(sink_->WithStatus(0xC0).size(), 1u);
  EXPECT_EQ(sink_->WithStatus(0xC0)[0].bytes[1], 2);
}

TEST_F(PerformanceRenderTest, GmResetAndControllerThreadNotesArriveWithTheNextBlock) {
  std::thread controller([this] {
    // Called on the controller thread itself, ahead of its first send.
    Performance::MarkControllerThread();
    EXPECT_TRUE(performance_->SendNoteGate(Note(9, 38, 0, 0), NoteGate::kOn));
  });
  // The thread has finished before the reset is queued, so both are waiting when the one block
  // runs.
  controller.join();
  ASSERT_TRUE(performance_->GmReset());
  Render(256);
  const auto resets = sink_->WithStatus(0xF0);
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(resets[0].bytes, (std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
  ASSERT_EQ(sink_->WithStatus(0x90).size(), 1u);
  EXPECT_EQ(sink_->WithStatus(0x90)[0].bytes, (std::vector<uint8_t>{0x99, 38, 100}));
}

TEST_F(PerformanceRenderTest, TheSoundsKeptForASequenceAreWhatTheFilterPassesToTheOutputInOrder) {
  MidiEvent reset;
  reset.kind = MidiEventKind::kSysEx;
  reset.data = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  reset.tick = 96;
  const auto sequence = Sequence({ChannelEvent(0, 0xB2, 0, 8), ChannelEvent(0, 0x92, 60, 100), TempoEvent(0, 400000),
                                  ChannelEvent(0, 0xC2, 4), ChannelEvent(48, 0x82, 60, 0), reset, ChannelEvent(96, 0xE1, 0, 64),
                                  ChannelEvent(192, 0xC9, 25)});
  performance_->KeepSoundsFor(*sequence, platform::SinkReset::kFirst);
  // The note-on, the note-off and the tempo are missing, as they are when a segment plays. What
  // remains keeps its order, with the bank select ahead of its program, and program changes are
  // padded to three bytes.
  EXPECT_EQ(sink_->Told(), (std::vector<std::vector<uint8_t>>{{0xB2, 0, 8}, {0xC2, 4, 0}, reset.data, {0xE1, 0, 64},
                                                               {0xC9, 25, 0}}));
  EXPECT_EQ(sink_->ToldReset(), platform::SinkReset::kFirst);
  EXPECT_TRUE(sink_->Messages().empty()) << "keeping sends nothing";
}

// While the sink is lent its blocks leave it alone and keep the commands for later; the clock
// goes on.
TEST(PerformanceLoanTest, ALentSinkIsNeitherSentToNorRenderedAndTheClockGoesOn) {
  // The renderer is driven directly, without a device, so that the sink can be lent between two
  // chosen blocks. It is given references to the sink and the clock, which are therefore declared
  // before it.
  platform::TestClock clock;
  RecordingSink sink;
  PerformanceRenderer renderer(sink, clock);
  std::vector<float> out(2 * 256);
  renderer.RenderAdd(out.data(), 256, kRate, 0);
  MusicCommand note;
  note.kind = CommandKind::kNote;
  note.channel = 0;
  note.key = 60;
  note.velocity = 100;
  note.duration = 96;
  // ProcessedSerial shows the serial of the last command taken, so it stays 0 while the note waits
  // and becomes 1 when it is sent.
  note.serial = 1;
  ASSERT_TRUE(renderer.Main().Push(note));
  renderer.LendSink(true);
  renderer.RenderAdd(out.data(), 256, kRate, 256);
  EXPECT_TRUE(sink.Messages().empty());
  EXPECT_EQ(sink.Position(), 256u) << "the lent sink rendered";
  EXPECT_EQ(renderer.ProcessedSerial(), 0u) << "a command was taken while the sink was lent";
  // Music time moves on with the block although the sink does not, so a loan does not hold up the
  // song.
  EXPECT_EQ(renderer.ReadClock().first_frame, 256u);
  EXPECT_GT(renderer.ReadClock().end_tick, 0.0);
  renderer.LendSink(false);
  renderer.RenderAdd(out.data(), 256, kRate, 512);
  ASSERT_EQ(sink.WithStatus(0x90).size(), 1u);
  // Frame 256 is the sink's own count, which stood still during the loan; in the stream this block
  // starts at 512.
  EXPECT_EQ(sink.WithStatus(0x90)[0].frame, 256u) << "the note waited for the sink's return";
  EXPECT_EQ(renderer.ProcessedSerial(), 1u);
}

TEST_F(PerformanceRenderTest, NotesBeyondTheScheduleAreDroppedAndCounted) {
  constexpr size_t kExtra = 5;
  size_t sent = 0;
  // The notes are due at tick 1000000, over ten minutes away, so none leaves the schedule during
  // the test. They go over in batches of up to 1000 with a block after each, so that the audio
  // side takes them off the queue. The sends beyond the capacity still return true; the loss shows
  // in the counter.
  while (sent < NoteSchedule::kCapacity + kExtra) {
    for (size_t i = 0; i < 1000 && sent < NoteSchedule::kCapacity + kExtra; ++i, ++sent) {
      ASSERT_TRUE(performance_->SendNote(Note(0, 60, 1'000'000, 10), NoteTiming::kAtStartTime));
    }
    Render(256);
  }
  EXPECT_EQ(performance_->DroppedNotes(), kExtra);
}

class PerformanceBlockTest : public PerformanceRenderTest {
 protected:
  // The sink renders 64 frames at a time, so a message can take effect at multiples of 64 and
  // nowhere between.
  PerformanceBlockTest() : PerformanceRenderTest(64) {}
};

TEST_F(PerformanceBlockTest, AMessageLandsOnTheSinksBlockBoundaryNearestItsTime) {
  struct Case {
    int32_t start;    // music ticks, segment start 0 at frame 0
    uint64_t landed;  // the sink's position when the note-on reached it
  };
  // 120 bpm: a tick is 31.25 frames.
  const std::vector<Case> cases = {{0, 0}, {3, 64}, {4, 128}, {8, 256}, {9, 256}, {10, 320}};
  for (const Case& c : cases) {
    // The key repeats the start tick, so each recorded note-on can be matched to its case.
    ASSERT_TRUE(performance_->SendNote(Note(0, static_cast<uint8_t>(c.start), c.start, 1000), NoteTiming::kAtStartTime));
  }
  Render(1024);
  const auto ons = sink_->WithStatus(0x90);
  ASSERT_EQ(ons.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].start);
    EXPECT_EQ(ons[i].bytes[1], cases[i].start);
    EXPECT_EQ(ons[i].frame, cases[i].landed);
  }
}

// A sink that sounds a constant level (0.5 unless told) on both sides.
class ConstantSink final : public platform::MidiSink {
 public:
  explicit ConstantSink(float level = 0.5f) : level_(level) {}
  // Messages are ignored, so the level depends on nothing but what the performance does to the
  // sink's output.
  void Send(uint8_t, uint8_t, uint8_t) override {}
  void SysEx(std::span<const uint8_t>) override {}
  bool Render(float* out, size_t frames) override {
    // Two samples to a frame, left and right interleaved.
    for (size_t i = 0; i < 2 * frames; ++i) out[i] = level_;
    return true;
  }

 private:
  float level_;
};

TEST(PerformanceVolumeTest, TheMasterAttenuationScalesTheOutputAfterAOneBlockRamp) {
  platform::TestClock clock;
  auto device = platform::AudioDevice::OpenOffline({kRate, 256});
  Performance performance(device->GetMixer(), clock, std::make_unique<ConstantSink>());
  test::OfflineDriver driver(*device, clock);
  std::vector<float> out = driver.Render(256);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  performance.SetMasterAttenuation(-1000);  // -10 dB
  out = driver.Render(512);
  // -1000 hundredths of a decibel are 10^(-1000 / 2000) = 0.316.
  const float attenuated = 0.5f * 0.31622777f;
  EXPECT_GT(out[2 * 10], attenuated);  // ramping within the first block
  EXPECT_LT(out[2 * 10], 0.5f);
  // Frame 255 is the last of the first block, where the ramp has all but arrived. Frame 300 is in
  // the second block, at a steady gain and so under a tighter tolerance. The + 1 further down
  // picks the right side.
  EXPECT_NEAR(out[2 * 255], attenuated, 1e-5);
  EXPECT_NEAR(out[2 * 300], attenuated, 1e-6);
  EXPECT_NEAR(out[2 * 511 + 1], attenuated, 1e-6);
  performance.SetMasterAttenuation(-10000);
  out = driver.Render(512);
  // Exactly zero: -10000 is treated as silence, where the formula would still leave 0.5 * 0.00001.
  EXPECT_EQ(out[2 * 300], 0.0f);
}

// A synthesizer louder than full scale (a MIDI file mixed hot) reaches the output at -1 dBFS
// instead of clipping; once the volume brings it below that, it comes through as it is.
TEST(PerformanceVolumeTest, TheSynthesizersOutputNeverPassesMinusOneDecibel) {
  platform::TestClock clock;
  auto device = platform::AudioDevice::OpenOffline({kRate, 256});
  Performance performance(device->GetMixer(), clock, std::make_unique<ConstantSink>(2.0f));
  test::OfflineDriver driver(*device, clock);
  const std::vector<float> loud = driver.Render(1024);
  for (float v : loud) ASSERT_LE(v, PeakLimiter::kCeiling);
  // The level is constant, so by the end of the render the limiter has settled, and the last
  // sample shows the level it holds.
  EXPECT_NEAR(loud.back(), PeakLimiter::kCeiling, 1e-6) << "held at the ceiling, not below it";
  performance.SetMasterAttenuation(-1000);  // -10 dB: 0.63, below the ceiling
  // The limiter needs time to let its gain rise again, hence a second and a half. The result, 2.0
  // * 0.316 = 0.632, also shows that the volume acts before the limiter; the other way round about
  // 0.28 would come out.
  const std::vector<float> soft = driver.RenderSeconds(1.5);
  EXPECT_NEAR(soft.back(), 2.0f * 0.31622777f, 1e-4);
}

}  // namespace
}  // namespace tam
