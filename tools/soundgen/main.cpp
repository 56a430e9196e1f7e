// soundgen: synthesises the interface sounds from a recipe source into 16-bit WAV files.
//
//   soundgen --out-dir DIR RECIPES [NAME...]
//
// Writes every sound of RECIPES (or only the NAMEs given) to DIR/NAME and prints its length,
// peak and RMS. Exit codes: 0 done, 1 write failure, 2 bad arguments or bad recipes.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "audio/sound_recipe.h"
#include "audio/sound_synth.h"
#include "audio/wav_writer.h"
#include "common/text_lines.h"

namespace {

constexpr int kBadInput = 2;

void PrintUsage(FILE* to) {
  std::fputs(
      "usage: soundgen --out-dir DIR RECIPES [NAME...]\n"
      "Renders the sounds described in RECIPES (all, or the NAMEs given) to DIR as 16-bit WAV.\n",
      to);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out_dir;
  std::string recipe_path;
  std::set<std::string> only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintUsage(stdout);
      return 0;
    } else if (arg == "--out-dir" && i + 1 < argc) {
      out_dir = argv[++i];
    } else if (arg.starts_with("--")) {
      std::fprintf(stderr, "soundgen: bad argument %s\n", arg.c_str());
      PrintUsage(stderr);
      return kBadInput;
    } else if (recipe_path.empty()) {
      recipe_path = arg;
    } else {
      only.insert(arg);
    }
  }
  if (out_dir.empty() || recipe_path.empty()) {
    PrintUsage(stderr);
    return kBadInput;
  }
  auto text = tam::tools::ReadTextFile(recipe_path);
  if (!text) {
    std::fprintf(stderr, "soundgen: cannot read %s\n", recipe_path.c_str());
    return kBadInput;
  }
  auto recipes = tam::tools::ParseSoundRecipes(*text, recipe_path);
  if (!recipes) {
    std::fprintf(stderr, "soundgen: %s\n", recipes.Error().c_str());
    return kBadInput;
  }
  size_t written = 0;
  for (const auto& recipe : *recipes) {
    if (!only.empty() && !only.contains(recipe.name)) continue;
    const auto sound = tam::tools::RenderSound(recipe);
    const std::string path = out_dir + "/" + recipe.name;
    if (auto done = tam::tools::WriteWav16(path, sound); !done) {
      std::fprintf(stderr, "soundgen: %s\n", done.Error().c_str());
      return 1;
    }
    std::printf("soundgen: %-26s %.3f s  peak %6.2f dBFS  RMS %6.2f dBFS\n", recipe.name.c_str(),
                sound.Seconds(), tam::tools::ToDecibels(tam::tools::PeakLevel(sound)),
                tam::tools::ToDecibels(tam::tools::RmsLevel(sound)));
    ++written;
  }
  if (written != (only.empty() ? recipes->size() : only.size())) {
    std::fprintf(stderr, "soundgen: a requested sound is not in %s\n", recipe_path.c_str());
    return kBadInput;
  }
  return 0;
}
