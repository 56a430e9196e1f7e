/*
 * Builds MIDI file events and serialises them to bytes. The builders return whole messages at
 * absolute ticks; EncodeStandardMidiFile writes the header, then has TrackBody turn each track's
 * ticks into deltas and PutChunk put the length in front. Events are written in the order given,
 * so callers sort them first.
 */
#include "audio/smf_writer.h"

#include <algorithm>

namespace tam::tools {
namespace {

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The id is four letters plus the terminator, which is not written. The body arrives complete
// because its length precedes it.
void PutChunk(std::vector<uint8_t>& out, const char (&id)[5], const std::vector<uint8_t>& body) {
  out.insert(out.end(), id, id + 4);
  PutBigEndian(out, static_cast<uint32_t>(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
}

std::vector<uint8_t> TrackBody(const SmfTrack& track) {
  std::vector<uint8_t> body;
  uint32_t now = 0;
  uint8_t running = 0;  // 0: none in force
  for (const auto& event : track.events) {
    // Skipped before any delta is written, so the next event's delta still counts from the last
    // one written.
    if (event.message.empty()) continue;
    PutVariableLength(body, event.tick > now ? event.tick - now : 0);
    // Time never steps back: events at 100, 90 and 120 get deltas 100, 0 and 20.
    now = std::max(now, event.tick);
    const uint8_t status = event.message[0];
    if (status >= 0x80 && status < 0xF0) {
      if (status != running) body.push_back(status);
      running = status;
      body.insert(body.end(), event.message.begin() + 1, event.message.end());
    } else {
      running = 0;
      body.insert(body.end(), event.message.begin(), event.message.end());
    }
  }
  PutVariableLength(body, track.end_tick > now ? track.end_tick - now : 0);
  body.insert(body.end(), {0xFF, 0x2F, 0x00});
  return body;
}

}  // namespace

SmfEvent SmfChannelMessage(uint32_t tick, uint8_t status, uint8_t data1, uint8_t data2) {
  // Data bytes keep bit 7 clear, as a reader would take a set bit for a new status. Larger values
  // wrap: 128 becomes 0.
  return {tick, {status, static_cast<uint8_t>(data1 & 0x7F), static_cast<uint8_t>(data2 & 0x7F)}};
}

SmfEvent SmfProgramChange(uint32_t tick, uint8_t channel, uint8_t program) {
  return {tick, {static_cast<uint8_t>(0xC0 | (channel & 0x0F)), static_cast<uint8_t>(program & 0x7F)}};
}

SmfEvent SmfMeta(uint32_t tick, uint8_t type, const std::vector<uint8_t>& data) {
  SmfEvent event{tick, {0xFF, static_cast<uint8_t>(type & 0x7F)}};
  PutVariableLength(event.message, static_cast<uint32_t>(data.size()));
  event.message.insert(event.message.end(), data.begin(), data.end());
  return event;
}

SmfEvent SmfTrackName(uint32_t tick, std::string_view name) {
  return SmfMeta(tick, 0x03, std::vector<uint8_t>(name.begin(), name.end()));
}

SmfEvent SmfTempo(uint32_t tick, uint32_t micros_per_quarter) {
  // The file has three bytes for this, so tempos below about 3.6 bpm are held there.
  const uint32_t v = std::min<uint32_t>(micros_per_quarter, 0xFFFFFF);
  return SmfMeta(tick, 0x51, {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
}

SmfEvent SmfTimeSignature(uint32_t tick, int numerator, int denominator) {
  // The format stores the denominator as a power of two: 8 gives 3. Other values round down, so 6
  // gives 2.
  uint8_t power = 0;
  while ((1 << (power + 1)) <= denominator) ++power;
  return SmfMeta(tick, 0x58, {static_cast<uint8_t>(numerator), power, 24, 8});
}

void PutVariableLength(std::vector<uint8_t>& out, uint32_t value) {
  // 28 bits are four groups of 7, which is what the array below holds.
  value &= 0x0FFFFFFF;
  uint8_t groups[4];
  int count = 0;
  // Groups are collected lowest first and written highest first: 200 becomes 0x81 0x48. The body
  // runs once even for 0, which needs one byte.
  do {
    groups[count++] = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(static_cast<uint8_t>(groups[--count] | 0x80));
  out.push_back(groups[0]);
}

std::vector<uint8_t> EncodeStandardMidiFile(uint16_t ticks_per_quarter, const std::vector<SmfTrack>& tracks) {
  std::vector<uint8_t> header;
  PutBigEndian(header, 1, 2);
  PutBigEndian(header, static_cast<uint32_t>(tracks.size()), 2);
  // A clear top bit marks the division as ticks per quarter; a set one would mean SMPTE frames.
  PutBigEndian(header, ticks_per_quarter & 0x7FFF, 2);
  std::vector<uint8_t> out;
  PutChunk(out, "MThd", header);
  for (const auto& track : tracks) PutChunk(out, "MTrk", TrackBody(track));
  return out;
}

}  // namespace tam::tools
