#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace tam::tools {

// Interface sounds are described by recipes in a small text format, one block per sound:
//
//   defaults rate=44100 channels=2 peak=-4.5 fade=0.006     (optional, for the blocks after it)
//   sound NAME.wav length=SECONDS [rate=] [channels=] [peak=DBFS] [fade=SECONDS]
//     tone KEY=VALUE...      one layer; any number of them, summed
//     echo KEY=VALUE...      at most one feedback echo over the summed layers
//   end
//
// tone keys (times in seconds, frequencies in Hz or as note names such as C6 or F#5):
//   wave=sine|triangle|square|saw|noise  freq=  to= (glide target)  sweep= (glide time)
//   at= (start)  attack=  hold=  decay= (time to fall 60 dB; none: sustain)  length= (of the
//   layer before its release; none: to the end)  release=  gain= (dB)  pan= (-1..1)
//   detune= (cents)  fm= (modulator to carrier ratio)  index= (modulation depth)
//   fmdecay= (time for the depth to fall 60 dB)  lp= hp= (filter cut-offs, Hz)  q=  seed=
// echo keys: delay= feedback= (0..0.95) mix= (0..1) lp= (damping of the repeats, Hz)
//   pingpong=yes|no (alternate sides in stereo)
// Lines are split into words at blanks; '#' starts a comment.

enum class Waveform { kSine, kTriangle, kSquare, kSaw, kNoise };

struct ToneLayer {
  Waveform wave = Waveform::kSine;
  double freq = 440.0;
  double glide_to = 0.0;   // 0: no glide
  double sweep = 0.0;      // glide time; 0 with a glide target: the whole layer
  double at = 0.0;
  double attack = 0.002;
  double hold = 0.0;
  double decay = 0.0;      // 0: no decay (sustain until the release)
  double length = 0.0;     // 0: until the sound ends
  double release = 0.01;
  double gain_db = 0.0;
  double pan = 0.0;
  double detune_cents = 0.0;
  double fm_ratio = 0.0;   // 0: no frequency modulation
  double fm_index = 0.0;
  double fm_decay = 0.0;   // 0: the depth follows `decay`
  double lowpass = 0.0;    // 0: off
  double highpass = 0.0;   // 0: off
  double q = 0.7071;
  uint32_t seed = 1;
  int line = 0;
};

struct EchoEffect {
  bool enabled = false;
  double delay = 0.1;
  double feedback = 0.3;
  double mix = 0.3;
  double lowpass = 0.0;
  bool ping_pong = true;
};

struct SoundRecipe {
  std::string name;
  int line = 0;
  double length = 0.0;
  int sample_rate = 44100;
  int channels = 2;
  double peak_db = -4.5;
  double fade = 0.005;  // raised-cosine fade-out over the last samples
  std::vector<ToneLayer> layers;
  EchoEffect echo;
};

// Parses a recipe source; errors read "file:line: message".
Result<std::vector<SoundRecipe>> ParseSoundRecipes(std::string_view text, std::string_view file);

}  // namespace tam::tools
