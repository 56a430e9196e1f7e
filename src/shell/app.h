#pragma once
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/graphic_manager.h"
#include "gfx/text_font.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/event_pump.h"
#include "platform/kit_font.h"
#include "platform/port_io.h"
#include "play/controller_lane_holds.h"
#include "res/resource_pack.h"
#include "res/temp_directory.h"
#include "settings/settings.h"
#include "shell/edition.h"
#include "shell/stage_id.h"
#include "sound/music_start.h"

namespace tam {

class CEarDS;
class CTamMusic;
class KeySoundLibrary;
class ScriptRunner;
class Mascot;
class PortKeyboard;
struct SongEntry;
struct BmsEntry;
class SettingsStore;
class TamStage;

enum class Fade { kNo, kYes };

// The kit's bitmap fonts, loaded from the pack at start-up: the three the screens name, and the
// smaller cuts of the 20-row font that names too long for their boxes shrink to.
enum class KitFontId { kEngOnly8, kEngOnly20, kEngOnly40, kEngOnly16, kEngOnly14, kEngOnly13 };
inline constexpr size_t kKitFontCount = 6;

// The one owner of every program-wide object: created at start-up in a fixed order, handed by
// reference to the stages, destroyed at shutdown in a fixed order.
class App {
 public:
  App(const Edition& edition, platform::Clock& clock);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const Edition& edition;
  platform::Clock& clock;
  platform::Timer timer;
  platform::KeyStateTable keys;
  ControllerLaneHolds lane_holds;  // the lanes game controllers hold, kept by OnControl
  platform::EventPump pump;
  Settings settings;

  std::string program_dir;    // ends with '/'
  std::string user_data_dir;  // ends with '/'
  std::string midi_song_cache;  // where songs made from MIDI files are kept (ends with '/')
  res::TempDirectory temp;
  std::unique_ptr<res::ResourcePack> pack;
  std::unique_ptr<platform::Display> display;
  std::array<std::optional<platform::KitFont>, kKitFontCount> kit_fonts;
  std::unique_ptr<TextFont> small_font;
  std::unique_ptr<TextFont> large_font;
  std::unique_ptr<CEarDS> sound;
  std::unique_ptr<SettingsStore> settings_store;
  std::unique_ptr<KeySoundLibrary> key_sound_library;  // reads Be-Music Scripts for the list and the song
  std::unique_ptr<CTamMusic> music;
  std::unique_ptr<Mascot> mascot;
  std::unique_ptr<SongEntry> command_line_song;  // the song named by --play
  std::unique_ptr<BmsEntry> command_line_chart;  // the chart named by --play
  std::unique_ptr<GraphicManager> graphics;
  std::unique_ptr<platform::Surface> memory_dc;
  std::unique_ptr<platform::PortIo> pad_port;  // the parallel ports (or the simulated keyboard)
  std::unique_ptr<PortKeyboard> pad;           // the music keyboard and its polling thread

  int mouse_x = 0;
  int mouse_y = 0;
  bool initialised = false;
  bool quit = false;
  bool active = true;
  bool autoplay = false;  // --autoplay: the game stage presses the keys itself (demonstrations, tests)
  // Recorded by the event pump's handlers, carried out between frames (shell/window_mode.h).
  bool mode_switch_asked = false;  // Alt+Enter
  bool window_changed = false;     // moved, resized or shown

  // The current drawing context: the display's back page (or the memory context when current).
  platform::Surface& Dc();
  void MakeMemoryContextCurrent(bool memory) { memory_current_ = memory; }
  // Selects a kit font on the current context; an empty font leaves the previous one in use.
  void UseKitFont(KitFontId id);
  // The kit fonts a text drawn in `id` may shrink to, `id` first (a missing font is null).
  std::vector<const platform::KitFont*> KitFontLadder(KitFontId id) const;
  // Sets the display palette from a bitmap's colour table and realises it without waiting.
  void SetPaletteFromBitmap(const platform::Bitmap& bitmap);

  // Loads a bitmap from the pack; a missing or broken one ends the program ("Missing Bitmap %s").
  platform::Bitmap LoadPackBitmap(const std::string& name);
  // Opens a data file of the pack; a missing member reads as an empty stream.
  FILE* OpenPackFile(const std::string& name);
  // Writes a pack member to the pack's temporary file; false when the pack lacks it. A member
  // that cannot be written (a full temporary folder) ends the program saying so.
  bool ExtractPackMember(const std::string& name);
  // Ends the program: the temporary files could not be written (`error` is an errno).
  [[noreturn]] void EndWithUnwritableTempFiles(int error);

  // With an offline sound device on the test clock: renders the audio stream up to the clock, every
  // period that has begun by now (so the stream is always ahead of the clock, by a period).
  void PumpOfflineAudio();
  // The Clock time at which that offline stream's next period begins (UINT64_MAX without one).
  uint64_t NextOfflinePeriodMicros() const;
  uint64_t offline_audio_start = 0;

  // The scripted input of a --script run (its owner sets it): input due between frames is fed
  // while the frames wait.
  ScriptRunner* script = nullptr;
  // The wait of a frame for its retrace, until the Clock reaches `deadline`: the stage that asks
  // for keys at once hears each key as it arrives (scripted input at its own time on the test
  // clock; the window's events about every millisecond on the real clock), the stage's own
  // timed actions come at their moment, and the offline audio stream keeps up with the clock.
  void IdleUntil(uint64_t deadline);
  // The key handler of the event pump: tells the current stage at once, unless a fade is on.
  void OnKeyState(const platform::InputEvent& event, int virtual_key, bool down);
  // The game controllers' handler of the event pump: a control that goes down is offered to the
  // current stage, then plays the lane or gives the key message it has there (RouteControl, with
  // the device's lanes from the settings); a lane's control that comes up lets its lane go
  // wherever it went down. The lane holds follow at once; a key message is queued as a key-down.
  void OnControl(const platform::InputEvent& event, const platform::ControlEvent& control);
  // The device whose control went down last, while it is connected (the key dialog shows it).
  const platform::ControllerInfo* LastController() const;

  // --- start-up that goes on while the opening plays ---
  // What start-up has left to do, in order (the stages after the opening, the clean-up of dead
  // runs, the music keyboard): one step runs before each frame, and whatever is left runs at
  // once before a stage other than the opening is entered.
  std::deque<std::function<void()>> start_up_steps;
  void RunStartUpStep();
  void FinishStartUpSteps();
  // True when the music engine is ready (its soundfont loaded on the worker thread and handed
  // over, the output port of the settings selected); asks without waiting unless told to wait.
  bool MusicReadyNow(MusicWait wait = MusicWait::kNo);
  // Waits until the music engine is ready, drawing a moving screen meanwhile (never a frozen
  // window); events that come meanwhile are read (a close asks its question) but keys are not
  // given to any stage.
  void WaitForMusic();
  // "Initializing Objects", centred in the small font: the first frame, and the wait above.
  void DrawStartUpText();
  // The output port the settings chose, selected once the music engine is ready.
  std::optional<int16_t> pending_port;

  // --- the stage framework ---
  TamStage* current_stage = nullptr;
  std::array<std::unique_ptr<TamStage>, kStageIdCount> stages;
  platform::Palette fade_palette{};
  int fade_level = 0;
  uint32_t fade_time = 0;
  uint32_t current_clock = 0;

  // Fade (optional), old stage's Leave, then the new stage's Enter before it becomes current.
  void ChangeStage(StageId id, Fade fade);
  // Fades the display palette to black over eleven retraces, then clears the screen.
  void FadeOutScreen();
  // Waits (never spinning) until more than `micros` have passed since the timer read `since`.
  void WaitSince(uint32_t since, uint32_t micros);

 private:
  // One frame of the screen WaitForMusic shows: the start-up text with a light running under it.
  void DrawWaitingFrame(int frame);

  // A control down that plays a lane: released where it went down, whatever changed since.
  struct HeldLane {
    int32_t device;
    platform::Control control;
    int lane;
  };

  bool memory_current_ = false;
  bool fading_ = false;  // the screen fades out for a stage change: no stage hears keys
  std::vector<HeldLane> held_lanes_;
  int32_t last_controller_ = -1;
  std::vector<float> offline_scratch_;
};

}  // namespace tam
