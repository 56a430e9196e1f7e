#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "gfx/graphic_manager.h"
#include "gfx/text_font.h"
#include "shell/tam_stage.h"

namespace tam {

// The loading screen between choosing a song and playing it: loads the song in two steps,
// shows its title and genre over a waiting tune, then waits for a key. A song that cannot be
// loaded or played is refused: the stage goes back to the select screen, which shows why on
// the song's entry (a song named on the command line, which no list shows, gets an alert).
class PreGameStage : public TamStage {
 public:
  static constexpr uint8_t kTextColor = 53;
  enum LoadState : int32_t { kReady = 1, kLoaded = 2, kWaiting = 3, kFading = 4 };

  explicit PreGameStage(App& app) : TamStage(app) {}
  bool Create() override;
  void Enter() override;
  void Draw() override;
  StageId Frame() override;
  StageId OnKeyDown(uint32_t message) override;
  StageId OnMouseDown(const platform::InputEvent& event) override;
  void Leave() override;

  // The title font's cell width for a title of `length` characters (not bytes).
  static int TitleWidth(size_t length);
  // The boxes of the genre (from its left edge) and of the title (centred on the screen): the
  // genre's plate at the top left and the inside of the title board.
  static constexpr int kGenreWidth = 288, kTitleBoxWidth = 428;
  // The genre and the title as the last frame showed them (face of the font's ladder, text).
  const FittedText& GenreShown() const { return genre_shown_; }
  const FittedText& TitleShown() const { return title_shown_; }
  // The font the title is drawn in (none until the song is read).
  const TextFont* TitleFont() const { return title_font_.get(); }
  int32_t State() const { return entered_; }
  const std::string& StatusText() const { return status_; }
  // True once the chosen song has been refused (the next frame leaves for the select screen).
  bool Refused() const { return refused_; }
  // A practice play's line at the bottom left: its speed and the keys that change it (F7 slower,
  // F8 faster, in steps of 5 % from half to full speed, before the play starts).
  static std::string PracticeLine(int speed_percent);
  const std::string& PracticeTextShown() const { return practice_text_; }

 private:
  // Main-thread time each frame gives to making decoded key sounds into sounds.
  static constexpr std::chrono::microseconds kDecodeBudget{8000};

  bool IsScriptSong() const;
  // Notes where the stage goes next (Leave gives the key sounds back when it is the select
  // screen).
  StageId Leaving(StageId next);
  // Refuses the chosen song for `fault` (shown on its entry, traced).
  void Refuse(const std::string& fault);
  // Reads the chosen song (or chart) for this screen; a song that cannot be played is refused.
  void LoadSongInfo();
  // The title's font, sized to the title.
  void MakeTitleFont();
  // While the music engine is not ready: moves the status text and answers true; once it is,
  // reads the song and answers false.
  bool WaitForMusic();
  bool waiting_for_music_ = false;
  bool refused_ = false;
  bool decoding_ = false;  // the key sounds of a script song are being loaded
  StageId next_ = STAGE_STAY;
  std::string status_;
  std::string practice_text_;
  uint8_t white_ = 255;
  uint8_t black_ = 0;
  std::unique_ptr<TextFont> title_font_;
  FittedText genre_shown_;
  FittedText title_shown_;
  Sprite* background_ = nullptr;
};

}  // namespace tam
