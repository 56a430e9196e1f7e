#pragma once
// Small Standard MIDI Files built byte by byte, for the reader's tests, its fuzz seeds and its
// benchmark.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace tam::test {

using Bytes = std::vector<uint8_t>;

// Concatenates byte lists.
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A variable-length quantity: 7 bits a byte, most significant first, high bit on all but the last.
inline Bytes Vlq(uint32_t value) {
  Bytes out{static_cast<uint8_t>(value & 0x7F)};
  while (value >>= 7) out.insert(out.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
  return out;
}

// One track event: its delta time, then its bytes as given (a running-status event gives only
// its data bytes).
inline Bytes Event(uint32_t delta, const Bytes& message) { return Cat({Vlq(delta), message}); }

// A tempo meta event (FF 51 03) of `micros` per quarter note.
inline Bytes Tempo(uint32_t delta, uint32_t micros) {
  return Event(delta, {0xFF, 0x51, 0x03, static_cast<uint8_t>(micros >> 16),
                       static_cast<uint8_t>(micros >> 8), static_cast<uint8_t>(micros)});
}

// The end-of-track meta event (FF 2F 00).
inline Bytes EndOfTrack(uint32_t delta) { return Event(delta, {0xFF, 0x2F, 0x00}); }

inline void PutU32BigEndian(Bytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A whole file, chunk by chunk.
class SmfBuilder {
 public:
  // The MThd chunk (6 bytes of body) with the values as given.
  SmfBuilder& Header(uint16_t format, uint16_t tracks, uint16_t division) {
    return Chunk("MThd", {static_cast<uint8_t>(format >> 8), static_cast<uint8_t>(format),
                          static_cast<uint8_t>(tracks >> 8), static_cast<uint8_t>(tracks),
                          static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division)});
  }
  // A chunk of any kind.
  SmfBuilder& Chunk(const char* id, const Bytes& body) {
    return Chunk(id, body, static_cast<uint32_t>(body.size()));
  }
  // A chunk whose header claims `claimed_size` bytes, whatever its body holds.
  SmfBuilder& Chunk(const char* id, const Bytes& body, uint32_t claimed_size) {
    bytes_.insert(bytes_.end(), id, id + 4);
    PutU32BigEndian(bytes_, claimed_size);
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    return *this;
  }
  SmfBuilder& Track(const Bytes& body) { return Chunk("MTrk", body); }
  SmfBuilder& Track(const Bytes& body, uint32_t claimed_size) {
    return Chunk("MTrk", body, claimed_size);
  }
  // Bytes as they are, outside any chunk.
  SmfBuilder& Raw(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

}  // namespace tam::test
