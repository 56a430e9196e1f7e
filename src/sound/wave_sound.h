#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/sound_buffer.h"
#include "platform/sound_decoder.h"
#include "sound/riff_wave.h"

namespace tam {

class CEarDS;

// One WAV file over one sound buffer: held whole, or streamed from disk through a 49152-byte
// buffer refilled half by half while the owner polls it. Created empty; can be loaded,
// unloaded and loaded again. Load, Poll, SetVolume and Unload belong to the main thread; Play
// may also come from the controller thread, but never together with Unload.
class CWaveSound {
 public:
  static constexpr uint32_t kStreamBufferBytes = 49152;
  // Consecutive ends counted before a sound is over (end count must pass this).
  static constexpr int kEndCountLimit = 5;

  // Uses the program's sound engine (the one created last and still alive) at Load time.
  CWaveSound() = default;
  // Uses `engine` (which must outlive the sound's buffer).
  explicit CWaveSound(CEarDS& engine) : engine_(&engine) {}
  ~CWaveSound() { Unload(); }
  CWaveSound(const CWaveSound&) = delete;
  CWaveSound& operator=(const CWaveSound&) = delete;

  // Loads a PCM WAVE file; streams it when asked and its data exceeds kStreamBufferBytes
  // (else it is held whole and the stream flag is cleared). The volume becomes the engine's
  // master volume. False leaves the sound empty.
  bool Load(const std::string& path, bool stream, bool loop);
  // Takes a sound decoded in memory (key sounds): held whole, neither streamed nor looped, the
  // buffer being its only copy (Samples() stays empty). The volume becomes the engine's master
  // volume. False leaves the sound empty (no device, a format or size no buffer takes).
  bool LoadDecoded(const platform::DecodedSound& sound);
  // Restarts the sound from its start (looping when looped or streamed); false when empty.
  bool Play();
  // Once per frame while it plays: refills a streamed sound, detects the end of a one-shot.
  // Returns the finished flag.
  bool Poll();
  // Clamps the volume to 0..100, stores it and applies the volume curve to the buffer.
  void SetVolume(double volume);
  // Stops and releases everything; the sound is empty again.
  void Unload();
  // A sound that plays stops where it is (true), and Resume plays it on from there: a play's
  // pause. A sound that does not play is left as it is (false).
  bool Pause();
  void Resume();
  // Stops the sound where it is; it stays loaded.
  void Stop();
  // Plays a sound held whole (not streamed) from `micros` into it, as if it had played that
  // long; false when it is empty, streamed or that much longer than its samples.
  bool PlayFrom(double micros);
  // How long the sound plays, in microseconds (0 when empty).
  double LengthMicros() const;

  // State, for owners and tests.
  bool IsLoaded() const { return static_cast<bool>(buffer_); }
  bool IsStreamed() const { return stream_; }
  bool IsLooped() const { return loop_; }
  bool IsFinished() const { return finished_; }
  bool IsPlaying() const { return playing_.load(std::memory_order_relaxed); }
  double Volume() const { return volume_; }
  uint32_t DataSize() const { return data_size_; }
  uint32_t BytesRead() const { return bytes_read_; }
  uint32_t BufferSize() const { return buffer_size_; }
  uint32_t HalfSize() const { return half_size_; }
  int CurrentHalf() const { return current_half_; }
  int EndCount() const { return end_count_; }
  uint32_t PlayCursor() const { return play_cursor_; }
  uint32_t WriteCursor() const { return write_cursor_; }
  const WaveFormat& Format() const { return format_; }
  // The copy of the buffer contents (the last data written to each half); empty for a
  // decoded sound.
  std::span<const uint8_t> Samples() const { return samples_; }
  // The sound buffer itself (empty when nothing is loaded).
  const platform::SoundBuffer& Buffer() const { return buffer_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

  bool FailLoad();
  // Creates the sound buffer for `format`, fills it with `bytes` and sets the master volume;
  // false (the sound reset) when no buffer takes them.
  bool MakeBuffer(const platform::PcmFormat& format, std::span<const uint8_t> bytes);
  void Reset();
  void Refill();
  void EndOfStream();

  CEarDS* engine_ = nullptr;

  // Fields in the order the sound keeps them.
  std::vector<uint8_t> samples_;  // copy of the buffer contents (buffer size bytes)
  FileHandle file_;               // open only while streaming
  uint32_t data_size_ = 0;        // the data chunk's size
  uint32_t bytes_read_ = 0;       // bytes of the data chunk read so far
  WaveFormat format_{};
  uint64_t data_start_ = 0;       // file offset of the first sample
  bool loop_ = false;
  bool stream_ = false;
  bool finished_ = false;
  int current_half_ = 1;          // which half of a streamed buffer is refilled next
  std::atomic<bool> playing_{false};
  uint32_t buffer_size_ = 0;
  uint32_t half_size_ = 0;
  double volume_ = 100.0;
  uint32_t play_cursor_ = 0;
  uint32_t write_cursor_ = 0;
  int end_count_ = 0;
  bool paused_ = false;  // stopped by Pause, to play on at Resume  // polls at position 0 (one-shot) or refills after the data (streamed)
  platform::SoundBuffer buffer_;
};

}  // namespace tam
