/*
 * Runs one song on the play screen, from loading its pictures to handing over to the result.
 * Create must come first, as Enter and Frame work through the play state it makes. Enter sets up
 * the lead-in, the clocks and the practice transport. Each Frame lets the demonstration press its
 * keys, advances the play under the frame lock, copies the heard clock and the transport into
 * view_clock_ and shown_, and draws from those copies. The flip comes after the lock is released.
 * Lane keys go straight to the play state from their own handlers.
 */
#include "play/stages/game_stage.h"

#include <algorithm>
#include <cstdio>

#include "device/port_keyboard.h"
#include "platform/clock.h"
#include "play/ear_ds_play_engine.h"
#include "play/judgement.h"
#include "play/bar_map.h"
#include "play/lane_keys.h"
#include "play/stages/game_colors.h"
#include "select/mascot.h"
#include "shell/app.h"
#include "song/tam_music.h"
#include "sound/ear_ds.h"

namespace tam {
namespace {

constexpr platform::Rect kFullRect{0, 0, platform::kScreenWidth, platform::kScreenHeight};
constexpr platform::Rect kLevelBarRect{0, 0, 640, 458};
constexpr std::array<std::pair<int, int>, 8> kEqPositions = {
    {{25, 170}, {20, 191}, {18, 216}, {26, 247}, {45, 278}, {76, 302}, {120, 317}, {166, 311}}};
// The bars alternate left and right of the note field and move outward by 23 pixels: part 0 at
// 171, part 1 at 443, part 2 at 148, part 3 at 466.
constexpr std::array<int, 16> kLevelBarX = {171, 443, 148, 466, 125, 489, 102, 512,
                                            79,  535, 56,  558, 33,  581, 10,  604};

// The result is cut to 127 characters, since snprintf stays within the buffer and ends it with a
// zero. The arguments pass through C varargs, so a std::string has to be given as c_str().
std::string Printf(const char* format, auto... args) {
  char text[128];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

}  // namespace

GameStage::GameStage(App& app) : TamStage(app), screen_(app), practice_bar_(app) {}
GameStage::~GameStage() = default;

bool GameStage::Create() {
  text_color_ = kTextColor;
  // The engine is made first because PlayState is built on it. It is also declared first in the
  // class, so play_ is destroyed before it.
  engine_ = std::make_unique<EarDsPlayEngine>(*app_.sound);
  play_ = std::make_unique<PlayState>(*app_.music, *engine_, app_.edition);
  play_->SetMascot(app_.mascot.get());
  return true;
}

void GameStage::Enter() {
  LoadScreen();
  practice_bar_.Load(PracticePictures());

  CTamMusic& music = *app_.music;
  // A first note due too soon after the screen is shown: the whole song starts that much later.
  lead_in_ = ComputeLeadIn(TamSongOpening(*music.human_track, music.mix_mode != 0, app_.sound->LoadedSegment()),
                           FallTicks(FieldLayout(), app_.settings.speed));
  meter_level_ = 0;
  // The length is in seconds: 180 with a lead-in of 2 seconds gives 182000. The lead-in is part of
  // the sum because PlayedMs counts it too.
  song_end_ = static_cast<uint32_t>(music.length) * 1000u + static_cast<uint32_t>(lead_in_.micros / 1000);
  peak_.fill(0);
  // The bars fall from where the song clock starts, so the lead-in's early clock raises none.
  peak_time_.fill(-lead_in_.ticks);
  progress_ = {};
  ApplyVolume();
  UpdateTimeDisplay();
  // The starting value when there is no lead-in. Tempo reports drained during the frames replace
  // it.
  music.tempo = 120;
  if (lead_in_.ticks > 0) {
    // The lead-in runs at the tempo the song starts at, so its ticks, the latency's and the tempo
    // shown agree from the first frame; the segment's own first tempo then changes nothing.
    music.tempo = static_cast<int16_t>(std::min(lead_in_.start_bpm, 32767.0));
    app_.sound->SendTempo(lead_in_.start_bpm);
  }
  UpdateTempoDisplay();
  // No time is shown at first. last_time_update_ is set to 0 below, so Frame fills the text again
  // only when elapsed_ is more than 1000.
  time_text_.clear();

  BeginFadeIn();
  app_.sound->SetSongTempo(music.tempo);
  app_.sound->Play(lead_in_.ticks);
  // Both parts are in microseconds: a setting of 20 ms adds 20000 to the output latency. The
  // setting is widened to 64 bits before it is multiplied.
  play_->SetLatency(app_.sound->OutputLatencyMicros() + int64_t{app_.settings.latency_ms} * 1000);
  const MidiSequence* segment = app_.sound->LoadedSegment();
  song_tempo_ = SequenceTempoMap(segment);
  paused_micros_ = 0;
  jumps_seen_ = 0;
  {
    auto lock = play_->LockFrame();
    // After Play: the practice speed goes to the segment that plays, from its lead-in on.
    SongPractice& practice = play_->Practice(lock);
    practice.Start(BarMap::OfSequence(segment),
                   {music.IsPracticePlay(), music.practice.speed_percent, music.practice.wait});
    // Taken here already, so that timed actions asked for before the first frame see this play's
    // pause state and not the previous one's.
    shown_ = TakeShown(lock);
  }
  view_clock_ = 0;
  play_->EnterGame();
  auto_presser_.Reset();
  last_time_update_ = 0;
  TamStage::Enter();
}

void GameStage::LoadScreen() {
  GraphicManager& g = *app_.graphics;
  g.Empty();
  app_.mascot->SetCurrent(app_.settings.mascot);
  app_.mascot->LoadFrames(g, [this](const std::string& name) { return app_.LoadPackBitmap(name); });

  const platform::Bitmap palette = app_.LoadPackBitmap(Printf("pal%d.bmp", int{app_.settings.mascot}));
  // The palette is set before the sprites are built, because BuildColourSprites takes the
  // display's palette for the pictures it copies.
  app_.display->SetPalette(palette.palette);
  app_.display->RealizePalette(platform::RetraceWait::kNo);

  for (int i = 0; i < 14; ++i) instruments_[i] = g.AddTransparent(app_.LoadPackBitmap(Printf("Inst%d.bmp", i)), 236);
  for (int i = 0; i < 8; ++i) eq_[i] = g.AddOpaque(app_.LoadPackBitmap(Printf("Eq_level%d.bmp", i)));
  screen_.Load(GameScreen::TitleColours::kGame, text_color_);
  BuildColourSprites();
}

void GameStage::BuildColourSprites() {
  platform::Surface& scratch = *app_.memory_dc;
  const platform::Palette& palette = app_.display->GetPalette();
  // Each shape is painted in the top left corner of the shared scratch surface and copied out at
  // once, because the next one is painted over it.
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
    // Three fills, each a pixel narrower on both sides, leave c2 on the outer columns, c1 just
    // inside them and c0 on the middle 20.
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

uint32_t GameStage::PlayedMs() const {
  if (shown_.practice) {
    // A loop moves the song clock back, so in practice the time comes from the clock's place in
    // the tempo map and not from the wall clock. The lead-in is added because the clock starts
    // below zero, and the result is held at 0 before it becomes unsigned.
    const double micros = static_cast<double>(lead_in_.micros) + song_tempo_.MicrosAt(app_.music->song_clock);
    return static_cast<uint32_t>(std::max(0.0, micros / 1000.0));
  }
  // 65000 ms since the start with pauses of 5000000 microseconds gives 60000 ms played.
  return static_cast<uint32_t>(elapsed_) - static_cast<uint32_t>(paused_micros_ / 1000);
}

void GameStage::UpdateTimeDisplay() {
  const CTamMusic& music = *app_.music;
  // The song's own time: it stands at 0 through the lead-in.
  const int32_t elapsed = std::max<int32_t>(0, static_cast<int32_t>(PlayedMs()) - static_cast<int32_t>(lead_in_.micros / 1000));
  const int length = std::max(1, music.length);
  // The gauge has 22 steps: 90000 ms into a song of 180 seconds gives 1980 / 180 = 11. The minimum
  // length of 1 above keeps the division defined.
  progress_ = GaugeFor((elapsed * 22 / 1000) / length);
  last_time_update_ = static_cast<uint32_t>(elapsed_);
  time_text_ = Printf("%d:%02d / %s", elapsed / 60000, (elapsed / 1000) % 60, music.length_text.c_str());
}

void GameStage::UpdateTempoDisplay() {
  const int tempo = app_.music->tempo;
  // A tempo of 120 gives 2640 / 255, cut to 10; 255 would fill all 22 steps.
  tempo_gauge_ = GaugeFor(tempo * 22 / 255);
  tempo_text_ = Printf("Tempo %d", tempo);
}

void GameStage::ApplyVolume() {
  TamStage::ApplyVolume();
  volume_gauge_ = GaugeFor((app_.sound ? app_.sound->Volume() : 100) * 22 / 100);
}

// The unnamed parameter makes the caller prove that it holds the frame lock while tempo and
// programs change. The clock stored with a tempo change starts the flicker in DrawTexts.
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
  // Runs before the lock is taken, since AutoPress uses the lane key calls that take no lock. The
  // jump code below already holds it and passes it on.
  if (app_.autoplay) AutoPress();
  {
    auto lock = play_->LockFrame();
    play_->RunFrame(lock, app_.keys, app_.lane_holds, app_.timer.Read());
    DrainMusicReports(lock);
    highest_level_ = play_->HighestLevel(lock);
    view_clock_ = play_->ViewClock(lock);
    shown_ = TakeShown(lock);
    const SongPractice& practice = play_->Practice(lock);
    paused_micros_ = practice.PausedMicros(app_.timer.Read());
    if (practice.Jumps() != jumps_seen_) {
      // The loop jumped back: the demonstration plays the section's notes again.
      jumps_seen_ = practice.Jumps();
      const SongTrack& human = *app_.music->human_track;
      // Finds the first event that starts at or after the loop's start, which needs the events
      // sorted by start. With starts 0, 480 and 960 and a loop from 480 the demonstration goes on
      // from index 1.
      const auto from = std::lower_bound(human.events.begin(), human.events.end(), shown_.loop_start,
                                         [](const SongEvent& e, int64_t t) { return int64_t{e.start} < t; });
      // The callback lets go of lanes held across the jump, in the key table as well as in the
      // play, so that the next polling does not find them down.
      auto_presser_.GoOnFrom(static_cast<size_t>(from - human.events.begin()), [this, &lock](int lane, bool) {
        app_.keys.Set(static_cast<int>(app_.settings.lane_keys[static_cast<size_t>(lane)]), false);
        play_->OnLaneKeyUp(lock, lane);
      });
    }
    DrawPage();
  }
  app_.display->Flip(platform::RetraceWait::kYes);
  // Comes after the flip, so a new time text is first seen in the next frame.
  if (static_cast<uint32_t>(elapsed_) - last_time_update_ > 1000) UpdateTimeDisplay();
  // Every play of a song ends on its result, the mix part's and a part's played alone alike
  // (which is a practice there, see results/play_kind.h); a pause's time does not count.
  if (PlayedMs() > song_end_) return STAGE_POST;
  return STAGE_STAY;
}

// Copies the transport into a plain value, so that drawing and the timed actions can use it
// without holding the lock. The bar is taken from the heard clock and so agrees with the notes on
// the field.
PracticeShown GameStage::TakeShown(const PlayState::FrameLock& lock) const {
  const SongPractice& practice = play_->Practice(lock);
  PracticeShown shown;
  shown.practice = practice.Practising();
  const int32_t heard = play_->ViewClock(lock);
  shown.bar = practice.Bars().BarAt(heard);
  shown.speed_percent = practice.SpeedPercent();
  const PracticeLoop& loop = practice.Loop();
  shown.loop_first = loop.FirstBar();
  shown.loop_last = loop.LastBar();
  shown.end_edge_chosen = loop.Chosen() == PracticeLoop::Edge::kEnd;
  // The two ticks are filled only while the loop is on; otherwise they keep the initial values of
  // PracticeShown.
  if (loop.On()) {
    shown.loop_start = loop.StartTick(practice.Bars());
    shown.loop_end = loop.EndTick(practice.Bars());
  }
  shown.pass = practice.CurrentPass();
  shown.last_pass = practice.LastPass();
  shown.wait = !practice.WaitOn()  ? PracticeShown::Wait::kOff
               : practice.Waiting() ? PracticeShown::Wait::kWaiting
                                    : PracticeShown::Wait::kOn;
  shown.wait_lanes = practice.WaitLanes();
  shown.pause = practice.Pause();
  shown.count_in_left = practice.CountInLeft(app_.timer.Read());
  return shown;
}

void GameStage::OnPracticeKey(PracticeKey key) {
  auto lock = play_->LockFrame();
  SongPractice& practice = play_->Practice(lock);
  switch (key) {
    case PracticeKey::kNone: break;
    case PracticeKey::kPause: practice.TogglePause(app_.timer.Read()); break;
    case PracticeKey::kSlower: practice.StepSpeed(-1); break;
    case PracticeKey::kFaster: practice.StepSpeed(+1); break;
    // The bar the player hears is the one marked.
    case PracticeKey::kLoopStart: practice.MarkLoopStart(view_clock_); break;
    case PracticeKey::kLoopEnd: practice.MarkLoopEnd(view_clock_); break;
    case PracticeKey::kLoopOff: practice.ClearLoop(); break;
    case PracticeKey::kOtherEdge: practice.ChooseOtherLoopEdge(); break;
    case PracticeKey::kEdgeEarlier: practice.StepLoopEdge(-1, view_clock_); break;
    case PracticeKey::kEdgeLater: practice.StepLoopEdge(+1, view_clock_); break;
    case PracticeKey::kWait: practice.ToggleWait(); break;
  }
  // Refreshed at once and not left to the next frame, because NextTimedAction and AutoPress read
  // the pause state from here and must stop as soon as the player pauses.
  shown_ = TakeShown(lock);
}

std::optional<AutoNote> GameStage::DemonstrationNote(size_t i) const {
  const CTamMusic& music = *app_.music;
  const SongEvent& e = music.human_track->events[i];
  // In a mix play the demonstration skips every event that is not marked as the player's;
  // otherwise it plays the whole track.
  if (music.mix_mode && !e.player_note) return std::nullopt;
  const auto start = static_cast<int32_t>(e.start);
  // A hold note is held to its end.
  return AutoNote{e.lane, start, e.hold ? static_cast<int32_t>(e.start + e.length) : start + kTapTicks};
}

// Turns the distance from the heard clock to the tick into microseconds at the tempo of now,
// scaled by the practice speed: 120 at 50 percent counts as 60. The answer holds only as long as
// that tempo and speed do.
uint64_t GameStage::MomentOfTick(int32_t tick) {
  const int32_t heard = play_->HeardClock(app_.sound->SongClock());
  return app_.clock.NowMicros() + MicrosUntilTick(heard, tick, app_.music->tempo * SpeedShare());
}

std::optional<uint64_t> GameStage::NextTimedAction() {
  // A paused play has no moments: its clock stands.
  if (!app_.autoplay || !app_.music->human_track || shown_.pause != PauseState::kRunning) return std::nullopt;
  auto note = [this](size_t i) { return DemonstrationNote(i); };
  const std::optional<int32_t> tick = auto_presser_.NextTick(app_.music->human_track->events.size(), note);
  if (!tick) return std::nullopt;
  return MomentOfTick(*tick);
}

void GameStage::RunTimedActions() {
  if (app_.autoplay) AutoPress();
}

void GameStage::AutoPress() {
  if (!app_.music->human_track || shown_.pause != PauseState::kRunning) return;
  auto note = [this](size_t i) { return DemonstrationNote(i); };
  // Each key goes down and up as the player's would, judged at the heard clock of its moment,
  // and the key-state table follows, so the frames' polling sees it held.
  auto act = [this](int lane, bool down) {
    app_.keys.Set(static_cast<int>(app_.settings.lane_keys[static_cast<size_t>(lane)]), down);
    if (down) play_->OnLaneKeyDown(lane);
    else play_->OnLaneKeyUp(lane);
  };
  auto_presser_.Step(play_->HeardClock(app_.sound->SongClock()), app_.music->human_track->events.size(), note, act);
}

// After the last note the cursor can stand past the end, so the last event is used: cursor 40 of
// 40 events reads event 39. An empty track gives code 0, and the mask keeps the result within the
// 16 colours and sprites.
int GameStage::CurrentLaneCode() const {
  const SongTrack& track = *app_.music->human_track;
  if (track.events.empty()) return 0;
  const size_t index = std::min<size_t>(track.cursor, track.events.size() - 1);
  return track.events[index].lane_code & 15;
}

int GameStage::CurrentPartSlot() const { return CurrentLaneCode(); }

// Shows the page again from the values of the last frame, without moving the play forward.
void GameStage::Draw() {
  DrawPage();
  app_.display->Flip(platform::RetraceWait::kYes);
}

void GameStage::DrawPage() {
  platform::Surface& dc = app_.Dc();
  StepFadeIn(1000, 20);
  DrawNoteField();
  screen_.DrawGauges(progress_, tempo_gauge_, volume_gauge_);
  DrawTexts();
  app_.mascot->Animate(*app_.graphics, app_.music->song_clock);
  if (show_judgement_)
    screen_.DrawJudgement(*app_.music->human_track, view_clock_, app_.edition.hit_threshold, text_color_);
  const int slot = CurrentPartSlot();
  // The remainder keeps the index within the 14 instrument pictures: class 15 shows picture 1.
  app_.graphics->DrawSprite(instruments_[static_cast<size_t>(app_.music->tracks[static_cast<size_t>(slot)].instrument_class % 14)], 474, 223);
  DrawMeters();
  practice_bar_.DrawBoard(shown_);
  practice_bar_.DrawWaitLanes(shown_, app_.timer.Read());
  DrawPauseSign();
  dc.SetClip(kFullRect);
}

void GameStage::DrawNoteField() {
  const CTamMusic& music = *app_.music;
  const SongTrack& track = *music.human_track;
  // 2 is silenced, 1 softened and 0 normal; silencing wins if both flags are set.
  const int accompaniment = music.silence_others ? 2 : (music.soften_accompaniment ? 1 : 0);
  screen_.DrawPanel(accompaniment, track.hidden_distance != 0, app_.settings.speed);
  screen_.DrawKeys(track, app_.timer.Read());
  DrawNotes(FieldLayout(), notes_, hold_bodies_);
}

void GameStage::DrawNotes(const NoteFieldLayout& layout, const std::array<Sprite*, 16>& notes,
                          const std::array<Sprite*, 16>& hold_bodies) {
  const CTamMusic& music = *app_.music;
  const SongTrack& track = *music.human_track;
  // At least 1, because the distance to the loop's end is divided by it below.
  const int speed = std::max<int>(1, app_.settings.speed);
  practice_bar_.DrawLoopMarks(shown_, view_clock_, speed, layout);
  // The notes stand where the music is heard (the latency behind the engine); those from a
  // loop's end on never come while it loops.
  NoteFieldLayout coming = layout;
  // Cuts the field just before the loop's end: with the end at tick 1000, the view at 400 and
  // speed 3 the end lies 200 away, so notes are laid out up to 199. An end already reached or
  // beyond the field leaves the full distance.
  if (shown_.practice && shown_.loop_first && shown_.loop_last) {
    const int64_t end = (shown_.loop_end - view_clock_) / speed;
    if (end >= 1 && end <= static_cast<int64_t>(layout.max_distance)) coming.max_distance = static_cast<uint32_t>(end - 1);
  }
  LayOutComingNotes(track, view_clock_, speed, coming, layout_);
  screen_.DrawNotes(layout_, notes, hold_bodies);
  // Passed notes use the uncut layout, since the loop's end limits only what is still to come.
  LayOutPassedNotes(track, view_clock_, speed, layout, passed_layout_);
  screen_.DrawNotes(passed_layout_, notes, hold_bodies);
}

void GameStage::DrawTexts() {
  const CTamMusic& music = *app_.music;
  // For less than 1300 ticks after a tempo change the text takes a new random palette index each
  // time it is drawn.
  const bool flicker = music.song_clock - music.last_tempo_change < 1300;
  screen_.DrawBalloonText(159, flicker ? static_cast<uint8_t>(platform::RandomBelow(255)) : static_cast<uint8_t>(text_color_),
                          tempo_text_);
  const int code = CurrentLaneCode();
  const SongTrack& part = music.tracks[static_cast<size_t>(code)];
  part_text_shown_ = screen_.DrawBalloonText(
      177, kNoteColours[static_cast<size_t>(code)].c0,
      Printf("%d %s", code + 1, music.Instruments().Name(part.instrument_index).c_str()));
  screen_.DrawBalloonText(195, static_cast<uint8_t>(text_color_), time_text_);
}

void GameStage::DrawMeters() {
  GraphicManager& g = *app_.graphics;
  platform::Surface& dc = app_.Dc();
  // The meter jumps up at once but sinks by 4 a drawing, never below 0. Each full 15 lights one
  // picture, up to 8: a level of 60 lights four.
  if (highest_level_ > meter_level_) meter_level_ = highest_level_;
  else if (highest_level_ < meter_level_) meter_level_ = static_cast<int16_t>(std::max(0, meter_level_ - 4));
  // A practice play's board stands where the EQ meter is.
  for (int i = 0; i < meter_level_ / 15 && i < 8 && !shown_.practice; ++i)
    g.DrawSprite(eq_[static_cast<size_t>(i)], kEqPositions[static_cast<size_t>(i)].first, kEqPositions[static_cast<size_t>(i)].second);
  if (!show_level_bars_) return;
  const CTamMusic& music = *app_.music;
  const int32_t clock = music.song_clock;
  dc.SetClip(kLevelBarRect);
  // Stops one short of the part count, so the last part gets no bar: 5 parts show bars 0 to 3. The
  // second limit keeps k inside the arrays of 16.
  for (int k = 0; k <= music.part_count - 2 && k < 16; ++k) {
    const auto i = static_cast<size_t>(k);
    // A peak sinks by 1 every 4 ticks: from 100 it stands at 50 after 200 ticks. A level that
    // reaches the sinking value becomes the new peak, and the fall starts again from there.
    int32_t shown = std::max<int32_t>(0, peak_[i] - (clock - peak_time_[i]) / 4);
    const int32_t level = music.tracks[i].peak_velocity;
    if (level >= shown) {
      peak_[i] = level;
      peak_time_[i] = clock;
      shown = level;
    }
    // The full velocity of 127 gives 101 pixels, which the 110 high sprite covers. The sprite is
    // drawn whole, and the clip cuts off what hangs below 458.
    const int height = shown * 4 / 5;
    g.DrawSprite(level_bars_[i], kLevelBarX[i] + 1, 458 - height);
  }
  dc.SetClip(kFullRect);
  // A second pass with the full clip restored: these pictures start at 452, and the bars' clip
  // would cut them at 458. They also lie over the feet of all the bars this way.
  for (int k = 0; k <= music.part_count - 2 && k < 16; ++k)
    g.DrawSprite(instruments_[static_cast<size_t>(music.tracks[static_cast<size_t>(k)].instrument_class % 14)], kLevelBarX[static_cast<size_t>(k)], 452);
}

// Steps from normal to silenced to softened and back to normal. SilenceOtherParts is called only
// on entering and leaving the silenced step. The caller holds the frame lock.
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
  // The transport's keys, each unless it plays a lane.
  if (const PracticeKey key = PracticeKeyOf(message); key != PracticeKey::kNone) {
    // lane_keys holds virtual key codes, so the message is converted before the search. A
    // transport key that plays a lane falls through to the switch below.
    const auto code = static_cast<uint32_t>(PracticeKeyVirtualCode(message));
    if (std::find(app_.settings.lane_keys.begin(), app_.settings.lane_keys.end(), code) == app_.settings.lane_keys.end()) {
      OnPracticeKey(key);
      return STAGE_STAY;
    }
  }
  switch (message) {
    // A mix play still goes to its result with these two keys; other plays go back to the song
    // selection.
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
      // The frame lays out and draws the notes under this lock, so the distance cannot change
      // halfway through a page.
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
  // The play is ended first, so the keys let go below are cleared only in the key table and no
  // release is sent to be judged.
  play_->LeaveGame();
  auto_presser_.ReleaseAll([this](int lane, bool) {
    app_.keys.Set(static_cast<int>(app_.settings.lane_keys[static_cast<size_t>(lane)]), false);
  });
  // Puts the tempo back to 120 so that the song's last tempo does not carry over.
  app_.sound->SendTempo(120);
  app_.sound->Stop();
  if (app_.pad && app_.pad->IsPresent() == 1) app_.pad->SetDirectMode(true);
  TamStage::Leave();
}

void GameStage::OnKeyState(const platform::InputEvent& event, int virtual_key, bool down) {
  // The search does not stop at the first match, so a key set for two lanes plays both. Keys share
  // OnControllerLane with the controllers and so follow the same rule for release.
  for (int lane = 0; lane < kLaneCount; ++lane)
    if (app_.settings.lane_keys[static_cast<size_t>(lane)] == static_cast<uint32_t>(virtual_key))
      OnControllerLane(event, lane, down);
}

void GameStage::OnControllerLane(const platform::InputEvent&, int lane, bool down) {
  if (down) play_->OnLaneKeyDown(lane);
  // A lane still held by its key or another control stays down.
  else if (!LaneHeldByPlayer(lane, app_.keys, app_.settings.lane_keys, app_.lane_holds)) play_->OnLaneKeyUp(lane);
}

// Pad keys go to the play state directly, without the lane key settings or the test for a lane
// still held by another control.
void GameStage::OnPadKeyDown(int key) { play_->OnPadKeyDown(key, 15); }
void GameStage::OnPadKeyUp(int key) { play_->OnPadKeyUp(key); }
void GameStage::ClearLaneKeys() { play_->ClearLaneKeys(); }

}  // namespace tam
