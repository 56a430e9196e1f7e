#include "shell/app.h"

#include "song/bms_entry.h"

#include <cstring>

#include "device/port_keyboard.h"
#include "platform/bmp_file.h"
#include "shell/fatal.h"
#include "shell/tam_stage.h"
#include "select/mascot.h"
#include "settings/settings_store.h"
#include "song/bms/key_sound_library.h"
#include "song/tam_music.h"
#include "sound/ear_ds.h"

namespace tam {

App::App(const Edition& edition_in, platform::Clock& clock_in)
    : edition(edition_in), clock(clock_in), timer(clock_in), pump(keys), temp(edition_in.program_name) {}

App::~App() = default;

platform::Surface& App::Dc() {
  if (memory_current_ && memory_dc) return *memory_dc;
  return display->BackPage();
}

void App::UseKitFont(KitFontId id) {
  const auto& font = kit_fonts[static_cast<size_t>(id)];
  if (font) Dc().UseFont(&*font);
}

void App::SetPaletteFromBitmap(const platform::Bitmap& bitmap) {
  display->SetPalette(bitmap.palette);
  display->RealizePalette(platform::RetraceWait::kNo);
}

platform::Bitmap App::LoadPackBitmap(const std::string& name) {
  std::optional<platform::Bitmap> bitmap;
  if (pack && ExtractPackMember(name)) bitmap = platform::ReadBmpFile(pack->TempPath());
  if (!bitmap) FatalError("Missing Bitmap " + name);
  return std::move(*bitmap);
}

FILE* App::OpenPackFile(const std::string& name) {
  if (!pack) return std::tmpfile();
  FILE* stream = pack->OpenMemberStream(name);
  if (pack->LastWriteError() != 0) {
    if (stream) std::fclose(stream);
    EndWithUnwritableTempFiles(pack->LastWriteError());
  }
  return stream;
}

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
  if (!sound || !sound->Device() || !sound->Device()->IsOffline()) return;
  platform::AudioDevice& device = *sound->Device();
  const uint64_t due = (clock.NowMicros() - offline_audio_start) * static_cast<uint64_t>(device.Rate()) / 1'000'000u;
  const uint64_t done = device.FramesRendered();
  if (due <= done) return;
  // In whole periods, as a real stream would call back.
  const uint64_t period = static_cast<uint64_t>(device.PeriodFrames());
  const uint64_t frames = (due - done + period - 1) / period * period;
  offline_scratch_.resize(static_cast<size_t>(frames) * 2);
  device.Pull(offline_scratch_);
}

void App::WaitSince(uint32_t since, uint32_t micros) {
  for (;;) {
    const uint32_t passed = timer.Read() - since;
    if (passed > micros) return;
    clock.Sleep(micros - passed + 1);
  }
}

void App::FadeOutScreen() {
  const platform::Palette copy = display->GetPalette();
  int level = 255;
  uint32_t mark = timer.Read();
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
  dc.FillRect({0, 0, platform::kScreenWidth, platform::kScreenHeight});
  display->Flip(platform::RetraceWait::kYes);
}

void App::ChangeStage(StageId id, Fade fade) {
  if (fade == Fade::kYes) FadeOutScreen();
  if (current_stage) current_stage->Leave();
  if (id == STAGE_QUIT) {
    quit = true;
    return;
  }
  if (id <= 0 || id >= kStageIdCount || id == STAGE_NONE) return;
  // A stage that this build does not have yet: the main menu stands in for it.
  TamStage* next = stages[id] ? stages[id].get() : stages[STAGE_MAIN_MENU].get();
  if (!next) return;
  next->Enter();
  current_stage = next;
}

}  // namespace tam
