/*
 * Runs the screen where a song or chart is picked: Create scans two libraries into trees, Enter
 * loads pictures and sounds, the input handlers move through folders, and Draw paints the result.
 * Cursor and top line live in the folders themselves, and kind_ decides which tree the shared list
 * code works on. Refresh derives the selected entry and the scrollbar thumb from them, so it has
 * to follow a change of folder, cursor, count or kind. Pending MIDI songs belong to preparation_,
 * which lists into the song tree and therefore must go before that tree does.
 */
#include "select/select_stage.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "gfx/grouped_number.h"
#include "platform/trace.h"
#include "select/mascot.h"
#include "shell/app.h"
#include "song/bms/key_sound_library.h"
#include "song/bms_library.h"
#include "song/chart_header_cache.h"
#include "song/song_list_cache.h"
#include "song/song_library.h"
#include "sound/ear_ds.h"

namespace tam {
namespace {

// Key messages carry a key code in the high byte and the character in the low byte (Backspace is
// 0x08 there). The function and movement keys have a low byte of 0, so they can never be taken for
// typed text.
constexpr uint32_t kKeyEscape = 0x011B;
constexpr uint32_t kKeyBackspace = 0x0E08;
constexpr uint32_t kKeyEnter = 0x1C0D;
constexpr uint32_t kKeyF1 = 0x3B00;
constexpr uint32_t kKeyF2 = 0x3C00;
constexpr uint32_t kKeyF3 = 0x3D00;
constexpr uint32_t kKeyF4 = 0x3E00;
constexpr uint32_t kKeyF5 = 0x3F00;
constexpr uint32_t kKeyF6 = 0x4000;
constexpr uint32_t kKeyF7 = 0x4100;
constexpr uint32_t kKeyF8 = 0x4200;
constexpr uint32_t kKeyF9 = 0x4300;
constexpr uint32_t kKeyHome = 0x4700;
constexpr uint32_t kKeyUp = 0x4800;
constexpr uint32_t kKeyPageUp = 0x4900;
constexpr uint32_t kKeyLeft = 0x4B00;
constexpr uint32_t kKeyRight = 0x4D00;
constexpr uint32_t kKeyEnd = 0x4F00;
constexpr uint32_t kKeyDown = 0x5000;
constexpr uint32_t kKeyPageDown = 0x5100;

// Hover and press areas (right and bottom exclusive), in the order of the hovered buttons.
constexpr platform::Rect kButtons[4] = {
    {290, 295, 302, 308}, {357, 295, 369, 308}, {437, 436, 526, 464}, {537, 436, 626, 464}};
// These repeat the left and top edges of kButtons, so a hover picture covers its button exactly:
// the first two share y 295, the last two y 436. Move both together.
constexpr int kHoverX[4] = {290, 357, 437, 537};
constexpr int kHoverY = 295;
constexpr int kHoverButtonY = 436;
constexpr platform::Rect kNameField{312, 220, 366, 228};
// The index is also the SongKind value that OnMouseDown casts to and the index of the picture in
// Draw; kKindButtonY repeats the two top edges.
constexpr platform::Rect kKindButtons[2] = {{13, 128, 84, 181}, {13, 191, 84, 244}};
constexpr int kKindButtonY[2] = {128, 191};
constexpr uint8_t kHighlightColor = 13;
constexpr uint8_t kNameColor = 47;
constexpr uint8_t kModeLineColor = 139;
constexpr uint8_t kMakerColor = 134;
constexpr platform::Rect kFaultClip{25, 96, 426, 112};  // the maker's line, inside the info board
constexpr int kInfoX = 25;                                // the info board's texts
constexpr int kInstrumentNameX = 466, kCounterRight = 614;  // the part board's name and counter
// The count of the MIDI songs being prepared, on a board over the speaker below the mascot.
constexpr platform::Rect kPreparationBoard{289, 337, 395, 421};
constexpr platform::Rect kPreparationBar{299, 395, 385, 401};
constexpr uint8_t kPartColors[16] = {139, 134, 95, 104, 73, 159, 57, 122, 49, 188, 36, 163, 33, 228, 21, 225};

// A missing folder and a folder without a child list both count as 0 entries, so callers need no
// null check of their own.
template <typename Entry>
int CountOf(const Entry* folder) {
  return folder && folder->children ? folder->children->Count() : 0;
}

// The first child when it is a folder; otherwise the root itself, so the list shows what the
// scan put at the top.
template <typename Entry>
Entry* StartFolder(Entry* root) {
  if (!root) return nullptr;
  Entry* first = NthChild(*root, 1);
  return first && first->is_folder ? first : root;
}

// Calls `draw(line, text, entry)` for the 21 visible lines of `folder` from `top`.
template <typename Entry, typename Draw>
void ForVisibleLines(Entry& folder, int top, Draw draw) {
  int line = 0;
  if (top == 0) draw(line++, nullptr);
  Entry* entry = NthChild(folder, std::max(top, 1));
  while (entry && line < select_list::kVisibleLines) {
    draw(line++, entry);
    // Next goes on from the place where NthChild left the child list, so `draw` must not walk the
    // same list itself.
    entry = folder.children->Next();
  }
}

}  // namespace

SelectStage::SelectStage(App& app) : TamStage(app) {}

SelectStage::~SelectStage() {
  // The preparation must end first: it lists songs into the folders that are destroyed below.
  preparation_.reset();
  list_move_.Unload();
  dir_move_.Unload();
  char_move_.Unload();
  inst_move_.Unload();
  if (song_root_) DestroyTree(*song_root_);
  if (bms_root_) DestroyTree(*bms_root_);
}

// Builds both scan contexts, scans, hands the trees to UseLibrary and then starts the preparation
// of MIDI songs. Both scans run here in full, with ShowScanFolder as the sign of progress.
bool SelectStage::Create() {
  text_color_ = kTextColor;
  auto shown = [this](const std::string& name) { ShowScanFolder(name); };
  SongScanContext songs;
  songs.instruments = app_.music ? &app_.music->Instruments() : nullptr;
  songs.scores = app_.music ? &app_.music->Scores() : nullptr;
  // Without a last song found in the settings, the context keeps its own default.
  if (app_.settings.last_music_found) songs.last_music = app_.settings.last_music;
  songs.show_folder = shown;
  // Charts unchanged since an earlier scan are taken from the player's chart cache.
  ChartHeaderCache chart_cache(ChartHeaderCache::FileFor(app_.edition.program_name));
  chart_cache.Load();
  songs.midi_song_cache = app_.midi_song_cache;
  // Songs unchanged since an earlier scan are listed from the player's song list cache.
  SongListCache song_list_cache(SongListCache::FileFor(app_.edition.program_name));
  song_list_cache.Load();
  songs.list_cache = &song_list_cache;
  songs.user_album = app_.user_data_dir + "Album";
  // The MIDI files not in the song cache are compiled later, on a worker while the screen shows.
  std::vector<PendingMidiSong> to_compile;
  songs.midi_to_compile = &to_compile;
  BmsScanContext scripts;
  scripts.library = app_.key_sound_library.get();
  scripts.scores = songs.scores;
  scripts.show_folder = shown;
  scripts.cache = &chart_cache;
  scripts.user_bmalbum = app_.user_data_dir + "BMAlbum";
  auto song_root = ScanSongLibrary(app_.program_dir, songs);
  auto bms_root = ScanBmsLibrary(app_.program_dir, scripts);
  // The caches are written after both scans, so that what the scans added to them is there at the
  // next start.
  chart_cache.Save();
  song_list_cache.Save();
  // This has to come before preparation_ is created: UseLibrary resets preparation_ and would drop
  // the new one at once.
  UseLibrary(std::move(song_root), std::move(bms_root));
  if (!to_compile.empty()) {
    platform::Trace("Songs to prepare from MIDI files: %zu\n", to_compile.size());
    preparation_ = std::make_unique<SongPreparation>(std::move(to_compile), songs, preparation_gate_);
  }
  kind_ = SongKind::kTam;
  // The members are tested, not the locals of nearly the same name, which are null since they were
  // moved into UseLibrary.
  return song_root_ && bms_root_;
}

// Takes ownership of both roots and replaces the library in use; either root may be null, and its
// list is then empty.
void SelectStage::UseLibrary(std::unique_ptr<SongEntry> song_root, std::unique_ptr<BmsEntry> bms_root) {
  preparation_.reset();  // it lists into the folders of the library that goes
  // The selection points into the old trees, so it is cleared before they are destroyed. Refresh
  // sets it again for the current kind; the other kind's stays null until SetKind switches to it.
  song_selected_ = nullptr;
  bms_selected_ = nullptr;
  if (song_root_) DestroyTree(*song_root_);
  if (bms_root_) DestroyTree(*bms_root_);
  song_root_ = std::move(song_root);
  bms_root_ = std::move(bms_root);
  song_folder_ = StartFolder(song_root_.get());
  bms_folder_ = StartFolder(bms_root_.get());
  Refresh();
}

// Called back from the scans in Create with the folder being read. It draws a whole frame by
// itself, because Draw does not run meanwhile, and does nothing without a display or font.
void SelectStage::ShowScanFolder(const std::string& name) {
  if (!app_.display || !app_.small_font) return;
  platform::Surface& dc = app_.Dc();
  dc.SetBackColor(0);
  dc.Clear();
  app_.small_font->BeginText();
  app_.small_font->SetTextAlignment(kTextAlignCenter);
  app_.small_font->PrintText(320, 240, 0x00DCDCDC, "Loading .. [%s]", name.c_str());
  app_.small_font->EndText();
  // Not waiting for the retrace keeps a scan of many folders from being slowed to the screen's
  // refresh rate.
  app_.display->Flip(platform::RetraceWait::kNo);
}

void SelectStage::Enter() {
  // The road is back at the select screen: the play that ended was the last practice play.
  app_.music->practice.on = false;
  app_.graphics->Empty();
  platform::Bitmap background = app_.LoadPackBitmap("bgselect.bmp");
  // Copied before the bitmap is moved into the sprite below; the colour searches and PaletteRef
  // work on this copy.
  palette_ = background.palette;
  // The screen is drawn in palette indexes, so these two colours are looked up as the nearest ones
  // the background's palette offers.
  fault_color_ = platform::NearestPaletteIndex(palette_, 255, 96, 72);
  panel_color_ = platform::NearestPaletteIndex(palette_, 8, 5, 2);
  background_ = app_.graphics->AddOpaque(std::move(background));
  app_.display->SetPalette(palette_);
  app_.display->RealizePalette(platform::RetraceWait::kNo);
  pointer_ = app_.graphics->AddTransparent(app_.LoadPackBitmap("select_cursor.bmp"), 255);
  char name[32];
  for (int i = 0; i < 8; ++i) {
    std::snprintf(name, sizeof name, "C%02d00.bmp", i);
    mascots_[i] = app_.graphics->AddTransparent(app_.LoadPackBitmap(name), 236);
  }
  for (int i = 0; i < 4; ++i) {
    std::snprintf(name, sizeof name, "sel_btn_%d.bmp", i);
    hover_[i] = app_.graphics->AddOpaque(app_.LoadPackBitmap(name));
  }
  // The 14 pictures match the range 0..13 to which DrawSongPanel clamps an instrument class.
  for (int i = 0; i < 14; ++i) {
    std::snprintf(name, sizeof name, "Inst%d.bmp", i);
    instrument_classes_[i] = app_.graphics->AddTransparent(app_.LoadPackBitmap(name), 236);
  }
  // File numbers start at 1 and indexes at 0, so level 0 shows "Level01.bmp" and level 9 shows
  // "Level10.bmp".
  for (int i = 0; i < 10; ++i) {
    std::snprintf(name, sizeof name, "Level%02d.bmp", i + 1);
    levels_[i] = app_.graphics->AddOpaque(app_.LoadPackBitmap(name));
  }
  // DrawScriptPanel uses icons 0 to 2 for play modes 1 to 3, icon 3 for has_wav and icon 4 for
  // has_midi.
  for (int i = 0; i < 5; ++i) {
    std::snprintf(name, sizeof name, "BMX_ICON%02d.bmp", i);
    script_icons_[i] = app_.graphics->AddTransparent(app_.LoadPackBitmap(name), 239);
  }
  script_icon_back_ = app_.graphics->AddTransparent(app_.LoadPackBitmap("BMX_ICONBG.bmp"), 239);
  for (int i = 0; i < 2; ++i) {
    std::snprintf(name, sizeof name, "MODECD%02d.bmp", i);
    kind_buttons_[i] = app_.graphics->AddOpaque(app_.LoadPackBitmap(name));
  }
  ranking_icon_ = app_.graphics->AddOpaque(app_.LoadPackBitmap("RANKING_ICON.bmp"));
  inst_mode_ = app_.graphics->AddOpaque(app_.LoadPackBitmap("select_instmode.bmp"));
  synth_mode_ = app_.graphics->AddOpaque(app_.LoadPackBitmap("select_synthmode.bmp"));

  list_move_.Load(ProgramFile("Common/wav/Select_list_move.wav"), false, false);
  dir_move_.Load(ProgramFile("Common/wav/Select_dir_move.wav"), false, false);
  char_move_.Load(ProgramFile("Common/wav/select_char_move.wav"), false, false);
  inst_move_.Load(ProgramFile("Common/wav/select_inst_move.wav"), false, false);
  // The folders kept their cursor and top since the last visit, and the selection and thumb are
  // derived from them anew.
  Refresh();
  bgm_.Load(ProgramFile("Common/wav/Select_bgm.wav"), true, true);
  bgm_.Play();
  // Input state of an earlier visit is dropped, so that a drag or the first half of a double press
  // does not carry over.
  editing_ = false;
  hovered_ = kNoButton;
  dragging_ = false;
  last_list_press_.reset();
  BeginFadeIn();
  // The font gets functions instead of references, so it asks for the surface and the palette when
  // it needs them. They capture this stage, and Leave releases the font.
  auto target = [this]() -> platform::Surface& { return app_.Dc(); };
  auto shown = [this]() -> const platform::Palette& { return app_.display->GetPalette(); };
  title_font_ = std::make_unique<TextFont>(target, shown);
  title_font_->MakeFontSized("Verdana Bold", 13, 40, 700);
  // Undoes the Pause of Leave; on the first visit the preparation comes straight from Create.
  if (preparation_) preparation_->Resume();
  TamStage::Enter();
}

void SelectStage::Leave() {
  // What is prepared stays prepared; the rest waits for the next visit.
  if (preparation_) preparation_->Pause();
  title_font_.reset();
  list_move_.Unload();
  dir_move_.Unload();
  char_move_.Unload();
  inst_move_.Unload();
  dragging_ = false;
  TamStage::Leave();
}

// Runs once a frame. When the preparation reports its end, it is dropped, which also removes its
// board from Draw, and the list is refreshed because folders may have gained songs.
StageId SelectStage::Frame() {
  if (preparation_ && preparation_->Poll()) {
    // The total is read before the reset that destroys the object holding it.
    platform::Trace("Songs prepared from MIDI files: %zu\n", preparation_->Total());
    preparation_.reset();
    Refresh();
  }
  return SharedFrame();
}

// The base stage sets the volume of its own sounds; the four move sounds belong to this class and
// are set here, at 100 when there is no sound device object.
void SelectStage::ApplyVolume() {
  TamStage::ApplyVolume();
  const double volume = app_.sound ? app_.sound->Volume() : 100;
  for (CWaveSound* s : {&list_move_, &dir_move_, &char_move_, &inst_move_}) s->SetVolume(volume);
}

// Returns a copy of the current folder's position, {0, 0} without a folder. A change to it takes
// effect only through SetPosition.
ListPosition SelectStage::Position() const {
  if (kind_ == SongKind::kTam)
    return song_folder_ ? ListPosition{song_folder_->cursor, song_folder_->top} : ListPosition{};
  return bms_folder_ ? ListPosition{bms_folder_->cursor, bms_folder_->top} : ListPosition{};
}

int SelectStage::EntryCount() const {
  return kind_ == SongKind::kTam ? CountOf(song_folder_) : CountOf(bms_folder_);
}

void SelectStage::SetPosition(const ListPosition& p) {
  // The lambda is generic because the two trees have different entry types that both carry a
  // cursor and a top. Storing them in the folder is what brings the player back to the same line
  // later.
  auto store = [&](auto* folder) {
    if (!folder) return;
    folder->cursor = static_cast<int16_t>(p.cursor);
    folder->top = static_cast<int16_t>(p.top);
  };
  if (kind_ == SongKind::kTam)
    store(song_folder_);
  else
    store(bms_folder_);
}

void SelectStage::Refresh() {
  const int count = EntryCount();
  const ListPosition p = Position();
  // The count leaves out "[..]": 20 entries fill the 21 lines exactly, and ThumbHeight then gives
  // 0, which turns off both drawing and pressing the scrollbar.
  thumb_height_ = ThumbHeight(count);
  thumb_top_ = ThumbTop(p.top, count);
  thumb_bottom_ = thumb_top_ + thumb_height_;
  if (kind_ == SongKind::kTam)
    song_selected_ = song_folder_ ? NthChild(*song_folder_, p.cursor) : nullptr;
  else
    bms_selected_ = bms_folder_ ? NthChild(*bms_folder_, p.cursor) : nullptr;
}

// Changes only the stored position. The caller plays the sound and calls Refresh; until then the
// selection still names the old entry.
void SelectStage::Move(ListMove move) {
  ListPosition p = Position();
  MoveList(p, move, EntryCount());
  SetPosition(p);
}

void SelectStage::GoUp() {
  // The folder pointer is taken by reference, so the assignment below changes song_folder_ or
  // bms_folder_ itself. The folder gone up to shows its own stored cursor and top again.
  auto up = [&](auto*& folder) {
    // The parent of the top folder is the "ROOT" entry, which has no parent itself.
    if (!folder || !folder->parent || !folder->parent->parent) return;
    dir_move_.Play();
    folder = folder->parent;
  };
  if (kind_ == SongKind::kTam)
    up(song_folder_);
  else
    up(bms_folder_);
  Refresh();
}

// Opens the highlighted folder and stays, or stores the highlighted song for the play and answers
// STAGE_PRE_GAME. With nothing selected it stays without a sound.
StageId SelectStage::ChooseHighlighted(PlayChoice choice) {
  // Where a play is chosen, whether it is a practice play (a folder is opened either way).
  app_.music->practice.on = choice == PlayChoice::kPractice;
  if (kind_ == SongKind::kTam) {
    if (!song_selected_) {
      platform::Trace("Select Entry Null\n");
      return STAGE_STAY;
    }
    SongEntry* entry = song_selected_;
    platform::Trace("Select Entry %s\n", entry->title.c_str());
    if (!entry->is_folder) {
      // The entry and song_kind are set together, because the kind tells which of song_entry and
      // bms_entry belongs to this play.
      app_.music->song_entry = entry;
      app_.music->song_kind = SongKind::kTam;
      app_.settings.mascot = static_cast<int16_t>(app_.mascot->Current());
      return STAGE_PRE_GAME;
    }
    song_folder_ = entry;  // a song-file folder keeps its own cursor and top
  } else {
    if (!bms_selected_) {
      platform::Trace("Select Entry Null. Index %d\n", Position().cursor);
      return STAGE_STAY;
    }
    BmsEntry* entry = bms_selected_;
    platform::Trace("Select Entry %s\n", entry->title.c_str());
    if (!entry->is_folder) {
      app_.music->bms_entry = entry;
      app_.music->song_kind = SongKind::kBms;
      app_.settings.mascot = static_cast<int16_t>(app_.mascot->Current());
      return STAGE_PRE_GAME;
    }
    bms_folder_ = entry;
    // Unlike a song folder, a script folder opens at its "[..]" line each time.
    bms_folder_->cursor = 0;
    bms_folder_->top = 0;
  }
  // Reached only after a folder was opened; a song or an empty selection has returned above.
  dir_move_.Play();
  Refresh();
  return STAGE_STAY;
}

// The other tree keeps its folder and position, so switching back shows the same place. Refresh is
// needed because selection and thumb still belong to the old kind.
void SelectStage::SetKind(SongKind kind) {
  kind_ = kind;
  Refresh();
}

void SelectStage::ToggleKind() { SetKind(kind_ == SongKind::kTam ? SongKind::kBms : SongKind::kTam); }

void SelectStage::StepMascot(int delta) {
  char_move_.Play();
  if (delta < 0)
    app_.mascot->PreviousCharacter();
  else
    app_.mascot->NextCharacter();
  app_.settings.mascot = static_cast<int16_t>(app_.mascot->Current());
}

// Steps through the parts of the highlighted song; the last one is the synth mode. With part_count
// 5, parts 0 to 3 are instruments and 4 is synth, and a step right from 4 wraps to 0.
void SelectStage::StepChosenPart(int delta) {
  if (kind_ != SongKind::kTam || !song_selected_) return;
  inst_move_.Play();
  SongEntry& song = *song_selected_;
  // A folder has no part to step; the sound has been played all the same.
  if (!song.is_folder)
    song.chosen_part = static_cast<int16_t>(StepPart(song.chosen_part, delta, song.part_count));
}

// Cases that break go on to the common end, which plays the list sound and refreshes; those that
// return do what they need themselves. A new case that moves the cursor must take one of these
// ways.
StageId SelectStage::OnKeyDown(uint32_t message) {
  // A reference into the settings: typing changes the stored name at once, and Escape ends the
  // typing without bringing the old name back.
  std::string& name = app_.settings.user_id;
  switch (message) {
    case kKeyEscape:
      if (editing_) {
        editing_ = false;
        return STAGE_STAY;
      }
      return STAGE_MAIN_MENU;
    case kKeyBackspace:
      if (editing_)
        RemoveNameCharacter(name);
      else
        GoUp();
      return STAGE_STAY;
    case kKeyEnter:
      if (editing_) {
        editing_ = false;
        return STAGE_STAY;
      }
      if (Position().cursor == 0) {
        GoUp();
        return STAGE_STAY;
      }
      return ChooseHighlighted();
    case kKeyF1:
    case kKeyHome: Move(ListMove::kHome); break;
    case kKeyF2: StepMascot(-1); return STAGE_STAY;
    case kKeyF3:
    case kKeyEnd: Move(ListMove::kEnd); break;
    case kKeyF4: StepMascot(+1); return STAGE_STAY;
    case kKeyF5:
    case kKeyPageUp:
      list_move_.Play();
      Move(ListMove::kPageUp);
      Refresh();
      return STAGE_STAY;
    case kKeyF6:
    case kKeyPageDown:
      list_move_.Play();
      Move(ListMove::kPageDown);
      Refresh();
      return STAGE_STAY;
    case kKeyF7: editing_ = !editing_; return STAGE_STAY;
    case kKeyF8: ToggleKind(); break;
    case kKeyF9: {
      // A practice play of the highlighted song or chart; a folder or "[..]" stays as it is.
      const bool song = kind_ == SongKind::kTam ? song_selected_ && !song_selected_->is_folder
                                                : bms_selected_ && !bms_selected_->is_folder;
      if (editing_ || !song) return STAGE_STAY;
      return ChooseHighlighted(PlayChoice::kPractice);
    }
    case kKeyUp: Move(ListMove::kUp); break;
    case kKeyDown: Move(ListMove::kDown); break;
    case kKeyLeft: StepChosenPart(-1); return STAGE_STAY;
    case kKeyRight: StepChosenPart(+1); return STAGE_STAY;
    default:
      // Just the character byte is passed on; AppendNameCharacter leaves out whatever is not a
      // letter or digit, or would be a ninth character.
      if (editing_) AppendNameCharacter(name, static_cast<char>(message & 0xFF));
      return STAGE_STAY;
  }
  list_move_.Play();
  Refresh();
  return STAGE_STAY;
}

// Areas are tested one after another, and the first that holds the point handles the press.
StageId SelectStage::OnMouseDown(const platform::InputEvent& event) {
  using namespace select_list;
  const int x = event.x;
  const int y = event.y;
  // A press anywhere ends typing; a press in the name field turns it on again further down.
  editing_ = false;
  // Without a thumb the whole track takes no presses, as the list has nothing to scroll.
  if (thumb_height_ > 0 && x >= kTrackLeft && x < kTrackRight && y >= kTrackTop && y <= kTrackBottom) {
    if (y >= thumb_top_ && y <= thumb_bottom_) {
      dragging_ = true;
      drag_start_y_ = y;
      // Remembers where the thumb was gripped, so it does not jump to the pointer. Gripped at y
      // 210 with its top at 200, the offset is 10, and the pointer at 260 asks for a top of 250.
      grab_offset_ = y - thumb_top_;
    } else {
      list_move_.Play();
      // A press beside the thumb moves one page towards the pointer.
      Move(y < thumb_top_ ? ListMove::kPageUp : ListMove::kPageDown);
      Refresh();
    }
    return STAGE_STAY;
  }
  if (kListRect.Contains(x, y)) {
    const uint32_t now = app_.timer.Read();
    // A double press acts on the line that the first press highlighted, not on the position of the
    // second.
    if (IsDoublePress(last_list_press_, now)) {
      if (Position().cursor == 0) {
        GoUp();
        return STAGE_STAY;
      }
      return ChooseHighlighted();
    }
    const std::optional<int> line = LineAt(Position().top, y, EntryCount());
    // A press below the last entry changes nothing and does not count as the first half of a
    // double press.
    if (!line) return STAGE_STAY;
    ListPosition p = Position();
    p.cursor = *line;
    SetPosition(p);
    Refresh();
    last_list_press_ = now;
    return STAGE_STAY;
  }
  if (kButtons[kMascotLeft].Contains(x, y)) {
    StepMascot(-1);
    return STAGE_STAY;
  }
  if (kButtons[kMascotRight].Contains(x, y)) {
    StepMascot(+1);
    return STAGE_STAY;
  }
  if (kButtons[kStartButton].Contains(x, y)) {
    platform::Trace("Click Start\n");
    return ChooseHighlighted();
  }
  if (kButtons[kMainButton].Contains(x, y)) {
    mouse_decide_.Play();
    platform::Trace("Click Main\n");
    return STAGE_MAIN_MENU;
  }
  if (kNameField.Contains(x, y)) {
    editing_ = true;
    return STAGE_STAY;
  }
  for (int kind = 0; kind < 2; ++kind) {
    if (kKindButtons[kind].Contains(x, y)) {
      // The cast relies on kTam being 0 and kBms being 1, the order in which the buttons are
      // listed.
      SetKind(static_cast<SongKind>(kind));
      list_move_.Play();
      return STAGE_STAY;
    }
  }
  return STAGE_STAY;
}

// Letting go ends a drag wherever the pointer is, even outside the track.
void SelectStage::OnMouseUp(const platform::InputEvent&) { dragging_ = false; }

void SelectStage::OnMouseMove(const platform::InputEvent& event) {
  if (dragging_) {
    // Refresh is not called during a drag: it would set the thumb to the exact place of the top
    // line and pull it away from the pointer.
    thumb_top_ = ClampThumbTop(event.y - grab_offset_, thumb_height_);
    thumb_bottom_ = thumb_top_ + thumb_height_;
    ListPosition p = Position();
    // A drag changes only the top line. The cursor stays, so the highlight can scroll out of view
    // and HighlightRow then gives no row.
    p.top = std::clamp(TopFromThumb(thumb_top_, EntryCount()), 0, EntryCount());
    SetPosition(p);
  }
  int hovered = kNoButton;
  for (int i = 0; i < 4; ++i)
    if (kButtons[i].Contains(event.x, event.y)) hovered = i;
  // Sounds once on entering a button, not on each movement within it or on leaving it.
  if (hovered != kNoButton && hovered != hovered_) mouse_over_.Play();
  hovered_ = hovered;
}

// Packs a colour with red in the lowest byte, as the text fonts take it: red 255, green 96, blue
// 72 becomes 0x004860FF.
uint32_t SelectStage::PaletteRef(uint8_t index) const {
  const platform::PaletteEntry& e = palette_[index];
  return uint32_t{e.red} | (uint32_t{e.green} << 8) | (uint32_t{e.blue} << 16);
}

// Later drawing covers earlier drawing: the background comes first, the preparation board lies
// over the panels and the pointer over everything. The flip waits for the retrace, which paces the
// frames.
void SelectStage::Draw() {
  platform::Surface& dc = app_.Dc();
  StepFadeIn(1000, 20);
  app_.graphics->DrawSprite(background_, 0, 0);
  const int mascot = app_.mascot->Current();
  app_.graphics->DrawSprite(mascots_[mascot & 7], 291, 232);
  app_.UseKitFont(KitFontId::kEngOnly8);
  dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kCenter);
  dc.SetColor(static_cast<uint8_t>(text_color_));
  dc.DrawText(328, 301, app_.mascot->Name(mascot));
  if (hovered_ >= 0 && hovered_ < 4)
    app_.graphics->DrawSprite(hover_[hovered_], kHoverX[hovered_], hovered_ < 2 ? kHoverY : kHoverButtonY);
  if (editing_) {
    dc.SetColor(static_cast<uint8_t>(text_color_));
    // The underscore marks the typing position and is not part of the stored name.
    dc.DrawText(337, 224, app_.settings.user_id + "_");
  } else {
    dc.SetColor(kNameColor);
    dc.DrawText(337, 224, app_.settings.user_id);
  }
  const int kind = kind_ == SongKind::kTam ? 0 : 1;
  app_.graphics->DrawSprite(kind_buttons_[kind], 13, kKindButtonY[kind]);
  DrawList();
  if (kind_ == SongKind::kTam)
    DrawSongPanel();
  else
    DrawScriptPanel();
  if (preparation_) DrawPreparation();
  app_.graphics->DrawSprite(pointer_, app_.mouse_x, app_.mouse_y);
  app_.display->Flip(platform::RetraceWait::kYes);
}

void SelectStage::DrawList() {
  using namespace select_list;
  platform::Surface& dc = app_.Dc();
  const ListPosition p = Position();
  if (const std::optional<int> d = HighlightRow(p)) {
    dc.SetColor(kHighlightColor);
    // Row 0 covers y 128 to 142 and each further row lies 14 lower, so row 2 covers 156 to 170.
    dc.FillRect({kBarLeft, 128 + kLineHeight * *d, kBarRight, 142 + kLineHeight * *d});
  }
  if (thumb_height_ > 0) {
    dc.SetColor(kHighlightColor);
    dc.FillRect({kTrackLeft, thumb_top_, kTrackRight, thumb_bottom_});
  }
  TextFont& font = *app_.small_font;
  const uint32_t color = PaletteRef(kListTextEntry);
  font.BeginText();
  font.SetTextAlignment(kTextAlignLeft);
  font.SetTextClip(kListRect);
  // Filled anew in each frame with the text as fitted, one element per visible line, "[..]"
  // included.
  list_shown_.clear();
  auto text = [&](int line, const std::string& title, bool folder) {
    const int y = kTextY + kLineHeight * line;
    if (!folder) {
      list_shown_.push_back(font.PrintFitted(kTextX, y, color, title, kListTextWidth));
      return;
    }
    // A folder's name is fitted between its brackets, which always show.
    const int brackets = font.TextWidth("[]");
    FittedText name = font.Fit(title, kListTextWidth - brackets);
    name.text = "[" + name.text + "]";
    list_shown_.push_back(font.PrintFitted(kTextX, y, color, name.text, kListTextWidth));
  };
  // Only the lines are noted here; the icons are drawn after EndText, so no sprite is drawn in the
  // middle of the text output.
  std::vector<int> ranking_lines;
  if (kind_ == SongKind::kTam && song_folder_) {
    ForVisibleLines(*song_folder_, p.top, [&](int line, SongEntry* entry) {
      // A null entry is the way up; passed as a folder, ".." comes out as "[..]".
      if (!entry) return text(line, "..", true);
      text(line, entry->title, entry->is_folder != 0);
      if (!entry->is_folder && entry->ranking_flag) ranking_lines.push_back(line);
    });
  } else if (kind_ == SongKind::kBms && bms_folder_) {
    ForVisibleLines(*bms_folder_, p.top, [&](int line, BmsEntry* entry) {
      if (!entry) return text(line, "..", true);
      text(line, entry->title, entry->is_folder != 0);
    });
  }
  // The small font is shared with the panels and the board, so its clip is opened to the full
  // screen before others use it.
  font.SetTextClip({0, 0, platform::kScreenWidth, platform::kScreenHeight});
  font.EndText();
  for (int line : ranking_lines) app_.graphics->DrawSprite(ranking_icon_, 417, 128 + kLineHeight * line);
}

// Levels outside 0..9 show the nearest picture instead of reading past the array.
void SelectStage::DrawLevel(int level) {
  app_.graphics->DrawSprite(levels_[static_cast<size_t>(std::clamp(level, 0, 9))], 361, 79);
}

void SelectStage::DrawSongPanel() {
  // Cleared before the early return, so a folder or an empty selection leaves no texts of the song
  // shown before.
  panel_shown_ = {};
  if (!song_selected_ || song_selected_->is_folder) return;
  const SongEntry& song = *song_selected_;
  platform::Surface& dc = app_.Dc();
  app_.UseKitFont(KitFontId::kEngOnly8);
  // The last part is the synth mode, which has no instrument picture, name or counter.
  if (song.chosen_part == song.part_count - 1) {
    app_.graphics->DrawSprite(synth_mode_, 459, 44);
  } else {
    // Both the part and its class come from song data and are used as indexes, so each is clamped
    // to its array.
    const int part = std::clamp<int>(song.chosen_part, 0, kTrackSlots - 1);
    const int instrument_class = std::clamp<int>(song.instrument_class[static_cast<size_t>(part)], 0, 13);
    app_.graphics->DrawSprite(instrument_classes_[static_cast<size_t>(instrument_class)], 443, 20);
    app_.graphics->DrawSprite(instrument_classes_[static_cast<size_t>(instrument_class)], 287, 214);
    char counter[32];
    // Counts from 1 and leaves out the synth part: with part_count 5, the first part reads "1/4".
    std::snprintf(counter, sizeof counter, "%d/%d", song.chosen_part + 1, song.part_count - 1);
    dc.SetTextJustify(platform::HorizontalJustify::kRight, platform::VerticalJustify::kCenter);
    dc.SetColor(static_cast<uint8_t>(text_color_));
    dc.DrawText(kCounterRight, 28, counter);
    dc.SetTextJustify(platform::HorizontalJustify::kLeft, platform::VerticalJustify::kCenter);
    // There are 16 colours, and the mask makes them repeat: part 17 gets the colour of part 1.
    dc.SetColor(kPartColors[part & 15]);
    // The name reaches up to the counter, a few pixels before it.
    const auto& counter_font = app_.kit_fonts[static_cast<size_t>(KitFontId::kEngOnly8)];
    // A counter 20 pixels wide starts at 614 - 20 = 594, which leaves the name 594 - 6 - 466 = 122
    // pixels. Without the font the counter's width counts as 0.
    const int counter_left = kCounterRight - (counter_font ? counter_font->TextWidth(counter) : 0);
    panel_shown_.instrument =
        DrawKitTextFitted(dc, app_.KitFontLadder(KitFontId::kEngOnly8), kInstrumentNameX, 28,
                          ChosenInstrumentName(song, app_.music->Instruments()), counter_left - 6 - kInstrumentNameX);
    app_.graphics->DrawSprite(inst_mode_, 461, 45);
  }
  dc.SetTextJustify(platform::HorizontalJustify::kCenter, platform::VerticalJustify::kCenter);
  dc.SetColor(kModeLineColor);
  dc.DrawText(533, 105, "LEFT/RIGHT : Mode Change");
  dc.SetTextJustify(platform::HorizontalJustify::kLeft, platform::VerticalJustify::kTop);
  dc.SetColor(static_cast<uint8_t>(text_color_));
  char line[300];
  // The length is in seconds: 185 gives "Length 03:05".
  std::snprintf(line, sizeof line, "Length %02d:%02d", song.length / 60, song.length % 60);
  dc.DrawText(25, 74, line);
  // A leader's name too long for the buffer is cut by snprintf, never written past its end.
  std::snprintf(line, sizeof line, "Leader %s", song.leader.c_str());
  dc.DrawText(25, 86, line);
  app_.large_font->BeginText();
  app_.large_font->SetTextAlignment(kTextAlignLeft);
  panel_shown_.genre =
      app_.large_font->PrintFitted(kInfoX, 21, PaletteRef(static_cast<uint8_t>(text_color_)), song.genre, kInfoTextWidth);
  app_.large_font->EndText();
  app_.small_font->BeginText();
  app_.small_font->SetTextAlignment(kTextAlignLeft);
  panel_shown_.artist =
      app_.small_font->PrintFitted(kInfoX, 50, PaletteRef(static_cast<uint8_t>(text_color_)), song.artist, kInfoTextWidth);
  if (song.fault.empty()) {
    panel_shown_.maker = app_.small_font->PrintFitted(kInfoX, 98, PaletteRef(kMakerColor),
                                                      MakerText(song.maker, song.sequencer), kInfoTextWidth);
  } else {
    // Why the song was refused when last chosen takes the maker's line.
    app_.small_font->SetTextClip(kFaultClip);
    panel_shown_.maker =
        app_.small_font->PrintFitted(kInfoX, 98, PaletteRef(fault_color_), "Cannot play: " + song.fault, kInfoTextWidth);
    // Opened again because the clip would otherwise cut the next text drawn with this shared font.
    app_.small_font->SetTextClip({0, 0, platform::kScreenWidth, platform::kScreenHeight});
  }
  app_.small_font->EndText();
  DrawLevel(song.level);
}

// Joins the parts that are known: "Made by A, Sequencer B", either half alone without the comma,
// or an empty text when both are empty.
std::string SelectStage::MakerText(const std::string& maker, const std::string& sequencer) {
  std::string text;
  if (!maker.empty()) text = "Made by " + maker;
  if (!sequencer.empty()) text += (text.empty() ? "" : ", ") + std::string("Sequencer ") + sequencer;
  return text;
}

void SelectStage::DrawPreparation() {
  platform::Surface& dc = app_.Dc();
  dc.SetColor(panel_color_);
  dc.FillRect(kPreparationBoard);
  dc.SetColor(kHighlightColor);
  dc.FrameRect(kPreparationBoard);
  // Both numbers are read once per frame, so the bar and the text below it agree even if the
  // worker finishes a song in between.
  const size_t total = preparation_->Total();
  const size_t done = preparation_->Prepared();
  const int bar_width = kPreparationBar.right - kPreparationBar.left;
  // Multiplying before dividing, in 64 bits, keeps the fraction: 50 of 200 songs fill 86 * 50 /
  // 200 = 21 pixels. A total of 0 gives an empty bar instead of a division by zero.
  const int filled = total == 0 ? 0 : static_cast<int>(static_cast<uint64_t>(bar_width) * done / total);
  // The frame lies one pixel outside the bar, so a full bar does not cover it.
  dc.FrameRect({kPreparationBar.left - 1, kPreparationBar.top - 1, kPreparationBar.right + 1, kPreparationBar.bottom + 1});
  dc.FillRect({kPreparationBar.left, kPreparationBar.top, kPreparationBar.left + filled, kPreparationBar.bottom});
  TextFont& font = *app_.small_font;
  const int center = (kPreparationBoard.left + kPreparationBoard.right) / 2;
  font.BeginText();
  font.SetTextAlignment(kTextAlignCenter);
  font.SetTextClip(kPreparationBoard);
  font.PrintText(center, kPreparationBoard.top + 16, PaletteRef(kListTextEntry), "Preparing songs");
  font.PrintText(center, kPreparationBoard.top + 34, PaletteRef(kListTextEntry), "%s / %s", GroupedNumber(done).c_str(),
                 GroupedNumber(total).c_str());
  font.SetTextClip({0, 0, platform::kScreenWidth, platform::kScreenHeight});
  font.EndText();
}

void SelectStage::DrawScriptPanel() {
  panel_shown_ = {};
  app_.UseKitFont(KitFontId::kEngOnly8);
  if (!bms_selected_ || bms_selected_->is_folder) return;
  const BmsEntry& song = *bms_selected_;
  const uint32_t color = PaletteRef(static_cast<uint8_t>(text_color_));
  // The title font exists only between Enter and Leave; without it the title is left out and the
  // rest of the panel still shows.
  if (title_font_) {
    title_font_->BeginText();
    title_font_->SetTextAlignment(kTextAlignLeft);
    panel_shown_.title = title_font_->PrintFitted(kInfoX, 30, color, song.title, kInfoTextWidth);
    title_font_->EndText();
  }
  app_.small_font->BeginText();
  app_.small_font->SetTextAlignment(kTextAlignLeft);
  panel_shown_.genre = app_.small_font->PrintFitted(kInfoX, 17, color, song.genre, kInfoTextWidth);
  // The artist's line passes the level picture.
  panel_shown_.artist = app_.small_font->PrintFitted(kInfoX, 73, color, "Artist : " + song.artist, kBesideLevelWidth);
  panel_shown_.leader = app_.small_font->PrintFitted(kInfoX, 93, color, "Leader : " + song.leader, kInfoTextWidth);
  app_.small_font->EndText();
  DrawLevel(song.level);
  app_.graphics->DrawSprite(script_icon_back_, 444, 18);
  // Each mode has a fixed place on the icon board, indexed by play_mode - 1: mode 2 draws icon 1
  // at (444, 34).
  constexpr int kModeIconX[3] = {449, 444, 449};
  constexpr int kModeIconY[3] = {18, 34, 56};
  // A play mode outside 1..3 draws no mode icon, which also keeps the indexes within the three
  // places.
  if (song.play_mode >= 1 && song.play_mode <= 3)
    app_.graphics->DrawSprite(script_icons_[static_cast<size_t>(song.play_mode - 1)], kModeIconX[song.play_mode - 1],
                              kModeIconY[song.play_mode - 1]);
  if (song.has_wav) app_.graphics->DrawSprite(script_icons_[3], 449, 74);
  if (song.has_midi) app_.graphics->DrawSprite(script_icons_[4], 443, 94);
}

}  // namespace tam
