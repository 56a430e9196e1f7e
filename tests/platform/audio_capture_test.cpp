/*
 * Checks that rendered audio reaches a WAV file sample for sample and that the header's sizes
 * agree with the frames written. Tests work in a temporary directory of their own and write either
 * straight through WavCapture or through an offline AudioDevice with a capture attached.
 * ReadCapture then parses the file back into a WavSeen for comparison. Where final sizes matter,
 * the capture or its device goes out of scope before the file is read. The refusals are checked
 * through the error text they give.
 */
#include "platform/audio_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/audio_device.h"
#include "platform/byte_io.h"
#include "res/temp_directory.h"

namespace tam::platform {
namespace {

// A file that cannot be opened gives an empty vector, since the two stream iterators are then
// equal from the start.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a WAV reader finds in a capture file: its format and its frames.
struct WavSeen {
  uint16_t format = 0, channels = 0, bits = 0;
  // Both sizes are what the header claims, while samples holds what really follows it, so a test
  // can compare the two.
  uint32_t rate = 0, riff_size = 0, data_size = 0;
  std::vector<float> samples;
};

// Walks a fixed 46-byte header: 12 bytes of RIFF and WAVE, 8 of chunk head, 18 of format, 8 of
// data head. A field that cannot be read becomes 0 and shows up as a failed expectation.
WavSeen ReadCapture(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadAll(path);
  ByteReader r(bytes);
  WavSeen seen;
  // The min keeps the range inside a file shorter than four bytes.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + std::min<size_t>(4, bytes.size())), "RIFF");
  r.Skip(4);
  seen.riff_size = r.U32().value_or(0);
  r.Skip(8);  // "WAVEfmt "
  EXPECT_EQ(r.U32().value_or(0), 18u);
  seen.format = r.U16().value_or(0);
  seen.channels = r.U16().value_or(0);
  seen.rate = r.U32().value_or(0);
  r.Skip(6);  // bytes a second, block size
  seen.bits = r.U16().value_or(0);
  r.Skip(2 + 4);  // no extension, "data"
  seen.data_size = r.U32().value_or(0);
  // Sized from the bytes present, not from data_size, so a wrong header cannot hide missing or
  // surplus samples.
  seen.samples.resize(r.Remaining() / 4);
  // The samples start at byte 46, which is not a multiple of four, so they are copied rather than
  // read through a float pointer.
  if (!seen.samples.empty()) std::memcpy(seen.samples.data(), bytes.data() + r.Position(), seen.samples.size() * 4);
  return seen;
}

TEST(WavCaptureTest, WritesFloatStereoFramesWithTheirSizes) {
  res::TempDirectory dir;
  const std::string path = dir.Path() + "out.wav";
  {
    auto capture = WavCapture::Create(path, 48000);
    ASSERT_NE(capture, nullptr);
    const float first[] = {0.5f, -0.5f, 0.25f, -1.0f};
    const float second[] = {1.0f, 0.0f};
    // The count is in frames, not floats: four floats are two stereo frames.
    EXPECT_TRUE(capture->Append(first, 2));
    EXPECT_TRUE(capture->Append(second, 1));
    EXPECT_EQ(capture->FramesWritten(), 3u);
  }
  const WavSeen seen = ReadCapture(path);
  EXPECT_EQ(seen.format, 3) << "IEEE float";
  EXPECT_EQ(seen.channels, 2);
  EXPECT_EQ(seen.bits, 32);
  EXPECT_EQ(seen.rate, 48000u);
  EXPECT_EQ(seen.data_size, 24u);
  // The RIFF size leaves out its own tag and size field, 8 bytes: 46 - 8 + 24 = 62.
  EXPECT_EQ(seen.riff_size, 46u - 8u + 24u);
  EXPECT_EQ(seen.samples, (std::vector<float>{0.5f, -0.5f, 0.25f, -1.0f, 1.0f, 0.0f}));
}

// A run that ends without closing the capture (a fatal error, a kill) still leaves a file whose
// header counts every whole second written.
TEST(WavCaptureTest, TheSizesAreUpToDateAfterEverySecond) {
  res::TempDirectory dir;
  const std::string path = dir.Path() + "out.wav";
  // At 100 frames a second, the first block of 60 stays below a second and the next, reaching 120,
  // passes it.
  auto capture = WavCapture::Create(path, 100);
  ASSERT_NE(capture, nullptr);
  const std::vector<float> block(2 * 60, 0.125f);
  capture->Append(block.data(), 60);
  EXPECT_EQ(ReadCapture(path).data_size, 0u) << "less than a second: not yet";
  capture->Append(block.data(), 60);
  const WavSeen seen = ReadCapture(path);
  // All 120 frames are counted, not just the 100 of the full second, and the capture is still open
  // here.
  EXPECT_EQ(seen.data_size, 120u * 8u);
  EXPECT_EQ(seen.samples.size(), 240u);
}

TEST(WavCaptureTest, AFileThatCannotBeMadeIsRefusedWithItsReason) {
  res::TempDirectory dir;
  std::string error;
  EXPECT_EQ(WavCapture::Create(dir.Path() + "no such folder/out.wav", 48000, &error), nullptr);
  EXPECT_NE(error.find("no such folder/out.wav"), std::string::npos) << error;
}

TEST(AudioCaptureTest, AnOfflineDevicesOutputGoesIntoTheFileAsItIsPulled) {
  res::TempDirectory dir;
  const std::string path = dir.Path() + "played.wav";
  std::vector<float> pulled;
  {
    auto device = AudioDevice::OpenOffline({44100, 64});
    auto buffer = device->GetMixer().CreateBuffer({1, 8, 44100}, 4);
    ASSERT_TRUE(buffer);
    ASSERT_TRUE(buffer->Write(0, std::vector<uint8_t>{200, 100, 255, 0}));
    buffer->Play(PlayMode::kLoop);
    // Attached before the first pull, so the file and pulled begin at the same frame.
    ASSERT_TRUE(AttachAudioCapture(*device, path));
    for (int i = 0; i < 3; ++i) {
      // 50 is not a multiple of the 64-frame period, so pulls need not line up with it.
      const std::vector<float> part = device->PullFrames(50);
      pulled.insert(pulled.end(), part.begin(), part.end());
    }
    buffer->Release();
  }  // the device closes the capture
  const WavSeen seen = ReadCapture(path);
  EXPECT_EQ(seen.rate, 44100u);
  EXPECT_EQ(seen.data_size, 150u * 8u);
  EXPECT_EQ(seen.samples, pulled) << "every sample as the device rendered it";
}

TEST(AudioCaptureTest, AStreamThatRendersOnItsOwnThreadIsNotCaptured) {
  res::TempDirectory dir;
  const std::string path = dir.Path() + "stream.wav";
  setenv("SDL_AUDIODRIVER", "dummy", 0);  // headless unless the caller chose a driver
  auto device = AudioDevice::OpenSdl();
  ASSERT_NE(device, nullptr);
  std::string error;
  EXPECT_FALSE(AttachAudioCapture(*device, path, &error));
  EXPECT_NE(error.find("offline"), std::string::npos) << error;
  EXPECT_FALSE(std::ifstream(path).good()) << "no file is made";
}

}  // namespace
}  // namespace tam::platform
