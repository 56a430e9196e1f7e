#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/graphic_manager.h"
#include "gfx/text_font.h"
#include "platform/palette.h"
#include "select/select_list.h"
#include "select/song_preparation.h"
#include "shell/tam_stage.h"
#include "song/bms_entry.h"
#include "song/song_entry.h"
#include "song/tam_music.h"

namespace tam {


// The select screen: browses the song-file library and the script library, chooses the part,
// the mascot and the player name, and hands the chosen song to the loading stage.
class SelectStage : public TamStage {
 public:
  // Hovered buttons.
  static constexpr int kNoButton = -1;
  static constexpr int kMascotLeft = 0;
  static constexpr int kMascotRight = 1;
  static constexpr int kStartButton = 2;
  static constexpr int kMainButton = 3;
  static constexpr uint8_t kTextColor = 18;
  static constexpr uint8_t kListTextEntry = 214;

  explicit SelectStage(App& app);
  ~SelectStage() override;

  // Scans the program's Album and BMAlbum folders into the library; song kind 0.
  bool Create() override;
  void Enter() override;
  void Leave() override;
  void Draw() override;
  // Lists the MIDI songs once the worker has prepared them all, then the shared frame.
  StageId Frame() override;
  // Answers STAGE_MAIN_MENU, STAGE_PRE_GAME (a song was chosen) or STAGE_STAY.
  StageId OnKeyDown(uint32_t message) override;
  StageId OnMouseDown(const platform::InputEvent& event) override;
  void OnMouseUp(const platform::InputEvent& event) override;
  void OnMouseMove(const platform::InputEvent& event) override;
  void ApplyVolume() override;

  // The song panel's line of who made the song: "Made by M, Sequencer S", without the part
  // whose text is empty ("Sequencer S" for a song of no maker, "" when both are empty).
  static std::string MakerText(const std::string& maker, const std::string& sequencer);

  // Replaces the library by two "ROOT" entries; the current folders become their first
  // children when those are folders (else the roots themselves), and the lists refresh.
  // Any preparation of MIDI songs for the old library is dropped.
  void UseLibrary(std::unique_ptr<SongEntry> song_root, std::unique_ptr<BmsEntry> bms_root);
  // Tests: the gate the preparation's worker passes before each MIDI file (set before Create).
  void SetPreparationGate(MidiSongPreparer::Gate gate) { preparation_gate_ = std::move(gate); }
  // The MIDI files of the song folders still being prepared; null when none is.
  const SongPreparation* Preparation() const { return preparation_.get(); }

  SongKind Kind() const { return kind_; }
  SongEntry* SongFolder() const { return song_folder_; }
  BmsEntry* BmsFolder() const { return bms_folder_; }
  SongEntry* HighlightedSong() const { return song_selected_; }
  BmsEntry* HighlightedScript() const { return bms_selected_; }
  // The current folder's cursor and top line, and its entry count, for the current kind.
  ListPosition Position() const;
  int EntryCount() const;
  bool Editing() const { return editing_; }
  int Hovered() const { return hovered_; }
  int ThumbTopY() const { return thumb_top_; }
  int ThumbHeightPixels() const { return thumb_height_; }
  bool Dragging() const { return dragging_; }

  // The boxes of the info board's texts (all from x 25): the board's width, and beside the
  // level picture; the list's lines (from select_list::kTextX to the list's right edge).
  static constexpr int kInfoTextWidth = 399, kBesideLevelWidth = 332;
  static constexpr int kListTextWidth = select_list::kListRect.right - select_list::kTextX;
  // The highlighted song's texts as the last frame showed them (empty when not shown).
  struct PanelTexts {
    FittedText title, genre, artist, maker, leader, instrument;
  };
  const PanelTexts& PanelShown() const { return panel_shown_; }
  // The list's lines as the last frame showed them, from the top line.
  const std::vector<FittedText>& ListShown() const { return list_shown_; }
  // The script title's font.
  const TextFont* TitleFont() const { return title_font_.get(); }

 private:
  void Refresh();
  void SetPosition(const ListPosition& position);
  void Move(ListMove move);
  void GoUp();
  // A song is played as it is or practised (F9).
  enum class PlayChoice { kPlay, kPractice };
  StageId ChooseHighlighted(PlayChoice choice = PlayChoice::kPlay);
  void ToggleKind();
  void SetKind(SongKind kind);
  void StepMascot(int delta);
  void StepChosenPart(int delta);
  void ShowScanFolder(const std::string& name);
  uint32_t PaletteRef(uint8_t index) const;
  void DrawList();
  void DrawSongPanel();
  void DrawScriptPanel();
  void DrawLevel(int level);
  void DrawPreparation();

  std::unique_ptr<SongEntry> song_root_;
  std::unique_ptr<BmsEntry> bms_root_;
  SongEntry* song_folder_ = nullptr;
  SongEntry* song_selected_ = nullptr;
  BmsEntry* bms_folder_ = nullptr;
  BmsEntry* bms_selected_ = nullptr;
  SongKind kind_ = SongKind::kTam;
  std::unique_ptr<TextFont> title_font_;
  PanelTexts panel_shown_;
  std::vector<FittedText> list_shown_;
  bool editing_ = false;
  int hovered_ = kNoButton;
  int thumb_top_ = select_list::kTrackTop;
  int thumb_bottom_ = select_list::kTrackTop;
  int thumb_height_ = 0;
  bool dragging_ = false;
  int drag_start_y_ = 0;
  int grab_offset_ = 0;
  std::optional<uint32_t> last_list_press_;
  platform::Palette palette_{};
  uint8_t fault_color_ = 0;  // the red of a song's fault line
  uint8_t panel_color_ = 0;  // the dark board of the preparation's count
  // The MIDI files the scan left to compile: prepared while the screen shows, listed when done.
  std::unique_ptr<SongPreparation> preparation_;
  MidiSongPreparer::Gate preparation_gate_;

  CWaveSound list_move_;
  CWaveSound dir_move_;
  CWaveSound char_move_;
  CWaveSound inst_move_;

  Sprite* background_ = nullptr;
  Sprite* pointer_ = nullptr;
  std::array<Sprite*, 8> mascots_{};
  std::array<Sprite*, 4> hover_{};
  std::array<Sprite*, 14> instrument_classes_{};
  std::array<Sprite*, 10> levels_{};
  std::array<Sprite*, 5> script_icons_{};
  Sprite* script_icon_back_ = nullptr;
  std::array<Sprite*, 2> kind_buttons_{};
  Sprite* ranking_icon_ = nullptr;
  Sprite* inst_mode_ = nullptr;
  Sprite* synth_mode_ = nullptr;
};

}  // namespace tam
