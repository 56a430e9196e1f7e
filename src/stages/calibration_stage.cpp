/*
 * Runs a latency calibration: it schedules a row of clicks, times the player's taps against them
 * and stores the median offset as the latency setting. Enter resets the visit; a lane key, a pad
 * key or START then schedules every click at once, and later taps only append a time. Frame
 * follows the heard music time, lights the lamps and calls Finish one beat after the last click.
 * Taps, start flags, first click and message are shared with the controller thread, so they are
 * touched under the mutex. That mutex is not recursive: StopClicks and Finish lock it themselves
 * and must be called without it.
 */
#include "stages/calibration_stage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "gfx/text_font.h"
#include "options/vdlg.h"
#include "platform/trace.h"
#include "play/latency.h"
#include "shell/app.h"
#include "sound/ear_ds.h"
#include "sound/performance.h"

namespace tam {
namespace {

namespace layout = calibration_layout;

constexpr uint8_t kClickStatus = 0x99;  // the percussion channel
constexpr uint8_t kClickKey = 76;       // hi wood block
constexpr uint8_t kClickVelocity = 120;
constexpr uint32_t kMessageColor = 0x00C8DCE8;  // the dialogs' light text

// Gives the index of the button under the point, or -1 when there is none; callers must test for
// -1 before using it as an index.
int ButtonAt(int x, int y) {
  for (int b = 0; b < layout::kButtonCount; ++b)
    if (layout::kButtons[b].Contains(x, y)) return b;
  return -1;
}

}  // namespace

void CalibrationStage::Enter() {
  {
    std::lock_guard lock(mutex_);
    started_ = false;
    lane_key_starts_ = true;
    taps_.clear();
    message_ = "Press START or a lane key, then tap a lane key with every click.";
  }
  result_.reset();
  lamps_lit_ = 0;
  focus_ = layout::kStart;
  app_.sound->Stop();
  // The tempo must equal kBpm, because the conversions between ticks and milliseconds in this
  // stage are all given kBpm.
  app_.sound->SendTempo(kBpm);

  app_.graphics->Empty();
  platform::Bitmap background = app_.LoadPackBitmap(layout::kBackgroundPicture);
  // The palette is copied out first, since the bitmap is moved into the sprite on the next line.
  const platform::Palette palette = background.palette;
  background_ = app_.graphics->AddOpaque(std::move(background));
  app_.display->SetPalette(palette);
  app_.display->RealizePalette(platform::RetraceWait::kNo);
  pointer_ = app_.graphics->AddTransparent(app_.LoadPackBitmap("option_cursor.bmp"), 255);
  lamp_ = app_.graphics->AddTransparent(app_.LoadPackBitmap(layout::kLampPicture), 0);
  tap_mark_ = app_.graphics->AddTransparent(app_.LoadPackBitmap(layout::kTapMarkPicture), 0);
  for (int b = 0; b < layout::kButtonCount; ++b) {
    char name[32];
    std::snprintf(name, sizeof name, layout::kButtonPictureFormat, b);
    // The file number is the Button value, so highlights_ can be indexed by the focus: kStart, 0,
    // loads "calib_btn0.bmp".
    highlights_[static_cast<size_t>(b)] = app_.graphics->AddTransparent(app_.LoadPackBitmap(name), 0);
  }
  BeginFadeIn();
  TamStage::Enter();
}

double CalibrationStage::HeardMusicTime() {
  Performance* performance = app_.sound->GetPerformance();
  if (!performance) return 0.0;
  const int64_t latency = app_.sound->OutputLatencyMicros();
  return performance->MusicTime() - LatencyTicks(latency, kBpm);
}

// Ticks here are the engine's own time, with no latency taken off. An engine_now of 1000.4 rounds
// to 1000, so the first click is at 2536 and the others follow at whole beats.
void CalibrationStage::StartClicksLocked(double engine_now) {
  // The clicks sound at whole ticks of music time, one second from now and a beat apart.
  const auto first = static_cast<int64_t>(std::llround(engine_now)) + kLeadInTicks;
  for (int k = 0; k < kClicks; ++k) {
    MusicNote click{kClickStatus, kClickKey, kClickVelocity,
                    static_cast<int32_t>(first + int64_t{k} * kTicksPerQuarter), 96};
    app_.sound->SendNote(click, NoteTiming::kAtStartTime);
  }
  // Heard time reaches this same number when the click leaves the device, so taps can be compared
  // with it directly and the output latency does not enter their offsets.
  first_click_ = static_cast<double>(first);
  taps_.clear();
  started_ = true;
  message_ = "Tap a lane key with every click.";
}

void CalibrationStage::Tap() {
  // Read before locking, so that a wait for the mutex does not make the tap look late.
  const double heard = HeardMusicTime();
  std::lock_guard lock(mutex_);
  if (started_) {
    taps_.push_back(heard);
  } else if (lane_key_starts_) {
    // Adding the latency back turns heard time into engine time, which scheduling needs. The key
    // that starts the clicks is not itself recorded as a tap.
    StartClicksLocked(heard + LatencyTicks(app_.sound->OutputLatencyMicros(), kBpm));
  }
}

bool CalibrationStage::Running() {
  std::lock_guard lock(mutex_);
  return started_;
}

std::string CalibrationStage::Message() {
  std::lock_guard lock(mutex_);
  return message_;
}

void CalibrationStage::StopClicks() {
  std::lock_guard lock(mutex_);
  // With no clicks running the message and the marks stay, so leaving after a finished calibration
  // does not replace its result line.
  if (!started_) return;
  // The clicks wait in the performance's schedule; stopping it drops them.
  if (Performance* performance = app_.sound->GetPerformance()) performance->Stop();
  started_ = false;
  lane_key_starts_ = false;
  taps_.clear();
  lamps_lit_ = 0;
  message_ = "Stopped: nothing was stored.";
}

void CalibrationStage::OnKeyState(const platform::InputEvent&, int virtual_key, bool down) {
  if (!down) return;
  for (uint32_t key : app_.settings.lane_keys) {
    if (key == static_cast<uint32_t>(virtual_key)) {
      Tap();
      // One key press is one tap, even if the same key is set for two lanes.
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

void CalibrationStage::FocusOn(int button) {
  if (button == focus_) return;
  focus_ = button;
  mouse_over_.Play();
}

StageId CalibrationStage::Press(int button) {
  mouse_decide_.Play();
  switch (button) {
    case layout::kStart: {
      const double engine_now = HeardMusicTime() + LatencyTicks(app_.sound->OutputLatencyMicros(), kBpm);
      std::lock_guard lock(mutex_);
      // A device key may have started the clicks meanwhile.
      if (!started_) {
        StartClicksLocked(engine_now);
        // Cleared here rather than in StartClicksLocked, which can run on the controller thread,
        // while Draw reads this count without the lock. After a start by tap, Frame works it out
        // anew.
        lamps_lit_ = 0;
      }
      return STAGE_STAY;
    }
    case layout::kDefault: {
      // StopClicks has to come before the lock below, as it takes the same mutex; its "Stopped"
      // message is then replaced.
      StopClicks();
      app_.settings.latency_ms = 0;
      std::lock_guard lock(mutex_);
      message_ = "Back to the default: no latency of its own.";
      return STAGE_STAY;
    }
    default:
      StopClicks();
      if (leave_to_ == STAGE_QUIT) {
        std::printf("tambala: calibration left, the latency stays %d ms\n", app_.settings.latency_ms);
        std::fflush(stdout);
      }
      return leave_to_;
  }
}

StageId CalibrationStage::OnKeyDown(uint32_t message) {
  switch (message) {
    case dialog_key::kEscape: return Press(layout::kBack);
    case dialog_key::kEnter: return Press(focus_);
    case dialog_key::kLeft:
    // The focus wraps round: Left from START (0) goes to BACK (2), and Right from BACK returns to
    // START.
    case dialog_key::kUp: FocusOn(focus_ == 0 ? layout::kButtonCount - 1 : focus_ - 1); return STAGE_STAY;
    case dialog_key::kRight:
    case dialog_key::kDown: FocusOn(focus_ == layout::kButtonCount - 1 ? 0 : focus_ + 1); return STAGE_STAY;
    default: return STAGE_STAY;
  }
}

StageId CalibrationStage::OnMouseDown(const platform::InputEvent& event) {
  const int button = ButtonAt(event.x, event.y);
  if (button < 0) return STAGE_STAY;
  // Set directly instead of through FocusOn, so a click plays the decide sound without the hover
  // sound.
  focus_ = button;
  return Press(button);
}

void CalibrationStage::OnMouseMove(const platform::InputEvent& event) {
  const int button = ButtonAt(event.x, event.y);
  if (button >= 0) FocusOn(button);
}

StageId CalibrationStage::Frame() {
  UpdateElapsed();
  bool done = false;
  {
    std::lock_guard lock(mutex_);
    if (started_) {
      const double since_first = HeardMusicTime() - first_click_;
      // Before the first click the quotient is negative and gives 0 lamps; at the click itself it
      // is 0 and gives 1; 2.5 beats later 3 are lit.
      const double heard_clicks = std::floor(since_first / kTicksPerQuarter) + 1.0;
      lamps_lit_ = static_cast<int>(std::clamp(heard_clicks, 0.0, static_cast<double>(kClicks)));
      // The last of 16 clicks lies 15 beats after the first, so passing 16 beats leaves one beat
      // for a late final tap.
      done = since_first > static_cast<double>(kClicks) * kTicksPerQuarter;
    }
  }
  // Finish locks the mutex, so it is called only after the block above has released it.
  if (done) {
    Finish();
    if (leave_to_ == STAGE_QUIT) return STAGE_QUIT;
  }
  Draw();
  return STAGE_STAY;
}

void CalibrationStage::Finish() {
  std::vector<double> taps;
  double first_click = 0.0;
  {
    std::lock_guard lock(mutex_);
    // Copied, not moved: Draw goes on showing the marks until the next start clears them.
    taps = taps_;
    first_click = first_click_;
    started_ = false;
    lane_key_starts_ = false;
  }
  lamps_lit_ = kClicks;
  const std::optional<int> median = MedianTapOffsetMs(taps, first_click, kTicksPerQuarter, kBpm);
  const int before = app_.settings.latency_ms;
  char line[160];
  if (static_cast<int>(taps.size()) < kMinTaps || !median) {
    std::snprintf(line, sizeof line, "%zu taps are too few to calibrate; the latency stays %d ms", taps.size(), before);
  } else if (*median < kMinLatencyMs || *median > kMaxLatencyMs) {
    std::snprintf(line, sizeof line, "the taps were %d ms off the clicks, outside %d..%d ms; the latency stays %d ms",
                  *median, kMinLatencyMs, kMaxLatencyMs, before);
  } else {
    // Set only on success, so a later run that stores nothing leaves an earlier result of this
    // visit in place.
    result_ = *median;
    app_.settings.latency_ms = *median;
    std::snprintf(line, sizeof line, "latency %d ms (the median of %zu taps), stored", *median, taps.size());
  }
  if (leave_to_ == STAGE_QUIT) {
    std::printf("tambala: %s\n", line);
    std::fflush(stdout);
  }
  {
    std::lock_guard lock(mutex_);
    message_ = line;
    // The console line starts in lower case after its prefix; the screen shows the same text as a
    // sentence, with a capital and a full stop.
    message_[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message_[0])));
    message_ += ".";
  }
  platform::Trace("Calibration: %zu taps\n", taps.size());
}

void CalibrationStage::Draw() {
  if (fading_in_) {
    app_.graphics->DrawSprite(background_, 0, 0);
    StepFadeIn(1000, 20);
  }
  app_.graphics->DrawSprite(background_, 0, 0);
  std::string message;
  std::vector<double> taps;
  double first_click = 0.0;
  {
    // Shared state is copied so that the mutex is free during drawing and the retrace wait in
    // Flip, and a controller tap is not held up.
    std::lock_guard lock(mutex_);
    message = message_;
    taps = taps_;
    first_click = first_click_;
  }
  for (int k = 0; k < lamps_lit_; ++k) {
    const platform::Rect lamp = layout::Lamp(k);
    app_.graphics->DrawSprite(lamp_, lamp.left, lamp.top);
  }
  for (double tap : taps) {
    const TapOffset offset = NearestClickOffset(tap, first_click, kTicksPerQuarter, kBpm);
    // A tap nearest to a beat after the last click has no lamp to stand under.
    if (offset.click >= kClicks) continue;
    const int shift = std::clamp(static_cast<int>(std::lround(offset.ms / layout::kTapMsPerPixel)),
                                 -layout::kTapMaxShift, layout::kTapMaxShift);
    const platform::Rect lamp = layout::Lamp(offset.click);
    const int centre = (lamp.left + lamp.right) / 2;
    // Lamp 0 spans 108 to 128, centre 118, so an exact tap's mark starts at 115; 40 ms late moves
    // it 5 pixels to 120, and 200 ms late stops at 12 pixels, 127.
    app_.graphics->DrawSprite(tap_mark_, centre - layout::kTapMarkWidth / 2 + shift, layout::kTapMarkTop);
  }
  app_.small_font->BeginText();
  app_.small_font->SetTextAlignment(kTextAlignCenter);
  app_.small_font->PrintText(layout::kTextCentreX, layout::kMessageTop, kMessageColor, "%s", message.c_str());
  app_.small_font->EndText();

  platform::Surface& dc = app_.Dc();
  app_.UseKitFont(KitFontId::kEngOnly20);
  dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kCenter);
  dc.SetColor(layout::kValueColor);
  char value[32];
  std::snprintf(value, sizeof value, "%+d ms", app_.settings.latency_ms);
  // The signed format would print zero as "+0 ms".
  if (app_.settings.latency_ms == 0) std::snprintf(value, sizeof value, "0 ms");
  const platform::Rect field = layout::kValueField;
  dc.DrawText((field.left + field.right) / 2, (field.top + field.bottom) / 2, value);

  if (focus_ >= 0 && focus_ < layout::kButtonCount) {
    const platform::Rect b = layout::kButtons[focus_];
    app_.graphics->DrawSprite(highlights_[static_cast<size_t>(focus_)], b.left, b.top);
  }
  app_.graphics->DrawSprite(pointer_, app_.mouse_x, app_.mouse_y);
  app_.display->Flip(platform::RetraceWait::kYes);
}

void CalibrationStage::Leave() {
  // Covers a way out that did not go through BACK; after BACK it finds nothing started and does
  // nothing.
  StopClicks();
  app_.sound->Stop();
  TamStage::Leave();
}

}  // namespace tam
