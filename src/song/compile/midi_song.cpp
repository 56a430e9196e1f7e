/*
 * Turns the bytes of a Standard MIDI File into a complete song file. MakeMidiSong reads the
 * sequence, compiles it into tracks, fills the song's information from the caller's choices or
 * else from the file, and has BuildTamFile put it all together. The text helpers convert the MIDI
 * texts to UTF-8 first and only then clean, trim and cut them, since the cut depends on UTF-8 byte
 * patterns.
 */
#include "song/compile/midi_song.h"

#include <utility>

#include "song/bms/text_encoding.h"
#include "song/compile/song_length.h"
#include "song/library_folder.h"
#include "sound/smf_reader.h"

namespace tam {
namespace {

constexpr size_t kMaxTextBytes = kSongTextSize - 1;
constexpr const char* kSequencerName = "tamc";

// The longest start of `text` of at most `limit` bytes that ends between two UTF-8 characters.
std::string CutUtf8(std::string text, size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte to be cut off; while it continues a character, the cut moves back.
  // With a limit of 4, "abc©" (5 bytes) becomes "abc".
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string MidiSongText(const std::string& text, const std::string& sample) {
  std::string utf8 = bms::ToUtf8(text, bms::DetectEncodingWithLatin1(sample));
  for (char& c : utf8) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  // The first trim keeps leading blanks from using up the limit; the second removes a blank that
  // the cut left at the end.
  return Trimmed(CutUtf8(Trimmed(utf8), kMaxTextBytes));
}

std::string MidiSongTitle(const MidiSequence& sequence, const std::string& path) {
  std::string title = MidiSongText(sequence.name, sequence.name + sequence.copyright);
  // Also reached when the track name held nothing but blanks and control characters.
  if (title.empty()) title = MidiSongText(BaseName(path), BaseName(path));
  return title.empty() ? "MIDI song" : title;
}

std::string MidiSongCredit(const MidiSequence& sequence) {
  std::string credit = MidiSongText(sequence.copyright, sequence.name + sequence.copyright);
  // At most one mark is taken off: "(C) 1998 Band" becomes "1998 Band".
  for (const char* mark : {"(C)", "(c)", "\xC2\xA9"}) {
    if (credit.starts_with(mark)) {
      credit = Trimmed(credit.substr(std::string(mark).size()));
      break;
    }
  }
  return credit;
}

std::optional<MidiSong> MakeMidiSong(const std::vector<uint8_t>& midi, const std::string& path,
                                     const MidiSongChoices& choices, std::string* error) {
  std::string reason;
  auto sequence = ReadStandardMidiFile(midi, &reason);
  if (!sequence) {
    if (error) *error = "not a Standard MIDI File: " + reason;
    return std::nullopt;
  }
  auto compiled = CompileSong(*sequence, choices.compile, error);
  if (!compiled) return std::nullopt;

  MidiSong song;
  song.compiled = std::move(*compiled);
  // Must follow the move above, as it reads the compiled mix track, and precede the level, which
  // may be derived from it.
  song.mix_pace = MeasurePartPace(song.compiled.tracks[kMixSlot].events, *sequence);
  TamInfo& info = song.info;
  info.has_header = true;
  info.sequencer = kSequencerName;
  info.title = choices.title ? *choices.title : MidiSongTitle(*sequence, path);
  const std::string credit = MidiSongCredit(*sequence);
  info.artist = choices.artist ? *choices.artist : credit;
  info.maker = choices.maker ? *choices.maker : credit;
  info.genre_text = choices.genre_text;
  info.genre_index = choices.genre ? *choices.genre : kMidiSongGenre;
  info.level = choices.level ? *choices.level : LevelFromPace(song.mix_pace);
  info.ranking_flag = choices.ranking_flag;
  info.ranking_codes = choices.ranking_codes;
  info.length_ms = choices.length_ms ? *choices.length_ms : SongLengthMs(*sequence);
  // Comes last because it takes the finished info; the original MIDI bytes go in along with the
  // tracks.
  song.file = BuildTamFile(info, song.compiled.tracks, midi);
  return song;
}

}  // namespace tam
