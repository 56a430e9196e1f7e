#include "stages/pre_game_stage.h"

#include <cstdio>

#include "device/port_keyboard.h"
#include "platform/trace.h"
#include "platform/utf8_text.h"
#include "shell/app.h"
#include "shell/fatal.h"
#include "song/bms_entry.h"
#include "song/song_entry.h"
#include "song/tam_music.h"

namespace tam {

bool PreGameStage::Create() {
  text_color_ = kTextColor;
  return true;
}

int PreGameStage::TitleWidth(size_t length) {
  // An empty title gets the widest cells rather than a division by zero.
  if (length == 0) return 20;
  const int width = static_cast<int>(400 / length);
  if (width >= 20) return 20;
  if (width <= 12) return 12;
  return width;
}

bool PreGameStage::IsScriptSong() const { return app_.music->song_kind == SongKind::kBms; }

void PreGameStage::Enter() {
  CTamMusic& music = *app_.music;
  status_ = "Now Loading. Please wait...";
  char tune[64];
  if (IsScriptSong() || !music.song_entry)
    std::snprintf(tune, sizeof tune, "Common/wav/pre_bgm.wav");
  else
    std::snprintf(tune, sizeof tune, "Common/wav/pre_bgm_%02d.wav", int{music.song_entry->genre_index});
  bgm_.Load(ProgramFile(tune), false, true);
  bgm_.Play();
  refused_ = false;
  decoding_ = false;
  next_ = STAGE_STAY;
  // A song started at once (--play) may come before the music engine has its soundfont: the
  // screen comes up and moves, and the song loads when the engine is ready.
  waiting_for_music_ = !app_.MusicReadyNow();
  if (!waiting_for_music_) LoadSongInfo();

  TamStage::Enter();
  app_.graphics->Empty();
  platform::Bitmap background = app_.LoadPackBitmap("bgpre.bmp");
  const platform::Palette palette = background.palette;
  background_ = app_.graphics->AddOpaque(std::move(background));
  app_.display->SetPalette(palette);
  app_.display->RealizePalette(platform::RetraceWait::kNo);
  white_ = platform::NearestPaletteIndex(palette, 255, 255, 255);
  black_ = platform::NearestPaletteIndex(palette, 0, 0, 0);

  if (waiting_for_music_) title_font_.reset();  // no title until the song is read
  else MakeTitleFont();
  entered_ = kFading;
  BeginFadeIn();
}

void PreGameStage::LoadSongInfo() {
  CTamMusic& music = *app_.music;
  if (IsScriptSong()) {
    if (!music.LoadBmsInfo()) Refuse(music.LoadFault());
  } else {
    if (!music.LoadSong())
      Refuse(music.LoadFault());
    else if (music.part_count == 0)
      Refuse("it holds no parts");
  }
}

void PreGameStage::MakeTitleFont() {
  auto target = [this]() -> platform::Surface& { return app_.Dc(); };
  auto shown = [this]() -> const platform::Palette& { return app_.display->GetPalette(); };
  title_font_ = std::make_unique<TextFont>(target, shown);
  // Each character gets a cell, whatever its bytes in UTF-8.
  title_font_->MakeFontSized("Verdana Bold", TitleWidth(platform::CountCharacters(app_.music->title)), 50, 700);
}

bool PreGameStage::WaitForMusic() {
  if (!waiting_for_music_) return false;
  if (!app_.MusicReadyNow()) {
    // The dots count the quarter seconds: the screen moves while the soundfont loads.
    UpdateElapsed();
    status_ = "Now Loading. Please wait" + std::string(static_cast<size_t>(1 + (elapsed_ / 250) % 3), '.');
    return true;
  }
  waiting_for_music_ = false;
  status_ = "Now Loading. Please wait...";
  LoadSongInfo();
  MakeTitleFont();
  return false;
}

void PreGameStage::Draw() {
  if (fading_in_) {
    StepFadeIn(2000, 5);
    if (!fading_in_) entered_ = kReady;
  }
  platform::Surface& dc = app_.Dc();
  app_.graphics->DrawSprite(background_, 0, 0);
  app_.UseKitFont(KitFontId::kEngOnly20);
  dc.SetTextJustify(platform::HorizontalJustify::kRight, platform::VerticalJustify::kBottom);
  dc.SetColor(black_);
  dc.DrawText(626, 476, status_);
  dc.SetColor(white_);
  dc.DrawText(625, 475, status_);
  if (app_.music->IsPracticePlay()) {
    // A practice play: the speed it starts at, which F7 and F8 change here already; under the
    // title's board.
    dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kTop);
    practice_text_ = PracticeLine(app_.music->practice.speed_percent);
    dc.SetColor(black_);
    dc.DrawText(321, 281, practice_text_);
    dc.SetColor(white_);
    dc.DrawText(320, 280, practice_text_);
  }
  const platform::Palette& palette = app_.display->GetPalette();
  auto rgb = [&](uint8_t index) {
    const platform::PaletteEntry& e = palette[index];
    return uint32_t{e.red} | (uint32_t{e.green} << 8) | (uint32_t{e.blue} << 16);
  };
  const std::string& genre = app_.music->genre;
  app_.large_font->BeginText();
  app_.large_font->SetTextAlignment(kTextAlignLeft);
  app_.large_font->PrintFitted(12, 7, rgb(black_), genre, kGenreWidth);
  genre_shown_ = app_.large_font->PrintFitted(10, 5, rgb(white_), genre, kGenreWidth);
  app_.large_font->EndText();
  if (title_font_) {
    const std::string& title = app_.music->title;
    title_font_->BeginText();
    title_font_->SetTextAlignment(kTextAlignCenter);
    title_font_->PrintFitted(320, 190, rgb(black_), title, kTitleBoxWidth);
    title_shown_ = title_font_->PrintFitted(318, 189, rgb(white_), title, kTitleBoxWidth);
    title_font_->EndText();
  }
  app_.display->Flip(platform::RetraceWait::kYes);
}

void PreGameStage::Refuse(const std::string& fault) {
  refused_ = true;
  if (IsScriptSong()) {
    const BmsEntry* chart = app_.music->bms_entry;
    platform::Trace("Cannot play %s: %s\n", chart ? chart->path.c_str() : "", fault.c_str());
    return;
  }
  SongEntry* entry = app_.music->song_entry;
  const std::string path = entry ? entry->path : std::string();
  platform::Trace("Cannot play %s: %s\n", path.c_str(), fault.c_str());
  if (!entry) return;
  entry->fault = fault;
  if (entry == app_.command_line_song.get()) ShowAlert("Cannot play " + path + ": " + fault);
}

StageId PreGameStage::Frame() {
  if (WaitForMusic()) {
    Draw();
    return STAGE_STAY;
  }
  if (refused_) return Leaving(STAGE_SELECT);
  Draw();
  if (entered_ == kReady && IsScriptSong()) {
    // The second step of a script song runs over many frames: the key sounds are decoded on
    // worker threads while the screen keeps drawing and the keys keep working.
    CTamMusic& music = *app_.music;
    if (!decoding_) {
      if (!music.StartBMXData()) {
        Refuse("there is no sound device for its key sounds");
        return Leaving(STAGE_SELECT);
      }
      decoding_ = true;
    }
    const bool done = music.ContinueBMXData(kDecodeBudget);
    char text[64];
    std::snprintf(text, sizeof text, "Loading key sounds %d / %d", music.key_sounds.Done(),
                  music.key_sounds.Total());
    status_ = text;
    if (done) {
      decoding_ = false;
      entered_ = kLoaded;
    }
  } else if (entered_ == kReady) {
    if (!app_.music->OpenSongMidi()) {
      Refuse(app_.music->LoadFault());
      return Leaving(STAGE_SELECT);
    }
    if (app_.music->song_entry) app_.music->song_entry->fault.clear();
    entered_ = kLoaded;
  } else if (entered_ == kLoaded) {
    status_ = "Load Complete. Press Any Key";
    entered_ = kWaiting;
  }
  return STAGE_STAY;
}

StageId PreGameStage::Leaving(StageId next) {
  next_ = next;
  return next;
}

std::string PreGameStage::PracticeLine(int speed_percent) {
  return "PRACTICE  " + std::to_string(speed_percent) + " %   F7 / F8: SPEED";
}

StageId PreGameStage::OnKeyDown(uint32_t message) {
  if (message == 0x011B) return Leaving(STAGE_SELECT);
  CTamMusic& music = *app_.music;
  if (music.IsPracticePlay() && (message == 0x4100 || message == 0x4200)) {
    music.practice.speed_percent = StepPracticeSpeed(music.practice.speed_percent, message == 0x4100 ? -1 : +1);
    return STAGE_STAY;
  }
  if (entered_ != kWaiting) return STAGE_STAY;
  if (IsScriptSong()) return Leaving(STAGE_GAME_BMX);
  // The arrow keys start a song on the skin screen, any other key on the game screen (a
  // practice play always: its board is the game screen's).
  const bool arrow = message == 0x4800 || message == 0x5000 || message == 0x4B00 || message == 0x4D00;
  return Leaving(arrow && !music.IsPracticePlay() ? STAGE_GAME_SKIN : STAGE_GAME);
}

StageId PreGameStage::OnMouseDown(const platform::InputEvent&) {
  if (entered_ != kWaiting) return STAGE_STAY;
  return Leaving(IsScriptSong() ? STAGE_GAME_BMX : STAGE_GAME);
}

void PreGameStage::Leave() {
  title_font_.reset();
  // Key sounds stay loaded for the game stage that plays them; going back to the select screen
  // (or leaving before the load finished) stops the workers and gives every sound back.
  decoding_ = false;
  if (IsScriptSong() && (entered_ != kWaiting || next_ == STAGE_SELECT)) app_.music->UnloadBMXData();
  if (app_.pad && app_.pad->IsPresent() == 1) app_.pad->SetDirectMode(true);
  TamStage::Leave();
}

}  // namespace tam
