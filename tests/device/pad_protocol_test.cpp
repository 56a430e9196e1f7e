// The music keyboard's frame protocol against the simulated device on the port's registers.
#include "device/pad_protocol.h"

#include <gtest/gtest.h>

#include <map>

#include "device/pad_keys.h"
#include "device/simulated_pad.h"

namespace tam {
namespace {

// Passes every access on and counts it by address.
class CountingPort final : public platform::PortIo {
 public:
  explicit CountingPort(platform::PortIo& inner) : inner_(inner) {}
  uint8_t ReadPort(uint16_t a) override { ++reads[a]; return inner_.ReadPort(a); }
  void WritePort(uint16_t a, uint8_t v) override { ++writes[a]; inner_.WritePort(a, v); }
  std::map<uint16_t, int> reads, writes;

 private:
  platform::PortIo& inner_;
};

// A port with a device that holds its data and acknowledge lines high and never answers.
class SilentLines final : public platform::PortIo {
 public:
  uint8_t ReadPort(uint16_t a) override { return a == 0x378 ? data_ : a == 0x379 ? 0x60 : 0xFF; }
  void WritePort(uint16_t a, uint8_t v) override { if (a == 0x378) data_ = v; }

 private:
  uint8_t data_ = 0xFF;
};

TEST(PadProtocolTest, AFrameReadBitByBitGivesTheDeviceBytesAndSendsTheCommand) {
  SimulatedPad device;
  device.Push(0x84);
  device.Push(0xF2);
  device.Push(0x04);
  PadProtocol protocol(device);
  ASSERT_TRUE(protocol.Probe(1));
  // The probe's flush read frames until no key was reported: two, the second with one key.
  EXPECT_EQ(device.FramesAnswered(), 3);
  device.Push(0x9E);
  device.Push(0x37);
  EXPECT_EQ(protocol.ReadFrame(), (PadFrame{0xFF, 'A', '^', 0x9E, 0x37}));
  EXPECT_EQ(device.LastCommand(), (PadFrame{0x01, 0x42, 0x00, 0x00, 0x00}));
  EXPECT_EQ(protocol.ReadFrame(), (PadFrame{0xFF, 'A', '^', 0x00, 0x00})) << "no key waiting";
  EXPECT_EQ(device.LastControl(), 4) << "the probe wrote 4 to the control register";
}

TEST(PadProtocolTest, TheProbeTakesTheFirstPortThatReadsBackAndStopsFlushingAfterItsBound) {
  const struct {
    uint16_t device_base;
    bool found;
    uint16_t base;
  } cases[] = {{0x378, true, 0x378}, {0x278, true, 0x278}, {0x3BC, true, 0x3BC}, {0x300, false, 0x3BC}};
  for (const auto& c : cases) {
    SimulatedPad device(c.device_base);
    PadProtocol protocol(device);
    EXPECT_EQ(protocol.Probe(0), c.found) << std::hex << c.device_base;
    EXPECT_EQ(protocol.Base(), c.base) << std::hex << c.device_base;
  }
  SimulatedPad held;
  for (int i = 0; i < 1000; ++i) held.Push(0x84);
  PadProtocol protocol(held);
  EXPECT_TRUE(protocol.Probe(0));
  EXPECT_EQ(held.FramesAnswered(), PadProtocol::kMaxFlushFrames) << "a device that always reports a key";
}

TEST(PadProtocolTest, TheAcknowledgeIsAwaitedAfterFourBytesAndGivenUpAfter300Polls) {
  SimulatedPad device;
  CountingPort answering(device);
  PadProtocol a(answering);
  a.Probe(0);
  answering.reads.clear();
  a.ReadFrame();
  EXPECT_EQ(answering.reads[0x379], 40 + 4) << "40 data samples, one acknowledge poll after each of four bytes";

  SilentLines silent;
  CountingPort deaf(silent);
  PadProtocol d(deaf);
  d.Probe(0);
  deaf.reads.clear();
  EXPECT_EQ(d.ReadFrame(), (PadFrame{0xFF, 0xFF, 0xFF, 0xFF, 0xFF})) << "each byte is taken as received";
  EXPECT_EQ(deaf.reads[0x379], 40 + 4 * kPadAckPolls);
}

TEST(PadProtocolTest, ADelayStepIsDelayCountWritesOfTheOutputByte) {
  // A frame sets a line 127 times and takes 97 delay steps.
  for (int count : {0, 1, 3}) {
    SimulatedPad device;
    CountingPort port(device);
    PadProtocol protocol(port);
    protocol.Probe(count);
    port.writes.clear();
    EXPECT_EQ(protocol.ReadFrame()[1], 'A');
    EXPECT_EQ(port.writes[0x378], 127 + 97 * count) << count;
  }
}

TEST(PadProtocolTest, TheDeviceAnswersOnlyAFrameMeantForIt) {
  SimulatedPad device;
  PadProtocol protocol(device);
  protocol.Probe(0);
  // Select low, then a first byte other than 01: the device stays silent.
  device.WritePort(0x378, 0xFF);
  device.WritePort(0x378, 0xFD);
  EXPECT_EQ(protocol.Transfer(0x03, true), 0xFF);
  EXPECT_EQ(protocol.Transfer(0x42, true), 0xFF);
  device.WritePort(0x378, 0xFF);
  device.SetAnswer(SimulatedPad::Answer::kOtherMode);
  EXPECT_EQ(protocol.ReadFrame()[2], 'S');
}

}  // namespace
}  // namespace tam
