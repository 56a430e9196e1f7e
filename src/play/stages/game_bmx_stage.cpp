#include "play/stages/game_bmx_stage.h"

#include <algorithm>
#include <cstdio>

#include "device/port_keyboard.h"
#include "play/bmx_play.h"
#include "play/ear_ds_play_engine.h"
#include "play/judgement.h"
#include "play/lane_keys.h"
#include "play/stages/game_colors.h"
#include "platform/clock.h"
#include "platform/palette.h"
#include "select/mascot.h"
#include "shell/app.h"
#include "song/bms/bms_channels.h"
#include "song/bms/key_sound_library.h"
#include "song/key_sound_slots.h"
#include "song/tam_music.h"
#include "sound/ear_ds.h"
#include "sound/wave_sound.h"

namespace tam {
namespace {

constexpr platform::Rect kFullRect{0, 0, platform::kScreenWidth, platform::kScreenHeight};
// The song ends this many ticks (a beat) after the chart's last event or long note's end.
constexpr int32_t kEndAfterLastEvent = 768;
// A Be-Music Script press shows its combo only above 12 points, in every edition.
constexpr int kComboShownAbove = 12;

// The song object keeps its tempo in 16 signed bits: the chart's whole tempo, within them (the
// stage itself plays and shows the exact one).
int16_t SongObjectTempo(double bpm) { return static_cast<int16_t>(std::min(bms::RoundTempo(bpm), 32767)); }

// Formats into 128 bytes; longer text is cut to 127 characters, so it suits only short names and
// numbers.
std::string Printf(const char* format, auto... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// Where "AUTO SCRATCH" stands: on the panel left of the note field.
constexpr int kAutoScratchX = 98, kAutoScratchY = 380;
// The transparent key of the long-note bodies (never a colour of art).
constexpr uint8_t kBodyTransparent = 10;

// The one colour of a lane's note: lane 0 red, lane 6 green, other even lanes blue, odd white
// (indexes of the character palettes).
uint8_t BmxNoteColour(int lane) {
  if (lane == 0) return 22;
  if (lane == 6) return 78;
  return lane % 2 == 0 ? 141 : 255;
}

}  // namespace

GameBmxStage::GameBmxStage(App& app) : TamStage(app), screen_(app), practice_bar_(app) {}
GameBmxStage::~GameBmxStage() = default;

bool GameBmxStage::Create() {
  text_color_ = kTextColor;
  engine_ = std::make_unique<EarDsPlayEngine>(*app_.sound);
  return true;
}

int GameBmxStage::Tempo() const { return bms::RoundTempo(tempo_); }

void GameBmxStage::Enter() {
  GraphicManager& g = *app_.graphics;
  g.Empty();
  const platform::Bitmap palette = app_.LoadPackBitmap(Printf("pal%d.bmp", int{app_.settings.mascot}));
  app_.display->SetPalette(palette.palette);
  app_.display->RealizePalette(platform::RetraceWait::kNo);
  screen_.Load(GameScreen::TitleColours::kNearestBlackAndWhite, text_color_);
  practice_bar_.Load(PracticeBar::Pictures::kYes);
  BuildNoteSprites();
  app_.mascot->SetCurrent(app_.settings.mascot);
  app_.mascot->LoadFrames(g, [this](const std::string& name) { return app_.LoadPackBitmap(name); });

  std::unique_lock lock(mutex_);
  CTamMusic& music = *app_.music;
  const KeySoundLibrary& library = *app_.key_sound_library;
  cursor_ = 0;
  heard_cursor_ = 0;
  miss_cursor_ = 0;
  // A first note due too soon after the screen is shown: the clock starts that much before 0, so
  // the background sounds, the tempo events and the notes wait together.
  lead_in_ = ComputeLeadIn(ChartOpening(library), FallTicks(kGameFieldLayout, app_.settings.speed));
  StartClock();
  practice_ = music.IsPracticePlay();
  speed_percent_ = StepPracticeSpeed(music.practice.speed_percent, 0);
  bars_ = BarMap::OfMeasureStarts(library.MeasureStarts());
  loop_.Clear();
  pause_ = PlayPause();
  pass_ = {1, 0, 0};
  last_pass_.reset();
  hit_.assign(static_cast<size_t>(library.EventCount()), 0);
  jumps_ = 0;
  // The chart's time runs at the practice speed from its lead-in on; its sounds keep their pitch.
  if (practice_) chart_clock_.SetShare(app_.sound->StreamMicros(), SpeedShare());
  tempo_ = library.Tempos().StartBpm();
  music.tempo = SongObjectTempo(tempo_);
  app_.sound->SendTempo(tempo_);
  last_tempo_change_ = clock_;
  music.last_tempo_change = clock_;

  music.SetHumanPlayer(0);
  SongTrack& human = *music.human_track;
  ResetTrack(human);
  ComputeMaxScore(human, SongKind::kBms, CountBmxNotes(library));
  human.hidden_distance = 0;

  song_end_ = BmxChartEnd(library) + kEndAfterLastEvent;
  mode_ = kFull;
  key_sound_volume_ = app_.sound->Volume();
  lane_velocity_.fill(0);
  auto_presser_.Reset();
  layout_.clear();

  UpdateTempoDisplay();
  UpdateProgressDisplay();
  shown_ = TakeShown();
  BeginFadeIn();
  game_current_ = true;
  lock.unlock();  // ApplyVolume takes it
  TamStage::Enter();  // the elapsed time and ApplyVolume
}

void GameBmxStage::BuildNoteSprites() {
  platform::Surface& scratch = *app_.memory_dc;
  const platform::Palette& palette = app_.display->GetPalette();
  app_.MakeMemoryContextCurrent(true);
  for (int lane = 0; lane < kLaneCount; ++lane) {
    scratch.SetClip(kFullRect);
    scratch.SetColor(BmxNoteColour(lane));
    scratch.FillRect({0, 0, 24, 5});
    notes_[static_cast<size_t>(lane)] = app_.graphics->AddOpaque(scratch.CopyArea({0, 0, 24, 5}, palette));
  }
  for (size_t i = kLaneCount; i < notes_.size(); ++i) notes_[i] = notes_[0];
  BuildLongNoteBodies();
  app_.MakeMemoryContextCurrent(false);
}

void GameBmxStage::BuildLongNoteBodies() {
  // A long note's body: narrower than its head and tail, in a darker shade of its lane's colour,
  // with edges in the colour itself; the lane shows on both sides.
  platform::Surface& scratch = *app_.memory_dc;
  const platform::Palette& palette = app_.display->GetPalette();
  constexpr platform::Rect kBody{0, 0, 24, 410};
  for (int lane = 0; lane < kLaneCount; ++lane) {
    const platform::PaletteEntry& c = palette[BmxNoteColour(lane)];
    uint8_t shade = platform::NearestPaletteIndex(palette, c.red * 11 / 20, c.green * 11 / 20, c.blue * 11 / 20);
    if (shade == kBodyTransparent) shade = BmxNoteColour(lane);
    scratch.SetClip(kFullRect);
    scratch.SetColor(kBodyTransparent);
    scratch.FillRect(kBody);
    scratch.SetColor(BmxNoteColour(lane));
    scratch.FillRect({3, 0, 21, kBody.bottom});
    scratch.SetColor(shade);
    scratch.FillRect({4, 0, 20, kBody.bottom});
    bodies_[static_cast<size_t>(lane)] = app_.graphics->AddTransparent(scratch.CopyArea(kBody, palette), kBodyTransparent);
  }
  for (size_t i = kLaneCount; i < bodies_.size(); ++i) bodies_[i] = bodies_[0];
}

void GameBmxStage::StartClock() {
  latency_micros_ = app_.sound->OutputLatencyMicros() + int64_t{app_.settings.latency_ms} * 1000;
  chart_clock_.Start(app_.key_sound_library->Tempos(), app_.sound->StreamMicros(), lead_in_.ticks, latency_micros_);
  // The clock reads the lead-in's start (the chart's zero without one), heard as it is.
  clock_ = -lead_in_.ticks;
  heard_clock_ = clock_;
  heard_micros_ = chart_clock_.Tempo().MicrosAt(clock_);
  app_.music->song_clock = clock_;
}

void GameBmxStage::ReadClock() {
  const ChartMoment now = chart_clock_.At(app_.sound->StreamMicros());
  clock_ = now.clock;
  heard_clock_ = now.heard_clock;
  heard_micros_ = now.heard_micros;
  app_.music->song_clock = clock_;
}

ChartMoment GameBmxStage::MomentNow() const { return chart_clock_.At(app_.sound->StreamMicros()); }

// The context refers to the music and the engine instead of owning them, so it is built for each
// use while the lock is held.
PlayContext GameBmxStage::Play(int32_t action_clock) {
  PlayContext play{*app_.music, *engine_};
  play.hit_threshold = app_.edition.hit_threshold;
  play.wall_clock = app_.timer.Read();
  play.game_current = game_current_;
  play.mascot = app_.mascot.get();
  play.random = &random_;
  play.action_clock = action_clock;
  return play;
}

// There is no early exit: a key assigned to several lanes presses all of them.
void GameBmxStage::OnKeyState(const platform::InputEvent&, int virtual_key, bool down) {
  for (int lane = 0; lane < kLaneCount; ++lane)
    if (app_.settings.lane_keys[static_cast<size_t>(lane)] == static_cast<uint32_t>(virtual_key)) OnLaneKey(lane, down);
}

platform::ControlScreen GameBmxStage::ControlsHere() const {
  platform::ControlScreen screen{.plays_lanes = true};
  const int turntable = BmxLane(bms::kScratchChannel, app_.key_sound_library->Keys());
  if (turntable >= 0) screen.scratch_lane = turntable;
  return screen;
}

void GameBmxStage::OnControllerLane(const platform::InputEvent&, int lane, bool down) { OnLaneKey(lane, down); }

void GameBmxStage::OnLaneKey(int lane, bool down) {
  std::lock_guard lock(mutex_);
  OnLaneKeyLocked(lane, down);
}

void GameBmxStage::PressLane(int lane, BmxPlayContext& context) {
  if (!pause_.Running()) return;
  SongTrack& track = *app_.music->human_track;
  const int hits = track.hit_count;
  BmxLaneDown(track, lane, context);
  if (track.hit_count <= hits) return;
  const auto index = static_cast<size_t>(track.nearest_event[static_cast<size_t>(lane)]);
  if (index < hit_.size()) hit_[index] = 1;
  if (loop_.On()) pass_.hits = SectionHits();
}

void GameBmxStage::OnLaneKeyLocked(int lane, bool down) {
  if (!game_current_) return;
  SongTrack& track = *app_.music->human_track;
  const auto l = static_cast<size_t>(lane);
  // As the frame's polling: a press while the lane is free, a release while nothing else holds it
  // (its key, a game controller, the music keyboard).
  if (down ? track.key_down[l] != 0
           : (track.key_down[l] == 0 || lane_velocity_[l] != 0 ||
              LaneHeldByPlayer(lane, app_.keys, app_.settings.lane_keys, app_.lane_holds)))
    return;
  const ChartMoment now = MomentNow();
  PlayContext play = Play(now.heard_clock);
  BmxPlayContext context{play, *app_.key_sound_library, cursor_, [this](int number) { PlayPlayerSound(number); },
                         now.heard_micros};
  if (down) PressLane(lane, context);
  else BmxLaneUp(track, lane, context);
}

void GameBmxStage::UpdateTempoDisplay() {
  const int tempo = Tempo();
  tempo_gauge_ = GameScreen::GaugeFor(std::min(tempo * 22 / 255, 22));
  tempo_text_ = Printf("Tempo %d", tempo);
}

// The clock is held at zero or above and the end at one or above, which rules out a negative gauge
// and a division by zero. The products are 64-bit so that long songs do not overflow. At tick 1536
// of 3840 the gauge is at step 8 and the text reads "40 / 100".
void GameBmxStage::UpdateProgressDisplay() {
  const int64_t clock = std::max<int32_t>(clock_, 0);
  const int64_t end = std::max<int32_t>(song_end_, 1);
  progress_ = GameScreen::GaugeFor(static_cast<int>(std::min<int64_t>(clock * 22 / end, 22)));
  progress_text_ = Printf("%d / %d", static_cast<int>(std::min<int64_t>(clock * 100 / end, 100)), 100);
}

void GameBmxStage::ApplyVolume() {
  TamStage::ApplyVolume();
  const int volume = app_.sound ? app_.sound->Volume() : 100;
  // The controller thread's presses set their key sound's volume too (PlayPlayerSound).
  std::lock_guard lock(mutex_);
  volume_gauge_ = GameScreen::GaugeFor(volume * 22 / 100);
  key_sound_volume_ = volume;
  app_.music->key_sounds.SetAllVolumes(volume);
}

void GameBmxStage::StepVolume(int step) {
  // A step that moves the volume re-applies it through the engine's volume listener; at 0 or
  // 100 the volume stays, and the key still re-applies it (which restores the background
  // volumes that F2 softened or silenced).
  const int before = app_.sound->MasterVolume();
  app_.sound->ChangeVolume(step);
  if (app_.sound->MasterVolume() == before) ApplyVolume();
}

StageId GameBmxStage::Frame() {
  UpdateElapsed();
  if (app_.autoplay) AutoPress();  // what came due while the frame before was drawn
  {
    std::lock_guard lock(mutex_);
    ReadClock();
    if (pause_.CountInOver(app_.timer.Read())) {
      chart_clock_.SetShare(app_.sound->StreamMicros(), SpeedShare());
      app_.music->key_sounds.ResumeAll();
      ReadClock();
    }
    if (pause_.Running() && practice_ && loop_.On() && clock_ >= loop_.EndTick(bars_)) JumpBack();
    UpdateProgressDisplay();
    if (song_end_ < clock_) return STAGE_POST;

    struct Lanes final : LaneHandlers {
      GameBmxStage& stage;
      BmxPlayContext& context;
      Lanes(GameBmxStage& s, BmxPlayContext& c) : stage(s), context(c) {}
      void LaneDown(int lane) override { stage.PressLane(lane, context); }
      void LaneUp(int lane) override { BmxLaneUp(*stage.app_.music->human_track, lane, context); }
    };
    PlayContext play = Play(heard_clock_);
    BmxPlayContext context{play, *app_.key_sound_library, cursor_, [this](int number) { PlayPlayerSound(number); },
                           heard_micros_};
    Lanes lanes(*this, context);
    PollLaneKeys(*app_.music->human_track, app_.keys, app_.settings.lane_keys, app_.lane_holds, lane_velocity_, lanes);
    // Notes the player has heard pass unplayed.
    miss_cursor_ = CheckBmxMisses(*app_.music->human_track, *app_.key_sound_library, miss_cursor_, heard_clock_);
    app_.sound->DrainMusicReports([](const MusicReport&) {});
    shown_ = TakeShown();
    DrawPage();
  }
  app_.display->Flip(platform::RetraceWait::kYes);
  return STAGE_STAY;
}

std::optional<AutoNote> GameBmxStage::DemonstrationNote(int index) const {
  const KeySoundLibrary& library = *app_.key_sound_library;
  const int lane = BmxEventLane(library, index);
  if (lane < 0) return std::nullopt;
  const int32_t press = library.EventTime(index);
  // A long note is held to its end.
  return AutoNote{lane, press, IsLongNote(library, index) ? library.EventEndTime(index) : press + kTapTicks};
}

uint64_t GameBmxStage::MomentOfTick(int32_t tick) {
  std::lock_guard lock(mutex_);
  // The heard clock reaches `tick` at its moment on the chart's tempo map (a stop's tick when
  // the stop begins).
  // The chart's microseconds pass at the practice speed's share of the stream's.
  const double until = (chart_clock_.Tempo().MicrosAt(tick) - MomentNow().heard_micros) / std::max(chart_clock_.Share(), 0.01);
  const uint64_t now = app_.clock.NowMicros();
  return until <= 0.0 ? now : now + std::max<uint64_t>(1, static_cast<uint64_t>(std::ceil(until)));
}

std::optional<uint64_t> GameBmxStage::NextTimedAction() {
  // A paused chart has no moments: its clock stands.
  if (!app_.autoplay || shown_.pause != PauseState::kRunning) return std::nullopt;
  auto note = [this](size_t i) { return DemonstrationNote(static_cast<int>(i)); };
  const std::optional<int32_t> tick =
      auto_presser_.NextTick(static_cast<size_t>(app_.key_sound_library->EventCount()), note);
  if (!tick) return std::nullopt;
  return MomentOfTick(*tick);
}

void GameBmxStage::RunTimedActions() {
  if (app_.autoplay) AutoPress();
}

void GameBmxStage::AutoPress() {
  if (shown_.pause != PauseState::kRunning) return;
  auto note = [this](size_t i) { return DemonstrationNote(static_cast<int>(i)); };
  // Each key goes down and up as the player's would, judged at the heard clock of its moment,
  // and the key-state table follows, so the frames' polling sees it held.
  auto act = [this](int lane, bool down) {
    app_.keys.Set(static_cast<int>(app_.settings.lane_keys[static_cast<size_t>(lane)]), down);
    OnLaneKey(lane, down);
  };
  int32_t heard;
  {
    std::lock_guard lock(mutex_);
    heard = MomentNow().heard_clock;
  }
  auto_presser_.Step(heard, static_cast<size_t>(app_.key_sound_library->EventCount()), note, act);
}

void GameBmxStage::PlayPlayerSound(int number) {
  KeySoundSlots& sounds = app_.music->key_sounds;
  // The player's own sounds stay at the engine's volume while the background is softened or off.
  if (mode_ != kFull)
    if (CWaveSound* sound = sounds.At(number)) sound->SetVolume(key_sound_volume_);
  sounds.Play(number);
}

void GameBmxStage::ReachEvent(int index) {
  const KeySoundLibrary& library = *app_.key_sound_library;
  const int channel = library.EventChannel(index);
  // The turntable of a seven-key chart is the game's, played as the background is.
  if (channel == bms::kBackgroundChannel || IsAutoScratch(library, index)) {
    if (mode_ == kBackgroundOff) return;
    KeySoundSlots& sounds = app_.music->key_sounds;
    const int number = library.EventValue(index);
    if (mode_ == kSoftened)
      if (CWaveSound* sound = sounds.At(number)) sound->SetVolume(key_sound_volume_ / 2.0);
    sounds.Play(number);
  } else if (channel == bms::kTempoChannel) {
    ReachTempo(index);
  }
}

void GameBmxStage::ReachTempo(int index) {
  CTamMusic& music = *app_.music;
  tempo_ = chart_clock_.Tempo().BpmAt(app_.key_sound_library->EventTime(index));
  music.tempo = SongObjectTempo(tempo_);
  last_tempo_change_ = clock_;
  music.last_tempo_change = clock_;
  // The engine's music time keeps the chart's beat for what may read it; the stage's clock is
  // the tempo map's and does not wait for it.
  app_.sound->SendTempo(tempo_);
  UpdateTempoDisplay();
}

void GameBmxStage::Draw() {
  {
    std::lock_guard lock(mutex_);
    DrawPage();
  }
  app_.display->Flip(platform::RetraceWait::kYes);
}

void GameBmxStage::DrawPage() {
  StepFadeIn(1000, 20);
  const SongTrack& human = *app_.music->human_track;
  screen_.DrawPanel(mode_, human.hidden_distance != 0, app_.settings.speed);
  practice_bar_.DrawBoard(shown_);
  screen_.DrawGauges(progress_, tempo_gauge_, volume_gauge_);
  DrawTexts();
  app_.mascot->Animate(*app_.graphics, clock_);
  screen_.DrawKeys(human, app_.timer.Read());

  const KeySoundLibrary& library = *app_.key_sound_library;
  cursor_ = AdvanceBmxEvents(library, cursor_, clock_, [this](int index) { ReachEvent(index); });
  // The notes stand where the chart is heard (the latency behind the clock): a note is coming until
  // the heard clock reaches it, and a long note is drawn held from then on.
  heard_cursor_ = AdvanceBmxEvents(library, heard_cursor_, heard_clock_, [this, &library](int index) {
    RecordBmxHold(*app_.music->human_track, library, index);
  });
  const int speed = std::max<int>(1, app_.settings.speed);
  practice_bar_.DrawLoopMarks(shown_, heard_clock_, speed, kBmxFieldLayout);
  LayOutBmxNotes(library, heard_cursor_, heard_clock_, speed, human.hidden_distance != 0, layout_);
  screen_.DrawNotes(layout_, notes_, bodies_);
  LayOutHeldBmxNotes(human, heard_clock_, speed, held_layout_);
  screen_.DrawNotes(held_layout_, notes_, bodies_);
  if (PlaysAutoScratch(library)) DrawAutoScratch();

  screen_.DrawJudgement(human, heard_clock_, kComboShownAbove, text_color_);
  practice_bar_.DrawPause(shown_);
  app_.Dc().SetClip(kFullRect);
}

void GameBmxStage::DrawTexts() {
  platform::Surface& dc = app_.Dc();
  app_.UseKitFont(KitFontId::kEngOnly20);
  dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kTop);
  dc.SetColor(static_cast<uint8_t>(text_color_));
  dc.DrawText(520, 177, std::to_string(app_.music->human_track->score.Get()));
  // A random palette index each frame makes the text flicker; the next line of text needs its
  // fixed colour set again.
  dc.SetColor(TempoFlickers() ? static_cast<uint8_t>(platform::RandomBelow(255)) : static_cast<uint8_t>(text_color_));
  dc.DrawText(520, 159, tempo_text_);
  dc.SetColor(static_cast<uint8_t>(text_color_));
  dc.DrawText(520, 195, progress_text_);
}

void GameBmxStage::DrawAutoScratch() {
  platform::Surface& dc = app_.Dc();
  app_.UseKitFont(KitFontId::kEngOnly20);
  dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kTop);
  dc.SetColor(kShadowColour);
  dc.DrawText(kAutoScratchX + 1, kAutoScratchY + 1, kAutoScratchText);
  dc.SetColor(static_cast<uint8_t>(text_color_));
  dc.DrawText(kAutoScratchX, kAutoScratchY, kAutoScratchText);
}

void GameBmxStage::CycleKeySoundMode() {
  KeySoundSlots& sounds = app_.music->key_sounds;
  const double volume = key_sound_volume_;
  switch (mode_) {
    case kFull:
      sounds.SetAllVolumes(volume / 2);
      mode_ = kSoftened;
      break;
    case kSoftened:
      sounds.SetAllVolumes(0);
      mode_ = kBackgroundOff;
      break;
    default:
      sounds.SetAllVolumes(volume);
      mode_ = kFull;
      break;
  }
}

StageId GameBmxStage::OnKeyDown(uint32_t message) {
  CTamMusic& music = *app_.music;
  // The transport's keys, each unless it plays a lane.
  if (const PracticeKey key = PracticeKeyOf(message); key != PracticeKey::kNone) {
    const auto code = static_cast<uint32_t>(PracticeKeyVirtualCode(message));
    if (std::find(app_.settings.lane_keys.begin(), app_.settings.lane_keys.end(), code) == app_.settings.lane_keys.end()) {
      std::lock_guard lock(mutex_);
      OnPracticeKey(key);
      return STAGE_STAY;
    }
  }
  switch (message) {
    case 0x011B: return STAGE_POST;
    case 0x4F00: return STAGE_SELECT;
    case 0x3C00: {
      std::lock_guard lock(mutex_);
      CycleKeySoundMode();
      return STAGE_STAY;
    }
    case 0x3D00: {
      std::lock_guard lock(mutex_);
      int16_t& hidden = music.human_track->hidden_distance;
      hidden = hidden != 0 ? 0 : kHiddenDistance;
      return STAGE_STAY;
    }
    case 0x4800: music.SpeedDown(); return STAGE_STAY;
    case 0x5000: music.SpeedUp(); return STAGE_STAY;
    // The volume step re-applies this stage's volume, key sounds included.
    case 0x4B00: StepVolume(-5); return STAGE_STAY;
    case 0x4D00: StepVolume(+5); return STAGE_STAY;
    default: return STAGE_STAY;
  }
}

void GameBmxStage::Leave() {
  {
    std::lock_guard lock(mutex_);
    game_current_ = false;
  }
  auto_presser_.ReleaseAll([this](int lane, bool) {
    app_.keys.Set(static_cast<int>(app_.settings.lane_keys[static_cast<size_t>(lane)]), false);
  });
  app_.music->UnloadBMXData();
  app_.sound->SendTempo(120);
  if (app_.pad && app_.pad->IsPresent() == 1) app_.pad->SetDirectMode(true);
  TamStage::Leave();
}

// The music keyboard's direct calls, each under the stage's lock.
class GameBmxStage::PadCalls final : public PadReceiver {
 public:
  explicit PadCalls(GameBmxStage& stage) : stage_(stage) {}
  void OnPadKeyDown(int lane, int velocity) override { stage_.PadDown(lane, velocity); }
  void OnPadKeyUp(int lane) override { stage_.OnPadKeyUp(lane); }
  void ClearLaneKeys() override { stage_.PadClearLanes(); }
  void ClearLaneVelocities() override { stage_.PadClearVelocities(); }

 private:
  GameBmxStage& stage_;
};

// The receiver is made on the first call and kept, so the returned pointer is valid as long as the
// stage lives.
PadReceiver* GameBmxStage::PadPlay() {
  if (!pad_calls_) pad_calls_ = std::make_unique<PadCalls>(*this);
  return pad_calls_.get();
}

// Frees only the lanes; the velocities have their own call. The part is shared, so it is touched
// only during this stage's game.
void GameBmxStage::PadClearLanes() {
  std::lock_guard lock(mutex_);
  if (game_current_ && app_.music->human_track) app_.music->human_track->key_down.fill(0);
}

void GameBmxStage::PadClearVelocities() {
  std::lock_guard lock(mutex_);
  lane_velocity_.fill(0);
}

// A plain press has no velocity, so it counts as the strongest of 1 to 15.
void GameBmxStage::OnPadKeyDown(int key) { PadDown(key, 15); }

void GameBmxStage::PadDown(int key, int velocity) {
  if (key < 0 || key >= kLaneCount) return;
  std::lock_guard lock(mutex_);
  lane_velocity_[static_cast<size_t>(key)] = static_cast<uint8_t>(velocity);
  // Outside its own game the stage leaves the shared human part (and the timer) alone.
  if (!game_current_) return;
  const ChartMoment now = MomentNow();
  PlayContext play = Play(now.heard_clock);
  BmxPlayContext context{play, *app_.key_sound_library, cursor_, [this](int number) { PlayPlayerSound(number); },
                         now.heard_micros};
  PressLane(key, context);
}

void GameBmxStage::OnPadKeyUp(int key) {
  if (key < 0 || key >= kLaneCount) return;
  std::lock_guard lock(mutex_);
  lane_velocity_[static_cast<size_t>(key)] = 0;
  if (!game_current_) return;
  const ChartMoment now = MomentNow();
  PlayContext play = Play(now.heard_clock);
  BmxPlayContext context{play, *app_.key_sound_library, cursor_, {}, now.heard_micros};
  BmxLaneUp(*app_.music->human_track, key, context);
}

void GameBmxStage::OnPracticeKey(PracticeKey key) {
  const double stream = app_.sound->StreamMicros();
  const uint32_t wall = app_.timer.Read();
  if (key == PracticeKey::kPause) {
    const bool running = pause_.Running();
    // A count-in of one beat of the chart as it plays.
    const double bpm = std::max(tempo_, 1.0) * SpeedShare();
    pause_.Toggle(wall, static_cast<uint32_t>(std::lround(60'000'000.0 / bpm)));
    if (running) {
      chart_clock_.SetShare(stream, 0.0);
      app_.music->key_sounds.PauseAll();
    }
  } else if (practice_) {
    switch (key) {
      case PracticeKey::kSlower:
      case PracticeKey::kFaster: {
        const int percent = StepPracticeSpeed(speed_percent_, key == PracticeKey::kSlower ? -1 : +1);
        if (percent == speed_percent_) break;
        speed_percent_ = percent;
        app_.music->practice.speed_percent = percent;
        if (pause_.Running()) chart_clock_.SetShare(stream, SpeedShare());
        break;
      }
      case PracticeKey::kLoopStart: loop_.MarkStart(bars_.BarAt(heard_clock_)); LoopChanged(); break;
      case PracticeKey::kLoopEnd: loop_.MarkEnd(bars_.BarAt(heard_clock_)); LoopChanged(); break;
      case PracticeKey::kLoopOff: loop_.Clear(); LoopChanged(); break;
      case PracticeKey::kOtherEdge: loop_.ChooseOtherEdge(); break;
      case PracticeKey::kEdgeEarlier:
      case PracticeKey::kEdgeLater:
        loop_.Step(key == PracticeKey::kEdgeEarlier ? -1 : +1, bars_.BarAt(heard_clock_));
        LoopChanged();
        break;
      default: break;  // a chart has no wait mode
    }
  }
  shown_ = TakeShown();
}

int GameBmxStage::SectionNotes() const {
  if (!loop_.On()) return 0;
  const KeySoundLibrary& library = *app_.key_sound_library;
  const int64_t start = loop_.StartTick(bars_), end = loop_.EndTick(bars_);
  int notes = 0;
  for (int i = 0; i < library.EventCount(); ++i)
    if (library.EventTime(i) >= start && library.EventTime(i) < end && BmxEventLane(library, i) >= 0) ++notes;
  return notes;
}

int GameBmxStage::SectionHits() const {
  if (!loop_.On()) return 0;
  const KeySoundLibrary& library = *app_.key_sound_library;
  const int64_t start = loop_.StartTick(bars_), end = loop_.EndTick(bars_);
  int hits = 0;
  for (int i = 0; i < library.EventCount() && static_cast<size_t>(i) < hit_.size(); ++i)
    if (library.EventTime(i) >= start && library.EventTime(i) < end) hits += hit_[static_cast<size_t>(i)];
  return hits;
}

void GameBmxStage::LoopChanged() {
  last_pass_.reset();
  pass_ = {1, SectionNotes(), 0};
  if (!loop_.On()) return;
  // The first pass counts the hits from now on.
  const KeySoundLibrary& library = *app_.key_sound_library;
  const int64_t start = loop_.StartTick(bars_), end = loop_.EndTick(bars_);
  for (int i = 0; i < library.EventCount() && static_cast<size_t>(i) < hit_.size(); ++i)
    if (library.EventTime(i) >= start && library.EventTime(i) < end) hit_[static_cast<size_t>(i)] = 0;
}

void GameBmxStage::JumpBack() {
  KeySoundLibrary& library = *app_.key_sound_library;
  CTamMusic& music = *app_.music;
  const int64_t start = loop_.StartTick(bars_);
  last_pass_ = LoopPass{pass_.number, SectionNotes(), SectionHits()};
  int first = 0;
  while (first < library.EventCount() && library.EventTime(first) < start) ++first;
  // The demonstration's keys let go first, as the player's are by the jump.
  auto_presser_.GoOnFrom(static_cast<size_t>(first), [this](int lane, bool) {
    app_.keys.Set(static_cast<int>(app_.settings.lane_keys[static_cast<size_t>(lane)]), false);
    OnLaneKeyLocked(lane, false);
  });
  cursor_ = first;
  heard_cursor_ = first;
  miss_cursor_ = first;
  library.UnmarkFrom(first);
  std::fill(hit_.begin() + std::min<size_t>(static_cast<size_t>(first), hit_.size()), hit_.end(), 0);
  SongTrack& human = *music.human_track;
  human.hold_end.fill(kLongAgo);
  human.tail_end.fill(kLongAgo);
  for (SongEvent& slot : human.lane_slots) slot.velocity = 0;
  music.key_sounds.StopAll();
  chart_clock_.GoOnFrom(app_.sound->StreamMicros(), chart_clock_.Tempo().MicrosAt(static_cast<double>(start)));
  ReadClock();
  tempo_ = chart_clock_.Tempo().BpmAt(static_cast<double>(start));
  music.tempo = SongObjectTempo(tempo_);
  app_.sound->SendTempo(tempo_);
  UpdateTempoDisplay();
  PlayOnBackground(first, start);
  pass_ = {pass_.number + 1, last_pass_->notes, 0};
  ++jumps_;
}

void GameBmxStage::PlayOnBackground(int first, int64_t tick) {
  if (mode_ == kBackgroundOff) return;
  const KeySoundLibrary& library = *app_.key_sound_library;
  KeySoundSlots& sounds = app_.music->key_sounds;
  const TempoMap& tempo = chart_clock_.Tempo();
  const double at = tempo.MicrosAt(static_cast<double>(tick));
  // Of each sound, its last start before the tick counts (a sound started again plays once).
  std::vector<std::pair<int, double>> last(static_cast<size_t>(bms::kMaxKeySoundSlots), {-1, 0.0});
  for (int i = 0; i < first; ++i) {
    if (library.EventChannel(i) != bms::kBackgroundChannel && !IsAutoScratch(library, i)) continue;
    const int number = library.EventValue(i);
    if (number <= 0 || number >= bms::kMaxKeySoundSlots) continue;
    // The stream's time since it began, at the speed it plays.
    last[static_cast<size_t>(number)] = {i, (at - tempo.MicrosAt(library.EventTime(i))) / SpeedShare()};
  }
  for (size_t number = 1; number < last.size(); ++number) {
    if (last[number].first < 0) continue;
    CWaveSound* sound = sounds.At(static_cast<int>(number));
    if (!sound || last[number].second >= sound->LengthMicros()) continue;
    if (mode_ == kSoftened) sound->SetVolume(key_sound_volume_ / 2.0);
    sound->PlayFrom(last[number].second);
  }
}

PracticeShown GameBmxStage::TakeShown() const {
  PracticeShown shown;
  shown.practice = practice_;
  shown.bar = bars_.BarAt(heard_clock_);
  shown.speed_percent = speed_percent_;
  shown.loop_first = loop_.FirstBar();
  shown.loop_last = loop_.LastBar();
  shown.end_edge_chosen = loop_.Chosen() == PracticeLoop::Edge::kEnd;
  if (loop_.On()) {
    shown.loop_start = loop_.StartTick(bars_);
    shown.loop_end = loop_.EndTick(bars_);
  }
  shown.pass = pass_;
  shown.last_pass = last_pass_;
  shown.wait = PracticeShown::Wait::kNone;
  shown.pause = pause_.State();
  shown.count_in_left = pause_.CountInLeft(app_.timer.Read());
  return shown;
}

}  // namespace tam
