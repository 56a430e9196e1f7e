// Feeds arbitrary bytes to the Standard MIDI File reader. Besides the sanitizers' checks it aborts
// when a sequence it accepts breaks the record's promises, or reads differently inside a RIFF
// RMID wrapper.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <span>
#include <tuple>
#include <vector>

#include "sound/smf_reader.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckSequence(const tam::MidiSequence& s) {
  using tam::MidiEventKind;
  Require(s.format <= 2 && s.track_count >= 1);
  for (size_t i = 0; i < s.events.size(); ++i) {
    const tam::MidiEvent& e = s.events[i];
    Require(e.tick <= s.end_tick && e.track < s.track_count);
    if (i > 0) {
      const tam::MidiEvent& before = s.events[i - 1];
      Require(before.tick < e.tick || (before.tick == e.tick && before.track <= e.track));
    }
    switch (e.kind) {
      case MidiEventKind::kChannel: {
        Require(e.status >= 0x80 && e.status <= 0xEF && e.data1 < 0x80 && e.data2 < 0x80);
        const uint8_t type = e.status & 0xF0;
        Require((type != 0xC0 && type != 0xD0) || e.data2 == 0);
        Require(e.data.empty());
        break;
      }
      case MidiEventKind::kSysEx:
        Require((e.status == 0xF0 || e.status == 0xF7) && !e.data.empty() && e.data[0] == e.status);
        break;
      case MidiEventKind::kTempo:
        Require(e.status == 0xFF && e.micros_per_quarter > 0 && e.micros_per_quarter < (1u << 24));
        break;
      default:
        Require(false);
    }
  }
}

// Names: of a track the reader kept, not empty, at most 255 bytes, each kind once per track and
// channel prefix (so a track holds at most 34), in track order.
void CheckNames(const tam::MidiSequence& s) {
  std::set<std::tuple<uint16_t, tam::MidiNameKind, int8_t>> seen;
  for (size_t i = 0; i < s.names.size(); ++i) {
    const tam::MidiTrackName& name = s.names[i];
    Require(name.track < s.track_count && name.channel >= -1 && name.channel < 16);
    Require(!name.text.empty() && name.text.size() <= 255);
    Require(i == 0 || s.names[i - 1].track <= name.track);
    Require(seen.insert({name.track, name.kind, name.channel}).second);
  }
}

bool SameEvent(const tam::MidiEvent& a, const tam::MidiEvent& b) {
  return a.tick == b.tick && a.kind == b.kind && a.status == b.status && a.data1 == b.data1 &&
         a.data2 == b.data2 && a.track == b.track && a.micros_per_quarter == b.micros_per_quarter &&
         a.data == b.data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tam::SmfLimits limits;
  limits.max_events = 4096;  // low enough for an input of the fuzzer's size to reach it
  const auto sequence = tam::ReadStandardMidiFile({data, size}, nullptr, limits);
  if (sequence) {
    CheckSequence(*sequence);
    CheckNames(*sequence);
  }

  // The same bytes inside an RMID wrapper read the same (a RIFF input is a wrapper already).
  if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0) return 0;
  std::vector<uint8_t> rmid = {'R', 'I', 'F', 'F', 0,   0,   0,   0,
                               'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'};
  for (int shift = 0; shift < 32; shift += 8) rmid.push_back(static_cast<uint8_t>(size >> shift));
  rmid.insert(rmid.end(), data, data + size);
  const auto wrapped = tam::ReadStandardMidiFile(rmid, nullptr, limits);
  Require(wrapped.has_value() == sequence.has_value());
  if (sequence) {
    Require(wrapped->end_tick == sequence->end_tick && wrapped->format == sequence->format &&
            wrapped->track_count == sequence->track_count &&
            wrapped->events.size() == sequence->events.size() &&
            wrapped->names.size() == sequence->names.size());
    for (size_t i = 0; i < sequence->events.size(); ++i) {
      Require(SameEvent(wrapped->events[i], sequence->events[i]));
    }
  }
  return 0;
}
