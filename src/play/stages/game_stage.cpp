#include "play/stages/game_stage.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "play/ear_ds_play_engine.h"
#include "play/judgement.h"
#include "play/stages/game_colors.h"
#include "select/mascot.h"
#include "shell/app.h"
#include "song/tam_music.h"
#include "sound/ear_ds.h"

namespace tam {
namespace {

constexpr platform::Rect kFullRect{0, 0, platform::kScreenWidth, platform::kScreenHeight};
constexpr platform::Rect kLevelBarRect{0, 0, 640, 458};
constexpr platform::Rect kNoteArea{0, 35, 640, 428};
constexpr std::array<int, 7> kKeyX = {205, 234, 266, 298, 326, 354, 377};
constexpr int kKeyY = 439;
constexpr std::array<int, 7> kKeyDrawOrder = {0, 6, 1, 5, 2, 4, 3};
constexpr std::array<std::pair<int, int>, 8> kEqPositions = {
    {{25, 170}, {20, 191}, {18, 216}, {26, 247}, {45, 278}, {76, 302}, {120, 317}, {166, 311}}};
constexpr std::array<int, 16> kLevelBarX = {171, 443, 148, 466, 125, 489, 102, 512,
                                            79,  535, 56,  558, 33,  581, 10,  604};
constexpr std::array<int, 3> kGaugeY = {68, 84, 100};

int BeamX(int lane) { return 221 + 27 * lane; }

std::string Printf(const char* format, auto... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

GameStage::GameStage(App& app) : TamStage(app) {}
GameStage::~GameStage() = default;

bool GameStage::Create() {
  text_color_ = kTextColor;
  engine_ = std::make_unique<EarDsPlayEngine>(*app_.sound);
  play_ = std::make_unique<PlayState>(*app_.music, *engine_, app_.edition);
  play_->SetMascot(app_.mascot.get());
  return true;
}

void GameStage::Enter() {
  GraphicManager& g = *app_.graphics;
  g.Empty();
  app_.mascot->SetCurrent(app_.settings.mascot);
  app_.mascot->LoadFrames(g, [this](const std::string& name) { return app_.LoadPackBitmap(name); });

  const platform::Bitmap palette = app_.LoadPackBitmap(Printf("pal%d.bmp", int{app_.settings.mascot}));
  app_.display->SetPalette(palette.palette);
  app_.display->RealizePalette(platform::RetraceWait::kNo);

  for (int i = 0; i < 7; ++i) {
    key_pressed_[i] = g.AddTransparent(app_.LoadPackBitmap(Printf("Key_o%d.bmp", i)), 10);
    key_released_[i] = g.AddTransparent(app_.LoadPackBitmap(Printf("Key_n%d.bmp", i)), 10);
  }
  for (int i = 0; i < 5; ++i) beams_[i] = g.AddOpaque(app_.LoadPackBitmap(Printf("BAR%d.bmp", i)));
  for (int i = 0; i < 14; ++i) instruments_[i] = g.AddTransparent(app_.LoadPackBitmap(Printf("Inst%d.bmp", i)), 236);
  gauge_ = g.AddOpaque(app_.LoadPackBitmap("game_graph.bmp"));
  gauge_half_ = g.AddTransparent(app_.LoadPackBitmap("game_graph2.bmp"), 236);
  for (int i = 0; i < 8; ++i) eq_[i] = g.AddOpaque(app_.LoadPackBitmap(Printf("Eq_level%d.bmp", i)));
  for (int i = 0; i < 3; ++i) accompaniment_[i] = g.AddOpaque(app_.LoadPackBitmap(Printf("Fun_aa%d.bmp", i)));
  for (int i = 0; i < 2; ++i) hidden_[i] = g.AddOpaque(app_.LoadPackBitmap(Printf("Fun_ab%d.bmp", i)));
  panel_ = g.AddOpaque(app_.LoadPackBitmap("Fun_ac0.bmp"));
  panel_speed_ = g.AddOpaque(app_.LoadPackBitmap("Fun_ad0.bmp"));
  BuildBackground();
  BuildColourSprites();

  CTamMusic& music = *app_.music;
  meter_level_ = 0;
  song_end_ = static_cast<uint32_t>(music.length) * 1000u;
  peak_.fill(0);
  peak_time_.fill(0);
  progress_ = {};
  ApplyVolume();
  UpdateTimeDisplay();
  music.tempo = 120;
  UpdateTempoDisplay();
  time_text_.clear();

  BeginFadeIn();
  app_.sound->SetSongTempo(120);
  app_.sound->Play();
  play_->EnterGame();
  auto_next_ = 0;
  auto_release_.fill(-1);
  last_time_update_ = 0;
  TamStage::Enter();
}

void GameStage::BuildBackground() {
  platform::Bitmap background = app_.LoadPackBitmap("bggame.bmp");
  platform::Surface& scratch = *app_.memory_dc;
  app_.MakeMemoryContextCurrent(true);
  scratch.SetColor(1);
  scratch.FillRect(kFullRect);
  const platform::Palette& shown = app_.display->GetPalette();
  auto rgb = [](const platform::PaletteEntry& e) {
    return uint32_t{e.red} | (uint32_t{e.green} << 8) | (uint32_t{e.blue} << 16);
  };
  TextFont& title_font = *app_.large_font;
  title_font.BeginText();
  title_font.SetTextClip({433, 18, 615, 68});
  title_font.PrintText(434, 19, rgb(shown[0]), "%s", app_.music->title.c_str());
  title_font.PrintText(433, 18, rgb(background.palette[255]), "%s", app_.music->title.c_str());
  title_font.EndText();
  for (int y = 18; y < 50; ++y)
    for (int x = 433; x < 615; ++x)
      if (scratch.At(x, y) != 1) background.Row(y)[x] = scratch.At(x, y);

  scratch.SetClip(kFullRect);
  scratch.PutBitmap(background, 0, 0);
  app_.UseKitFont(KitFontId::kEngOnly8);
  scratch.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kTop);
  scratch.SetColor(static_cast<uint8_t>(text_color_));
  scratch.DrawText(515, 310, app_.mascot->Name(app_.mascot->Current()));
  scratch.SetColor(kPlayerNameColour);
  scratch.DrawText(526, 233, app_.settings.user_id);
  const platform::Bitmap balloon = app_.LoadPackBitmap("balloon.bmp");
  platform::Bitmap section = balloon;
  section.width = std::min(155, balloon.width);
  section.height = std::min(93, balloon.height);
  section.pixels.resize(static_cast<size_t>(section.width) * section.height);
  for (int y = 0; y < section.height; ++y)
    std::copy_n(balloon.Row(y), section.width, section.Row(y));
  scratch.PutBitmapTransparent(section, 442, 139, 236);
  background_ = app_.graphics->AddOpaque(scratch.CopyArea(kFullRect, background.palette));
  app_.MakeMemoryContextCurrent(false);
}

void GameStage::BuildColourSprites() {
  platform::Surface& scratch = *app_.memory_dc;
  const platform::Palette& palette = app_.display->GetPalette();
  auto make = [&](int width, int height, auto fill) {
    scratch.SetClip(kFullRect);
    fill();
    return app_.graphics->AddOpaque(scratch.CopyArea({0, 0, width, height}, palette));
  };
  for (size_t i = 0; i < kNoteColours.size(); ++i) {
    const NoteColour c = kNoteColours[i];
    level_bars_[i] = make(17, 110, [&] {
      scratch.SetColor(255);
      scratch.FillRect({0, 0, 17, 110});
      scratch.SetColor(c.c0);
      scratch.FillRect({1, 1, 16, 110});
    });
    auto note_fill = [&](int height) {
      scratch.SetColor(c.c2);
      scratch.FillRect({0, 0, 24, height});
      scratch.SetColor(c.c1);
      scratch.FillRect({1, 0, 23, height});
      scratch.SetColor(c.c0);
      scratch.FillRect({2, 0, 22, height});
    };
    notes_[i] = make(24, 5, [&] { note_fill(5); });
    hold_bodies_[i] = make(24, 410, [&] { note_fill(410); });
  }
}

void GameStage::UpdateTimeDisplay() {
  const CTamMusic& music = *app_.music;
  const int32_t elapsed = elapsed_;
  const int length = std::max(1, music.length);
  progress_ = GaugeFor((elapsed * 22 / 1000) / length);
  last_time_update_ = static_cast<uint32_t>(elapsed);
  time_text_ = Printf("%d:%02d / %s", elapsed / 60000, (elapsed / 1000) % 60, music.length_text.c_str());
}

void GameStage::UpdateTempoDisplay() {
  const int tempo = app_.music->tempo;
  tempo_gauge_ = GaugeFor(tempo * 22 / 255);
  tempo_text_ = Printf("Tempo %d", tempo);
}

void GameStage::ApplyVolume() {
  TamStage::ApplyVolume();
  volume_gauge_ = GaugeFor((app_.sound ? app_.sound->Volume() : 100) * 22 / 100);
}

void GameStage::DrainMusicReports(const PlayState::FrameLock&) {
  CTamMusic& music = *app_.music;
  app_.sound->DrainMusicReports([&](const MusicReport& report) {
    if (report.kind == MusicReport::Kind::kTempo) {
      music.tempo = static_cast<int16_t>(report.tempo);
      music.last_tempo_change = report.song_clock;
      UpdateTempoDisplay();
    } else {
      music.SetChannelProgram(static_cast<uint8_t>(report.program), report.channel);
    }
  });
}

StageId GameStage::Frame() {
  UpdateElapsed();
  if (app_.autoplay) AutoPress();
  {
    auto lock = play_->LockFrame();
    play_->RunFrame(lock, app_.keys, app_.timer.Read());
    DrainMusicReports(lock);
    highest_level_ = play_->HighestLevel(lock);
    Draw();
  }
  if (static_cast<uint32_t>(elapsed_) - last_time_update_ > 1000) UpdateTimeDisplay();
  if (static_cast<uint32_t>(elapsed_) > song_end_) return app_.music->mix_mode ? STAGE_POST : STAGE_SELECT;
  return STAGE_STAY;
}

void GameStage::AutoPress() {
  const CTamMusic& music = *app_.music;
  const SongTrack& track = *music.human_track;
  // The clock of this frame is read next; a note is pressed in the first frame that reaches it.
  const int32_t clock = app_.sound->SongClock();
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const auto l = static_cast<size_t>(lane);
    if (auto_release_[l] >= 0 && clock >= auto_release_[l]) {
      app_.keys.Set(static_cast<int>(app_.settings.lane_keys[l]), false);
      auto_release_[l] = -1;
    }
  }
  while (auto_next_ < track.events.size() && static_cast<int32_t>(track.events[auto_next_].start) <= clock) {
    const SongEvent& e = track.events[auto_next_++];
    if (music.mix_mode && !e.player_note) continue;
    const auto l = static_cast<size_t>(e.lane & 7) % kLaneCount;
    app_.keys.Set(static_cast<int>(app_.settings.lane_keys[l]), true);
    auto_release_[l] = static_cast<int32_t>(e.start + (e.hold ? e.length : 1));
  }
}

int GameStage::CurrentLaneCode() const {
  const SongTrack& track = *app_.music->human_track;
  if (track.events.empty()) return 0;
  const size_t index = std::min<size_t>(track.cursor, track.events.size() - 1);
  return track.events[index].lane_code & 15;
}

int GameStage::CurrentPartSlot() const { return CurrentLaneCode(); }

void GameStage::Draw() {
  platform::Surface& dc = app_.Dc();
  StepFadeIn(1000, 20);
  DrawNoteField();
  DrawGauges();
  DrawTexts();
  app_.mascot->Animate(*app_.graphics, app_.music->song_clock);
  if (show_judgement_) DrawJudgement();
  const int slot = CurrentPartSlot();
  app_.graphics->DrawSprite(instruments_[static_cast<size_t>(app_.music->tracks[static_cast<size_t>(slot)].instrument_class % 14)], 474, 223);
  DrawMeters();
  dc.SetClip(kFullRect);
  app_.display->Flip(platform::RetraceWait::kYes);
}

void GameStage::DrawNoteField() {
  GraphicManager& g = *app_.graphics;
  platform::Surface& dc = app_.Dc();
  const CTamMusic& music = *app_.music;
  const SongTrack& track = *music.human_track;
  g.DrawSprite(background_, 0, 0);
  const int accompaniment = music.silence_others ? 2 : (music.soften_accompaniment ? 1 : 0);
  g.DrawSprite(accompaniment_[static_cast<size_t>(accompaniment)], 0, 17);
  g.DrawSprite(hidden_[track.hidden_distance ? 0 : 1], 0, 50);
  g.DrawSprite(panel_, 0, 83);
  g.DrawSprite(panel_speed_, 0, 116);
  app_.UseKitFont(KitFontId::kEngOnly8);
  dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kTop);
  dc.SetColor(kSpeedDigitColour);
  dc.DrawText(43, 132, std::to_string(13 - app_.settings.speed));
  DrawKeys();

  const int speed = std::max<int>(1, app_.settings.speed);
  auto draw = [&](const std::vector<NoteSprite>& sprites) {
    for (const NoteSprite& s : sprites) {
      dc.SetClip(s.clip);
      const auto& set = s.kind == NoteSprite::Kind::kNote ? notes_ : hold_bodies_;
      g.DrawSprite(set[static_cast<size_t>(s.lane_code & 15)], s.x, s.y);
    }
  };
  LayOutComingNotes(track, music.song_clock, speed, kGameFieldLayout, layout_);
  draw(layout_);
  dc.SetClip(kFullRect);
  LayOutPassedNotes(track, music.song_clock, speed, kGameFieldLayout, layout_);
  draw(layout_);
  dc.SetClip(kFullRect);
}

void GameStage::DrawKeys() {
  GraphicManager& g = *app_.graphics;
  platform::Surface& dc = app_.Dc();
  const SongTrack& track = *app_.music->human_track;
  const uint32_t now = app_.timer.Read();
  for (int lane : kKeyDrawOrder) {
    const auto l = static_cast<size_t>(lane);
    const bool held = track.key_down[l] != 0;
    const uint32_t d = now - (held ? track.key_down_time[l] : track.key_up_time[l]);
    if (held) {
      g.DrawSprite(key_pressed_[l], kKeyX[l], kKeyY);
      if (d < 65536) {
        dc.SetClip(kNoteArea);
        g.DrawSprite(beams_[4 - d / 16384], BeamX(lane), 428 - static_cast<int>(d / 1024));
        dc.SetClip(kFullRect);
      } else {
        g.DrawSprite(beams_[0], BeamX(lane), 138);
      }
    } else {
      g.DrawSprite(key_released_[l], kKeyX[l], kKeyY);
      if (d < 262144) {
        dc.SetClip(kNoteArea);
        g.DrawSprite(beams_[d / 65536], BeamX(lane), 138 + static_cast<int>(d / 4096));
        dc.SetClip(kFullRect);
      }
    }
  }
}

void GameStage::DrawGauges() {
  platform::Surface& dc = app_.Dc();
  const Gauge gauges[3] = {progress_, tempo_gauge_, volume_gauge_};
  for (int i = 0; i < 3; ++i) {
    dc.SetClip({0, 0, gauges[i].edge, 480});
    app_.graphics->DrawSprite(gauge_, 501, kGaugeY[static_cast<size_t>(i)]);
    dc.SetClip(kFullRect);
    if (gauges[i].half_step) app_.graphics->DrawSprite(gauge_half_, gauges[i].edge - 9, kGaugeY[static_cast<size_t>(i)]);
  }
}

void GameStage::DrawTexts() {
  platform::Surface& dc = app_.Dc();
  const CTamMusic& music = *app_.music;
  app_.UseKitFont(KitFontId::kEngOnly20);
  dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kTop);
  const bool flicker = music.song_clock - music.last_tempo_change < 1300;
  dc.SetColor(flicker ? static_cast<uint8_t>(platform::RandomBelow(255)) : static_cast<uint8_t>(text_color_));
  dc.DrawText(520, 159, tempo_text_);
  const int code = CurrentLaneCode();
  const SongTrack& part = music.tracks[static_cast<size_t>(code)];
  dc.SetColor(kNoteColours[static_cast<size_t>(code)].c0);
  dc.DrawText(520, 177, Printf("%d %s", code + 1, music.Instruments().Name(part.instrument_index).c_str()));
  dc.SetColor(static_cast<uint8_t>(text_color_));
  dc.DrawText(520, 195, time_text_);
}

void GameStage::DrawJudgement() {
  platform::Surface& dc = app_.Dc();
  const SongTrack& track = *app_.music->human_track;
  const int32_t clock = app_.music->song_clock;
  const int32_t d = clock - track.last_judgement_time;
  if (d >= 0 && d < 1000) {
    const size_t step = static_cast<size_t>(d / 128);
    app_.UseKitFont(KitFontId::kEngOnly40);
    dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kTop);
    if (track.points.Get() > app_.edition.hit_threshold) {
      const std::string combo = std::to_string(track.combo.Get());
      dc.SetColor(kShadowColour);
      dc.DrawText(321, 271 - d / 64, combo);
      dc.SetColor(kJudgementFades[2][step]);
      dc.DrawText(320, 270 - d / 64, combo);
    }
    const std::string text(JudgementName(track.last_judgement_kind, track.hit_text));
    dc.SetColor(kShadowColour);
    dc.DrawText(321, 301, text);
    dc.SetColor(kJudgementFades[static_cast<size_t>(track.last_judgement_kind)][step]);
    dc.DrawText(320, 300, text);
  }
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const int32_t dl = clock - track.hit_time[static_cast<size_t>(lane)];
    if (dl < 0 || dl >= 400) continue;
    const int h = dl / 8;
    const bool clean = track.clean_flag[static_cast<size_t>(lane)] != 0;
    dc.SetColor(kJudgementFades[clean ? 1 : 0][static_cast<size_t>(dl / 64)]);
    dc.SetPenSize(10 - dl / 64, 10 - dl / 64);
    const int cx = 234 + 27 * lane;
    dc.FrameRect({cx - h, 434 - h, cx + h + 1, 434 + h + 1});
  }
  dc.SetPenSize(1, 1);
  const int32_t db = clock - track.last_bonus_time;
  if (db >= 0 && db < 1000) {
    app_.UseKitFont(KitFontId::kEngOnly20);
    dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kBottom);
    dc.SetColor(static_cast<uint8_t>(text_color_));
    dc.DrawText(234 + 27 * track.bonus_lane, 433, "+" + std::to_string(track.bonus.Get()));
  }
}

void GameStage::DrawMeters() {
  GraphicManager& g = *app_.graphics;
  platform::Surface& dc = app_.Dc();
  if (highest_level_ > meter_level_) meter_level_ = highest_level_;
  else if (highest_level_ < meter_level_) meter_level_ = static_cast<int16_t>(std::max(0, meter_level_ - 4));
  for (int i = 0; i < meter_level_ / 15 && i < 8; ++i)
    g.DrawSprite(eq_[static_cast<size_t>(i)], kEqPositions[static_cast<size_t>(i)].first, kEqPositions[static_cast<size_t>(i)].second);
  if (!show_level_bars_) return;
  const CTamMusic& music = *app_.music;
  const int32_t clock = music.song_clock;
  dc.SetClip(kLevelBarRect);
  for (int k = 0; k <= music.part_count - 2 && k < 16; ++k) {
    const auto i = static_cast<size_t>(k);
    int32_t shown = std::max<int32_t>(0, peak_[i] - (clock - peak_time_[i]) / 4);
    const int32_t level = music.tracks[i].peak_velocity;
    if (level >= shown) {
      peak_[i] = level;
      peak_time_[i] = clock;
      shown = level;
    }
    const int height = shown * 4 / 5;
    g.DrawSprite(level_bars_[i], kLevelBarX[i] + 1, 458 - height);
  }
  dc.SetClip(kFullRect);
  for (int k = 0; k <= music.part_count - 2 && k < 16; ++k)
    g.DrawSprite(instruments_[static_cast<size_t>(music.tracks[static_cast<size_t>(k)].instrument_class % 14)], kLevelBarX[static_cast<size_t>(k)], 452);
}

void GameStage::CycleAccompaniment() {
  CTamMusic& music = *app_.music;
  if (music.silence_others) {
    music.silence_others = 0;
    music.soften_accompaniment = 1;
    music.SilenceOtherParts(false);
  } else if (music.soften_accompaniment) {
    music.soften_accompaniment = 0;
  } else {
    music.silence_others = 1;
    music.soften_accompaniment = 0;
    music.SilenceOtherParts(true);
  }
}

StageId GameStage::OnKeyDown(uint32_t message) {
  CTamMusic& music = *app_.music;
  switch (message) {
    case 0x011B:
    case 0x5800: return music.mix_mode ? STAGE_POST : STAGE_SELECT;
    case 0x3B00:
    case 0x4F00: return STAGE_SELECT;
    case 0x3C00: {
      auto lock = play_->LockFrame();
      CycleAccompaniment();
      return STAGE_STAY;
    }
    case 0x3D00: {
      auto lock = play_->LockFrame();
      int16_t& hidden = music.human_track->hidden_distance;
      hidden = hidden == kHiddenDistance ? 0 : kHiddenDistance;
      return STAGE_STAY;
    }
    case 0x3F00: show_judgement_ = !show_judgement_; return STAGE_STAY;
    case 0x4000: show_level_bars_ = !show_level_bars_; return STAGE_STAY;
    case 0x4800: music.SpeedDown(); return STAGE_STAY;
    case 0x5000: music.SpeedUp(); return STAGE_STAY;
    case 0x4B00: app_.sound->ChangeVolume(-5); return STAGE_STAY;
    case 0x4D00: app_.sound->ChangeVolume(+5); return STAGE_STAY;
    default: return STAGE_STAY;
  }
}

void GameStage::Leave() {
  play_->LeaveGame();
  app_.sound->SendTempo(120);
  app_.sound->Stop();
  TamStage::Leave();
}

void GameStage::OnPadKeyDown(int key) { play_->OnPadKeyDown(key, 15); }
void GameStage::OnPadKeyUp(int key) { play_->OnPadKeyUp(key); }
void GameStage::ClearLaneKeys() { play_->ClearLaneKeys(); }

}  // namespace tam
