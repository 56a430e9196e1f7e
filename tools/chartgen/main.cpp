// chartgen: makes a Be-Music Script chart and its key sounds from a composition source. Every
// note of the composition becomes an object that plays its own rendered key sound (one sample
// per distinct instrument, pitch, length and loudness, as real charts slice their music): the
// notes of the tracks the chart gives the player land on key channels by pitch, the rest play
// as background. Usage: chartgen --out DIR CHART_SOURCE (the source's header documents it).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "audio/composition.h"
#include "audio/composition_events.h"
#include "audio/fluid_synth.h"
#include "audio/note_names.h"
#include "audio/soundfont_locator.h"
#include "chart_source.h"
#include "chart_warps.h"
#include "key_sound_writer.h"

namespace tam::tools {
namespace {

constexpr const char* kUsage =
    "usage: chartgen --out DIR [--soundfont FILE] CHART_SOURCE\n"
    "  Writes the chart named in CHART_SOURCE and its key sounds into DIR.\n";

constexpr int kMaxKeySounds = 250;  // key sound numbers stay below 256
// Object positions are rounded to multiples of this: 480 ticks a quarter note / 10 = 48 slots.
constexpr int kSlotTicks = 10;      // chart grid: 48 slots a quarter note
constexpr int kSampleRate = 44100;

// The definition number that closes a long note in #LNOBJ notation (ZZ: above every key sound).
constexpr int kLnobjEnd = 36 * 36 - 1;

// One note of the composition.
struct Note {
  int64_t start = 0, end = 0;  // composition ticks (unswung), end at the note's release
  int track = 0, channel = 0, key = 0, velocity = 0;
  int sound = 0;               // key sound number, from 1
};

// Pairs note-ons with note-offs of the same channel and key, oldest first. Ons at 0 and 240 with
// offs at 480 and 720 give the notes 0..480 and 240..720. The events must come in time order. Open
// notes are kept as indices, since pointers into the growing vector would not survive push_back.
std::vector<Note> CollectNotes(const EventList& list) {
  std::vector<Note> notes;
  std::map<std::pair<int, int>, std::vector<size_t>> open;  // (channel, key) -> sounding notes
  for (const MidiEvent& e : list.events) {
    if (e.kind == MidiEventKind::kNoteOn) {
      open[{e.channel, e.data1}].push_back(notes.size());
      notes.push_back({e.tick, e.tick, e.track, e.channel, e.data1, e.data2, 0});
    } else if (e.kind == MidiEventKind::kNoteOff) {
      auto& sounding = open[{e.channel, e.data1}];
      if (sounding.empty()) continue;
      notes[sounding.front()].end = e.tick;
      sounding.erase(sounding.begin());
    }
  }
  // A note starts with its end equal to its start, so one that was never released, or released at
  // once, gets 120 ticks here. Later steps can rely on a positive length.
  for (Note& n : notes)
    if (n.end <= n.start) n.end = n.start + 120;
  return notes;
}

// What makes two notes share a key sound: same track and key, length and loudness in the same
// steps.
struct SoundKey {
  // The defaulted comparison orders by these members in turn, which is what lets the struct be a
  // map key.
  int track, key, length_step, velocity_step;
  auto operator<=>(const SoundKey&) const = default;
};

// Numbers the key sounds with the finest steps that keep them within kMaxKeySounds.
Result<std::vector<Note>> AssignSounds(std::vector<Note> notes, const Composition& song,
                                       std::vector<Note>& first_of_sound) {
  // Loudness is coarsened first: the tries run (60, 8), (60, 16), (60, 32), (60, 128), then (120,
  // 8) and so on. Step 128 puts all MIDI velocities into one group. The first pair that fits the
  // limit wins.
  const int length_quanta[] = {60, 120, 240, 480, 960};
  const int velocity_quanta[] = {8, 16, 32, 128};
  for (int lq : length_quanta) {
    for (int vq : velocity_quanta) {
      std::map<SoundKey, int> numbers;
      first_of_sound.clear();
      // Each try numbers all notes afresh, so the results of a failed try are overwritten.
      for (Note& n : notes) {
        const bool drum = song.tracks[static_cast<size_t>(n.track)].channel == 9;
        // Rounds to the nearest step: with lq 60, a length of 250 ticks gives (250 + 30) / 60 = 4.
        // Notes on channel 9, the MIDI drum channel, all get 0, so hits that differ only in length
        // share a sound.
        const int length = drum ? 0 : static_cast<int>((n.end - n.start + lq / 2) / lq);
        const SoundKey key{n.track, n.key, length, n.velocity / vq};
        // emplace leaves an existing entry alone, so the next number is used only for a new key.
        // Numbers start at 1 because 0 means no object in a chart.
        auto [it, added] = numbers.emplace(key, static_cast<int>(numbers.size()) + 1);
        // Keeps the vector in step with the numbers: sound k is at index k - 1. The copy is taken
        // before n.sound is set, so its position tells its number, not its own field.
        if (added) first_of_sound.push_back(n);
        n.sound = it->second;
      }
      if (static_cast<int>(numbers.size()) <= kMaxKeySounds) return Result<std::vector<Note>>::Ok(notes);
    }
  }
  return Result<std::vector<Note>>::Fail("more than " + std::to_string(kMaxKeySounds) + " distinct notes even in coarse steps");
}

// Renders one note of a track: the note held for its length, then its ring-out until silence.
AudioBuffer RenderNote(FluidSynth& synth, const Note& note, double seconds) {
  AudioBuffer out;
  out.sample_rate = kSampleRate;
  // 64 frames of interleaved stereo; the times below are counted in blocks of this size.
  std::vector<float> block(2 * 64);
  // Advances the synth by one block and returns its peak. With keep false the audio is dropped,
  // but the synth's time still moves on.
  auto render = [&](bool keep) {
    synth.Render(block);
    if (keep) out.samples.insert(out.samples.end(), block.begin(), block.end());
    float peak = 0;
    for (float v : block) peak = std::max(peak, std::abs(v));
    return peak;
  };
  synth.NoteOn(note.channel, note.key, note.velocity);
  // Half a second is 0.5 * 44100 / 64, cut to 344 blocks. At least one block is held, so that a
  // very short note still sounds.
  const int held = std::max(1, static_cast<int>(seconds * kSampleRate / 64));
  for (int i = 0; i < held; ++i) render(true);
  synth.NoteOff(note.channel, note.key);
  // The ring-out ends after 0.1 s below -66 dBFS, at 4 s at the latest.
  int quiet = 0;
  // 44100 / 640 gives 68 blocks, about 0.1 s. A louder block sets the count back to 0, so a
  // beating or pulsing tail is not cut at its first dip.
  for (int i = 0; i < 4 * kSampleRate / 64 && quiet < kSampleRate / 640; ++i) quiet = render(true) < 5e-4f ? quiet + 1 : 0;
  // Trim the quiet end, fade the last 5 ms.
  size_t frames = out.Frames();
  while (frames > 0 && std::abs(out.samples[2 * frames - 1]) < 5e-4f && std::abs(out.samples[2 * frames - 2]) < 5e-4f) --frames;
  // Keeps a note that rendered as silence from becoming an empty sound. The buffer holds at least
  // one block of 64 frames, so the resize below never lengthens it.
  frames = std::max<size_t>(frames, 64);
  out.samples.resize(2 * frames);
  // 220 frames at most. i counts back from the end: the last frame is multiplied by 0 and the
  // factor rises towards 1 further in, which avoids a click where the sound was cut.
  const size_t fade = std::min<size_t>(frames, kSampleRate / 200);
  for (size_t i = 0; i < fade; ++i)
    for (int c = 0; c < 2; ++c) out.samples[2 * (frames - 1 - i) + c] *= static_cast<float>(i) / fade;
  // Let everything die away before the next note.
  synth.Control(note.channel, 120, 0);
  // All notes share one synth, so reverb and chorus left over here would leak into the next key
  // sound. After controller 120 (all sound off) this renders until a block is nearly silent, for 3
  // s at most, and the next loop adds about 0.1 s more.
  for (int i = 0; i < 3 * kSampleRate / 64 && render(false) > 1e-5f; ++i) {}
  for (int i = 0; i < kSampleRate / 640; ++i) render(false);
  return out;
}

// Chart objects and definitions are two characters wide: 1 gives "01", and 250, the highest key
// sound number, is 6 * 36 + 34 and gives "6Y".
std::string Base36(int n) {
  const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return {digits[(n / 36) % 36], digits[n % 36]};
}

// The objects of one chart channel in one measure: slot -> value.
using Line = std::map<int, int>;

// Two digits a slot: hexadecimal on the tempo channel (03), base 36 elsewhere.
std::string Hex(int n) {
  const char* digits = "0123456789ABCDEF";
  return {digits[(n / 16) % 16], digits[n % 16]};
}

std::string LineText(const Line& line, int slots, bool hex) {
  int step = slots;
  for (const auto& [slot, value] : line) step = std::gcd(step, slot);
  if (step == 0) step = slots;
  std::string text;
  for (int s = 0; s < slots; s += step) {
    const auto it = line.find(s);
    text += it == line.end() ? "00" : hex ? Hex(it->second) : Base36(it->second);
  }
  return text;
}

// The file name of a key sound in its track's folder: its note ("c4", "fs3" for F#3; a drum by its
// name, "snare"), lower case as packs write them.
std::string NoteFileName(const Note& note, bool drum) {
  std::string name = drum ? DrumName(note.key) : NoteName(note.key);
  if (name.empty()) name = "n" + std::to_string(note.key);
  for (char& c : name) c = c == '#' ? 's' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// The names the chart gives its key sounds (first_of_sound[i] is sound i + 1): PREFIX_001.ext, or
// for a track with a folder FOLDER/NOTE.ext, FOLDER/NOTE_2.ext for the next sound of that note.
std::vector<std::string> KeySoundNames(const ChartSource& source, const Composition& song,
                                       const std::vector<Note>& first_of_sound) {
  std::map<int, std::string> folder_of;  // track -> folder
  for (const auto& [track, folder] : source.folders)
    for (size_t t = 0; t < song.tracks.size(); ++t)
      if (song.tracks[t].name == track) folder_of[static_cast<int>(t)] = folder;
  const char* ext = KeySoundExtension(source.format);
  std::map<std::string, int> taken;  // folder/note -> sounds named so far
  std::vector<std::string> names;
  for (size_t i = 0; i < first_of_sound.size(); ++i) {
    const Note& n = first_of_sound[i];
    const auto folder = folder_of.find(n.track);
    if (folder == folder_of.end()) {
      char name[64];
      std::snprintf(name, sizeof name, "%s_%03zu%s", source.prefix.c_str(), i + 1, ext);
      names.push_back(name);
      continue;
    }
    const bool drum = song.tracks[static_cast<size_t>(n.track)].channel == 9;
    const std::string base = folder->second + "/" + NoteFileName(n, drum);
    const int count = ++taken[base];
    names.push_back(base + (count > 1 ? "_" + std::to_string(count) : "") + ext);
  }
  return names;
}

int Run(const std::string& out_dir, const std::string& source_path, const std::string& soundfont_arg) {
  auto source = ReadChartSource(source_path);
  if (!source) return std::fprintf(stderr, "chartgen: %s\n", source.Error().c_str()), 1;
  auto song = LoadCompositionFile(source->composition_path);
  if (!song) return std::fprintf(stderr, "chartgen: %s\n", song.Error().c_str()), 1;
  auto events = ExpandComposition(*song);
  if (!events) return std::fprintf(stderr, "chartgen: %s\n", events.Error().c_str()), 1;

  std::vector<Note> first_of_sound;
  auto notes = AssignSounds(CollectNotes(*events), *song, first_of_sound);
  if (!notes) return std::fprintf(stderr, "chartgen: %s: %s\n", source_path.c_str(), notes.Error().c_str()), 1;

  // Render every key sound with the composition's own instruments, then bring the whole mix to
  // the composition's level (our music's, unless it says otherwise), so that the chart plays as
  // loud as the menus and the songs.
  std::string soundfont = soundfont_arg;
  if (soundfont.empty()) {
    auto found = FindSoundfont(DefaultSoundfontPaths());
    if (!found) return std::fprintf(stderr, "chartgen: %s\n", found.Error().c_str()), 1;
    soundfont = *found;
  }
  FluidOptions options;
  options.sample_rate = kSampleRate;
  options.reverb = song->reverb;
  options.chorus = song->chorus;
  auto synth = FluidSynth::Create(options, soundfont);
  if (!synth) return std::fprintf(stderr, "chartgen: %s\n", synth.Error().c_str()), 1;
  for (size_t t = 0; t < song->tracks.size(); ++t)
    for (const MidiEvent& e : TrackSetup(song->tracks[t], static_cast<int>(t))) {
      if (e.kind == MidiEventKind::kProgram) (*synth)->Program(e.channel, e.data1);
      else (*synth)->Control(e.channel, e.data1, e.data2);
    }
  std::vector<AudioBuffer> sounds;
  for (const Note& n : first_of_sound)
    sounds.push_back(RenderNote(**synth, n, TickToSeconds(*song, n.end) - TickToSeconds(*song, n.start)));
  std::vector<float> mix(static_cast<size_t>((TickToSeconds(*song, events->length) + 10) * kSampleRate) * 2);
  for (const Note& n : *notes) {
    const auto at = static_cast<size_t>(TickToSeconds(*song, n.start) * kSampleRate) * 2;
    const auto& s = sounds[static_cast<size_t>(n.sound - 1)].samples;
    for (size_t i = 0; i < s.size() && at + i < mix.size(); ++i) mix[at + i] += s[i];
  }
  // The chart's level is that of the music played in full: its gated RMS from the start to the
  // end of the composition (the ring-out after it is left out), its peak anywhere.
  double peak = 0.0;
  for (float v : mix) peak = std::max(peak, static_cast<double>(std::abs(v)));
  const size_t body = std::min(mix.size(), static_cast<size_t>(TickToSeconds(*song, events->length) * kSampleRate) * 2);
  const double rms = GatedRmsLevel(std::span<const float>(mix).first(body), 2, kSampleRate);
  const float gain = static_cast<float>(LevelGain(rms, peak, song->level_db, song->peak_db));

  for (const auto& [track, folder] : source->folders)
    if (std::none_of(song->tracks.begin(), song->tracks.end(), [&](const CompositionTrack& t) { return t.name == track; }))
      return std::fprintf(stderr, "chartgen: no track %s\n", track.c_str()), 1;
  std::filesystem::create_directories(out_dir);
  const std::vector<std::string> names = KeySoundNames(*source, *song, first_of_sound);
  for (size_t i = 0; i < sounds.size(); ++i) {
    for (float& v : sounds[i].samples) v *= gain;
    const std::filesystem::path path = std::filesystem::path(out_dir) / names[i];
    std::filesystem::create_directories(path.parent_path());
    const Status written = WriteKeySound(path.string(), sounds[i], source->format);
    if (!written) return std::fprintf(stderr, "chartgen: %s\n", written.Error().c_str()), 1;
  }

  // Lay the notes out on the chart: measure 0 is empty, composition bar b is measure b + 1.
  const int bar = song->BarTicks();
  const int slots = bar / kSlotTicks;
  const ChartWarps warps(*song, source->warps);
  auto chart_tick = [&](int64_t tick) {
    const int64_t swung = std::llround(SwungQuarters(*song, tick) * kTicksPerQuarter);
    return bar + (swung + kSlotTicks / 2) / kSlotTicks * kSlotTicks + warps.Before(tick);
  };
  std::map<std::pair<int, int>, std::vector<Line>> lines;  // (measure, channel) -> layers
  auto place = [&](int64_t at, int channel, int value, bool layered) {
    auto& layers = lines[{static_cast<int>(at / bar), channel}];
    const int slot = static_cast<int>(at % bar) / kSlotTicks;
    for (Line& layer : layers)
      if (!layer.count(slot)) return void(layer[slot] = value);
    if (layered || layers.empty()) layers.push_back({{slot, value}});
  };
  std::map<std::string, int> track_index;
  for (size_t t = 0; t < song->tracks.size(); ++t) track_index[song->tracks[t].name] = static_cast<int>(t);
  std::map<int, const PlayerRule*> rules;
  std::vector<PlayerRule> rule_store;
  rule_store.reserve(source->players.size());
  for (auto& [name, rule] : source->players) {
    const auto it = track_index.find(name);
    if (it == track_index.end()) return std::fprintf(stderr, "chartgen: no track %s\n", name.c_str()), 1;
    rule_store.push_back(rule);
    rule_store.back().track = it->second;
    rules[it->second] = &rule_store.back();
  }
  // Each player track's keys, low to high, share its channels by how often they sound, so that
  // every channel gets about as many notes: key k goes to the channel its middle note falls in.
  std::map<int, std::map<int, int>> key_count;  // track -> key -> notes
  for (const Note& n : *notes) ++key_count[n.track][n.key];
  std::map<int, std::map<int, double>> key_share;  // track -> key -> 0..1 middle of its notes
  for (const auto& [track, counts] : key_count) {
    int total = 0, before = 0;
    for (const auto& [key, count] : counts) total += count;
    for (const auto& [key, count] : counts) {
      key_share[track][key] = (before + count / 2.0) / total;
      before += count;
    }
  }
  std::map<int, int64_t> busy_until;          // chart channel -> end of its long note
  std::map<int, std::set<int64_t>> taken;     // chart channel -> ticks with an object
  bool any_pairs = false, any_lnobj = false;
  int player_notes = 0, long_notes = 0;
  std::vector<Note> ordered = *notes;
  std::stable_sort(ordered.begin(), ordered.end(), [](const Note& a, const Note& b) { return a.start < b.start; });
  for (const Note& n : ordered) {
    const int64_t at = chart_tick(n.start);
    const auto rule_it = rules.find(n.track);
    const PlayerRule* rule = rule_it == rules.end() ? nullptr : rule_it->second;
    if (rule && (rule->keys.empty() || rule->keys.count(n.key))) {
      const int count = static_cast<int>(rule->channels.size());
      const int wanted = std::clamp(static_cast<int>(key_share[n.track][n.key] * count), 0, count - 1);
      const bool is_long = rule->long_quarters > 0 && n.end - n.start >= rule->long_quarters * kTicksPerQuarter;
      const int64_t end = is_long ? std::max(chart_tick(n.end), at + 2 * kSlotTicks) : at;
      // The nearest free key channel to the one the pitch asks for.
      int chosen = -1;
      for (int d = 0; d < count && chosen < 0; ++d)
        for (int c : {wanted - d, wanted + d}) {
          if (c < 0 || c >= count || chosen >= 0) continue;
          const int channel = rule->channels[static_cast<size_t>(c)];
          const auto& t = taken[channel];
          const auto next = t.lower_bound(at);
          if (busy_until[channel] >= at || (next != t.end() && *next <= end)) continue;
          chosen = channel;
        }
      if (chosen >= 0) {
        taken[chosen].insert(at);
        ++player_notes;
        if (is_long) {
          taken[chosen].insert(end);
          busy_until[chosen] = end;
          if (rule->notation.value_or(source->long_notes) == LongNoteNotation::kPairs) {
            place(at, chosen + 40, n.sound, false);
            place(end, chosen + 40, n.sound, false);
            any_pairs = true;
          } else {
            place(at, chosen, n.sound, false);
            place(end, chosen, kLnobjEnd, false);
            any_lnobj = true;
          }
          ++long_notes;
        } else {
          place(at, chosen, n.sound, false);
        }
        continue;
      }
    }
    place(at, 1, n.sound, true);
  }
  // Tempo changes: whole ones up to 255 in hexadecimal on channel 03, the others (fractions,
  // extended tempos) exact through #BPMxx. A change on a warp's beat holds from the warp's end.
  std::vector<double> bpms;
  for (const auto& [at, bpm] : warps.TempoObjects(chart_tick)) {
    if (bpm >= 1 && bpm <= 255 && bpm == std::floor(bpm)) {
      place(at, 3, static_cast<int>(bpm), false);
      continue;
    }
    auto it = std::find(bpms.begin(), bpms.end(), bpm);
    if (it == bpms.end()) bpms.push_back(bpm), it = bpms.end() - 1;
    place(at, 8, static_cast<int>(it - bpms.begin()) + 1, false);
  }
  std::vector<int> stops;
  for (const StopRule& stop : source->stops) {
    stops.push_back(stop.length);
    const int64_t tick = int64_t{stop.bar} * bar + int64_t{stop.beat} * song->BeatTicks();
    place(bar + tick + warps.Before(tick), 9, static_cast<int>(stops.size()), false);
  }

  std::ostringstream chart;
  chart << "* " << source->chart_name << ": made by chartgen from "
        << std::filesystem::path(source->composition_path).filename().string() << "; key sounds rendered from its tracks.\n\n";
  for (const std::string& h : source->head) chart << h << "\n";
  // Tempos as exact as the composition's (a glide's steps are fractions): the chart plays them so.
  char bpm_text[32];
  std::snprintf(bpm_text, sizeof bpm_text, "%.12g", song->tempo);
  chart << "#BPM " << bpm_text << "\n";
  if (any_pairs) chart << "#LNTYPE 1\n";
  if (any_lnobj) chart << "#LNOBJ " << Base36(kLnobjEnd) << "\n";
  chart << "\n";
  for (size_t i = 0; i < names.size(); ++i) chart << "#WAV" << Base36(static_cast<int>(i) + 1) << " " << names[i] << "\n";
  for (size_t i = 0; i < bpms.size(); ++i) {
    std::snprintf(bpm_text, sizeof bpm_text, "%.12g", bpms[i]);
    chart << "#BPM" << Base36(static_cast<int>(i) + 1) << " " << bpm_text << "\n";
  }
  for (size_t i = 0; i < stops.size(); ++i) chart << "#STOP" << Base36(static_cast<int>(i) + 1) << " " << stops[i] << "\n";
  chart << "\n";
  // Every measure up to the music's end and the last object (a long note may end after it).
  int measures = static_cast<int>((chart_tick(events->length) + bar - 1) / bar);
  for (const auto& [key, layers] : lines) measures = std::max(measures, key.first + 1);
  const bool short_bars = song->BarTicks() != 4 * kTicksPerQuarter;
  for (int m = 0; m < measures; ++m) {
    char head[16];
    std::snprintf(head, sizeof head, "#%03d", m);
    if (short_bars) chart << head << "02:" << song->BarTicks() / double(4 * kTicksPerQuarter) << "\n";
    for (const auto& [key, layers] : lines) {
      if (key.first != m) continue;
      for (const Line& layer : layers) {
        char channel[8];
        std::snprintf(channel, sizeof channel, "%02d", key.second);
        chart << head << channel << ":" << LineText(layer, slots, key.second == 3) << "\n";
      }
    }
  }
  const std::string chart_path = (std::filesystem::path(out_dir) / source->chart_name).string();
  std::ofstream(chart_path) << chart.str();
  int64_t section_start = 0;
  for (int index : song->play) {
    const Section& section = song->sections[static_cast<size_t>(index)];
    std::printf("  section %s from bar %lld\n", section.name.c_str(), static_cast<long long>(section_start / bar));
    section_start += section.length;
  }
  std::printf("chartgen: %s: %zu key sounds, %zu notes, %d for the player (%d long), %.1f s\n", chart_path.c_str(),
              names.size(), notes->size(), player_notes, long_notes, TickToSeconds(*song, events->length) + warps.Seconds());
  return 0;
}

}  // namespace
}  // namespace tam::tools

int main(int argc, char** argv) {
  std::string out_dir, source, soundfont;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h")
      return std::fputs(tam::tools::kUsage, stdout), std::fputs(tam::tools::kChartSourceHelp, stdout), 0;
    if (arg == "--out" && i + 1 < argc) out_dir = argv[++i];
    else if (arg == "--soundfont" && i + 1 < argc) soundfont = argv[++i];
    else if (source.empty() && arg[0] != '-') source = arg;
    else return std::fprintf(stderr, "chartgen: bad argument %s\n%s%s", arg.c_str(), tam::tools::kUsage, tam::tools::kChartSourceHelp), 2;
  }
  if (out_dir.empty() || source.empty()) return std::fprintf(stderr, "%s%s", tam::tools::kUsage, tam::tools::kChartSourceHelp), 2;
  return tam::tools::Run(out_dir, source, soundfont);
}
