// MIDI keyboards play as the twelve-key music keyboard: the key of a note, the port the setting
// chooses, and a note sent through this machine's ALSA sequencer reaching the game's lane.
#include "device/midi_keyboard.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "device/port_keyboard.h"
#include "device/simulated_pad.h"
#include "platform/input_event.h"
#include "play/controller_lane_holds.h"
#include "play/play_state.h"
#include "shell/edition.h"
#include "support/play_fixture.h"

namespace tam {
namespace {

// The key is the note modulo 12, so 127 gives key 7. The velocities listed fit 1 + (v - 1) / 9 in
// whole numbers: 100 gives 1 + 11 = 12, 10 gives 2, and 126 gives 14 where rounding 126 * 15 / 127
// would give 15. Velocity 0 stays 0, the release, while 1 must not fall to 0.
TEST(MidiKeyboardTest, ANoteIsTheKeyOfItsPitchClassWithItsVelocityScaled) {
  const struct {
    int note, velocity;
    PadKey key;
  } cases[] = {{60, 100, {0, 12}}, {61, 127, {1, 15}}, {62, 1, {2, 1}},  {64, 64, {4, 8}},  {65, 0, {5, 0}},
               {71, 50, {11, 6}},  {0, 127, {0, 15}},  {127, 10, {7, 2}}, {48, 126, {0, 14}}};
  for (const auto& c : cases) EXPECT_EQ(PadKeyOfMidiNote(c.note, c.velocity), c.key) << c.note << " " << c.velocity;
  // C is do, D re, E mi, F fa, G so, A ra, B si.
  const int whites[] = {60, 62, 64, 65, 67, 69, 71};
  for (int lane = 0; lane < 7; ++lane) EXPECT_EQ(PadKeyLane(PadKeyOfMidiNote(whites[lane], 90).key), lane);
}

TEST(MidiKeyboardTest, TheSettingChoosesAPortByNameOrTheFirstHardwarePort) {
  // Each entry holds a name, a client, a port number and a hardware flag. The software port stands
  // first, so a choice that ignored the flag would answer 14 rather than 24.
  const std::vector<platform::AlsaPortInfo> ports = {
      {"Midi Through: Midi Through Port-0", 14, 0, false},
      {"USB Keys: USB Keys MIDI 1", 24, 0, true},
      {"Piano: Piano MIDI 1", 28, 0, true},
  };
  EXPECT_EQ(ChooseMidiInput(ports, "")->client, 24) << "empty: the first hardware port";
  EXPECT_EQ(ChooseMidiInput(ports, "Piano: Piano MIDI 1")->client, 28);
  EXPECT_EQ(ChooseMidiInput(ports, "Midi Through: Midi Through Port-0")->client, 14);
  EXPECT_FALSE(ChooseMidiInput(ports, "none"));
  EXPECT_FALSE(ChooseMidiInput(ports, "Organ: Organ MIDI 1")) << "a keyboard that is not connected";
  EXPECT_FALSE(ChooseMidiInput({ports[0]}, "")) << "no hardware port: none";
}

// Our own sequencer client with a port other clients can read from: a virtual keyboard.
class VirtualKeyboard {
 public:
  bool Open() {
    if (access("/dev/snd/seq", R_OK | W_OK) != 0) return false;
    if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) return false;
    // The client's and the port's names together form the name the sequencer test looks for, so
    // they must change together with it.
    snd_seq_set_client_name(seq_, "Tambala test keyboard");
    port_ = snd_seq_create_simple_port(seq_, "Keys", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                       SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    return port_ >= 0;
  }
  // Also closes the sequencer when Open got the handle but no port.
  ~VirtualKeyboard() {
    if (seq_) snd_seq_close(seq_);
  }
  int Client() const { return snd_seq_client_id(seq_); }
  // The event is addressed to the port's subscribers and marked direct, so it goes out at once
  // without a queue; snd_seq_event_output_direct also bypasses the output buffer, so no drain call
  // is needed. A velocity of 0 makes the note-on count as a release.
  void Note(int note, int velocity) {
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_noteon(&event, 0, note, velocity);
    snd_seq_ev_set_source(&event, port_);
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    snd_seq_event_output_direct(seq_, &event);
  }

 private:
  snd_seq_t* seq_ = nullptr;
  int port_ = -1;
};

TEST(MidiKeyboardTest, Note60FromASequencerPortPlaysLane0WithItsVelocity) {
  VirtualKeyboard keyboard;
  if (!keyboard.Open())
    GTEST_SKIP() << "this machine has no usable ALSA sequencer (/dev/snd/seq missing or not openable); "
                    "the MIDI keyboard path is not tested against a real sequencer here";
  const auto ports = platform::ListAlsaMidiPorts(platform::AlsaPortDirection::kReadable);
  const auto port = ChooseMidiInput(ports, "Tambala test keyboard: Keys");
  ASSERT_TRUE(port) << "our virtual keyboard is listed among the readable ports";
  EXPECT_EQ(port->client, keyboard.Client());
  EXPECT_FALSE(port->hardware);
  std::string error;
  auto input = platform::AlsaMidiInput::Open(*port, &error);
  ASSERT_TRUE(input) << error;

  // The part's one note is at tick 768 in lane 0, and the song clock is set to the same 768
  // further down, so the key press lands on it and counts as a hit.
  test::PlayFixture f;
  SongTrack& track = f.SetHumanPart({test::PlayNote(768, 0)});
  PlayState play(f.Music(), f.Engine(), kEdition10P);
  SimulatedPad no_device(0x300);
  std::vector<std::pair<uint32_t, uint32_t>> posted;
  PortKeyboard pad(no_device, [&](uint32_t k, uint32_t v) { posted.emplace_back(k, v); });
  pad.AddReceiver(play);
  pad.AddKeySource(std::make_unique<MidiKeyboard>(std::move(input)));
  pad.Open("/nonexistent/Delay.cfg");
  play.EnterGame();
  pad.SetDirectMode(true);
  f.Engine().SetSongClock(768);
  {
    // One frame runs at the new clock before any key is sent. The block gives up the frame lock
    // before polling starts.
    auto lock = play.LockFrame();
    platform::KeyStateTable keys;
    play.RunFrame(lock, keys, ControllerLaneHolds{}, 0);
  }
  // Sequencer delivery is asynchronous, so polling is repeated: up to 400 passes with 5 ms between
  // them, about two seconds, before the test gives up.
  auto wait_for = [&](auto done) {
    for (int i = 0; i < 400 && !done(); ++i) {
      pad.PollOnce();
      if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  };
  keyboard.Note(60, 100);
  ASSERT_TRUE(wait_for([&] { return track.key_down[0] == 1; })) << "note 60 never reached lane 0";
  {
    auto lock = play.LockFrame();
    EXPECT_EQ(play.LaneVelocities(lock)[0], 12) << "velocity 100 of 127 is 12 of 15";
  }
  EXPECT_EQ(track.hit_count, 1);
  EXPECT_EQ(posted.front(), (std::pair<uint32_t, uint32_t>{0, 12})) << "menus see the same key";
  keyboard.Note(60, 0);
  ASSERT_TRUE(wait_for([&] { return track.key_down[0] == 0; })) << "velocity 0 releases";
}

}  // namespace
}  // namespace tam
