/*
 * Turns the text of a sound recipe into SoundRecipe values, or into one error that names the file
 * and line. Parse walks the split lines in order and hands each to the handler for its first word;
 * a handler returns an empty string on success and a message otherwise, and the first message ends
 * the parse. The state kept between lines is mainly current_, set from 'sound' to 'end', and
 * defaults_, which is copied into each new sound. Single values are range-checked as they are
 * read, while checks that compare values with each other wait for EndSound.
 */
#include "audio/sound_recipe.h"

#include <cmath>
#include <optional>
#include <set>

#include "audio/note_names.h"
#include "common/text_lines.h"

namespace tam::tools {
namespace {

// Bounds a sound's length and most tone times. The two decay keys may go up to 60 because they
// give the time to fall 60 dB, which may outlast the sound.
constexpr double kMaxSeconds = 10.0;

// A number, or for frequency keys also a note name.
std::optional<double> ParseValue(const std::string& text, bool frequency) {
  // The note name is tried first; text that is not one falls through to the plain number, so both
  // spellings reach the same range check in Tone.
  if (frequency) {
    if (auto key = ParseNoteName(text)) return KeyFrequency(*key);
  }
  return ParseNumber(text);
}

// One row per numeric tone key. The member pointer lets Tone store any of them with a single
// assignment, so a new numeric key needs only a row here and a field in ToneLayer. Where 0 means
// "off" but min is above 0, as for decay, leaving the key out is the only way to get it.
struct NumberKey {
  const char* name;
  double ToneLayer::*field;
  double min;
  double max;
  bool frequency;
};

// min/max are inclusive; frequencies are checked against the sample rate later.
constexpr NumberKey kToneKeys[] = {
    {"freq", &ToneLayer::freq, 1.0, 30000.0, true},
    {"to", &ToneLayer::glide_to, 1.0, 30000.0, true},
    {"sweep", &ToneLayer::sweep, 0.0, kMaxSeconds, false},
    {"at", &ToneLayer::at, 0.0, kMaxSeconds, false},
    {"attack", &ToneLayer::attack, 0.0005, kMaxSeconds, false},
    {"hold", &ToneLayer::hold, 0.0, kMaxSeconds, false},
    {"decay", &ToneLayer::decay, 0.001, 60.0, false},
    {"length", &ToneLayer::length, 0.001, kMaxSeconds, false},
    {"release", &ToneLayer::release, 0.0005, kMaxSeconds, false},
    {"gain", &ToneLayer::gain_db, -96.0, 24.0, false},
    {"pan", &ToneLayer::pan, -1.0, 1.0, false},
    {"detune", &ToneLayer::detune_cents, -1200.0, 1200.0, false},
    {"fm", &ToneLayer::fm_ratio, 0.01, 32.0, false},
    {"index", &ToneLayer::fm_index, 0.0, 50.0, false},
    {"fmdecay", &ToneLayer::fm_decay, 0.001, 60.0, false},
    {"lp", &ToneLayer::lowpass, 10.0, 30000.0, true},
    {"hp", &ToneLayer::highpass, 10.0, 30000.0, true},
    {"q", &ToneLayer::q, 0.1, 20.0, false},
};

std::string Range(double min, double max) {
  auto show = [](double v) {
    std::string s = std::to_string(v);
    // to_string gives six decimals, so 0.0005 arrives as "0.000500" and becomes "0.0005", while 10
    // arrives as "10.000000", is cut to "10." and then loses the point.
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  };
  return show(min) + ".." + show(max);
}

class RecipeParser {
 public:
  explicit RecipeParser(std::string_view file) : file_(file) {}

  // Good for one call per parser, since the recipes are moved out at the end and the other state
  // is not reset.
  Result<std::vector<SoundRecipe>> Parse(std::string_view text) {
    using R = Result<std::vector<SoundRecipe>>;
    for (const auto& line : SplitSourceLines(text)) {
      line_ = line.number;
      // SplitSourceLines drops lines without words, so words[0] exists.
      const std::string& word = line.words[0];
      std::vector<std::string> args(line.words.begin() + 1, line.words.end());
      std::string error;
      if (word == "defaults") error = Defaults(args);
      else if (word == "sound") error = BeginSound(args);
      else if (word == "tone") error = current_ ? Tone(args) : "'tone' outside a sound";
      else if (word == "echo") error = current_ ? Echo(args) : "'echo' outside a sound";
      else if (word == "end") error = current_ ? EndSound() : "'end' without 'sound'";
      else error = "unknown directive '" + word + "'";
      // line_ is read only after the handler has run, because EndSound may have pointed it at an
      // earlier tone line.
      if (!error.empty()) return R::Fail(SourceError(file_, line_, error));
    }
    // A block still open at the end of the text is reported at its 'sound' line, not at the last
    // line read.
    if (current_) {
      return R::Fail(SourceError(file_, current_->line, "sound " + current_->name + " has no 'end'"));
    }
    if (recipes_.empty()) return R::Fail(std::string(file_) + ": no sounds");
    return R::Ok(std::move(recipes_));
  }

 private:
  // Keys allowed on 'sound' and 'defaults' lines.
  std::string SoundKeys(const std::vector<std::string>& args, SoundRecipe& into) {
    for (const auto& arg : args) {
      auto kv = SplitKeyValue(arg);
      if (!kv) return "expected key=value, found '" + arg + "'";
      auto number = ParseNumber(kv->value);
      if (!number) return "'" + kv->key + "' needs a number, found '" + kv->value + "'";
      // ParseNumber lets only finite values through, so the range tests below need no NaN case. A
      // key given twice keeps its last value.
      const double v = *number;
      if (kv->key == "length") {
        if (v < 0.005 || v > kMaxSeconds) return "length must be " + Range(0.005, kMaxSeconds) + " s";
        into.length = v;
      } else if (kv->key == "rate") {
        // The comparison is exact, so 44100.5 is refused and the cast to int loses nothing.
        if (v != 44100 && v != 22050) return "rate must be 44100 or 22050";
        into.sample_rate = static_cast<int>(v);
      } else if (kv->key == "channels") {
        if (v != 1 && v != 2) return "channels must be 1 or 2";
        into.channels = static_cast<int>(v);
      } else if (kv->key == "peak") {
        if (v < -40 || v > 0) return "peak must be -40..0 dBFS";
        into.peak_db = v;
      } else if (kv->key == "fade") {
        if (v < 0.0005 || v > 1.0) return "fade must be " + Range(0.0005, 1.0) + " s";
        into.fade = v;
      } else {
        return "unknown key '" + kv->key + "'";
      }
    }
    return {};
  }

  std::string Defaults(const std::vector<std::string>& args) {
    if (current_) return "'defaults' inside a sound";
    for (const auto& arg : args) {
      if (arg.starts_with("length=")) return "length belongs on each sound, not on 'defaults'";
    }
    // Only the keys named on this line change; values from an earlier 'defaults' line stay in
    // force for the sounds that follow.
    return SoundKeys(args, defaults_);
  }

  std::string BeginSound(const std::vector<std::string>& args) {
    if (current_) return "'sound' inside sound " + current_->name + " (missing 'end')";
    // A first word with '=' means the name was left out, as in "sound length=1".
    if (args.empty() || args[0].find('=') != std::string::npos) return "'sound' needs a file name";
    const std::string& name = args[0];
    // Five characters is the shortest name with something before ".wav".
    if (name.size() < 5 || !name.ends_with(".wav") || name.find('/') != std::string::npos) {
      return "sound name '" + name + "' must be a plain file name ending in .wav";
    }
    // The insert both tests and records the name, and names_ lasts for the whole source, so
    // duplicates are caught however far apart they are.
    if (!names_.insert(name).second) return "sound " + name + " is defined twice";
    // A copy, so a later 'defaults' line does not alter this sound.
    current_ = defaults_;
    current_->name = name;
    current_->line = line_;
    // Zero marks the length as not given. SoundKeys accepts nothing below 0.005, so EndSound can
    // tell a missing length from a written one.
    current_->length = 0.0;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    return SoundKeys(rest, *current_);
  }

  std::string Tone(const std::vector<std::string>& args) {
    // The layer is built apart from the sound and appended only when all its keys are valid; keys
    // not given keep the ToneLayer defaults.
    ToneLayer layer;
    layer.line = line_;
    for (const auto& arg : args) {
      auto kv = SplitKeyValue(arg);
      if (!kv) return "expected key=value, found '" + arg + "'";
      if (kv->key == "wave") {
        static const std::pair<const char*, Waveform> kWaves[] = {
            {"sine", Waveform::kSine}, {"triangle", Waveform::kTriangle},
            {"square", Waveform::kSquare}, {"saw", Waveform::kSaw}, {"noise", Waveform::kNoise}};
        bool found = false;
        for (const auto& [name, wave] : kWaves) {
          if (kv->value == name) {
            layer.wave = wave;
            found = true;
          }
        }
        if (!found) return "unknown wave '" + kv->value + "'";
        continue;
      }
      if (kv->key == "seed") {
        auto v = ParseInteger(kv->value);
        if (!v || *v < 1) return "seed must be a whole number from 1";
        layer.seed = static_cast<uint32_t>(*v);
        continue;
      }
      const NumberKey* key = nullptr;
      for (const auto& k : kToneKeys) {
        if (kv->key == k.name) key = &k;
      }
      if (!key) return "unknown tone key '" + kv->key + "'";
      auto v = ParseValue(kv->value, key->frequency);
      if (!v) return "'" + kv->key + "' needs a number" + (key->frequency ? " or a note name" : "") +
                     ", found '" + kv->value + "'";
      // Note names are checked here too, through the frequency they stand for. The limits also
      // protect the renderer: release is a divisor there, and its minimum of 0.0005 keeps it above
      // zero.
      if (*v < key->min || *v > key->max) return "'" + kv->key + "' must be " + Range(key->min, key->max);
      layer.*(key->field) = *v;
    }
    current_->layers.push_back(layer);
    return {};
  }

  std::string Echo(const std::vector<std::string>& args) {
    if (current_->echo.enabled) return "sound " + current_->name + " has a second 'echo'";
    EchoEffect& echo = current_->echo;
    // Set before the keys are read, so a bare 'echo' is valid and uses the EchoEffect defaults.
    // The same flag is what detects a second 'echo'.
    echo.enabled = true;
    for (const auto& arg : args) {
      auto kv = SplitKeyValue(arg);
      if (!kv) return "expected key=value, found '" + arg + "'";
      if (kv->key == "pingpong") {
        if (kv->value != "yes" && kv->value != "no") return "pingpong must be yes or no";
        echo.ping_pong = kv->value == "yes";
        continue;
      }
      auto v = ParseNumber(kv->value);
      if (!v) return "'" + kv->key + "' needs a number, found '" + kv->value + "'";
      struct Key { const char* name; double* field; double min; double max; };
      // The rows point into this sound's echo, so the table is built here and cannot be a shared
      // constant like kToneKeys. Feedback stops at 0.95 because at 1 the repeats would no longer
      // die away by themselves.
      const Key keys[] = {{"delay", &echo.delay, 0.005, 2.0}, {"feedback", &echo.feedback, 0.0, 0.95},
                          {"mix", &echo.mix, 0.0, 1.0}, {"lp", &echo.lowpass, 100.0, 20000.0}};
      const Key* key = nullptr;
      for (const auto& k : keys) {
        if (kv->key == k.name) key = &k;
      }
      if (!key) return "unknown echo key '" + kv->key + "'";
      if (*v < key->min || *v > key->max) return "'" + kv->key + "' must be " + Range(key->min, key->max);
      *key->field = *v;
    }
    return {};
  }

  std::string EndSound() {
    // Refers to the value inside current_, so it must not be used after the reset below.
    SoundRecipe& r = *current_;
    if (r.length <= 0.0) return "sound " + r.name + " needs length=SECONDS";
    if (r.layers.empty()) return "sound " + r.name + " has no 'tone'";
    // Half the sample rate is the highest frequency the samples can carry. At rate=22050 it is
    // 11025, so freq=6000 with fm=2 is refused because the modulator would run at 12000.
    const double nyquist = r.sample_rate / 2.0;
    for (const auto& layer : r.layers) {
      // Moves the reported position from the 'end' line to the tone at fault; errors returned
      // without it are reported at 'end'.
      auto fail = [&](const std::string& message) {
        line_ = layer.line;
        return message;
      };
      if (layer.at >= r.length) return fail("tone starts at or after the end of " + r.name);
      // Noise is exempt because the renderer draws it from a generator and its frequency has no
      // effect on the samples.
      if (layer.wave != Waveform::kNoise &&
          (layer.freq >= nyquist || layer.glide_to >= nyquist || layer.freq * layer.fm_ratio >= nyquist)) {
        return fail("frequency at or above half the sample rate (" + std::to_string(r.sample_rate) + ")");
      }
      if (layer.lowpass >= nyquist || layer.highpass >= nyquist) {
        return fail("filter cut-off at or above half the sample rate");
      }
      if (layer.sweep > 0.0 && layer.glide_to == 0.0) return fail("sweep without a glide target (to=)");
      // RenderLayer applies modulation only to the sine wave, so on other waves the key would be
      // silently ignored.
      if (layer.fm_ratio > 0.0 && layer.wave != Waveform::kSine) return fail("fm needs wave=sine");
    }
    // With such a delay the first repeat would start after the last frame and never be heard.
    if (r.echo.enabled && r.echo.delay >= r.length) return "echo delay is longer than " + r.name;
    recipes_.push_back(std::move(r));
    current_.reset();
    return {};
  }

  std::string file_;
  // Line being parsed, or the tone line that EndSound blames.
  int line_ = 0;
  SoundRecipe defaults_;
  // Holds a value exactly while a sound block is open; the directive checks in Parse depend on
  // this.
  std::optional<SoundRecipe> current_;
  std::vector<SoundRecipe> recipes_;
  std::set<std::string> names_;
};

}  // namespace

// Each call gets a fresh parser, so defaults and used names do not carry over from one source to
// the next.
Result<std::vector<SoundRecipe>> ParseSoundRecipes(std::string_view text, std::string_view file) {
  return RecipeParser(file).Parse(text);
}

}  // namespace tam::tools
