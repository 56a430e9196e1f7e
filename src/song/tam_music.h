#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "res/archive_file.h"
#include "results/score_table.h"
#include "settings/settings.h"
#include "song/instrument_list.h"
#include "song/key_sound_slots.h"
#include "song/practice_choice.h"
#include "song/song_entry.h"
#include "song/song_track.h"
#include "song/tam_format.h"

namespace tam {

struct BmsEntry;
class CEarDS;
class KeySoundLibrary;

// The current song kind: 0 a song file of our own format, 1 a Be-Music Script song.
enum class SongKind { kTam = 0, kBms = 1 };

// What the song object needs from the rest of the program, given by the shell.
struct SongServices {
  std::string temp_dir;  // where "inf.tmp" and "mid.tmp" go, ending with '/'
  // The MIDI engine's LoadMusic: false, with the reason in `error`, when the file is no music.
  std::function<bool(const std::string& midi_path, std::string* error)> load_music;
  std::function<void(int step)> play_speed_sound;  // +1: the speed-up sound, -1: speed-down
  KeySoundLibrary* key_sound_library = nullptr;  // reads Be-Music Scripts (App's, outlives the song)
  CEarDS* sound = nullptr;                       // makes the key sounds (outlives the song)
  // Where the songs made from MIDI files are kept (FindMidiSong; ends with '/'); empty: a MIDI
  // file's song is loaded from its song file as it is.
  std::string midi_song_cache;
};

// The one song object: the song being prepared or played, its 17 parts, the human part,
// tempo, speed and the song's score table; it also carries the player's settings.
class CTamMusic {
 public:
  static constexpr int16_t kResetTempo = 120;
  static constexpr int32_t kResetLastTempoChange = kLongAgo;

  CTamMusic(Settings& settings, SongServices services);

  // Clears the 17 parts, part count 0, tempo 120, human part 0, last tempo change long ago.
  void ResetTracks();
  // Loads the song file of the current song entry. A file that cannot be read keeps the song
  // that was loaded; a damaged one loads what can be read, never half of the old song with it.
  // The song of a MIDI file is asked of the song cache first, so a cached song damaged since
  // it was listed is made again. False (LoadFault says why) when the file cannot be read or
  // its info block is damaged, or the MIDI file cannot become a song.
  bool LoadSong();
  // Hands "mid.tmp" to the MIDI engine; false (LoadFault says why) when it is no music.
  bool OpenSongMidi();
  // Be-Music Script: the key-sound library resets and opens the chosen chart; its title (its
  // file name without one, as the list shows it), artist and genre become the song's. False (LoadFault says why) when it cannot be read.
  bool LoadBmsInfo();
  // Be-Music Script: loads the key sounds of the opened chart into the slots (numbers already
  // loaded are traced and kept) and sets mix mode 1; false when no sound engine is given.
  // Blocks until done; StartBMXData and ContinueBMXData do the same in steps.
  bool LoadBMXData();
  // The first half of LoadBMXData: starts the decoding; false when no sound engine is given.
  bool StartBMXData();
  // Turns decoded key sounds into sounds for about `budget`; true once all are done.
  bool ContinueBMXData(std::chrono::microseconds budget) { return key_sounds.ContinueLoad(budget); }
  // Stops, releases and deletes every key sound; every slot is empty afterwards.
  void UnloadBMXData();
  // Why the last LoadSong, OpenSongMidi or LoadBmsInfo failed, for the player ("" after a success).
  const std::string& LoadFault() const { return load_fault_; }
  // Makes slot 0..16 the human part (anything else keeps the current one).
  void SetHumanPlayer(int index);
  void SilenceOtherParts(bool silence);
  // A program change reported by the MIDI engine for `channel`.
  void SetChannelProgram(uint8_t program, int channel);
  int TotalNoteCount() const;
  void SpeedUp();
  void SpeedDown();
  void SetSpeed(int speed);
  // Names and loads the current song's score table.
  void LoadScores();
  ScoreEntry GetScoreEntry(int index) const { return scores_.GetEntry(index); }
  // Enters `score` under the player's name and saves the table; the place (50: not placed).
  // `saved` (when given) tells whether the table reached the disk.
  int RecordScore(int32_t score, bool* saved = nullptr);
  // The score table's name of the current song: "%s%d%d" (base name, length, level) for one of
  // our songs, "%s%d" (base name, level) for a Be-Music Script chart.
  std::string ScoreTableName() const;

  // True while the play being prepared or played is a practice play: set where the play is
  // chosen (the select screen's practice key, --practice), cleared when the road is back at the
  // select screen. Practice plays are the player's own: the one place that decides it.
  bool IsPracticePlay() const { return practice.on; }

  // Reads the instrument list from the pack's stream.
  void ReadInstrumentList(std::FILE* stream) { instruments_.Read(stream); }
  const InstrumentList& Instruments() const { return instruments_; }
  ScoreTable& Scores() { return scores_; }
  Settings& GetSettings() { return settings_; }

  // --- the song as loaded ---
  std::array<SongTrack, kTrackSlots> tracks;
  SongTrack* human_track = nullptr;
  int32_t soften_accompaniment = 1;
  int16_t tempo = kResetTempo;
  int16_t human_track_index = 0;
  std::string title, artist, genre, maker;
  std::string length_text;  // "%d:%02d"
  int16_t genre_index = 0;
  int16_t spare = 0;
  int32_t length = 0;       // seconds
  SongEntry* song_entry = nullptr;
  BmsEntry* bms_entry = nullptr;  // the chosen Be-Music Script song (song kind 1)
  SongKind song_kind = SongKind::kTam;
  int32_t mix_mode = 0;
  int32_t silence_others = 0;
  int16_t part_count = 0;
  int32_t last_tempo_change = kResetLastTempoChange;
  int32_t song_clock = 0;
  KeySoundSlots key_sounds;  // Be-Music Script key sounds by the library's numbers
  PracticeChoice practice;   // see IsPracticePlay

 private:
  void AssignDrumLanes();

  Settings& settings_;
  SongServices services_;
  InstrumentList instruments_;
  ScoreTable scores_;
  res::ArchiveFile container_;  // the song file while it loads; deletes inf.tmp and mid.tmp at exit
  std::string load_fault_;
};

// The lane of a drum note (channel 10), and whether the player plays it at all.
int16_t DrumLane(uint8_t note, bool* playable);

}  // namespace tam
