/*
 * Streams float frames into a WAV file whose header is written first with zero sizes and then
 * rewritten in place as the sound grows. Append counts the frames, WriteSizes turns the count into
 * header fields, and the destructor does so a last time before closing. AttachAudioCapture ties a
 * capture to a device's output tap, which then feeds it block by block.
 */
#include "platform/audio_capture.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/audio_device.h"
#include "platform/byte_io.h"
#include "platform/trace.h"

namespace tam::platform {

namespace {

// 12 bytes of RIFF and WAVE, 8 + 18 of fmt, 8 of data head. Header must produce exactly this many,
// as the RIFF size and the frame limit are computed from it.
constexpr uint32_t kHeaderBytes = 46;      // RIFF, WAVE, an 18-byte fmt chunk, the data chunk's head
constexpr uint32_t kBytesPerFrame = 8;     // two 32-bit floats
constexpr uint16_t kIeeeFloat = 3;
// The data chunk's size is a 32-bit count: frames beyond it are not written.
constexpr uint64_t kMaxFrames = (0xFFFFFFFFull - kHeaderBytes) / kBytesPerFrame;

std::vector<uint8_t> Header(int rate, uint64_t frames) {
  // The cast loses nothing while frames stays within kMaxFrames: 536,870,906 frames make
  // 4,294,967,248 bytes, and the 38 added for the RIFF size still fit 32 bits.
  const uint32_t data_bytes = static_cast<uint32_t>(frames * kBytesPerFrame);
  std::vector<uint8_t> out;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF size leaves out its own 8-byte head, so an empty capture says 38.
  PutU32(out, kHeaderBytes - 8 + data_bytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutU32(out, 18);
  PutU16(out, kIeeeFloat);
  PutU16(out, 2);
  PutU32(out, static_cast<uint32_t>(rate));
  PutU32(out, static_cast<uint32_t>(rate) * kBytesPerFrame);
  PutU16(out, kBytesPerFrame);
  PutU16(out, 32);
  PutU16(out, 0);  // no extension
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  PutU32(out, data_bytes);
  return out;
}

}  // namespace

std::unique_ptr<WavCapture> WavCapture::Create(const std::string& path, int rate, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  // Owning the file from here on means the error return below closes it through the destructor.
  std::unique_ptr<WavCapture> capture(new WavCapture(file, rate));
  const auto header = Header(rate, 0);
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size() || std::fflush(file) != 0) {
    if (error) *error = "cannot write " + path;
    return nullptr;
  }
  return capture;
}

WavCapture::~WavCapture() {
  WriteSizes();
  std::fclose(file_);
}

bool WavCapture::Append(const float* samples, size_t frames) {
  if (failed_) return false;
  const uint64_t room = kMaxFrames - frames_;
  // Past the limit taken becomes 0: the extra frames are dropped, yet the result stays true, as no
  // write failed.
  const size_t taken = frames < room ? frames : static_cast<size_t>(room);
  // Little-endian floats as they lie in memory: the machines we target store them so.
  if (std::fwrite(samples, kBytesPerFrame, taken, file_) != taken) failed_ = true;
  frames_ += taken;
  // Checked per block, so the update comes at the first block end past a second: at rate 48000
  // with 512-frame blocks, after the 94th (48,128 frames).
  if (!failed_ && frames_ - frames_at_last_sizes_ >= static_cast<uint64_t>(rate_)) failed_ = !WriteSizes();
  return !failed_;
}

bool WavCapture::WriteSizes() {
  frames_at_last_sizes_ = frames_;
  const auto header = Header(rate_, frames_);
  // The header keeps its length, so rewriting it touches no samples; the position must then return
  // to the end, or the next Append would overwrite the start of the sound.
  const long end = std::ftell(file_);
  const bool written = std::fseek(file_, 0, SEEK_SET) == 0 &&
                       std::fwrite(header.data(), 1, header.size(), file_) == header.size() &&
                       std::fseek(file_, end, SEEK_SET) == 0 && std::fflush(file_) == 0;
  return written;
}

bool AttachAudioCapture(AudioDevice& device, const std::string& path, std::string* error) {
  std::string why;
  if (!device.IsOffline()) {
    why = "only an offline run's output can be captured";
  } else if (auto made = WavCapture::Create(path, device.Rate(), &why)) {
    std::shared_ptr<WavCapture> capture(std::move(made));
    // The lambda's share keeps the capture alive; the file gets its final sizes and closes when
    // the last copy of the tap is destroyed.
    device.SetOutputTap([capture](const float* samples, size_t frames, uint64_t) { capture->Append(samples, frames); });
    Trace("Audio: capturing the output into %s\n", path.c_str());
    return true;
  }
  Trace("Audio: no capture: %s\n", why.c_str());
  if (error) *error = why;
  return false;
}

}  // namespace tam::platform
