// Start-up of the real program, headless on the real clock, each run a fresh process with its
// own private folders: the time from the process start (just before fork) to its first present
// (the display traces "Display: first frame presented") and to the opening's first frame ("Opening:
// first frame presented"), the medians of 10 runs; and the peak resident memory of a run that goes
// to the main menu, stays there two seconds and quits.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kFirstFrameLine = "Display: first frame presented";
constexpr const char* kOpeningLine = "Opening: first frame presented";

// A private home for runs of the game, removed with the object.
class Home : public tam::bench::ScratchFolder {
 public:
  Home() : ScratchFolder("tambala-startup-bench-") {}
};

struct Run {
  double first_frame_ms = -1;  // -1: the line never came
  double opening_ms = -1;
  double peak_rss_mib = 0;
  int status = -1;
};

// Runs the game with `script` in `home`; stderr (the trace) is read for the first-frame lines.
Run RunGame(const Home& home, const std::string& script) {
  const std::string script_path = home.Root() + "script";
  std::ofstream(script_path) << script;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const std::string binary = TAMBALA_BINARY_DIR "/tambala";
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
    setenv("HOME", r.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (r + "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (r + "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (r + "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (r + "runtime").c_str(), 1);
    fs::create_directories(r + "runtime");
    execl(binary.c_str(), binary.c_str(), "--headless", "--script", script_path.c_str(), static_cast<char*>(nullptr));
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
    if (run.first_frame_ms < 0 && seen.find(kFirstFrameLine) != std::string::npos) run.first_frame_ms = now_ms;
    if (run.opening_ms < 0 && seen.find(kOpeningLine) != std::string::npos) run.opening_ms = now_ms;
  }
  close(pipe_fds[0]);
  rusage usage{};
  wait4(child, &run.status, 0, &usage);
  run.peak_rss_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return run;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_StartUpToFirstFrame(benchmark::State& state) {
  // One player's home for every run: the first (not measured) writes the settings and warms the
  // file cache (the soundfont, the pack, the libraries), as any start after the first finds them.
  Home home;
  RunGame(home, "wait 1\nquit\n");
  std::vector<double> times, openings;
  for (auto _ : state) {
    const Run run = RunGame(home, "wait 1\nquit\n");
    if (run.first_frame_ms < 0 || run.opening_ms < 0) {
      state.SkipWithError("the program never presented a frame of the opening");
      return;
    }
    times.push_back(run.first_frame_ms);
    openings.push_back(run.opening_ms);
    state.SetIterationTime(run.first_frame_ms / 1000.0);
  }
  state.counters["first_present_median_ms"] = Median(times);
  state.counters["opening_median_ms"] = Median(openings);
  state.counters["opening_max_ms"] = *std::max_element(openings.begin(), openings.end());
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_PeakMemoryAfterMainMenu(benchmark::State& state) {
  std::vector<double> peaks;
  Home home;
  for (auto _ : state) {
    // Escape skips the opening; two seconds of the main menu (its music started), then quit.
    const Run run = RunGame(home, "wait 2\nkey escape\nwait-ms 2000\nquit\n");
    peaks.push_back(run.peak_rss_mib);
  }
  state.counters["peak_rss_MiB"] = Median(peaks);
}
BENCHMARK(BM_PeakMemoryAfterMainMenu)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
