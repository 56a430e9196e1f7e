#pragma once
#include <cstdint>
#include <span>

namespace tam::platform {

class Mixer;

// The sample layout of a sound buffer: unsigned 8-bit or signed 16-bit little-endian PCM,
// mono or stereo, interleaved, at any rate the mixer accepts.
struct PcmFormat {
  int channels = 1;
  int bits = 16;
  int rate = 22050;
  int BytesPerSample() const { return bits / 8; }
  int BlockAlign() const { return channels * BytesPerSample(); }
};

enum class PlayMode { kOnce, kLoop };

// One "secondary buffer": a PCM buffer of a fixed byte size that the mixer plays, with a play
// cursor in bytes, looping and an attenuation. A move-only handle to a mixer slot; the mixer
// must outlive it. Create, Write, Stop, Release belong to the owner's thread; Play, Stop,
// positions and volume may also be called from one other thread (e.g. the controller thread).
class SoundBuffer {
 public:
  SoundBuffer() = default;
  ~SoundBuffer() { Release(); }
  SoundBuffer(SoundBuffer&& other) noexcept;
  SoundBuffer& operator=(SoundBuffer&& other) noexcept;
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;

  // True while the handle owns a buffer.
  explicit operator bool() const { return mixer_ != nullptr; }
  // Size in bytes as created.
  uint32_t Size() const;
  // The sample layout as created.
  PcmFormat Format() const;

  // Copies bytes (in the buffer's own format) to [offset, offset + size); false when the range
  // does not fit. Write into a region that is not playing; a region that plays is heard as
  // written, at the latest from the next device period.
  bool Write(uint32_t offset, std::span<const uint8_t> bytes);
  // Reads the bytes back as they are stored; false when the range does not fit.
  bool Read(uint32_t offset, std::span<uint8_t> out) const;

  // Starts playing from the current position; a kOnce buffer stops at its end and its
  // position then reads 0, a kLoop buffer wraps.
  void Play(PlayMode mode);
  // Stops playing; the position stays where it was.
  void Stop();
  // True while the mixer plays the buffer.
  bool IsPlaying() const;
  // Moves the play cursor to the frame holding `byte_offset`; false when beyond the end.
  bool SetCurrentPosition(uint32_t byte_offset);
  // The play cursor, and the write cursor: the first byte that is safe to write, one device
  // period ahead of the play cursor while playing.
  void GetCurrentPosition(uint32_t* play, uint32_t* write) const;
  // Attenuation in hundredths of a decibel, -10000 (silent) .. 0 (as recorded); gain =
  // 10^(attenuation / 2000). False, and no change, outside that range.
  bool SetVolume(int32_t hundredths_db);
  // The attenuation last set (0 at creation).
  int32_t Volume() const;

  // Stops the buffer and gives its memory back once the audio callback no longer reads it.
  void Release();

 private:
  friend class Mixer;
  SoundBuffer(Mixer* mixer, int slot) : mixer_(mixer), slot_(slot) {}
  Mixer* mixer_ = nullptr;
  int slot_ = -1;
};

}  // namespace tam::platform
