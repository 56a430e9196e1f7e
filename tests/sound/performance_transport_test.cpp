// The performance's transport for practice: a speed that stretches music time, a seek that ends
// every note and sends what the segment leaves in force, and a hold that stands the time still.
#include "sound/performance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "sound/performance_fixture.h"

namespace tam {
namespace {

using test::ChannelEvent;
using test::Note;
using test::RecordingSink;
using test::Sequence;
using test::TempoEvent;

constexpr int kRate = test::kPerformanceRate;

// The messages from frame `from` on.
std::vector<std::vector<uint8_t>> BytesFrom(const RecordingSink& sink, uint64_t from) {
  std::vector<std::vector<uint8_t>> bytes;
  for (const auto& m : sink.Messages())
    if (m.frame >= from) bytes.push_back(m.bytes);
  return bytes;
}

class PerformanceTransportTest : public test::OfflinePerformanceTest {
 protected:
  double MusicTime() { return performance_->MusicTime(); }
};

TEST(PerformanceSpeedTest, MusicTimeRunsAtItsShareOfEveryTempoTheSegmentsAndTheProgramsAlike) {
  struct Case {
    const char* name;
    double share;
    std::vector<MidiEvent> events;  // the segment
    uint64_t start_frame;           // where the segment starts (music time 768)
    uint64_t note_frame;            // where a note at its start time 1536 sounds
  };
  const std::vector<Case> cases = {
      {"full speed", 1.0, {}, 24000, 24000 + 48000},
      {"half speed: twice as long", 0.5, {}, 48000, 48000 + 96000},
      // 120 at 75 % is 90 beats a minute (32000 frames a beat), the segment's 150 is 112.5 (25600).
      {"75 % of the program's tempo, then of the segment's", 0.75, {TempoEvent(768, 400000)}, 32000, 32000 + 32000 + 25600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::OfflinePerformance run;
    ASSERT_TRUE(run.performance->SetTempo(120));
    ASSERT_TRUE(run.performance->SetSpeed(c.share));
    test::ExpectTimedNoteSoundsAt(run, c.events, c.note_frame);
  }
}

TEST_F(PerformanceTransportTest, ASpeedOutsideItsRangeIsRefusedAndStopRestoresTheFullSpeed) {
  EXPECT_FALSE(performance_->SetSpeed(0.0));
  EXPECT_FALSE(performance_->SetSpeed(1.5));
  ASSERT_TRUE(performance_->SetSpeed(0.5));
  ASSERT_TRUE(performance_->Load(Sequence({})));
  ASSERT_TRUE(performance_->Play(0));
  Render(256);
  ASSERT_TRUE(performance_->Stop());
  ASSERT_TRUE(performance_->SendNote(Note(0, 60, 0, 768), NoteTiming::kImmediate));
  Render(30000);
  ASSERT_EQ(sink_->WithStatus(0x80).size(), 1u);
  EXPECT_EQ(sink_->WithStatus(0x80)[0].frame, 256u + 24000u) << "a beat at 120, not at 60";
}

TEST_F(PerformanceTransportTest, ASeekEndsEveryNoteAndSendsWhatTheSegmentLeavesInForceAtItsTick) {
  ASSERT_TRUE(performance_->SetTempo(120));
  ASSERT_TRUE(performance_->Load(Sequence({
      ChannelEvent(0, 0xB0, 0, 1),      // bank 1 on channel 0 ...
      ChannelEvent(0, 0xC0, 40),        // ... program 40
      ChannelEvent(0, 0xB0, 7, 100),    // volume 100
      ChannelEvent(100, 0xB1, 64, 127), // channel 1's pedal down
      ChannelEvent(200, 0xE2, 0, 80),   // channel 2's bend
      TempoEvent(768, 400000),          // 150 beats a minute from the second beat
      ChannelEvent(1000, 0xB0, 7, 80),  // a later volume
      ChannelEvent(1600, 0xC0, 41),     // a later program
  })));
  Render(256);
  ASSERT_TRUE(performance_->Play(0));
  Render(2 * kRate);  // past the second beat, at 150
  ASSERT_TRUE(performance_->SendNote(Note(0, 60, 0, 100000), NoteTiming::kImmediate));
  ASSERT_TRUE(performance_->SendNoteGate(Note(1, 64, 0, 0), NoteGate::kOn));
  Render(256);
  performance_->DrainReports([](const MusicReport&) {});

  // Back to tick 512: the song clock reads it from where the command takes effect.
  const double earliest = performance_->EarliestTick();
  const auto seek_at = static_cast<int64_t>(std::ceil(earliest));
  const uint64_t seek_frame = driver_.Frames();
  ASSERT_TRUE(performance_->Seek(seek_at - 512, 512));
  Render(256);
  EXPECT_EQ(BytesFrom(*sink_, seek_frame).size(), 2u + 16u + 5u);
  const std::vector<std::vector<uint8_t>> expected = {
      {0x80, 60, 0}, {0x81, 64, 0},  // the sounding notes end
  };
  const auto after = BytesFrom(*sink_, seek_frame);
  ASSERT_GE(after.size(), 23u);
  EXPECT_EQ(std::vector(after.begin(), after.begin() + 2), expected);
  for (size_t i = 2; i < 18; ++i) EXPECT_EQ(after[i], (std::vector<uint8_t>{static_cast<uint8_t>(0xB0 | (i - 2)), 64, 0}));
  const std::vector<std::vector<uint8_t>> in_force = {
      {0xB0, 0, 1}, {0xC0, 40, 0}, {0xB0, 7, 100}, {0xB1, 64, 127}, {0xE2, 0, 80},
  };
  EXPECT_EQ(std::vector(after.begin() + 18, after.end()), in_force);
  std::vector<MusicReport> reports;
  performance_->DrainReports([&reports](const MusicReport& r) { reports.push_back(r); });
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].kind, MusicReport::Kind::kProgram);
  EXPECT_EQ(reports[0].program, 40);
  EXPECT_EQ(reports[1].kind, MusicReport::Kind::kTempo);
  EXPECT_EQ(reports[1].tempo, 120) << "the tempo at tick 512 is the one the segment started with";
  EXPECT_EQ(reports[1].song_clock, 512);

  // The segment goes on from there at 120. The seek took effect with the block that began at
  // seek_frame, 256 frames at 150 (10.24 ticks) before the earliest music time: the song clock
  // read a little over 10 ticks before 512 there. The tempo change follows at 768 at 120, the
  // volume at 1000 another 232 ticks at 150 after that.
  constexpr double kTicksPerFrame120 = 768.0 / 24000.0, kTicksPerFrame150 = 768.0 / 19200.0;
  const double clock_at_seek = 512.0 - (static_cast<double>(seek_at) - (earliest - 256 * kTicksPerFrame150));
  const double tempo_frames = (768.0 - clock_at_seek) / kTicksPerFrame120;
  Render(kRate);
  const auto volumes = sink_->WithStatus(0xB0);
  ASSERT_FALSE(volumes.empty());
  EXPECT_EQ(volumes.back().bytes, (std::vector<uint8_t>{0xB0, 7, 80}));
  EXPECT_NEAR(static_cast<double>(volumes.back().frame),
              static_cast<double>(seek_frame) + tempo_frames + 232.0 / kTicksPerFrame150, 1.0);
  const double rendered = static_cast<double>(driver_.Frames() - seek_frame);
  EXPECT_NEAR(MusicTime() - static_cast<double>(seek_at - 512), 768.0 + (rendered - tempo_frames) * kTicksPerFrame150,
              0.5);
}

TEST_F(PerformanceTransportTest, AHoldStandsTheTimeAtItsTickTheSoundingNoteGoesOnAndWaitsForItsEnd) {
  ASSERT_TRUE(performance_->SetTempo(120));
  ASSERT_TRUE(performance_->Load(Sequence({ChannelEvent(2000, 0xB0, 7, 90)})));
  ASSERT_TRUE(performance_->Play(0));
  ASSERT_TRUE(performance_->SendNote(Note(0, 60, 0, 768), NoteTiming::kImmediate));  // ends at 768
  ASSERT_TRUE(performance_->SendNote(Note(0, 62, 1500, 10), NoteTiming::kAtStartTime));
  ASSERT_TRUE(performance_->HoldAt(1499.5));
  Render(kRate);  // 1536 ticks would have passed
  EXPECT_DOUBLE_EQ(MusicTime(), 1499.5);
  EXPECT_EQ(sink_->WithStatus(0x80).size(), 1u) << "the note that ended before the hold";
  EXPECT_TRUE(sink_->WithStatus(0xB0).empty());
  Render(5 * kRate);
  EXPECT_DOUBLE_EQ(MusicTime(), 1499.5) << "it stands for as long as it is held";
  EXPECT_EQ(sink_->WithStatus(0x90).size(), 1u);

  ASSERT_TRUE(performance_->Resume());
  const uint64_t resumed = driver_.Frames();
  Render(kRate);
  const auto ons = sink_->WithStatus(0x90);
  ASSERT_EQ(ons.size(), 2u);
  EXPECT_NEAR(static_cast<double>(ons[1].frame), static_cast<double>(resumed) + 0.5 * 31.25, 1.0);
  ASSERT_EQ(sink_->WithStatus(0xB0).size(), 1u);
  EXPECT_NEAR(static_cast<double>(sink_->WithStatus(0xB0)[0].frame), static_cast<double>(resumed) + 500.5 * 31.25, 1.0);
}

TEST_F(PerformanceTransportTest, APauseStandsTheTimeNowAndEndsTheSoundingNotesThoseDueLaterStayDue) {
  ASSERT_TRUE(performance_->SetTempo(120));
  ASSERT_TRUE(performance_->Load(Sequence({})));
  ASSERT_TRUE(performance_->Play(0));
  ASSERT_TRUE(performance_->SendNote(Note(0, 60, 0, 768 * 8), NoteTiming::kImmediate));
  ASSERT_TRUE(performance_->SendNote(Note(0, 62, 1536, 10), NoteTiming::kAtStartTime));
  Render(12000);  // 384 ticks
  ASSERT_TRUE(performance_->Hold());
  ASSERT_TRUE(performance_->EndSoundingNotes());
  Render(256);
  const double stood = MusicTime();
  Render(3 * kRate);
  EXPECT_DOUBLE_EQ(MusicTime(), stood);
  EXPECT_NEAR(stood, 384.0, 8.0);
  ASSERT_EQ(sink_->WithStatus(0x80).size(), 1u);
  EXPECT_EQ(sink_->WithStatus(0x80)[0].frame, 12000u);
  ASSERT_TRUE(performance_->Resume());
  const uint64_t resumed = driver_.Frames();
  Render(2 * kRate);
  const auto ons = sink_->WithStatus(0x90);
  ASSERT_EQ(ons.size(), 2u);
  EXPECT_NEAR(static_cast<double>(ons[1].frame), static_cast<double>(resumed) + (1536.0 - stood) * 31.25, 1.0);
  EXPECT_EQ(sink_->WithStatus(0x80).size(), 2u) << "the paused note's own end is not sent again";
}

}  // namespace
}  // namespace tam
