// Writes the seed corpus of smf_reader_fuzz: small valid files of every shape the reader knows.
// Usage: smf_reader_seeds <folder>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "sound/smf_builder.h"

namespace {

using tam::test::Bytes;
using tam::test::Cat;
using tam::test::EndOfTrack;
using tam::test::Event;
using tam::test::SmfBuilder;
using tam::test::Tempo;

std::vector<std::pair<std::string, Bytes>> Seeds() {
  // Events such as {60, 0} carry no status byte and rely on running status: under 0x90 this is a
  // note-on with velocity 0, which ends the note. The pairs for note 62 follow a SysEx and a
  // tempo, so they are notes only if 0x90 is kept across those. The delta 0x3FFF is the largest
  // that fits two variable-length bytes.
  const Bytes song =
      Cat({Tempo(0, 500000), Event(0, {0xFF, 0x03, 4, 'S', 'o', 'n', 'g'}),
           Event(0, {0xF0, 5, 0x7E, 0x7F, 0x09, 0x01, 0xF7}), Event(0, {0xC0, 5}),
           Event(0, {0x90, 60, 100}), Event(240, {60, 0}), Event(0, {0xF7, 2, 0x40, 0xF7}),
           Event(240, {62, 90}), Tempo(100, 300000), Event(0x3FFF, {62, 0}), EndOfTrack(20)});
  // Track and instrument names, with and without channel prefixes.
  const Bytes names =
      Cat({Event(0, {0xFF, 0x03, 6, 'M', 'e', 'l', 'o', 'd', 'y'}), Event(0, {0xFF, 0x20, 1, 3}),
           Event(0, {0xFF, 0x04, 4, 'L', 'e', 'a', 'd'}), Event(0, {0xFF, 0x04, 4, 'S', 'o', 'l', 'o'}),
           Event(0, {0x93, 72, 100}), Event(0, {0xFF, 0x04, 5, 'V', 'o', 'i', 'c', 'e'}),
           Event(96, {0x83, 72, 0}), EndOfTrack(0)});
  // {0x40, 0x40} continues the pitch bend 0xE1 by running status. 0xD1 takes one data byte where
  // the others take two.
  const Bytes controls =
      Cat({Event(0, {0xB1, 7, 100}), Event(480, {0xE1, 0, 64}), Event(1, {0x40, 0x40}),
           Event(0, {0xD1, 10}), Event(3, {0xA1, 60, 9}), EndOfTrack(0)});
  // A division with its top bit set is SMPTE time: 0xE728 is -25 and 40, so 25 frames of 40 ticks
  // make 1000 ticks a second. The "chunks" header is 8 bytes long, two more than the standard six,
  // and an unknown chunk stands before its tracks.
  std::vector<std::pair<std::string, Bytes>> seeds = {
      {"format0", SmfBuilder().Header(0, 1, 96).Track(song).bytes()},
      {"format1", SmfBuilder().Header(1, 2, 480).Track(song).Track(controls).bytes()},
      {"format2", SmfBuilder().Header(2, 2, 7).Track(controls).Track(song).bytes()},
      {"names", SmfBuilder().Header(1, 2, 96).Track(song).Track(names).bytes()},
      {"smpte25", SmfBuilder().Header(1, 2, 0xE728).Track(song).Track(controls).bytes()},
      {"smpte29", SmfBuilder().Header(0, 1, 0xE364).Track(song).bytes()},
      {"chunks", SmfBuilder()
                     .Chunk("MThd", {0, 1, 0, 2, 0x03, 0xC0, 1, 2})
                     .Chunk("XFIH", {1, 2, 3})
                     .Track(controls)
                     .Track(Cat({Event(0, {0x90, 1, 1})}), 1000)
                     .bytes()},
  };
  // Taken by position, so "format1" must stay second in the list or another file gets wrapped.
  const Bytes smf = seeds[1].second;
  Bytes rmid = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'};
  // RIFF sizes are little-endian, unlike those of MIDI chunks: 300 is written 2C 01 00 00.
  for (int shift = 0; shift < 32; shift += 8)
    rmid.push_back(static_cast<uint8_t>(smf.size() >> shift));
  rmid.insert(rmid.end(), smf.begin(), smf.end());
  seeds.emplace_back("rmid", rmid);
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, Bytes>> seeds = Seeds();
  for (auto& seed : seeds) seed.first += ".mid";
  return tam::fuzz::WriteSeeds(argc, argv, seeds);
}
