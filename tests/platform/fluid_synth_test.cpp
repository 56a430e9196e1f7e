// The built-in synthesizer on the system's General MIDI soundfont (FluidR3): its presets' samples
// load only while something selects them, and KeepSoundsFor keeps loaded what a run of messages
// will select, so that those messages, sent while it plays, never read the soundfont file.
#include "platform/fluid_synth.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "sound/general_midi_soundfont.h"
#include "support/preset_number_print.h"

namespace tam::platform {
namespace {

using Presets = std::set<PresetNumber>;

std::unique_ptr<FluidSynth> MakeSynth() {
  FluidSynthOptions options;
  options.soundfont = kSystemSoundFonts[0];  // FluidR3: the banks below are its own
  options.reverb = false;
  std::string error;
  auto synth = FluidSynth::Create(options, &error);
  EXPECT_TRUE(synth) << error;
  return synth;
}

Presets Kept(const FluidSynth& synth) {
  const std::vector<PresetNumber> kept = synth.KeptPresets();
  return {kept.begin(), kept.end()};
}

MidiMessage Channel(uint8_t status, uint8_t data1, uint8_t data2 = 0) { return {status, data1, data2, {}}; }

const std::vector<uint8_t> kGmSystemOn = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
const PresetNumber kPiano{0, 0};
const PresetNumber kStandardKit{128, 0};

struct KeepCase {
  const char* what;
  std::vector<MidiMessage> messages;
  Presets kept;
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.what; }

class FluidSynthKeepTest : public ::testing::TestWithParam<KeepCase> {};

// What a reset gives every channel is kept too: the song's reset (or the engine's) selects it.
TEST_P(FluidSynthKeepTest, EveryPresetTheMessagesSelectIsKept) {
  auto synth = MakeSynth();
  ASSERT_TRUE(synth);
  synth->KeepSoundsFor(GetParam().messages, SinkReset::kNo);
  EXPECT_EQ(Kept(*synth), GetParam().kept) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FluidSynthKeepTest,
    ::testing::Values(
        KeepCase{"nothing: the reset's piano and drum kit", {}, {kPiano, kStandardKit}},
        KeepCase{"programs on two channels, one changed twice",
                 {Channel(0xC0, 40), Channel(0xC0, 41), Channel(0xC1, 48)},
                 {kPiano, {0, 40}, {0, 41}, {0, 48}, kStandardKit}},
        KeepCase{"a bank the soundfont has, and one it lacks (the program of bank 0 instead)",
                 {Channel(0xB2, 0, 8), Channel(0xC2, 4), Channel(0xB3, 0, 5), Channel(0xC3, 10)},
                 {kPiano, {0, 10}, {8, 4}, kStandardKit}},
        KeepCase{"drum kits: one the soundfont has, one it lacks (the standard kit instead)",
                 {Channel(0xC9, 25), Channel(0xC9, 99)},
                 {kPiano, {128, 25}, kStandardKit}},
        KeepCase{"a reset in the middle clears the bank chosen before it",
                 {Channel(0xC0, 40), Channel(0xB2, 0, 8), MidiMessage{0xF0, 0, 0, kGmSystemOn}, Channel(0xC2, 4)},
                 {kPiano, {0, 4}, {0, 40}, kStandardKit}},
        KeepCase{"notes, pitch bends and pressure select nothing",
                 {Channel(0x90, 60, 100), Channel(0xE0, 0, 64), Channel(0xD0, 30), Channel(0x80, 60, 0)},
                 {kPiano, kStandardKit}}));

TEST(FluidSynthTest, TheNextKeepLetsGoOfWhatItsMessagesDoNotSelect) {
  auto synth = MakeSynth();
  ASSERT_TRUE(synth);
  synth->KeepSoundsFor(std::vector<MidiMessage>{Channel(0xC0, 40), Channel(0xC1, 48)}, SinkReset::kNo);
  synth->KeepSoundsFor(std::vector<MidiMessage>{Channel(0xC0, 48), Channel(0xC1, 73)}, SinkReset::kFirst);
  EXPECT_EQ(Kept(*synth), (Presets{kPiano, {0, 48}, {0, 73}, kStandardKit}));
  EXPECT_EQ(synth->LastKeeping().added, 1u);   // the flute
  EXPECT_EQ(synth->LastKeeping().let_go, 1u);  // the violin
}

// The fact the keeping is for: the messages the synthesizer plays read nothing from the file
// when they were kept for, and do read it when they were not.
TEST(FluidSynthTest, ProgramChangesReadTheSoundfontWhilePlayingOnlyWhenNothingKeptTheirPresets) {
  const std::vector<MidiMessage> song = {Channel(0xC0, 40), Channel(0xB1, 0, 8), Channel(0xC1, 4),
                                         Channel(0xC9, 25), Channel(0xC0, 73)};
  std::vector<float> out(2 * 64);
  for (const bool kept : {true, false}) {
    auto synth = MakeSynth();
    ASSERT_TRUE(synth);
    if (kept) synth->KeepSoundsFor(song, SinkReset::kNo);
    const uint64_t loading_before = synth->SoundFontReadCount().loading;
    for (const MidiMessage& message : song) {
      synth->Send(message.status, message.data1, message.data2);
      synth->Send(static_cast<uint8_t>(0x90 | (message.status & 0x0F)), 60, 100);
      synth->Render(out.data(), 64);
    }
    EXPECT_EQ(synth->ChannelPreset(0), (PresetNumber{0, 73})) << "the program changes reached the synthesizer";
    EXPECT_EQ(synth->ChannelPreset(1), (PresetNumber{8, 4}));
    EXPECT_EQ(synth->ChannelPreset(9), (PresetNumber{128, 25}));
    if (kept) {
      EXPECT_EQ(synth->SoundFontReadCount().playing, 0u);
    } else {
      EXPECT_GT(synth->SoundFontReadCount().playing, 0u) << "nothing kept: the samples load as they are selected";
    }
    EXPECT_EQ(synth->SoundFontReadCount().loading, loading_before) << "no read counts as loading while playing";
  }
}

}  // namespace
}  // namespace tam::platform
