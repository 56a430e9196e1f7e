#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "song/compile/song_compiler.h"
#include "song/compile/song_level.h"
#include "song/tam_format.h"
#include "sound/midi_sequence.h"

namespace tam {

// The genre of a song made from a MIDI file without one of its own: 9, "Other".
inline constexpr int16_t kMidiSongGenre = 9;
// The largest MIDI file that becomes a song.
inline constexpr size_t kMaxMidiSongBytes = size_t{64} << 20;

// What a MIDI file's song takes from its maker; what is left unset is made from the file.
struct MidiSongChoices {
  std::optional<std::string> title;   // default: MidiSongTitle
  std::optional<std::string> artist;  // default: MidiSongCredit
  std::optional<std::string> maker;   // default: MidiSongCredit
  std::string genre_text;
  std::optional<int16_t> genre;  // default: kMidiSongGenre
  std::optional<int16_t> level;  // default: LevelFromPace of the mix part
  int16_t ranking_flag = 0;
  std::array<int16_t, 3> ranking_codes{};
  std::optional<uint32_t> length_ms;  // default: SongLengthMs
  CompileOptions compile;
};

// A song made from a MIDI file.
struct MidiSong {
  TamInfo info;
  CompiledSong compiled;
  PartPace mix_pace;
  std::vector<uint8_t> file;  // the whole song file, as BuildTamFile writes it
};

// Turns a text of a MIDI file (a track name, a copyright notice; its encoding decided with
// `sample`, all the file's texts together, by DetectEncodingWithLatin1) into UTF-8 of at most
// kSongTextSize - 1 bytes: control characters become blanks, blanks at both ends go, and a cut
// never splits a character.
std::string MidiSongText(const std::string& text, const std::string& sample);

// The title of a MIDI file's song: the first track's name, else the file name of `path`
// without its folder and extension (also decoded and cut by MidiSongText), else "MIDI song".
std::string MidiSongTitle(const MidiSequence& sequence, const std::string& path);

// The artist and maker of a MIDI file's song: its copyright notice (a leading "(C)", "(c)" or
// "©" and the blanks after it taken off), empty without one.
std::string MidiSongCredit(const MidiSequence& sequence);

// Makes the song file of the Standard MIDI File `midi` (read from `path`, which names the title
// when the file has none) with `choices`, the sequencer name "tamc". Nullopt when it cannot be a
// song: not a Standard MIDI File, or what CompileSong refuses; `error` then says why.
std::optional<MidiSong> MakeMidiSong(const std::vector<uint8_t>& midi, const std::string& path,
                                     const MidiSongChoices& choices, std::string* error);

}  // namespace tam
