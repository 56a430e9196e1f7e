#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "song/bms/bms_channels.h"
#include "song/bms/bms_chart.h"
#include "song/bms/bms_parser.h"
#include "song/bms/bms_timeline.h"
#include "song/bms/key_sound_files.h"
#include "song/tempo_map.h"

namespace tam {

// Outcome of reading a chart file; negative values are failures.
enum class ChartReadResult : int {
  kOk = 0,
  kUnreadable = -1,  // missing, a folder, or an error while reading
  kTooLarge = -2,    // over bms::kMaxFileBytes
  kNotAChart = -3,   // not one header command or channel data line in it
};

// The key-sound library: holds one Be-Music Script chart (bms, bme, bml, pms) at a time and
// answers the program's questions about it. Times are ticks, 768 per quarter note, from the
// start (a stop adds none: the chart's tempo map, Tempos, says when each tick is due); channels
// are the library's (bms_channels.h); key sounds are numbered 1..1295 in the order of their #WAV
// numbers (0 is never a key sound).
//
// Call orders the program uses: the library scan calls Reset, ReadHeader, Reset, ReadHeader,
// then Tempo, Level, FurtherNumber, PlayMode, IsWAV, IsMIDI, Artist, Genre, Subtitle, Title,
// SubArtist; loading a song calls Reset, Open, Title, Artist, Genre, then KeySoundUsed and
// KeySoundPath for 0..1295. Any other order answers the same.
class KeySoundLibrary {
 public:
  // Numbers for #RANDOM come from a generator seeded from the system until SeedRandom.
  KeySoundLibrary();

  // Drops the loaded chart; every answer is empty or its default until the next read.
  void Reset();
  // Seeds the generator that #RANDOM draws from (the same seed gives the same branches).
  void SeedRandom(uint32_t seed) { generator_.seed(seed); }

  // Reads only the header (texts, numbers, definitions) and checks which kinds of key sound
  // files exist; 0, or a negative ChartReadResult when the file is not a readable chart.
  int ReadHeader(const std::string& path);
  // Loads the whole chart for play: header, event timeline, key sounds numbered and found.
  int Open(const std::string& path);

  // UTF-8 texts: #TITLE, #GENRE, #ARTIST, and the two further texts #SUBTITLE and #SUBARTIST.
  const std::string& Title() const { return chart_.header.title; }
  const std::string& Genre() const { return chart_.header.genre; }
  const std::string& Artist() const { return chart_.header.artist; }
  const std::string& Subtitle() const { return chart_.header.subtitle; }
  const std::string& SubArtist() const { return chart_.header.subartist; }
  // Starting tempo in whole beats per minute (#BPM rounded, halves up; 130 when not given).
  int Tempo() const;
  // The opened chart's tempo map: when each tick is due (the exact #BPM, its tempo changes and
  // stops); after ReadHeader only the #BPM.
  const TempoMap& Tempos() const { return tempos_; }
  // #PLAYER: 1 single, 2 couple, 3 double.
  int PlayMode() const { return chart_.header.player; }
  // #PLAYLEVEL.
  int Level() const { return chart_.header.play_level; }
  // #RANK, the judge width the chart asks for (2 when not given).
  int FurtherNumber() const { return chart_.header.rank; }
  // 1 when the file of at least one key sound that the chart's objects play exists (.wav, .ogg
  // or .flac): a #WAV line that no object uses does not count.
  int IsWAV() const { return has_wav_ ? 1 : 0; }
  // 1 when the chart names a #MIDIFILE that exists beside it.
  int IsMIDI() const { return has_midi_ ? 1 : 0; }

  // 1 when key sound `number` (0..1295) is played by an event of the opened chart.
  int KeySoundUsed(int number) const;
  // The file of key sound `number`, or empty when it is not used or its file is missing.
  const std::string& KeySoundPath(int number) const;
  // Why key sound `number` has no file although its name leads to something that is no sound
  // file ("<path> is a FIFO, not a sound file"); empty otherwise.
  const std::string& KeySoundRefusal(int number) const;

  // The keys the opened chart is played with (five keys and the turntable until one is opened).
  bms::ChartKeys Keys() const { return keys_; }

  // The event timeline of the opened chart, sorted by time.
  int EventCount() const { return static_cast<int>(events_.size()); }
  int EventTime(int index) const;     // ticks; 0 for an index out of range
  int EventEndTime(int index) const;  // a long note's end, else its time
  int EventChannel(int index) const;  // 1 background, 3 tempo, 11..16, 18, 19 player keys
  int EventChartChannel(int index) const;  // the channel as the chart writes it (01, 11, 18, 51, ...)
  int EventDefinition(int index) const;    // the #WAVxx number the chart writes for a sound (0: tempo)
  int EventValue(int index) const;    // key sound 1..1295 (0: none), or the whole tempo on channel 3
  int EventJudged(int index) const;   // 1 once MarkEvent was called on it
  void MarkEvent(int index);
  // Every event from `index` on is unjudged again (a practice loop plays them once more).
  void UnmarkFrom(int index);
  // The ticks at which the opened chart's measures begin (its bars), the first at 0; empty until
  // a chart is opened.
  const std::vector<int64_t>& MeasureStarts() const { return measure_starts_; }

  // For reports: the whole header, the encoding decided, and each key sound's details.
  const bms::BmsHeader& Header() const { return chart_.header; }
  const std::string& Encoding() const { return chart_.encoding; }
  struct KeySound {
    int definition = 0;  // the #WAVxx number, 1..1295
    std::string name;    // as written (UTF-8)
    bms::FoundSound found;
  };
  // The key sounds of the opened chart by number; index 0 is always empty.
  const std::vector<KeySound>& KeySounds() const { return key_sounds_; }
  // Lines skipped as over-long, out of range or over the object cap.
  size_t SkippedLines() const { return chart_.skipped_lines; }

 private:
  int Read(const std::string& path, bms::ParseMode mode);
  void NumberKeySounds();
  // The file of definition `definition`'s #WAV name, or of the name in the file's own bytes.
  bms::FoundSound FindKeySound(int definition);

  std::mt19937 generator_;
  bms::KeySoundFiles files_;
  bms::BmsChart chart_;  // reset with bms::ResetChart: only what the last read set
  std::vector<uint8_t> file_bytes_;  // the chart file's bytes, kept for the next read
  std::vector<bms::BmsEvent> events_;
  bms::ChartKeys keys_ = bms::ChartKeys::kFive;
  TempoMap tempos_;
  std::vector<uint8_t> judged_;
  std::vector<int64_t> measure_starts_;
  std::vector<KeySound> key_sounds_;  // by number; [0] unused
  bool has_wav_ = false;
  bool has_midi_ = false;
};

}  // namespace tam
