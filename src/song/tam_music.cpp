/*
 * Loads a song into one object and keeps its parts, human part, speed and scores together. For a
 * song file, LoadSong extracts "inf" and "mid" to the temporary directory, reads the first into
 * the tracks, picks the human part and loads the score table; OpenSongMidi then needs the
 * "mid.tmp" it left behind. For a chart, LoadBmsInfo opens it in the shared key-sound library, and
 * StartBMXData reads that same library, so it must come second. Several loops stop at part_count -
 * 2, which makes that count part of how the tracks are used.
 */
#include "song/tam_music.h"

#include <cstdio>

#include "platform/byte_io.h"
#include "platform/trace.h"
#include "play/judgement.h"
#include "res/archive_file.h"
#include "song/bms/key_sound_library.h"
#include "song/bms_entry.h"
#include "song/bms_library.h"
#include "song/midi_song_cache.h"
#include "song/song_library.h"

namespace tam {

int16_t DrumLane(uint8_t note, bool* playable) {
  *playable = true;
  // Notes outside the table still get a lane, 5, so a caller can store the result unchecked; only
  // `playable` tells them from notes 48 and 50.
  switch (note) {
    case 35: case 36: return 3;
    case 37: case 38: case 40: return 1;
    case 41: case 43: return 2;
    case 42: case 44: case 46: return 0;
    case 45: case 47: return 4;
    case 48: case 50: return 5;
    case 49: case 52: case 55: case 57: return 6;
    default: *playable = false; return 5;
  }
}

CTamMusic::CTamMusic(Settings& settings, SongServices services)
    : settings_(settings), services_(std::move(services)), container_(services_.temp_dir) {
  ResetTracks();
}

void CTamMusic::ResetTracks() {
  for (int slot = 0; slot < kTrackSlots; ++slot) tracks[static_cast<size_t>(slot)].Reset(static_cast<int16_t>(slot));
  part_count = 0;
  tempo = kResetTempo;
  human_track_index = 0;
  // Pointer and index name the same slot and must change together: SetHumanPlayer clears the old
  // part's flags through the index, while scoring uses the pointer.
  human_track = &tracks[0];
  last_tempo_change = kResetLastTempoChange;
  song_clock = 0;
}

bool CTamMusic::LoadSong() {
  load_fault_.clear();
  if (!song_entry) {
    load_fault_ = "no song was chosen";
    return false;
  }
  // This comes before anything is removed or reset, so a failed lookup returns with the loaded
  // song's fields untouched. A found file replaces song_file, which the container opens below.
  if (!services_.midi_song_cache.empty() && song_entry->song_file != song_entry->path &&
      IsMidiSongPath(song_entry->path)) {
    const MidiSongLookup song = FindMidiSong(song_entry->path, services_.midi_song_cache);
    if (!song.song_file) {
      load_fault_ = song.fault;
      return false;
    }
    song_entry->song_file = *song.song_file;
  }
  const std::string inf_path = services_.temp_dir + "inf.tmp";
  const std::string mid_path = services_.temp_dir + "mid.tmp";
  // Leftovers of the previous song must not pass for this one.
  std::remove(inf_path.c_str());
  std::remove(mid_path.c_str());
  if (container_.IsOpen()) container_.Close();
  // A container that does not open is not reported here: inf.tmp was removed above, so the read
  // below finds no file and sets the fault.
  if (container_.Open(song_entry->song_file.empty() ? song_entry->path : song_entry->song_file)) {
    container_.Extract("inf", inf_path);
    container_.Extract("mid", mid_path);
  }
  auto bytes = platform::ReadWholeFile(inf_path, size_t{64} << 20);
  if (!bytes) {
    load_fault_ = "the song file cannot be opened";
    return false;  // the song object keeps what it had
  }
  platform::ByteReader in(*bytes);
  auto info = ReadTamInfo(in);
  if (!info) {
    // Not even the head of an info block: load nothing rather than a half song.
    ResetTracks();
    title.clear();
    load_fault_ = "the song file is damaged";
    return false;
  }
  // The failing returns all lie above; from here the old song is overwritten field by field.
  title = info->title;
  artist = info->artist;
  maker = info->maker;
  genre = info->genre_text.empty() ? song_entry->genre : info->genre_text;
  genre_index = info->genre_index;
  spare = info->spare;
  length = info->LengthSeconds();
  char text[16];
  // A stored length of 200,000 ms becomes 203 seconds and reads "3:23"; the longest, 32767
  // seconds, reads "546:07" and fits the buffer.
  std::snprintf(text, sizeof text, "%d:%02d", length / 60, length % 60);
  length_text = text;

  ResetTracks();
  for (int slot = 0; slot < kTrackSlots; ++slot) {
    TamTrackBlock block;
    uint16_t count = 0;
    // The reader goes on from where the head ended. When the data runs out early, the remaining
    // slots keep their reset state and the song still loads.
    if (!ReadTamTrackBlock(in, false, block, count)) break;
    SongTrack& track = tracks[static_cast<size_t>(slot)];
    track.program_code = block.program_code;
    track.events = std::move(block.events);
    // Counts slots that hold events. With events in slots 0 to 3 and in 16 it reaches 5, and the
    // loops bounded by part_count - 2 visit slots 0 to 3.
    if (!track.events.empty()) ++part_count;
    track.LookUpInstrument(instruments_);
  }

  // The entry's last choice stands for the mix: with 5 parts in the entry, choice 4 selects slot
  // 16, while 0 to 3 select the slot of that number.
  if (song_entry->chosen_part == song_entry->part_count - 1) {
    SetHumanPlayer(kMixSlot);
    mix_mode = 1;
    platform::Trace("Mix Mode\n");
  } else {
    SetHumanPlayer(song_entry->chosen_part);
    mix_mode = 0;
  }
  // Needs the human part chosen above, since it works on the track human_track points to.
  ComputeMaxScore(*human_track, song_kind);
  LoadScores();
  AssignDrumLanes();
  return true;
}

bool CTamMusic::OpenSongMidi() {
  load_fault_.clear();
  const std::string path = services_.temp_dir + "mid.tmp";
  std::string error;
  // Without a load_music callback the music counts as loaded. The container is closed only after
  // this call, whether it succeeds or not.
  const bool loaded = !services_.load_music || services_.load_music(path, &error);
  container_.Close();
  if (loaded) return true;
  // The reason without the temporary file's name, which means nothing to the player.
  if (error.rfind(path + ": ", 0) == 0) error.erase(0, path.size() + 2);
  load_fault_ = "its music cannot be played (" + error + ")";
  return false;
}

bool CTamMusic::LoadBmsInfo() {
  load_fault_.clear();
  if (!bms_entry) {
    load_fault_ = "no song was chosen";
    return false;
  }
  KeySoundLibrary* library = services_.key_sound_library;
  if (!library) {
    load_fault_ = "no chart reader is available";
    return false;
  }
  library->Reset();
  const int result = library->Open(bms_entry->path);
  // Only negative results are failures. They also clear the song's texts, unlike the two early
  // returns above, which leave them alone.
  if (result < 0) {
    switch (static_cast<ChartReadResult>(result)) {
      case ChartReadResult::kTooLarge: load_fault_ = "the chart is larger than a chart can be"; break;
      case ChartReadResult::kNotAChart: load_fault_ = "the file holds no chart"; break;
      default: load_fault_ = "the chart cannot be opened"; break;
    }
    title.clear();
    artist.clear();
    genre.clear();
    return false;
  }
  title = ChartShownTitle(*library, bms_entry->path);
  artist = library->Artist();
  genre = library->Genre();
  return true;
}

bool CTamMusic::StartBMXData() {
  if (!services_.key_sound_library || !services_.sound) return false;
  key_sounds.StartLoad(*services_.key_sound_library, *services_.sound);
  // Set only once loading has started; when the library or the sound engine is absent, mix_mode
  // keeps its value.
  mix_mode = 1;
  return true;
}

bool CTamMusic::LoadBMXData() {
  if (!StartBMXData()) return false;
  while (!key_sounds.ContinueLoad(std::chrono::milliseconds(50))) {
  }
  return true;
}

void CTamMusic::UnloadBMXData() { key_sounds.Unload(); }

void CTamMusic::AssignDrumLanes() {
  for (int slot = 0; slot <= part_count - 2 && slot < kTrackSlots; ++slot) {
    for (SongEvent& e : tracks[static_cast<size_t>(slot)].events) {
      // Channels count from 0 here, so 9 is MIDI channel 10, the drums.
      if (e.Channel() != 9) continue;
      bool playable;
      e.lane = DrumLane(e.note, &playable);
      if (!playable) e.player_note = 0;
    }
  }
}

void CTamMusic::SetHumanPlayer(int index) {
  platform::Trace("Set Human Player %d\n", index);
  if (index >= 0 && index < kTrackSlots) {
    SongTrack& old = tracks[static_cast<size_t>(human_track_index)];
    // Clearing before setting matters when `index` is already the human part: its flags go to 0
    // and then back to 1.
    old.silenced = old.player_flag1 = old.player_flag2 = 0;
    human_track_index = static_cast<int16_t>(index);
    human_track = &tracks[static_cast<size_t>(index)];
    human_track->silenced = human_track->player_flag1 = human_track->player_flag2 = 1;
  }
  // Must follow the switch, because the old human part has just had its silenced flag cleared and
  // would otherwise sound among the silenced ones.
  if (silence_others) SilenceOtherParts(true);
}

void CTamMusic::SilenceOtherParts(bool silence) {
  for (int slot = 0; slot <= part_count - 2 && slot < kTrackSlots; ++slot) {
    // The human part's flag belongs to SetHumanPlayer, so neither silencing nor restoring the
    // others touches it.
    if (slot == human_track_index) continue;
    tracks[static_cast<size_t>(slot)].silenced = silence ? 1 : 0;
  }
}

void CTamMusic::SetChannelProgram(uint8_t program, int channel) {
  // Same layout as a stored track block: program 8 on channel 9 gives 0x80000008, on any other
  // channel 8.
  const uint32_t value = program | (channel == 9 ? 0x80000000u : 0u);
  for (int slot = 0; slot <= part_count - 2 && slot < kTrackSlots; ++slot) {
    SongTrack& track = tracks[static_cast<size_t>(slot)];
    if (track.Channel() != channel) continue;
    track.program_code = value;
    track.LookUpInstrument(instruments_);
  }
}

int CTamMusic::TotalNoteCount() const {
  int total = 0;
  // With a part count of 0 or 1 the bound is negative and the total is 0.
  for (int slot = 0; slot <= part_count - 2 && slot < kTrackSlots; ++slot)
    total += static_cast<int>(tracks[static_cast<size_t>(slot)].events.size());
  return total;
}

void CTamMusic::SpeedDown() {
  if (settings_.speed <= 3) return;
  if (services_.play_speed_sound) services_.play_speed_sound(+1);
  --settings_.speed;
}

void CTamMusic::SpeedUp() {
  if (settings_.speed >= 12) return;
  if (services_.play_speed_sound) services_.play_speed_sound(-1);
  ++settings_.speed;
}

void CTamMusic::SetSpeed(int speed) {
  // Values out of range are refused, not clamped: 13 leaves the speed as it was. SpeedDown and
  // SpeedUp stop at the same limits, 3 and 12.
  if (speed < 3 || speed > 12) return;
  settings_.speed = static_cast<int16_t>(speed);
  platform::Trace("Speed Set %d\n", speed);
}

std::string CTamMusic::ScoreTableName() const {
  if (song_kind == SongKind::kBms) return bms_entry ? TableName(*bms_entry) : std::string();
  return song_entry ? TableName(*song_entry) : std::string();
}

void CTamMusic::LoadScores() { scores_.Load(ScoreTableName()); }

int CTamMusic::RecordScore(int32_t score, bool* saved) {
  const int place = scores_.Insert({score, settings_.user_id});
  // The name is worked out anew here, so the chosen entry and song kind must still be those
  // LoadScores used, or the scores land in another song's table. The table is saved even when the
  // score did not place.
  const bool written = scores_.Save(ScoreTableName());
  if (saved) *saved = written;
  return place;
}

}  // namespace tam
