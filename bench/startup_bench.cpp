// Start-up of the real program, headless on the real clock, each run a fresh process with its
// own private folders, beside its peers run the same way in the same run: a bare SDL program
// (dummy drivers, a 640x480 window, one frame presented) and FluidSynth alone loading the same
// soundfont, with dynamic sample loading (as the game does) and whole. Measured:
// - the time from the process start (just before fork) to its first present ("Display: first
//   frame presented"), to the opening's first frame ("Opening: first frame presented"), to the
//   music engine ready ("Music: soundfont", traced when the main thread takes it, at the first
//   frame after its soundfont is read), and to the main menu's first frame ("Main menu: first
//   frame presented") when Escape skips the opening at once; the medians of 10 runs;
// - the peak resident memory of a run that goes to the main menu, stays there two seconds (its
//   music playing) and quits, and of a run that plays a song for five seconds.
// Every run fails unless the program presented what it is timed for and ended well.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fluidsynth.h>
#include <SDL.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "sound/general_midi_soundfont.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kFirstFrameLine = "Display: first frame presented";
constexpr const char* kOpeningLine = "Opening: first frame presented";
constexpr const char* kMusicLine = "Music: soundfont";
constexpr const char* kMainMenuLine = "Main menu: first frame presented";
constexpr const char* kSongLoadedLine = "(CEarDS) Loading music file";
constexpr const char* kPeerReadyLine = "Peer: ready";
constexpr const char* kPeerVariable = "TAMBALA_STARTUP_PEER";
// A song of the program directory that plays through its first five seconds.
constexpr const char* kSong = TAMBALA_DATA_DIR "/Album/Originals/neon_circuit.tam";

// The soundfont the game finds first.
std::string SoundFont() {
  for (const char* path : tam::kSystemSoundFonts) {
    if (access(path, R_OK) == 0) return path;
  }
  return {};
}

// --- The peers, run as fresh processes of this program ($TAMBALA_STARTUP_PEER names which) ---

int BareSdl() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("peer", 0, 0, 640, 480, 0);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface) return 1;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window);
  std::fprintf(stderr, "%s\n", kPeerReadyLine);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

int FluidSynthAlone(bool dynamic) {
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setint(settings, "synth.dynamic-sample-loading", dynamic ? 1 : 0);
  fluid_settings_setint(settings, "synth.lock-memory", 0);
  fluid_settings_setnum(settings, "synth.sample-rate", 48000);
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (!synth || fluid_synth_sfload(synth, SoundFont().c_str(), 1) == FLUID_FAILED) return 1;
  std::fprintf(stderr, "%s\n", kPeerReadyLine);
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);
  return 0;
}

// Before the benchmarks: a process started as a peer is that peer and nothing else.
const bool kIsPeer = [] {
  const char* peer = std::getenv(kPeerVariable);
  if (!peer) return false;
  const std::string which = peer;
  std::fflush(stdout);
  _exit(which == "sdl" ? BareSdl() : which == "fluidsynth-dynamic" ? FluidSynthAlone(true)
        : which == "fluidsynth-whole"                             ? FluidSynthAlone(false)
                                                                  : 2);
  return true;
}();

// --- Runs ---

// A private home for runs of the game, removed with the object.
class Home : public tam::bench::ScratchFolder {
 public:
  Home() : ScratchFolder("tambala-startup-bench-") {}
};

struct Run {
  std::map<std::string, double> at_ms;  // when each awaited line came (missing: never)
  double peak_rss_mib = 0;
  int status = -1;
  bool Saw(const char* line) const { return at_ms.count(line) > 0; }
  bool Ended() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Runs `argv` in `home` with `peer` in the environment (none: the game); stderr (the trace) is
// read for `lines`.
Run RunProcess(const Home& home, const std::vector<std::string>& argv, const char* peer,
               const std::vector<const char*>& lines) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const Clock::time_point start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipe_fds[1], STDERR_FILENO);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    const std::string& r = home.Root();
    setenv("TAMBALA_DATA", TAMBALA_DATA_DIR, 1);
    setenv("TAMBALA_TRACE", "1", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("HOME", r.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (r + "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (r + "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (r + "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (r + "runtime").c_str(), 1);
    if (peer) setenv(kPeerVariable, peer, 1);
    fs::create_directories(r + "runtime");
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  Run run;
  std::string seen;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    seen.append(buffer, static_cast<size_t>(n));
    const double now_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    for (const char* line : lines) {
      if (!run.Saw(line) && seen.find(line) != std::string::npos) run.at_ms[line] = now_ms;
    }
  }
  close(pipe_fds[0]);
  rusage usage{};
  wait4(child, &run.status, 0, &usage);
  run.peak_rss_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return run;
}

Run RunGame(const Home& home, const std::string& script, std::vector<std::string> extra = {}) {
  const std::string script_path = home.Root() + "script";
  std::ofstream(script_path) << script;
  std::vector<std::string> argv = {TAMBALA_BINARY_DIR "/tambala", "--headless", "--script", script_path};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return RunProcess(home, argv, nullptr, {kFirstFrameLine, kOpeningLine, kMusicLine, kMainMenuLine, kSongLoadedLine});
}

Run RunPeer(const Home& home, const char* peer) {
  return RunProcess(home, {"/proc/self/exe"}, peer, {kPeerReadyLine});
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_StartUpToFirstFrame(benchmark::State& state) {
  // One player's home for every run: the first (not measured) writes the settings and warms the
  // file cache (the soundfont, the pack, the libraries), as any start after the first finds them.
  // The opening plays for 600 ms: the main thread takes the music engine at the first frame
  // after its soundfont is read.
  Home home;
  RunGame(home, "wait-ms 600\nquit\n");
  std::vector<double> times, openings, music;
  for (auto _ : state) {
    const Run run = RunGame(home, "wait-ms 600\nquit\n");
    if (!run.Saw(kFirstFrameLine) || !run.Saw(kOpeningLine) || !run.Saw(kMusicLine) || !run.Ended()) {
      state.SkipWithError("the program never presented a frame of the opening with its music engine ready");
      return;
    }
    times.push_back(run.at_ms.at(kFirstFrameLine));
    openings.push_back(run.at_ms.at(kOpeningLine));
    music.push_back(run.at_ms.at(kMusicLine));
    state.SetIterationTime(run.at_ms.at(kFirstFrameLine) / 1000.0);
  }
  state.counters["first_present_median_ms"] = Median(times);
  state.counters["opening_median_ms"] = Median(openings);
  state.counters["opening_max_ms"] = *std::max_element(openings.begin(), openings.end());
  state.counters["music_ready_median_ms"] = Median(music);
  state.counters["music_ready_max_ms"] = *std::max_element(music.begin(), music.end());
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Escape at the opening's first frame: the stage change fades the screen out (thirteen retrace
// waits, about 217 ms at 60 Hz), then the main menu comes with its music engine ready.
void BM_StartUpToMainMenu(benchmark::State& state) {
  Home home;
  RunGame(home, "key escape\nwait 2\nquit\n");
  std::vector<double> menus, music;
  for (auto _ : state) {
    const Run run = RunGame(home, "key escape\nwait 2\nquit\n");
    if (!run.Saw(kMainMenuLine) || !run.Saw(kMusicLine) || !run.Ended()) {
      state.SkipWithError("the program never showed the main menu with its music engine ready");
      return;
    }
    menus.push_back(run.at_ms.at(kMainMenuLine));
    music.push_back(run.at_ms.at(kMusicLine));
    state.SetIterationTime(run.at_ms.at(kMainMenuLine) / 1000.0);
  }
  state.counters["main_menu_median_ms"] = Median(menus);
  state.counters["music_taken_median_ms"] = Median(music);  // after the fade: the main thread was in it
  state.counters["main_menu_max_ms"] = *std::max_element(menus.begin(), menus.end());
}
BENCHMARK(BM_StartUpToMainMenu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// A peer's time to ready and its peak memory: range(0) 0 bare SDL, 1 FluidSynth with dynamic
// sample loading, 2 FluidSynth loading the whole soundfont.
void BM_Peer(benchmark::State& state) {
  const char* peers[] = {"sdl", "fluidsynth-dynamic", "fluidsynth-whole"};
  const char* peer = peers[state.range(0)];
  state.SetLabel(peer);
  Home home;
  RunPeer(home, peer);
  std::vector<double> ready, peaks;
  for (auto _ : state) {
    const Run run = RunPeer(home, peer);
    if (!run.Saw(kPeerReadyLine) || !run.Ended()) {
      state.SkipWithError("the peer did not get ready");
      return;
    }
    ready.push_back(run.at_ms.at(kPeerReadyLine));
    peaks.push_back(run.peak_rss_mib);
    state.SetIterationTime(run.at_ms.at(kPeerReadyLine) / 1000.0);
  }
  state.counters["ready_median_ms"] = Median(ready);
  state.counters["peak_rss_MiB"] = Median(peaks);
}
BENCHMARK(BM_Peer)->ArgName("peer")->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_PeakMemoryAfterMainMenu(benchmark::State& state) {
  std::vector<double> peaks;
  Home home;
  for (auto _ : state) {
    // Escape skips the opening; two seconds of the main menu (its music started), then quit.
    const Run run = RunGame(home, "wait 2\nkey escape\nwait-ms 2000\nquit\n");
    if (!run.Saw(kMainMenuLine) || !run.Ended()) {
      state.SkipWithError("the program never showed the main menu");
      return;
    }
    peaks.push_back(run.peak_rss_mib);
  }
  state.counters["peak_rss_MiB"] = Median(peaks);
}
BENCHMARK(BM_PeakMemoryAfterMainMenu)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PeakMemoryWhileASongPlays(benchmark::State& state) {
  std::vector<double> peaks;
  Home home;
  for (auto _ : state) {
    // The song from the loading stage on ("Press Any Key" once it is loaded), played by the
    // demonstration for five seconds.
    const Run run = RunGame(home, "wait-ms 1500\nkey return\nwait-ms 5000\nquit\n", {"--play", kSong, "--part", "1", "--autoplay"});
    if (!run.Saw(kSongLoadedLine) || !run.Ended()) {
      state.SkipWithError("the song did not play");
      return;
    }
    peaks.push_back(run.peak_rss_mib);
  }
  state.counters["peak_rss_MiB"] = Median(peaks);
}
BENCHMARK(BM_PeakMemoryWhileASongPlays)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
