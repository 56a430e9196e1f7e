// Reading Standard MIDI Files: a large song (16 tracks that overlap in time, so the merge sorts),
// and 100 MB hostile files that must stay bounded in time and memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sound/smf_builder.h"
#include "sound/smf_reader.h"

namespace {

using tam::test::Bytes;
using tam::test::Cat;
using tam::test::EndOfTrack;
using tam::test::Event;
using tam::test::SmfBuilder;
using tam::test::Tempo;
using tam::test::Vlq;

// 16 tracks of `events` events in all: track 0 holds the tempo map, the others notes in running
// status with a controller now and then, at 480 ticks per quarter.
Bytes LargeSong(size_t events) {
  SmfBuilder builder;
  builder.Header(1, 16, 480);
  Bytes tempo_track;
  for (int bar = 0; bar < 64; ++bar)
    tempo_track = Cat({tempo_track, Tempo(bar ? 1920 : 0, 400000 + bar)});
  builder.Track(Cat({tempo_track, EndOfTrack(0)}));
  const size_t per_track = (events - 64) / 15;
  for (uint8_t channel = 0; channel < 15; ++channel) {
    Bytes track = Event(0, {static_cast<uint8_t>(0xC0 | channel), channel});
    track.reserve(per_track * 4);
    const uint8_t note_on = static_cast<uint8_t>(0x90 | channel);
    track.insert(track.end(), {0, note_on, 60, 100});
    for (size_t i = 2; i < per_track; ++i) {
      if (i % 50 == 0) {
        const Bytes control = Event(0, {static_cast<uint8_t>(0xB0 | channel), 7, 90});
        track.insert(track.end(), control.begin(), control.end());
        track.insert(track.end(), {0, note_on});  // back to notes
        track.push_back(static_cast<uint8_t>(36 + i % 48));
        track.push_back(static_cast<uint8_t>(i % 2 ? 0 : 100));
        continue;
      }
      const Bytes delta = Vlq(static_cast<uint32_t>((i * 7 + channel * 13) % 120));
      track.insert(track.end(), delta.begin(), delta.end());
      track.push_back(static_cast<uint8_t>(36 + i % 48));
      track.push_back(static_cast<uint8_t>(i % 2 ? 0 : 100));
    }
    builder.Track(Cat({track, EndOfTrack(0)}));
  }
  return builder.bytes();
}

void BM_ReadLargeSong(benchmark::State& state) {
  const Bytes file = LargeSong(static_cast<size_t>(state.range(0)));
  size_t events = 0;
  for (auto _ : state) {
    const auto sequence = tam::ReadStandardMidiFile(file, nullptr);
    if (!sequence) {
      state.SkipWithError("the song was not read");
      return;
    }
    events = sequence->events.size();
    benchmark::DoNotOptimize(sequence->events.data());
  }
  state.counters["events"] = static_cast<double>(events);
  state.counters["file_kb"] = static_cast<double>(file.size()) / 1024;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * events));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ReadLargeSong)->Arg(100'000)->Arg(1'600'000)->Unit(benchmark::kMillisecond);

constexpr size_t kHostileBytes = size_t{100} << 20;

uint32_t NextNoise(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 24;
}

// 100 MB shapes: random bytes, random bytes in one track, a sea of tiny unknown chunks, a track of
// skipped meta events, a track of notes far beyond the event limit, and tracks that each give
// a track and an instrument name of 255 bytes under every channel prefix and without, and then
// repeat them (the most names the reader keeps of a file).
Bytes HostileFile(int shape) {
  Bytes file;
  file.reserve(kHostileBytes + 64);
  uint32_t noise = 12345;
  const Bytes header = SmfBuilder().Header(1, 1, 96).bytes();
  switch (shape) {
    case 0:
      while (file.size() < kHostileBytes) file.push_back(static_cast<uint8_t>(NextNoise(noise)));
      break;
    case 1:
      file = Cat({header, {'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x90, 60, 100}});
      while (file.size() < kHostileBytes) file.push_back(static_cast<uint8_t>(NextNoise(noise)));
      break;
    case 2:
      file = Cat({header, SmfBuilder().Track(EndOfTrack(0)).bytes()});
      while (file.size() < kHostileBytes) file.insert(file.end(), {'J', 'U', 'N', 'K', 0, 0, 0, 0});
      break;
    case 3:
      file = Cat({header, {'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xFF}});
      while (file.size() < kHostileBytes) file.insert(file.end(), {0x00, 0xFF, 0x01, 2, 'h', 'i'});
      break;
    case 4:
      file = Cat({header, {'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x90, 60, 100}});
      while (file.size() < kHostileBytes) file.insert(file.end(), {0x00, 60, 0});
      break;
    default: {
      Bytes names;
      for (int repeat = 0; repeat < 2; ++repeat) {
        for (int prefix = -1; prefix < 16; ++prefix) {
          if (prefix >= 0) names = Cat({names, Event(0, {0xFF, 0x20, 0x01, static_cast<uint8_t>(prefix)})});
          for (uint8_t type : {0x03, 0x04}) {
            names = Cat({names, Event(0, Cat({{0xFF, type}, Vlq(255), Bytes(255, 'n')}))});
          }
        }
      }
      const Bytes track = SmfBuilder().Track(Cat({names, EndOfTrack(0)})).bytes();
      file = header;
      while (file.size() < kHostileBytes) file.insert(file.end(), track.begin(), track.end());
      break;
    }
  }
  return file;
}

void BM_ReadHostile100MB(benchmark::State& state) {
  const Bytes file = HostileFile(static_cast<int>(state.range(0)));
  size_t events = 0;
  size_t names = 0;
  size_t name_bytes = 0;  // what the kept names hold, records and texts
  bool read = false;
  for (auto _ : state) {
    const auto sequence = tam::ReadStandardMidiFile(file, nullptr);
    read = sequence.has_value();
    events = read ? sequence->events.size() : 0;
    names = read ? sequence->names.size() : 0;
    name_bytes = 0;
    if (read) {
      for (const tam::MidiTrackName& name : sequence->names) name_bytes += sizeof name + name.text.capacity() + 1;
    }
  }
  state.counters["accepted"] = read;
  state.counters["events"] = static_cast<double>(events);
  state.counters["names"] = static_cast<double>(names);
  state.counters["names_MiB"] = static_cast<double>(name_bytes) / (1 << 20);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ReadHostile100MB)
    ->ArgName("shape")
    ->DenseRange(0, 5)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
