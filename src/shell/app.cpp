/*
 * Joins the program's stages to the display, sound, input and clock they share. ChangeStage leads
 * from one stage to the next, first finishing the start-up steps and, for most stages, waiting for
 * the music engine. IdleUntil is where a frame's spare time passes: it wakes for script input,
 * offline audio, keys and the stage's timed actions. Controller events become lane presses or menu
 * keys on their way to the stage. During a fade, fading_ holds input and timed actions back from
 * the stage.
 */
#include "shell/app.h"

#include "song/bms_entry.h"

#include <algorithm>
#include <limits>
#include <cstring>

#include "device/port_keyboard.h"
#include "platform/termination_signals.h"
#include "platform/trace.h"
#include "platform/bmp_file.h"
#include "shell/fatal.h"
#include "shell/script_runner.h"
#include "shell/tam_stage.h"
#include "select/mascot.h"
#include "settings/controller_lanes.h"
#include "settings/settings_store.h"
#include "song/bms/key_sound_library.h"
#include "song/tam_music.h"
#include "sound/ear_ds.h"

namespace tam {

App::App(const Edition& edition_in, platform::Clock& clock_in)
    : edition(edition_in), clock(clock_in), timer(clock_in), pump(keys, &clock_in), temp(edition_in.program_name) {}

App::~App() = default;

// Drawing goes to the memory surface only while it is both selected and present, otherwise to the
// display's back page.
platform::Surface& App::Dc() {
  if (memory_current_ && memory_dc) return *memory_dc;
  return display->BackPage();
}

void App::UseKitFont(KitFontId id) {
  const auto& font = kit_fonts[static_cast<size_t>(id)];
  if (font) Dc().UseFont(&*font);
}

// Fonts in order of preference, the first choice in front. An entry is null when that font is not
// loaded, so callers must check each one.
std::vector<const platform::KitFont*> App::KitFontLadder(KitFontId id) const {
  auto font = [&](KitFontId f) -> const platform::KitFont* {
    const auto& k = kit_fonts[static_cast<size_t>(f)];
    return k ? &*k : nullptr;
  };
  if (id == KitFontId::kEngOnly20)
    return {font(id), font(KitFontId::kEngOnly16), font(KitFontId::kEngOnly14), font(KitFontId::kEngOnly13)};
  return {font(id)};
}

void App::SetPaletteFromBitmap(const platform::Bitmap& bitmap) {
  display->SetPalette(bitmap.palette);
  display->RealizePalette(platform::RetraceWait::kNo);
}

platform::Bitmap App::LoadPackBitmap(const std::string& name) {
  std::optional<platform::Bitmap> bitmap;
  // No pack, a member that cannot be extracted and a file that is no readable bitmap all end in
  // the same fatal message. The dereference at the end relies on FatalError not returning.
  if (pack && ExtractPackMember(name)) bitmap = platform::ReadBmpFile(pack->TempPath());
  if (!bitmap) FatalError("Missing Bitmap " + name);
  return std::move(*bitmap);
}

FILE* App::OpenPackFile(const std::string& name) {
  // Without a pack the caller gets an empty temporary stream, so reading meets the end of file at
  // once.
  if (!pack) return std::tmpfile();
  FILE* stream = pack->OpenMemberStream(name);
  // Checked even when a stream came back, because its contents may be incomplete after a failed
  // write.
  if (pack->LastWriteError() != 0) {
    if (stream) std::fclose(stream);
    EndWithUnwritableTempFiles(pack->LastWriteError());
  }
  return stream;
}

// False means there is no pack or the member could not be had; a failed write of the temporary
// file ends the program instead.
bool App::ExtractPackMember(const std::string& name) {
  if (!pack) return false;
  if (pack->ExtractToTemp(name)) return true;
  if (pack->LastWriteError() != 0) EndWithUnwritableTempFiles(pack->LastWriteError());
  return false;
}

void App::EndWithUnwritableTempFiles(int error) {
  FatalError("The temporary files could not be written to " + temp.Path() + ": " + std::strerror(error));
}

void App::PumpOfflineAudio() {
  if (!clock.IsTestClock() || !sound || !sound->Device() || !sound->Device()->IsOffline()) return;
  platform::AudioDevice& device = *sound->Device();
  // Frames that should have begun by now: 10,000 microseconds at 48,000 Hz make 480. With periods
  // of 256 frames, those starting at 0 and 256 are rendered and the one at 512 waits.
  const uint64_t due = (clock.NowMicros() - offline_audio_start) * static_cast<uint64_t>(device.Rate()) / 1'000'000u;
  // Period by period, as a real stream calls back: every period that has begun by now, each
  // stamped with the clock as it is rendered.
  const size_t period = static_cast<size_t>(device.PeriodFrames());
  offline_scratch_.resize(2 * period);
  while (device.FramesRendered() <= due) device.Pull(offline_scratch_);
}

uint64_t App::NextOfflinePeriodMicros() const {
  if (!clock.IsTestClock() || !sound || !sound->Device() || !sound->Device()->IsOffline())
    return std::numeric_limits<uint64_t>::max();
  const platform::AudioDevice& device = *sound->Device();
  const uint64_t rate = static_cast<uint64_t>(device.Rate());
  // Rounded up so that PumpOfflineAudio finds the period due at that moment. At 44,100 Hz frame
  // 256 begins at 5804.99 microseconds: waking at 5805 counts 256 frames and renders, while 5804
  // would count 255, render nothing and leave the loop in IdleUntil without progress.
  return offline_audio_start + (device.FramesRendered() * 1'000'000u + rate - 1) / rate;
}

void App::IdleUntil(uint64_t deadline) {
  // On the real clock the window is asked for keys this often while a frame waits.
  constexpr uint64_t kKeyPollMicros = 1000;
  const bool keys_at_once = current_stage && current_stage->WantsKeysAtOnce();
  for (;;) {
    const uint64_t now = clock.NowMicros();
    if (now >= deadline) return;
    uint64_t until = deadline;
    // A script input already overdue counts as now, so the wake-up time never lies in the past.
    if (script) until = std::min(until, std::max(now, script->NextInputDue(*this)));
    if (keys_at_once && !clock.IsTestClock()) until = std::min(until, now + kKeyPollMicros);
    // The offline stream renders each period when it begins, so its clock is exact.
    until = std::min(until, std::max(now, NextOfflinePeriodMicros()));
    // The stage's own actions at their moment (a moment that has come: at once, but never
    // without the clock moving on, whatever the stage answers).
    if (current_stage && !fading_)
      if (const std::optional<uint64_t> at = current_stage->NextTimedAction()) until = std::min(until, std::max(now + 1, *at));
    clock.SleepUntil(until);
    // After each sleep the audio catches up first, then due input is handed over, and the stage's
    // timed actions come last.
    PumpOfflineAudio();
    if (script) script->FeedDueInput(*this);
    if (keys_at_once && !fading_) pump.PumpKeys();
    if (current_stage && !fading_) current_stage->RunTimedActions();
  }
}

void App::OnKeyState(const platform::InputEvent& event, int virtual_key, bool down) {
  if (current_stage && !fading_) current_stage->OnKeyState(event, virtual_key, down);
}

void App::OnControl(const platform::InputEvent& event, const platform::ControlEvent& control) {
  if (!control.down) {
    // A release is matched to the recorded press, not to the present lane map, so it frees the
    // lane that was pressed even if the lanes were bound anew meanwhile. The hold is dropped
    // during a fade too; only the stage is not told.
    const auto held = std::find_if(held_lanes_.begin(), held_lanes_.end(), [&](const HeldLane& h) {
      return h.device == control.device && h.control == control.control;
    });
    // The press went to a menu key or was taken by the stage, so there is no lane to free.
    if (held == held_lanes_.end()) return;
    const int lane = held->lane;
    held_lanes_.erase(held);
    lane_holds.Release(lane);
    if (current_stage && !fading_) current_stage->OnControllerLane(event, lane, false);
    return;
  }
  const platform::ControllerInfo* device = pump.Controllers().Find(control.device);
  if (!device) return;
  // Noted before the checks below, so a press during a fade also counts as the last controller
  // used.
  last_controller_ = device->id;
  // The stage has first refusal: when its OnControl answers true, the press is used up and plays
  // no lane or menu key.
  if (!current_stage || fading_ || current_stage->OnControl(*device, control.control)) return;
  const platform::ControlRoute route = platform::RouteControl(device->kind, ControllerLanesFor(settings, *device),
                                                              control.control, current_stage->ControlsHere());
  if (route.lane >= 0) {
    held_lanes_.push_back({device->id, control.control, route.lane});
    lane_holds.Press(route.lane);
    current_stage->OnControllerLane(event, route.lane, true);
  } else if (route.menu_key) {
    // Copied from the controller's event so that the remaining fields carry over to the key press.
    platform::InputEvent key = event;
    key.kind = platform::EventKind::kKeyDown;
    key.message = *route.menu_key;
    pump.Inject(key);
  }
}

const platform::ControllerInfo* App::LastController() const { return pump.Controllers().Find(last_controller_); }

void App::WaitSince(uint32_t since, uint32_t micros) {
  for (;;) {
    // Unsigned subtraction stays right when the timer wraps: from 0xFFFFFFF0 to 0x10 gives 32.
    const uint32_t passed = timer.Read() - since;
    if (passed > micros) return;
    // One more than the rest, because the test above wants strictly more than `micros`: with 500
    // of 2000 passed it sleeps 1501 and ends at 2001.
    clock.Sleep(micros - passed + 1);
  }
}

void App::FadeOutScreen() {
  fading_ = true;
  // Each step scales this untouched copy, so rounding does not add up from step to step.
  const platform::Palette copy = display->GetPalette();
  int level = 255;
  uint32_t mark = timer.Read();
  // Levels run 255, 230 and so on down to 5, eleven palettes, each at least 2 milliseconds after
  // the last.
  while (level > 0) {
    WaitSince(mark, 2000);
    display->SetPalette(platform::ScalePalette(copy, level));
    display->RealizePalette(platform::RetraceWait::kYes);
    level -= 25;
    mark = timer.Read();
  }
  display->SetPalette(platform::ScalePalette(copy, 1));
  display->RealizePalette(platform::RetraceWait::kYes);
  platform::Surface& dc = Dc();
  dc.SetColor(0);
  // The picture is wiped while the palette is at its darkest, so it does not reappear when the
  // next palette is set.
  dc.FillRect({0, 0, platform::kScreenWidth, platform::kScreenHeight});
  display->Flip(platform::RetraceWait::kYes);
  fading_ = false;
}

void App::RunStartUpStep() {
  if (start_up_steps.empty()) return;
  // Taken off the queue before it runs, so a step that adds steps or finishes the queue itself
  // does not meet itself again.
  std::function<void()> step = std::move(start_up_steps.front());
  start_up_steps.pop_front();
  step();
}

void App::FinishStartUpSteps() {
  while (!start_up_steps.empty()) RunStartUpStep();
}

bool App::MusicReadyNow(MusicWait wait) {
  if (!sound) return false;
  if (!sound->MusicInitialized() && (!sound->MusicStarting() || !sound->FinishMusic(wait))) return false;
  // A port chosen before the engine was ready is applied once and then forgotten, so later calls
  // do not override a newer choice.
  if (pending_port) sound->SelectPort(*pending_port);
  pending_port.reset();
  return true;
}

void App::DrawStartUpText() {
  if (!small_font) return;
  small_font->BeginText();
  small_font->SetTextAlignment(kTextAlignCenter);
  small_font->PrintText(320, 240, 0x00DCDCDC, "Initializing Objects");
  small_font->EndText();
}

void App::DrawWaitingFrame(int frame) {
  platform::Surface& dc = Dc();
  dc.SetColor(0);
  dc.FillRect({0, 0, platform::kScreenWidth, platform::kScreenHeight});
  DrawStartUpText();
  // A light running along a line below the text, once a second at 60 frames a second.
  const platform::Palette& shown = display->GetPalette();
  // Looked up in the palette on show, since the surface is drawn with palette indexes.
  const uint8_t dim = platform::NearestPaletteIndex(shown, 60, 60, 60);
  const uint8_t bright = platform::NearestPaletteIndex(shown, 220, 220, 220);
  dc.SetColor(dim);
  dc.FillRect({220, 262, 420, 264});
  // The light starts at 220 and moves 200 pixels in 60 frames: frame 45 puts it at 370, frame 60
  // back at 220.
  const int x = 220 + (frame % 60) * 200 / 60;
  dc.SetColor(bright);
  dc.FillRect({x, 260, x + 20, 266});
}

void App::WaitForMusic() {
  if (MusicReadyNow() || !sound || !sound->MusicStarting()) return;
  platform::Trace("Start-up: waiting for the soundfont\n");
  SetPaletteFromBitmap(LoadPackBitmap("pal0.bmp"));
  for (int frame = 0; !quit && !MusicReadyNow(); ++frame) {
    pump.PumpPass();
    // Messages that arrive during the wait are thrown away, so they do not pile up for the next
    // stage.
    while (pump.Pop()) {
    }
    if (platform::TerminationSignalReceived()) quit = true;
    sound->WatchStream();  // a stream that never starts is fatal, also while the soundfont loads
    DrawWaitingFrame(frame);
    display->Flip(platform::RetraceWait::kYes);
  }
  // Asked to quit meanwhile: the stage about to be entered still gets a ready engine.
  MusicReadyNow(MusicWait::kYes);
}

void App::ChangeStage(StageId id, Fade fade) {
  if (fade == Fade::kYes) FadeOutScreen();
  if (id > 0 && id < kStageIdCount && id != STAGE_NONE && id != STAGE_OPEN && id != STAGE_QUIT) {
    FinishStartUpSteps();
    // The loading screen waits for the music engine itself, moving; every other stage after
    // the opening has it ready when it is entered.
    if (id != STAGE_PRE_GAME) WaitForMusic();
  }
  // Comes after the waiting above, so the old stage stays entered until the next one can start.
  // Quitting passes through here as well.
  if (current_stage) current_stage->Leave();
  if (id == STAGE_QUIT) {
    quit = true;
    return;
  }
  if (id <= 0 || id >= kStageIdCount || id == STAGE_NONE) return;
  // A stage that this build does not have yet: the main menu stands in for it.
  TamStage* next = stages[id] ? stages[id].get() : stages[STAGE_MAIN_MENU].get();
  if (!next) return;
  platform::Trace("Stage: %s\n", StageName(id));
  next->Enter();
  // Set only once Enter has returned; until then current_stage still points to the stage just
  // left.
  current_stage = next;
}

}  // namespace tam
