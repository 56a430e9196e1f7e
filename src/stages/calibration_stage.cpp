#include "stages/calibration_stage.h"

#include <cmath>
#include <cstdio>

#include "gfx/text_font.h"
#include "platform/trace.h"
#include "play/latency.h"
#include "shell/app.h"
#include "sound/ear_ds.h"
#include "sound/performance.h"

namespace tam {
namespace {

constexpr uint8_t kClickStatus = 0x99;  // the percussion channel
constexpr uint8_t kClickKey = 76;       // hi wood block
constexpr uint8_t kClickVelocity = 120;

}  // namespace

void CalibrationStage::Enter() {
  {
    std::lock_guard lock(mutex_);
    started_ = false;
    taps_.clear();
    message_ = "Press a lane key to start the clicks, then tap a lane key with every click.";
  }
  app_.sound->Stop();
  app_.sound->SendTempo(kBpm);
  TamStage::Enter();
}

double CalibrationStage::HeardMusicTime() {
  Performance* performance = app_.sound->GetPerformance();
  if (!performance) return 0.0;
  const int64_t latency = app_.sound->OutputLatencyMicros();
  return performance->MusicTime() - LatencyTicks(latency, kBpm);
}

void CalibrationStage::Tap() {
  const double heard = HeardMusicTime();
  std::lock_guard lock(mutex_);
  if (!started_) {
    // The clicks sound at whole ticks of music time, one second from now and a beat apart.
    const double engine_now = heard + LatencyTicks(app_.sound->OutputLatencyMicros(), kBpm);
    const auto first = static_cast<int64_t>(std::llround(engine_now)) + kLeadInTicks;
    for (int k = 0; k < kClicks; ++k) {
      MusicNote click{kClickStatus, kClickKey, kClickVelocity, static_cast<int32_t>(first + int64_t{k} * kTicksPerQuarter), 96};
      app_.sound->SendNote(click, NoteTiming::kAtStartTime);
    }
    first_click_ = static_cast<double>(first);
    started_ = true;
    message_ = "Tap with the clicks.";
    return;
  }
  taps_.push_back(heard);
}

void CalibrationStage::OnKeyState(const platform::InputEvent&, int virtual_key, bool down) {
  if (!down) return;
  for (uint32_t key : app_.settings.lane_keys) {
    if (key == static_cast<uint32_t>(virtual_key)) {
      Tap();
      return;
    }
  }
}

void CalibrationStage::OnControllerLane(const platform::InputEvent&, int, bool down) {
  if (down) Tap();
}

void CalibrationStage::OnPadKeyDown(int key) {
  if (key >= 0 && key < kLaneKeyCount) Tap();
}

StageId CalibrationStage::OnKeyDown(uint32_t message) {
  if (message == 0x011B) {
    std::printf("tambala: calibration left, the latency stays %d ms\n", app_.settings.latency_ms);
    std::fflush(stdout);
    return STAGE_QUIT;
  }
  return STAGE_STAY;
}

StageId CalibrationStage::Frame() {
  UpdateElapsed();
  bool done = false;
  {
    std::lock_guard lock(mutex_);
    done = started_ && HeardMusicTime() > first_click_ + static_cast<double>(kClicks) * kTicksPerQuarter;
  }
  if (done) {
    Finish();
    return STAGE_QUIT;
  }
  Draw();
  return STAGE_STAY;
}

void CalibrationStage::Finish() {
  std::vector<double> taps;
  {
    std::lock_guard lock(mutex_);
    taps = taps_;
  }
  const std::optional<int> median = MedianTapOffsetMs(taps, first_click_, kTicksPerQuarter, kBpm);
  if (static_cast<int>(taps.size()) < kMinTaps || !median) {
    std::printf("tambala: %zu taps are too few to calibrate; the latency stays %d ms\n", taps.size(),
                app_.settings.latency_ms);
  } else if (*median < kMinLatencyMs || *median > kMaxLatencyMs) {
    std::printf("tambala: the taps were %d ms off the clicks, outside %d..%d ms; the latency stays %d ms\n", *median,
                kMinLatencyMs, kMaxLatencyMs, app_.settings.latency_ms);
  } else {
    result_ = *median;
    app_.settings.latency_ms = *median;
    std::printf("tambala: latency %d ms (the median of %zu taps), stored\n", *median, taps.size());
  }
  std::fflush(stdout);
  platform::Trace("Calibration: %zu taps\n", taps.size());
}

void CalibrationStage::Draw() {
  platform::Surface& dc = app_.Dc();
  dc.SetColor(0);
  dc.FillRect({0, 0, platform::kScreenWidth, platform::kScreenHeight});
  std::string message;
  size_t taps = 0;
  {
    std::lock_guard lock(mutex_);
    message = message_;
    taps = taps_.size();
  }
  app_.large_font->BeginText();
  app_.large_font->SetTextAlignment(kTextAlignCenter);
  app_.large_font->PrintText(320, 180, 0x00DCDCDC, "Latency calibration");
  app_.large_font->EndText();
  app_.small_font->BeginText();
  app_.small_font->SetTextAlignment(kTextAlignCenter);
  app_.small_font->PrintText(320, 240, 0x00DCDCDC, "%s", message.c_str());
  app_.small_font->PrintText(320, 270, 0x00DCDCDC, "Taps: %zu    Now: %d ms    Escape: leave", taps,
                             app_.settings.latency_ms);
  app_.small_font->EndText();
  app_.display->Flip(platform::RetraceWait::kYes);
}

void CalibrationStage::Leave() {
  app_.sound->Stop();
  TamStage::Leave();
}

}  // namespace tam
