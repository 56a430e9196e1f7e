#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace tam::platform {

class AudioDevice;

// The environment variable that names the file an offline run's output is captured into.
inline constexpr const char* kAudioCaptureVariable = "TAMBALA_AUDIO_CAPTURE";

// Writes stereo 32-bit float frames into a WAV file as they come, so that what the program
// really played can be measured by outside tools (sox). The header's sizes are brought up to
// date every second of sound and when the capture closes, so even a run that ends abruptly
// leaves a readable file.
class WavCapture {
 public:
  // The capture, or nullptr (with `error` set when given) when the file cannot be created.
  static std::unique_ptr<WavCapture> Create(const std::string& path, int rate, std::string* error = nullptr);
  // Writes the final sizes and closes the file.
  ~WavCapture();
  WavCapture(const WavCapture&) = delete;
  WavCapture& operator=(const WavCapture&) = delete;

  // Appends `frames` interleaved stereo frames; false once a write has failed.
  bool Append(const float* samples, size_t frames);
  uint64_t FramesWritten() const { return frames_; }

 private:
  WavCapture(std::FILE* file, int rate) : file_(file), rate_(rate) {}
  bool WriteSizes();

  std::FILE* file_;
  int rate_;
  uint64_t frames_ = 0;
  uint64_t frames_at_last_sizes_ = 0;
  bool failed_ = false;
};

// Sends every block that `device` renders from now on into a WAV capture at `path` as well
// (the device owns the capture, which closes when the device goes). For an offline device,
// whose blocks render on the thread that pulls them; a real stream's callback must not write
// files. False (traced, `error` set when given) when the device is not offline or the file
// cannot be made.
bool AttachAudioCapture(AudioDevice& device, const std::string& path, std::string* error = nullptr);

}  // namespace tam::platform
