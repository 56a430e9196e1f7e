#include "song/bms/key_sound_library.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/byte_io.h"
#include "platform/trace.h"
#include "song/bms/bms_channels.h"

namespace tam {
namespace {

const std::string kEmpty;

// The largest file buffer kept between reads.
constexpr size_t kKeptFileBytes = size_t{1} << 20;

// Channels whose event value names a key sound; channel 3 carries a tempo there, which must not be
// renumbered.
bool Sounds(int channel) { return channel == bms::kBackgroundChannel || channel >= 11; }

}  // namespace

KeySoundLibrary::KeySoundLibrary() : generator_(std::random_device{}()) {}

void KeySoundLibrary::Reset() {
  bms::ResetChart(chart_);
  events_.clear();
  keys_ = bms::ChartKeys::kFive;
  tempos_ = TempoMap(chart_.header.bpm);
  judged_.clear();
  measure_starts_.clear();
  key_sounds_.clear();
  has_wav_ = false;
  has_midi_ = false;
}

int KeySoundLibrary::Read(const std::string& path, bms::ParseMode mode) {
  Reset();
  if (!platform::ReadWholeFileInto(path, bms::kMaxFileBytes, file_bytes_)) {
    file_bytes_ = {};
    // Why, for the trace and the answer.
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<uint64_t>(info.st_size) > bms::kMaxFileBytes) {
      platform::Trace("key sounds: %s is larger than a chart can be\n", path.c_str());
      return static_cast<int>(ChartReadResult::kTooLarge);
    }
    platform::Trace("key sounds: cannot read %s\n", path.c_str());
    return static_cast<int>(ChartReadResult::kUnreadable);
  }
  bms::ParseBmsInto(file_bytes_, mode, generator_, chart_);
  tempos_ = TempoMap(chart_.header.bpm);
  // A large chart's bytes are not kept; an ordinary one's buffer serves the next read.
  if (file_bytes_.capacity() > kKeptFileBytes) file_bytes_ = {};
  if (chart_.command_lines == 0) {
    platform::Trace("key sounds: %s holds no chart commands\n", path.c_str());
    Reset();
    return static_cast<int>(ChartReadResult::kNotAChart);
  }
  const auto slash = path.find_last_of('/');
  files_.SetFolder(slash == std::string::npos ? "./" : path.substr(0, slash + 1));
  if (!chart_.header.midi_file.empty()) has_midi_ = !files_.FindExact(chart_.header.midi_file).empty();
  return static_cast<int>(ChartReadResult::kOk);
}

int KeySoundLibrary::ReadHeader(const std::string& path) {
  const int result = Read(path, bms::ParseMode::kHeader);
  if (result < 0) return result;
  // Only the key sounds that a note or a background object plays count; a #LNOBJ number only
  // marks where long notes end.
  for (const uint16_t d : chart_.sounding) {
    if (d == chart_.header.lnobj || chart_.wav[d].empty()) continue;
    if (FindKeySound(d).kind != bms::SoundKind::kMissing) {
      has_wav_ = true;
      break;
    }
  }
  return result;
}

int KeySoundLibrary::Open(const std::string& path) {
  const int result = Read(path, bms::ParseMode::kFull);
  if (result < 0) return result;
  events_ = bms::BuildTimeline(chart_);
  keys_ = bms::KeysOf(events_);
  tempos_ = bms::BuildTempoMap(chart_);
  measure_starts_ = bms::MeasureStartTicks(chart_);
  chart_.objects = {};  // the timeline holds all that play needs
  judged_.assign(events_.size(), 0);
  NumberKeySounds();
  return result;
}

void KeySoundLibrary::NumberKeySounds() {
  // Every definition that sounds and has a name gets a number, in the order of the
  // definitions: a chart defines at most 1,295 (#WAV01..#WAVZZ), and the numbers go that far.
  std::vector<uint8_t> use(bms::kDefinitions, 0);
  for (const bms::BmsEvent& e : events_) {
    if (Sounds(e.channel) && !chart_.wav[e.value].empty()) use[e.value] = 1;
  }
  std::vector<int> chosen;
  for (int d = 1; d < bms::kDefinitions && static_cast<int>(chosen.size()) < bms::kMaxKeySoundSlots - 1; ++d) {
    if (use[d]) chosen.push_back(d);
  }

  std::vector<int> number_of(bms::kDefinitions, 0);
  key_sounds_.assign(chosen.size() + 1, KeySound{});
  for (size_t n = 0; n < chosen.size(); ++n) {
    const int d = chosen[n];
    number_of[d] = static_cast<int>(n + 1);
    KeySound& sound = key_sounds_[n + 1];
    sound.definition = d;
    sound.name = chart_.wav[d];
    sound.found = FindKeySound(d);
    if (sound.found.kind != bms::SoundKind::kMissing) has_wav_ = true;
  }
  for (bms::BmsEvent& e : events_) {
    if (Sounds(e.channel)) e.value = number_of[e.value];
  }
}

bms::FoundSound KeySoundLibrary::FindKeySound(int definition) {
  bms::FoundSound found = files_.Find(chart_.wav[definition]);
  // Names in the file's own bytes, for packs unpacked without converting their names; a name
  // that was found but refused (a FIFO, a device) keeps its reason unless the raw name is there.
  if (found.kind == bms::SoundKind::kMissing && chart_.wav_raw[definition] != chart_.wav[definition]) {
    bms::FoundSound raw = files_.Find(chart_.wav_raw[definition]);
    if (raw.kind != bms::SoundKind::kMissing || found.refused.empty()) found = std::move(raw);
  }
  return found;
}

int KeySoundLibrary::Tempo() const { return bms::RoundTempo(chart_.header.bpm); }

int KeySoundLibrary::KeySoundUsed(int number) const {
  // Numbers have no gaps, so a range check is enough; a sound whose file is missing still counts
  // as used.
  return number > 0 && number < static_cast<int>(key_sounds_.size()) ? 1 : 0;
}

const std::string& KeySoundLibrary::KeySoundPath(int number) const {
  return KeySoundUsed(number) ? key_sounds_[number].found.path : kEmpty;
}

const std::string& KeySoundLibrary::KeySoundRefusal(int number) const {
  return KeySoundUsed(number) ? key_sounds_[number].found.refused : kEmpty;
}

int KeySoundLibrary::EventTime(int index) const {
  return index >= 0 && index < EventCount() ? events_[index].tick : 0;
}

int KeySoundLibrary::EventEndTime(int index) const {
  return index >= 0 && index < EventCount() ? events_[index].end_tick : 0;
}

int KeySoundLibrary::EventChannel(int index) const {
  return index >= 0 && index < EventCount() ? events_[index].channel : 0;
}

int KeySoundLibrary::EventChartChannel(int index) const {
  return index >= 0 && index < EventCount() ? events_[index].chart_channel : 0;
}

int KeySoundLibrary::EventDefinition(int index) const {
  return index >= 0 && index < EventCount() ? events_[index].definition : 0;
}

int KeySoundLibrary::EventValue(int index) const {
  return index >= 0 && index < EventCount() ? events_[index].value : 0;
}

int KeySoundLibrary::EventJudged(int index) const {
  return index >= 0 && index < EventCount() ? judged_[index] : 0;
}

void KeySoundLibrary::MarkEvent(int index) {
  // Marks last until the next Reset, ReadHeader or Open.
  if (index >= 0 && index < EventCount()) judged_[index] = 1;
}

void KeySoundLibrary::UnmarkFrom(int index) {
  std::fill(judged_.begin() + std::clamp(index, 0, EventCount()), judged_.end(), 0);
}

}  // namespace tam
