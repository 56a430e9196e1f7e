/*
 * Checks that port numbers put the built-in synthesizer at 0 and the given sequencer ports from 1
 * on, and that a port which cannot be opened yields null and a reason.
 */
#include "sound/performance_ports.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace tam {
namespace {

TEST(MusicPortListTest, TheBuiltInSynthesizerIsFirstThenTheSequencerPortsByName) {
  const MusicPortList ports({{"Midi Through: Midi Through Port-0", 14, 0}, {"USB Keys: MIDI 1", 20, 0}});
  ASSERT_EQ(ports.Count(), 3);
  EXPECT_EQ(ports.Description(0), MusicPortList::kBuiltinDescription);
  EXPECT_EQ(ports.Description(2), "USB Keys: MIDI 1");
}

TEST(MusicPortListTest, APortThatCannotBeOpenedGivesAClearReason) {
  // With a sequencer device present, the open would get past the missing-device error expected
  // here.
  if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
  const MusicPortList ports({{"USB Keys: MIDI 1", 20, 0}});
  std::string error;
  EXPECT_EQ(ports.OpenExternal(1, &error), nullptr);
  EXPECT_EQ(error, "cannot open MIDI port \"USB Keys: MIDI 1\": no ALSA sequencer (/dev/snd/seq is missing)");
  EXPECT_EQ(ports.OpenExternal(0, &error), nullptr);  // the built-in one is no external port
  EXPECT_EQ(error, "no external port 0");
  // One given port makes two entries, so 2 is just past the end.
  EXPECT_EQ(ports.OpenExternal(2, &error), nullptr);
}

}  // namespace
}  // namespace tam
