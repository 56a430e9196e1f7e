#include "shell/program.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "device/midi_keyboard.h"
#include "device/port_keyboard.h"
#include "device/simulated_pad.h"
#include "platform/alsa_midi_input.h"
#include "platform/audio_capture.h"
#include "platform/audio_device.h"
#include "platform/byte_io.h"
#include "platform/game_controllers.h"
#include "platform/kit_font.h"
#include "platform/message_box.h"
#include "platform/ppdev_port.h"
#include "platform/settings_file.h"
#include "platform/single_instance.h"
#include "platform/termination_signals.h"
#include "platform/video_driver.h"
#include "platform/x11_window_loss.h"
#include "platform/trace.h"
#include "res/file_paths.h"
#include "res/leftovers.h"
#include "shell/app.h"
#include "shell/controller_message.h"
#include "shell/exit_status.h"
#include "shell/fatal.h"
#include "shell/script_runner.h"
#include "shell/startup.h"
#include "shell/stage_table.h"
#include "shell/tam_stage.h"
#include "shell/window_mode.h"
#include "select/mascot.h"
#include "settings/settings_store.h"
#include "song/bms_library.h"
#include "song/chart_header_cache.h"
#include "song/song_list_cache.h"
#include "song/instrument_list.h"
#include "song/midi_song_cache.h"
#include "song/song_entry.h"
#include "song/tam_format.h"
#include "song/bms/key_sound_library.h"
#include "song/tam_music.h"
#include "sound/ear_ds.h"
#include "sound/sound_fatal.h"
#include "stages/calibration_stage.h"

namespace tam {

bool MediaVersionTooOld(int major, int minor, int patch) {
  if (major != kRequiredSdlMajor) return major < kRequiredSdlMajor;
  if (minor != kRequiredSdlMinor) return minor < kRequiredSdlMinor;
  return patch < kRequiredSdlPatch;
}

std::string MediaVersionAlertText() {
  char text[160];
  std::snprintf(text, sizeof text, "이 프로그램은 SDL %d.%d.%d 이상에서만 정상적으로 동작합니다.", kRequiredSdlMajor,
                kRequiredSdlMinor, kRequiredSdlPatch);
  return text;
}

namespace {

void Dispatch(App& app, const platform::InputEvent& event) {
  TamStage* stage = app.current_stage;
  using K = platform::EventKind;
  StageId next = STAGE_STAY;
  switch (event.kind) {
    case K::kKeyDown:
    case K::kKeyRepeat:
      if (stage) next = stage->OnKeyDown(event.message);
      break;
    case K::kKeyUp:
      if (stage) next = stage->OnKeyUp(event.message);
      break;
    case K::kMouseDown:
      if (stage) next = stage->OnMouseDown(event);
      break;
    case K::kMouseUp:
      if (stage) stage->OnMouseUp(event);
      break;
    case K::kMouseMove:
      if (!stage) break;
      app.mouse_x = event.x;
      app.mouse_y = event.y;
      stage->OnMouseMove(event);
      break;
  }
  if (next != STAGE_STAY) app.ChangeStage(next, Fade::kYes);
}

// The song object, with the instrument list, the score directory and the player's settings.
void CreateSongObject(App& app) {
  SongServices services;
  services.temp_dir = app.temp.Path();
  services.midi_song_cache = app.midi_song_cache;
  services.load_music = [&app](const std::string& path, std::string* error) {
    return app.sound && app.sound->LoadMusic(path, error);
  };
  services.play_speed_sound = [&app](int step) {
    if (!app.current_stage) return;
    if (step > 0) app.current_stage->SpeedUpSound().Play();
    else app.current_stage->SpeedDownSound().Play();
  };
  app.key_sound_library = std::make_unique<KeySoundLibrary>();
  services.key_sound_library = app.key_sound_library.get();
  services.sound = app.sound.get();
  app.music = std::make_unique<CTamMusic>(app.settings, std::move(services));
  if (FILE* list = app.OpenPackFile("instlist.txt")) {
    app.music->ReadInstrumentList(list);
    std::fclose(list);
  }
  app.mascot = std::make_unique<Mascot>();
  if (FILE* info = app.OpenPackFile("charinfo.ini")) {
    app.mascot->LoadNames(info);
    std::fclose(info);
  }
  app.settings_store = std::make_unique<SettingsStore>(app.edition.program_name);
  SettingsLoadHooks hooks;
  hooks.volume = [&app](int volume) {
    app.sound->SetMasterVolume(volume);
    app.sound->ChangeVolume(0);
  };
  // The music engine may still be loading its soundfont: the port is selected once it is ready.
  hooks.port = [&app](int16_t port) {
    if (app.sound->MusicInitialized()) app.sound->SelectPort(port);
    else app.pending_port = port;
  };
  app.settings_store->Load(app.settings, hooks);
  // The current character is the player's setting from the first frame on.
  app.mascot->SetCurrent(app.settings.mascot);
  app.music->ResetTracks();
  ResetPlayStateSettings(app.settings);
}

// Where the score tables are kept (on a first run it makes the folder and writes its template,
// which can take tens of milliseconds on a slow disk: a start-up step after the first frame).
void ChooseScoreDirectory(App& app) {
  app.music->Scores().ChooseDirectory(app.user_data_dir,
                                      res::ResolveCaseInsensitive(app.program_dir + "Common/scTables") + "/");
}

// Writes the settings file; false (traced) when it could not be written.
bool SaveSettings(App& app) {
  if (!app.music || !app.settings_store) return true;
  SettingsSaveInputs inputs;
  inputs.volume = app.sound ? app.sound->MasterVolume() : app.settings.volume;
  if (app.sound) inputs.port = static_cast<int16_t>(app.sound->CurrentPortIndex());
  if (app.pending_port) inputs.port = *app.pending_port;  // the engine never became ready
  if (app.music->song_kind == SongKind::kTam && app.music->song_entry) inputs.own_format_song = app.music->song_entry->path;
  if (app.settings_store->Save(app.settings, inputs)) return true;
  platform::Trace("Settings: the save to %s failed\n", app.settings_store->FilePath().c_str());
  return false;
}

// The program whose player data a lost X connection must still save (set while it runs).
App* running_app = nullptr;
// The clean-up of dead runs is a start-up step; a run that ends before it came does it then.
bool leftovers_pending = false;

// Runs inside Xlib's handler of a lost connection: no SDL video, no X, no message box.
void SaveBeforeTheServerIsGone() {
  if (!running_app) return;
  SaveSettings(*running_app);
  running_app->temp.Remove();
}

// Destroying the song object writes the settings.
void DestroySongObject(App& app) {
  if (!app.music || !app.settings_store) return;
  if (!SaveSettings(app)) {
    ShowAlert("Your settings could not be saved to " + app.settings_store->FilePath() +
              " (is the disk full or the folder read-only?).");
  }
  app.music.reset();
  app.settings_store.reset();
}

// What dead runs left behind: temporary folders and unfinished writes of settings and tables.
void RemoveLeftovers(App& app) {
  const std::string settings_file = app.settings_store->FilePath();
  res::RemoveLeftoversOfDeadRuns(app.edition.program_name,
                                 {{settings_file.substr(0, settings_file.rfind('/')), {"settings"}},
                                  {app.user_data_dir, {"*.sco", "scoredir.cfg", "Ranking.dat"}},
                                  {app.music->Scores().Directory(), {"*.sco"}},
                                  {res::FindUserCacheDirectory(app.edition.program_name),
                                   {ChartHeaderCache::kFileName, SongListCache::kFileName}},
                                  {app.midi_song_cache, {"*.tam", "*.bad"}}});
}

// --play: the named song and part are loaded and played at once.
bool StartCommandLineSong(App& app, const ProgramOptions& options) {
  // Where the play is chosen, whether it is a practice play.
  app.music->practice.on = options.practice;
  if (IsScriptChartPath(options.play_path)) {
    if (options.play_part > 0) {
      std::fprintf(stderr, "tambala: --part chooses a part of a song file; a chart has none\n");
      return false;
    }
    app.command_line_chart = ReadBmsEntryFromFile(options.play_path, *app.key_sound_library);
    if (!app.command_line_chart) {
      std::fprintf(stderr, "tambala: %s is not a chart this program can play\n", options.play_path.c_str());
      return false;
    }
    app.music->song_kind = SongKind::kBms;
    app.music->bms_entry = app.command_line_chart.get();
    app.ChangeStage(STAGE_PRE_GAME, Fade::kNo);
    return true;
  }
  std::string fault;
  if (IsMidiSongPath(options.play_path)) {
    // A MIDI file plays as the song the library would list for it.
    const MidiSongLookup song = FindMidiSong(options.play_path, app.midi_song_cache);
    for (const std::string& warning : song.warnings) {
      platform::Trace("MIDI song %s: %s\n", options.play_path.c_str(), warning.c_str());
    }
    if (!song.song_file) {
      std::fprintf(stderr, "tambala: %s cannot become a song: %s\n", options.play_path.c_str(), song.fault.c_str());
      return false;
    }
    app.command_line_song = ReadSongEntryFromFile(*song.song_file, &app.music->Instruments(), &fault);
    if (app.command_line_song) app.command_line_song->path = options.play_path;
  } else {
    app.command_line_song = ReadSongEntryFromFile(options.play_path, &app.music->Instruments(), &fault);
  }
  if (!app.command_line_song) {
    std::fprintf(stderr, "tambala: %s is not a song file this program can play: %s\n", options.play_path.c_str(),
                 fault.c_str());
    return false;
  }
  SongEntry& entry = *app.command_line_song;
  if (options.play_part > 0) {
    if (options.play_part > entry.part_count - 1) {
      std::fprintf(stderr, "tambala: %s has %d parts\n", options.play_path.c_str(), entry.part_count - 1);
      return false;
    }
    entry.chosen_part = static_cast<int16_t>(options.play_part - 1);
  }
  app.music->song_kind = SongKind::kTam;
  app.music->song_entry = &entry;
  app.ChangeStage(STAGE_PRE_GAME, Fade::kNo);
  return true;
}

// The MIDI keyboard of the settings (or of --midi-input, which the settings then keep), read on
// the music keyboard's thread.
void AddMidiKeyboard(App& app, const ProgramOptions& options) {
  if (options.midi_input) app.settings.midi_input = *options.midi_input;
  const std::string& setting = app.settings.midi_input;
  const auto ports = platform::ListAlsaMidiPorts(platform::AlsaPortDirection::kReadable);
  const auto port = ChooseMidiInput(ports, setting);
  if (!port) {
    if (!setting.empty() && setting != kNoMidiInput)
      platform::Trace("MIDI keyboard: no port named \"%s\" (see --list-midi-inputs)\n", setting.c_str());
    return;
  }
  std::string error;
  auto input = platform::AlsaMidiInput::Open(*port, &error);
  if (!input) {
    platform::Trace("MIDI keyboard: %s\n", error.c_str());
    return;
  }
  platform::Trace("MIDI keyboard: %s\n", port->name.c_str());
  app.pad->AddKeySource(std::make_unique<MidiKeyboard>(std::move(input)));
}

// The music keyboard: the parallel ports (or the simulated keyboard of --simulate-pad), the
// game stages' play states for direct mode, the probe and the polling thread.
// `started_micros` is the Clock time of start-up, from which the simulated keyboard's script counts.
void StartMusicKeyboard(App& app, const ProgramOptions& options, uint64_t started_micros) {
  if (!options.simulate_pad_path.empty()) {
    auto device = std::make_unique<SimulatedPad>(platform::kParallelPortBases[0], &app.clock, started_micros);
    device->LoadScript(options.simulated_pad_events);
    app.pad_port = std::move(device);
  } else {
    app.pad_port = std::make_unique<platform::PpdevPort>();
  }
  app.pad = std::make_unique<PortKeyboard>(*app.pad_port, platform::EventPump::PostPadMessage);
  for (auto& stage : app.stages)
    if (stage && stage->PadPlay()) app.pad->AddReceiver(*stage->PadPlay());
  app.pad->SetThreadStart(CEarDS::MarkControllerThread);
  AddMidiKeyboard(app, options);
  // Delay.cfg lives with the edition's settings: the program never depends on its working folder.
  if (app.pad->Open(platform::UserConfigRoot() + "/" + app.edition.program_name + "/Delay.cfg"))
    platform::Trace("Music keyboard: port 0x%X, delay count %d\n", app.pad->PortBase(), app.pad->DelayCount());
  app.pad->StartPolling();
}

// Ends the polling thread before anything it calls goes, and releases the ports.
void StopMusicKeyboard(App& app) {
  if (app.pad) app.pad->StopPolling();
  app.pad.reset();
  app.pad_port.reset();
}

}  // namespace

void OnFocusChange(App& app, int code) {
  if (!app.current_stage) return;
  app.active = code == 2;
  const StageId next = app.current_stage->OnActivate(code);
  if (next != STAGE_STAY) app.ChangeStage(next, Fade::kYes);
  if (code == 2 && app.graphics) app.graphics->ReloadAll();
}

void StartUp(App& app, const ProgramOptions& options) {
  // A fatal end removes the temporary files too (it writes no settings).
  SetFatalShutdownHook([&app] {
    if (app.pad) app.pad->StopPolling();
    platform::StopWakingEventWaits();
    app.display.reset();
    platform::QuitSdlBeforeExit(app.sound ? app.sound->Device() : nullptr);
    app.temp.Remove();
  });
  if (!app.temp.Valid())
    FatalError("The temporary files could not be written: no private folder could be made (" + app.temp.Failure() + ")");

  // The media-version check never stops the program.
  SDL_version linked;
  SDL_GetVersion(&linked);
  if (MediaVersionTooOld(linked.major, linked.minor, linked.patch)) ShowAlert(MediaVersionAlertText());

  platform::PreferWaylandOnWaylandSessions();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) FatalError(SDL_GetError());
  platform::DisplayOptions display_options;
  display_options.title = app.edition.title;
  display_options.mode = StartUpWindowMode(options, app.edition.program_name);
  std::string error;
  app.display = platform::Display::Open(display_options, app.clock, &error);
  if (!app.display) FatalError(error.empty() ? "Unable to find default graphics mode!" : error);
  app.pump.SetHandlers({
      [&app](int code) { OnFocusChange(app, code); },
      [&app] {
        if (platform::TerminationSignalReceived() || platform::AskYesNo("Confirm Exit", "Are you sure you want to quit?"))
          app.quit = true;
      },
      TranslateControllerMessage,
      [&app](const platform::InputEvent& event, int virtual_key, bool down) { app.OnKeyState(event, virtual_key, down); },
      [&app](const platform::InputEvent& event, const platform::ControlEvent& control) { app.OnControl(event, control); },
      [&app] { app.mode_switch_asked = true; },
      [&app] { app.window_changed = true; },
  });
  app.display->SetIdleWait([&app](uint64_t deadline) { app.IdleUntil(deadline); });

  app.autoplay = options.autoplay;
  app.program_dir = res::FindProgramDirectory(options.executable_path);
  app.user_data_dir = res::FindUserDataDirectory(app.edition.program_name);
  app.midi_song_cache = res::FindUserCacheDirectory(app.edition.program_name) + kMidiSongCacheFolder;
  app.pack = std::make_unique<res::ResourcePack>(app.temp.Path());
  app.pack->Open(res::ResolveCaseInsensitive(app.program_dir + "Common/Global.bin"));

  const platform::Bitmap palette = app.LoadPackBitmap("pal0.bmp");
  app.SetPaletteFromBitmap(palette);
  app.Dc().SetBackColor(0);

  auto target = [&app]() -> platform::Surface& { return app.Dc(); };
  auto shown_palette = [&app]() -> const platform::Palette& { return app.display->GetPalette(); };
  app.small_font = std::make_unique<TextFont>(target, shown_palette);
  app.small_font->MakeFont("Verdana", 9, 400);
  app.large_font = std::make_unique<TextFont>(target, shown_palette);
  app.large_font->MakeFont("Verdana Bold", 18, 700);

  const char* kit_font_names[kKitFontCount] = {"EngOnly8.fnt", "EngOnly20.fnt", "EngOnly40.fnt", "EngOnly16.fnt",
                                               "EngOnly14.fnt", "EngOnly13.fnt"};
  for (size_t i = 0; i < kKitFontCount; ++i)
    if (app.ExtractPackMember(kit_font_names[i])) app.kit_fonts[i] = platform::LoadKitFontFile(app.pack->TempPath());

  app.DrawStartUpText();
  app.display->Flip(platform::RetraceWait::kYes);

  // Creation: the sound engine (its soundfont loads on a worker thread while the opening
  // plays), the song object, the opening; the score folder, the clean-up of dead runs, the
  // other stages and the music keyboard follow one step a frame while the opening plays
  // (App::start_up_steps).
  app.current_stage = nullptr;
  app.ChangeStage(STAGE_NONE, Fade::kNo);
  SetSoundFatalHandler([](const char* text) { FatalError(text); });
  const Settings synthesizer = ReadSynthesizerSettings(app.edition.program_name);
  MusicOptions music_options;
  music_options.clock = &app.clock;
  music_options.soundfont = synthesizer.soundfont;
  music_options.reverb = synthesizer.reverb != 0;
  music_options.chorus = synthesizer.chorus != 0;
  // On the test clock the audio stream is rendered offline, as far as the clock has gone.
  std::string no_audio;  // what went wrong on this system when there is no audio output
  auto device = options.audio_device ? options.audio_device()
                : options.test_clock ? platform::AudioDevice::OpenOffline()
                                     : platform::AudioDevice::OpenSdl({}, &no_audio);
  // A scripted run can capture what it plays for measurement (see README).
  if (const char* capture = std::getenv(platform::kAudioCaptureVariable); capture && *capture && device)
    platform::AttachAudioCapture(*device, capture);
  app.offline_audio_start = app.clock.NowMicros();
  if (!CreateSoundEngine(app.sound, std::move(device), music_options, no_audio, MusicStart::kInBackground))
    FatalError("000 Sound Initialization Fail" + (no_audio.empty() ? std::string() : " (" + no_audio + ")"));
  // On the test clock the soundfont is waited for here, before any frame: the music starts with
  // the audio stream, as exact whatever the disk's speed (the wait takes no test-clock time).
  if (options.test_clock) app.sound->FinishMusic(MusicWait::kYes);
  app.sound->SetVolumeListener([&app](int step) {
    if (!app.current_stage) return;
    if (step > 0) app.current_stage->VolumeUpSound().Play();
    if (step < 0) app.current_stage->VolumeDownSound().Play();
    app.current_stage->ApplyVolume();
  });
  CreateSongObject(app);

  app.graphics = std::make_unique<GraphicManager>(target, true, app.settings.bitblt != 0);
  app.memory_dc = std::make_unique<platform::Surface>(platform::kScreenWidth, platform::kScreenHeight);
  app.timer.Start();
  app.initialised = true;
  CreateStage(app, STAGE_OPEN);
  // The game controllers while the opening plays (finding the devices takes a moment); those
  // connected now are reported by SDL, and read, from the next pass of the pump on.
  app.start_up_steps.push_back([] { platform::StartGameControllers(); });
  app.start_up_steps.push_back([&app] { ChooseScoreDirectory(app); });
  leftovers_pending = true;
  app.start_up_steps.push_back([&app] {
    leftovers_pending = false;
    RemoveLeftovers(app);
  });
  for (StageId id : StageCreationOrder())
    if (id != STAGE_OPEN) app.start_up_steps.push_back([&app, id] { CreateStage(app, id); });
  app.start_up_steps.push_back(
      [&app, options, started = app.clock.NowMicros()] { StartMusicKeyboard(app, options, started); });
  app.ChangeStage(STAGE_OPEN, Fade::kNo);
}

void RunIteration(App& app) {
  if (app.sound) app.sound->WatchStream();  // a stream that never starts is fatal
  app.PumpOfflineAudio();
  // The music engine is taken as soon as its soundfont is loaded (while the opening plays), not
  // when a stage first needs it, and before this frame's start-up step.
  if (app.sound && app.sound->MusicStarting()) app.MusicReadyNow(MusicWait::kNo);
  app.RunStartUpStep();
  for (;;) {
    app.pump.PumpPass();
    auto event = app.pump.Pop();
    if (!event) break;
    Dispatch(app, *event);
  }
  ApplyWindowModeRequests(app);
  if (app.active && app.current_stage) {
    const StageId next = app.current_stage->Frame();
    if (next != STAGE_STAY) app.ChangeStage(next, Fade::kYes);
  } else {
    app.pump.WaitForEvent(50);  // in the background: keep pumping, draw nothing, never spin
  }
  // SIGTERM, SIGINT, SIGHUP: the loop ends after this pass, through the normal shutdown.
  // A window destroyed from outside ends the program the same way.
  if (platform::TerminationSignalReceived() || platform::WindowLost()) app.quit = true;
}

void ShutDown(App& app) {
  SetFatalShutdownHook(nullptr);
  if (!app.initialised) return;
  app.start_up_steps.clear();  // what start-up had not done yet is not needed now, but:
  if (leftovers_pending) {
    leftovers_pending = false;
    RemoveLeftovers(app);
  }
  StopMusicKeyboard(app);
  app.timer.Stop();
  DestroySongObject(app);
  DestroyStages(app);
  app.key_sound_library.reset();
  app.small_font.reset();
  app.large_font.reset();
  DestroySoundEngine(app.sound);
  app.graphics.reset();
  app.memory_dc.reset();
  for (auto& font : app.kit_fonts) font.reset();
  app.pack.reset();  // closes the pack and deletes its temporary files
  app.initialised = false;
  running_app = nullptr;  // the App goes next; a lost connection now has nothing to save
}

namespace {

// The end of a run that got as far as the main loop's set-up: the program's own shutdown, then
// SDL's and the platform's watchers in the order they depend on each other.
void EndTheRun(std::unique_ptr<App>& app) {
  ShutDown(*app);
  app.reset();
  platform::StopWakingEventWaits();
  platform::ReadPendingWindowErrors();  // SDL_Quit drops our X error handler before it closes
  SDL_Quit();
  platform::StopWatchingForWindowLoss();  // after SDL_Quit, which puts SDL's first handler back itself
  platform::ReleaseTerminationSignals();
}

}  // namespace

void PrintMidiInputs() {
  const auto ports = platform::ListAlsaMidiPorts(platform::AlsaPortDirection::kReadable);
  if (ports.empty()) std::printf("No ALSA sequencer port sends MIDI on this machine.\n");
  for (const auto& port : ports)
    std::printf("%s%s\n", port.name.c_str(), port.hardware ? "   (hardware: chosen when the setting is empty)" : "");
}

int RunProgram(const Edition& edition, const ProgramOptions& options) {
  platform::SingleInstance instance(edition.program_name);
  if (!instance.IsFirst()) return kExitAfterRun;

  std::vector<ScriptAction> script;
  if (!options.script_path.empty()) {
    FILE* f = std::fopen(options.script_path.c_str(), "rb");
    if (!f) {
      std::fprintf(stderr, "tambala: cannot read the script %s\n", options.script_path.c_str());
      return kExitBadOptions;
    }
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    std::string error;
    if (!ParseScript(text, script, &error)) {
      std::fprintf(stderr, "tambala: %s: %s\n", options.script_path.c_str(), error.c_str());
      return kExitBadOptions;
    }
  }

  ProgramOptions with_pad = options;
  if (!options.simulate_pad_path.empty()) {
    const auto bytes = platform::ReadWholeFile(options.simulate_pad_path, size_t{1} << 20);
    std::string error;
    if (!bytes || !ParsePadScript(std::string(bytes->begin(), bytes->end()), with_pad.simulated_pad_events, &error)) {
      std::fprintf(stderr, "tambala: %s: %s\n", options.simulate_pad_path.c_str(),
                   error.empty() ? "cannot be read" : error.c_str());
      return kExitBadOptions;
    }
  }

  platform::RealClock real_clock;
  platform::TestClock test_clock;
  platform::Clock& clock = options.test_clock ? static_cast<platform::Clock&>(test_clock) : real_clock;
  auto app = std::make_unique<App>(edition, clock);
  platform::CatchTerminationSignals();
  StartUp(*app, with_pad);
  running_app = app.get();
  platform::WatchForWindowLoss(app->display->Window(), SaveBeforeTheServerIsGone, kExitAfterRun);
  platform::StartWakingEventWaits();
  App& a = *app;

  if (!options.play_path.empty() && !StartCommandLineSong(*app, options)) {
    EndTheRun(app);
    return kExitBadOptions;
  }

  if (options.calibrate) {
    // The options' latency screen, for the calibration alone: leaving it ends the run. The
    // stage exists once the change has finished start-up.
    a.ChangeStage(STAGE_CALIBRATE, Fade::kNo);
    static_cast<CalibrationStage&>(*a.stages[STAGE_CALIBRATE]).SetLeaveTo(STAGE_QUIT);
  }

  std::unique_ptr<ScriptRunner> runner;
  if (!options.script_path.empty()) runner = std::make_unique<ScriptRunner>(std::move(script));
  a.script = runner.get();

  while (!a.quit) {
    if (runner) runner->BeforeEvents(a);
    if (instance.TakeRaiseRequest()) a.display->Raise();
    RunIteration(a);
    // The simulated keyboard on the test clock keeps step with the frames: exact scripted runs.
    if (options.test_clock && !options.simulate_pad_path.empty() && a.pad) a.pad->WaitForPass();
    if (runner) {
      runner->AfterFrame(a);
      if (runner->Finished() && !a.quit) {
        // A script that ends without quitting leaves the program running for a person to use,
        // unless the run is headless: then nobody could, so it ends here.
        if (options.headless) a.quit = true;
      }
    }
  }
  const int failed_shots = runner ? runner->FailedShots() : 0;
  if (runner) runner->DetachControllers();  // SDL's virtual devices go before SDL does
  a.script = nullptr;
  EndTheRun(app);
  return failed_shots > 0 ? kExitShotNotWritten : kExitAfterRun;
}

}  // namespace tam
