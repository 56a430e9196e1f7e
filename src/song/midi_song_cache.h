#pragma once
#include <optional>
#include <string>
#include <vector>

namespace tam {

// The folder below the edition's cache folder that keeps the songs made from MIDI files.
inline constexpr char kMidiSongCacheFolder[] = "songs/";

// True for the name of a Standard MIDI File the song library lists: ".mid", ".midi" or ".kar"
// (a karaoke MIDI file), letter case aside.
bool IsMidiSongPath(const std::string& path);

// What asking the cache for a MIDI file's song found.
struct MidiSongLookup {
  std::optional<std::string> song_file;  // the compiled song; none when the file cannot be a song
  std::string fault;                     // why not, when there is no song
  bool compiled = false;                 // compiled now (else it was in the cache)
  bool needs_compiling = false;          // LookUpMidiSong: the cache holds neither a song nor a reason
  std::vector<std::string> warnings;     // the compiler's warnings, when compiled now
};

// The song file made from the MIDI file at `midi_path`, kept in `cache_folder` (ends with '/';
// made when missing) under a name made of a hash of the path, the file's size and
// modification time, and the compiler's version ("<path hash>-<size>-<nanoseconds>-v<version>.tam",
// kSongCompilerVersion), so a changed file, and every file after a change of the compiler, is
// compiled again. A file that cannot be a song is remembered the same way ("....bad", holding the
// reason) and not read again until it changes. What is written is written whole or not at all
// (temporary file, rename), and the entries of the same path's earlier versions are removed.
// A song is not waited for on the disk (thousands of new files would wait most of their time
// there): one that a power loss left damaged is found so by the library and made again.
// The song gets the defaults of MakeMidiSong (title from the file, computed level, ...).
// A cached song that is not whole (CheckSongFile: cut short, overwritten, replaced by
// something that is not a regular file) is compiled again, with one trace line.
MidiSongLookup FindMidiSong(const std::string& midi_path, const std::string& cache_folder);

// What FindMidiSong would answer from the cache alone: the song or the remembered reason, else
// `needs_compiling` (a file that cannot be read answers its fault). Writes nothing.
MidiSongLookup LookUpMidiSong(const std::string& midi_path, const std::string& cache_folder);

}  // namespace tam
