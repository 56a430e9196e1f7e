#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "song/midi_song_preparer.h"
#include "song/song_library.h"

namespace tam {

// The MIDI files the library scan left to compile (SongScanContext::midi_to_compile): made on a
// worker thread while the select screen shows, and listed in their folders once every one is,
// each folder keeping the entry its cursor was on. Only the worker's own results cross threads
// (MidiSongPreparer); the folders are touched here, on the caller's thread.
class SongPreparation {
 public:
  // `listing` gives the scores, the last music and the cache folder as the scan had them.
  SongPreparation(std::vector<PendingMidiSong> pending, const SongScanContext& listing,
                  MidiSongPreparer::Gate gate = {});

  // The select screen is shown: the worker goes on with the files not prepared yet.
  void Resume() { preparer_.Start(); }
  // The select screen is left: the worker stops after the file under way.
  void Pause() { preparer_.Stop(); }
  // Takes what the worker finished (reading the songs' leaders); once it is every file, lists
  // them all and answers true.
  bool Poll();

  size_t Prepared() const { return preparer_.Taken(); }
  size_t Total() const { return preparer_.Total(); }
  bool WorkerRunning() const { return preparer_.Running(); }

 private:
  void ListAll();

  std::vector<PendingMidiSong> pending_;
  SongScanContext listing_;
  std::vector<PreparedMidiSong> prepared_;  // by the place in `pending_`
  MidiSongPreparer preparer_;
};

}  // namespace tam
