#include "sound/smf_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "platform/byte_io.h"
#include "platform/trace.h"

namespace tam {

namespace {

using platform::ByteReader;
using platform::Trace;

constexpr size_t kMaxTracks = 65535;  // track numbers are 16-bit
// No valid file reaches this time (2^32 music ticks come first for every division); the cap
// keeps t * num below 2^64 in ToMusicTicks.
constexpr uint64_t kMaxFileTime = uint64_t{1} << 40;
constexpr uint32_t kMaxVlqBytes = 4;

// SMF numbers are big-endian; ByteReader's own are little-endian.
std::optional<uint16_t> ReadU16BigEndian(ByteReader& reader) {
  const auto bytes = reader.Bytes(2);
  if (!bytes) return std::nullopt;
  return static_cast<uint16_t>(((*bytes)[0] << 8) | (*bytes)[1]);
}

std::optional<uint32_t> ReadU32BigEndian(ByteReader& reader) {
  const auto bytes = reader.Bytes(4);
  if (!bytes) return std::nullopt;
  return (uint32_t{(*bytes)[0]} << 24) | (uint32_t{(*bytes)[1]} << 16) |
         (uint32_t{(*bytes)[2]} << 8) | uint32_t{(*bytes)[3]};
}

bool ReadTag(ByteReader& reader, const char* tag) {
  const auto bytes = reader.Bytes(4);
  return bytes && std::memcmp(bytes->data(), tag, 4) == 0;
}

// A variable-length quantity: 7 bits a byte, high bit set on every byte but the last, at most
// 4 bytes. nullopt with `damage` set when it is longer or the data ends inside it.
std::optional<uint32_t> ReadVlq(ByteReader& reader, std::string* damage) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < kMaxVlqBytes; ++i) {
    const auto byte = reader.U8();
    if (!byte) {
      *damage = "the track ends inside a variable-length number";
      return std::nullopt;
    }
    value = (value << 7) | (*byte & 0x7Fu);
    if ((*byte & 0x80u) == 0) return value;
  }
  *damage = "a variable-length number longer than 4 bytes";
  return std::nullopt;
}

// File time to music time: tick = floor((t * num + den / 2) / den), nearest with halves up.
struct TimeScale {
  uint64_t num = kTicksPerQuarter;
  uint64_t den = kTicksPerQuarter;
};

std::optional<uint32_t> ToMusicTicks(uint64_t time, TimeScale scale) {
  if (time > kMaxFileTime) return std::nullopt;
  const uint64_t tick = (time * scale.num + scale.den / 2) / scale.den;
  if (tick > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return static_cast<uint32_t>(tick);
}

struct Division {
  TimeScale scale;
  bool smpte = false;
  uint32_t frames_per_second = 0;  // SMPTE: 24, 25, 29 (29.97 drop-frame) or 30
  uint32_t ticks_per_frame = 0;
};

// The header's division word; nullopt with `reason` for a division that gives no time.
std::optional<Division> ParseDivision(uint16_t word, std::string* reason) {
  Division division;
  if ((word & 0x8000u) == 0) {
    if (word == 0) {
      *reason = "division of 0 ticks per quarter note";
      return std::nullopt;
    }
    division.scale = {kTicksPerQuarter, word};
    return division;
  }
  // SMPTE: the high byte is minus the frame rate, the low byte the ticks per frame.
  const int fps = -static_cast<int>(static_cast<int8_t>(word >> 8));
  const uint32_t per_frame = word & 0xFFu;
  if (fps != 24 && fps != 25 && fps != 29 && fps != 30) {
    *reason = "SMPTE division with " + std::to_string(fps) + " frames per second";
    return std::nullopt;
  }
  if (per_frame == 0) {
    *reason = "SMPTE division with 0 ticks per frame";
    return std::nullopt;
  }
  division.smpte = true;
  division.frames_per_second = static_cast<uint32_t>(fps);
  division.ticks_per_frame = per_frame;
  // At 120 beats per minute a second is 2 * 768 music ticks.
  constexpr uint64_t kTicksPerSecond = 2 * kTicksPerQuarter;
  if (fps == 29) {
    division.scale = {kTicksPerSecond * 1001, uint64_t{30000} * per_frame};  // 30000/1001 fps
  } else {
    division.scale = {kTicksPerSecond, uint64_t(fps) * per_frame};
  }
  return division;
}

struct TrackContext {
  uint16_t track = 0;
  uint64_t time_offset = 0;  // file time at which the track starts (format 2)
  TimeScale scale;
  bool keep_tempo = true;
  size_t max_events = 0;
};

enum class TrackEnd { kEndOfTrack, kEndOfData, kDamage, kTooManyEvents };

struct TrackOutcome {
  TrackEnd end = TrackEnd::kEndOfData;
  uint64_t end_time = 0;  // file time of the end of track, or of the last whole event
  std::string damage;
  size_t damage_at = 0;  // offset of the damaged event in the track's data
  size_t dropped_tempos = 0;
  std::optional<std::string> name;       // the track's first name (meta 0x03)
  std::optional<std::string> copyright;  // its first copyright notice (meta 0x02)
  std::vector<MidiTrackName> names;       // its first track and instrument name under each prefix
};

// Time signatures kept over all tracks; later ones are dropped.
constexpr size_t kMaxMeters = 65536;
// The shortest note a time signature may count in: 1 / 2^7, a 128th.
constexpr uint8_t kMaxDenominatorPower = 7;

// Texts kept from meta events are cut to this many bytes.
constexpr size_t kMaxMetaText = 255;

bool IsDataByte(uint8_t byte) { return byte < 0x80; }

// Reads one track's events into `events` (appended in the track's order).
TrackOutcome ReadTrack(std::span<const uint8_t> body, const TrackContext& context,
                       std::vector<MidiEvent>& events, std::vector<MeterChange>& meters) {
  TrackOutcome outcome;
  outcome.end_time = context.time_offset;
  ByteReader reader(body);
  uint64_t time = context.time_offset;
  uint8_t running_status = 0;  // 0: none yet
  // The channel that a prefix (meta 0x20) gives the meta events after it, until the next channel
  // message; -1 for none. Each kind of name is kept once per prefix (and once without), so a
  // track holds at most 34 names however many the file repeats.
  int channel_prefix = -1;
  std::array<bool, 2 * 17> name_seen{};

  auto damaged = [&](size_t at, std::string why) {
    outcome.end = TrackEnd::kDamage;
    outcome.damage = std::move(why);
    outcome.damage_at = at;
    return outcome;
  };
  auto push = [&](MidiEvent&& event) {
    if (events.size() >= context.max_events) return false;
    events.push_back(std::move(event));
    return true;
  };

  while (reader.Remaining() > 0) {
    const size_t event_at = reader.Position();
    std::string why;
    const auto delta = ReadVlq(reader, &why);
    if (!delta) return damaged(event_at, why);
    time += *delta;
    const auto tick = ToMusicTicks(time, context.scale);
    if (!tick) return damaged(event_at, "a time beyond 2^32 music ticks");

    const auto first = reader.U8();
    if (!first) return damaged(event_at, "the track ends inside an event");
    uint8_t status = *first;
    if (IsDataByte(status)) {
      if (running_status == 0) return damaged(event_at, "a data byte without running status");
      status = running_status;
      reader.Seek(reader.Position() - 1);  // the byte is the message's first data byte
    }

    MidiEvent event;
    event.tick = *tick;
    event.track = context.track;
    event.status = status;
    if (status < 0xF0) {
      running_status = status;
      channel_prefix = -1;
      const uint8_t type = status & 0xF0;
      const int data_count = (type == 0xC0 || type == 0xD0) ? 1 : 2;
      uint8_t data[2] = {0, 0};
      for (int i = 0; i < data_count; ++i) {
        const auto byte = reader.U8();
        if (!byte) return damaged(event_at, "the track ends inside a channel message");
        if (!IsDataByte(*byte)) return damaged(event_at, "a status byte inside a channel message");
        data[i] = *byte;
      }
      event.kind = MidiEventKind::kChannel;
      event.data1 = data[0];
      event.data2 = data[1];
      if (!push(std::move(event))) {
        outcome.end = TrackEnd::kTooManyEvents;
        return outcome;
      }
    } else if (status == 0xF0 || status == 0xF7) {
      // System exclusive (F0) or an escaped block (F7); running status stays as it was.
      const auto length = ReadVlq(reader, &why);
      if (!length) return damaged(event_at, why);
      const auto bytes = reader.Bytes(*length);
      if (!bytes) return damaged(event_at, "a system-exclusive message longer than the track");
      event.kind = MidiEventKind::kSysEx;
      event.data.reserve(bytes->size() + 1);
      event.data.push_back(status);
      event.data.insert(event.data.end(), bytes->begin(), bytes->end());
      if (!push(std::move(event))) {
        outcome.end = TrackEnd::kTooManyEvents;
        return outcome;
      }
    } else if (status == 0xFF) {
      const auto type = reader.U8();
      if (!type) return damaged(event_at, "the track ends inside a meta event");
      if (*type == 0x2F) {  // end of track, whatever length it claims
        outcome.end = TrackEnd::kEndOfTrack;
        outcome.end_time = time;
        return outcome;
      }
      const auto length = ReadVlq(reader, &why);
      if (!length) return damaged(event_at, why);
      const auto bytes = reader.Bytes(*length);
      if (!bytes) return damaged(event_at, "a meta event longer than the track");
      if ((*type == 0x03 && !outcome.name) || (*type == 0x02 && !outcome.copyright)) {
        std::string text(reinterpret_cast<const char*>(bytes->data()), std::min(bytes->size(), kMaxMetaText));
        (*type == 0x03 ? outcome.name : outcome.copyright) = std::move(text);
      }
      if (*type == 0x58 && bytes->size() >= 2 && (*bytes)[0] > 0 && (*bytes)[1] <= kMaxDenominatorPower &&
          meters.size() < kMaxMeters) {
        meters.push_back({*tick, (*bytes)[0], (*bytes)[1]});
      }
      if (*type == 0x20 && !bytes->empty()) channel_prefix = (*bytes)[0] < 16 ? (*bytes)[0] : -1;
      if ((*type == 0x03 || *type == 0x04) && !bytes->empty()) {
        const MidiNameKind kind = *type == 0x03 ? MidiNameKind::kTrack : MidiNameKind::kInstrument;
        bool& seen = name_seen[static_cast<size_t>(kind) * 17 + static_cast<size_t>(channel_prefix + 1)];
        if (!seen) {
          seen = true;
          outcome.names.push_back({context.track, kind, static_cast<int8_t>(channel_prefix),
                                   std::string(reinterpret_cast<const char*>(bytes->data()),
                                               std::min(bytes->size(), kMaxMetaText))});
        }
      }
      if (*type == 0x51 && bytes->size() >= 3) {
        const uint32_t micros =
            (uint32_t{(*bytes)[0]} << 16) | (uint32_t{(*bytes)[1]} << 8) | uint32_t{(*bytes)[2]};
        if (micros == 0) {
          ++outcome.dropped_tempos;  // no meaning: a quarter note of no length
        } else if (!context.keep_tempo) {
          ++outcome.dropped_tempos;
        } else {
          event.kind = MidiEventKind::kTempo;
          event.micros_per_quarter = micros;
          if (!push(std::move(event))) {
            outcome.end = TrackEnd::kTooManyEvents;
            return outcome;
          }
        }
      }
      // Running status stays as it was across meta events.
    } else {
      char text[64];
      std::snprintf(text, sizeof text, "the undefined status byte 0x%02X", status);
      return damaged(event_at, text);
    }
    outcome.end_time = time;
  }
  return outcome;
}

// A RIFF "RMID" file carries a Standard MIDI File in its "data" chunk. Returns the bytes to read
// as the SMF (the input itself when it is no RIFF file), nullopt for an RMID without data.
std::optional<std::span<const uint8_t>> UnwrapRmid(std::span<const uint8_t> bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "RMID", 4) != 0) {
    return bytes;
  }
  ByteReader reader(bytes);
  reader.Seek(12);
  while (reader.Remaining() >= 8) {
    const bool is_data = ReadTag(reader, "data");
    const uint32_t size = *reader.U32();  // RIFF sizes are little-endian
    const size_t available = std::min<size_t>(size, reader.Remaining());
    if (is_data) return *reader.Bytes(available);
    if (!reader.Skip(available) || !reader.Skip(std::min<size_t>(size & 1u, reader.Remaining()))) {
      break;
    }
  }
  return std::nullopt;
}

// Sorts by tick; events of one tick keep the order in which they were read (track by track).
void MergeByTime(std::vector<MidiEvent>& events) {
  const auto by_tick = [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; };
  if (std::is_sorted(events.begin(), events.end(), by_tick)) return;
  // Sort (tick, index) keys, then move the events into place along the permutation's cycles:
  // no second copy of the events is needed.
  std::vector<uint64_t> keys(events.size());
  for (size_t i = 0; i < events.size(); ++i) keys[i] = (uint64_t{events[i].tick} << 32) | i;
  std::sort(keys.begin(), keys.end());
  std::vector<uint32_t> source(events.size());  // source[i]: the event that belongs at i
  for (size_t i = 0; i < keys.size(); ++i) source[i] = static_cast<uint32_t>(keys[i]);
  keys = {};
  for (size_t start = 0; start < events.size(); ++start) {
    if (source[start] == start) continue;
    MidiEvent held = std::move(events[start]);
    size_t at = start;
    while (source[at] != start) {
      const size_t from = source[at];
      events[at] = std::move(events[from]);
      source[at] = static_cast<uint32_t>(at);
      at = from;
    }
    events[at] = std::move(held);
    source[at] = static_cast<uint32_t>(at);
  }
}

std::optional<MidiSequence> Reject(const std::string& reason, std::string* error) {
  Trace("SMF: not a readable Standard MIDI File (%s)\n", reason.c_str());
  if (error) *error = reason;
  return std::nullopt;
}

}  // namespace

std::optional<MidiSequence> ReadStandardMidiFile(std::span<const uint8_t> bytes, std::string* error,
                                                 const SmfLimits& limits) {
  const auto smf = UnwrapRmid(bytes);
  if (!smf) return Reject("a RIFF RMID file without a data chunk", error);
  ByteReader reader(*smf);
  if (!ReadTag(reader, "MThd")) return Reject("no MThd header", error);
  const auto header_size = ReadU32BigEndian(reader);
  const auto format = ReadU16BigEndian(reader);
  const auto declared_tracks = ReadU16BigEndian(reader);
  const auto division_word = ReadU16BigEndian(reader);
  if (!header_size || !format || !declared_tracks || !division_word) {
    return Reject("the file ends inside the header", error);
  }
  if (*header_size < 6) {
    return Reject("a header of " + std::to_string(*header_size) + " bytes", error);
  }
  reader.Skip(std::min<size_t>(*header_size - 6, reader.Remaining()));  // a longer header's rest
  if (*format > 2) return Reject("format " + std::to_string(*format), error);
  std::string reason;
  const auto division = ParseDivision(*division_word, &reason);
  if (!division) return Reject(reason, error);

  MidiSequence sequence;
  sequence.format = *format;
  TrackContext context;
  context.scale = division->scale;
  context.keep_tempo = !division->smpte;
  context.max_events = std::min<size_t>(limits.max_events, std::numeric_limits<uint32_t>::max());
  uint64_t end_time = 0;
  size_t dropped_tempos = 0;
  size_t ignored_tracks = 0;

  // Chunks: MTrk is read, every other kind skipped; a length past the end reads what is there.
  while (reader.Remaining() >= 8) {
    const bool is_track = ReadTag(reader, "MTrk");
    const uint32_t size = *ReadU32BigEndian(reader);
    const auto body = *reader.Bytes(std::min<size_t>(size, reader.Remaining()));
    if (!is_track) continue;
    if (sequence.track_count >= kMaxTracks) {
      ++ignored_tracks;
      continue;
    }
    context.track = sequence.track_count++;
    // Format 2 holds independent patterns that play one after another.
    context.time_offset = *format == 2 ? end_time : 0;
    const TrackOutcome outcome = ReadTrack(body, context, sequence.events, sequence.meters);
    if (context.track == 0 && outcome.name) sequence.name = *outcome.name;
    if (sequence.copyright.empty() && outcome.copyright) sequence.copyright = *outcome.copyright;
    sequence.names.insert(sequence.names.end(), outcome.names.begin(), outcome.names.end());
    if (outcome.end == TrackEnd::kTooManyEvents) {
      return Reject("more than " + std::to_string(context.max_events) + " events", error);
    }
    if (outcome.end == TrackEnd::kDamage) {
      Trace("SMF: track %u is damaged at byte %zu of its data (%s); the rest of it is skipped\n",
            unsigned{context.track}, outcome.damage_at, outcome.damage.c_str());
    } else if (outcome.end == TrackEnd::kEndOfData) {
      Trace("SMF: track %u has no end of track\n", unsigned{context.track});
    }
    end_time = *format == 2 ? outcome.end_time : std::max(end_time, outcome.end_time);
    dropped_tempos += outcome.dropped_tempos;
  }
  if (sequence.track_count == 0) return Reject("no track", error);

  if (ignored_tracks > 0) {
    Trace("SMF: %zu tracks beyond the first %zu are ignored\n", ignored_tracks, kMaxTracks);
  }
  if (sequence.track_count != *declared_tracks) {
    Trace("SMF: the header counts %u tracks, the file holds %u\n", unsigned{*declared_tracks},
          unsigned{sequence.track_count});
  }
  if (*format == 0 && sequence.track_count > 1) {
    Trace("SMF: format 0 with %u tracks, read as format 1\n", unsigned{sequence.track_count});
    sequence.format = 1;
  }
  if (division->smpte) {
    Trace(
        "SMF: SMPTE timing (%u frames per second, %u ticks per frame) read at 120 beats per "
        "minute; %zu tempo events dropped\n",
        division->frames_per_second, division->ticks_per_frame, dropped_tempos);
  }
  // Every track's end time was converted when its last event was read, so this cannot fail.
  sequence.end_tick = ToMusicTicks(end_time, context.scale).value_or(0);
  MergeByTime(sequence.events);
  std::stable_sort(sequence.meters.begin(), sequence.meters.end(),
                   [](const MeterChange& a, const MeterChange& b) { return a.tick < b.tick; });
  return sequence;
}

std::optional<MidiSequence> LoadStandardMidiFile(const std::string& path, std::string* error,
                                                 const SmfLimits& limits) {
  std::error_code size_error;
  const auto size = std::filesystem::file_size(path, size_error);
  if (!size_error && size > limits.max_file_bytes) {
    return Reject(path + " is larger than " + std::to_string(limits.max_file_bytes) + " bytes",
                  error);
  }
  const auto bytes = platform::ReadWholeFile(path, limits.max_file_bytes);
  if (!bytes) return Reject("cannot read " + path, error);
  std::string reason;
  auto sequence = ReadStandardMidiFile(*bytes, &reason, limits);
  if (!sequence && error) *error = path + ": " + reason;
  return sequence;
}

}  // namespace tam
