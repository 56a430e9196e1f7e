#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "song/song_library.h"

namespace tam {

class InstrumentList;

// Makes the songs of a list of MIDI files (PrepareMidiSong, compiling into the song cache) one
// after another on a worker thread, so that the frame loop only takes the finished ones. The
// worker reads the files, writes the song cache and reads the instrument list (which must not
// change while it runs); it touches nothing else of the program. Stopping lets the file under
// way finish, so every cache entry is written whole; a later Start goes on with the next file.
class MidiSongPreparer {
 public:
  // Called on the worker before each file; it may wait (tests hold the worker with it) but must
  // return once `stop` is requested.
  using Gate = std::function<void(std::stop_token stop)>;
  struct Prepared {
    size_t index = 0;  // the file's place in the list
    PreparedMidiSong made;
  };

  // Prepares nothing until Start. `instruments` may be null (indexes stay 236).
  MidiSongPreparer(std::vector<std::string> midi_paths, std::string cache_folder, const InstrumentList* instruments,
                   Gate gate = {});
  // Stops the worker and waits for it.
  ~MidiSongPreparer();
  MidiSongPreparer(const MidiSongPreparer&) = delete;
  MidiSongPreparer& operator=(const MidiSongPreparer&) = delete;

  // Starts the worker on the first file not prepared yet; nothing when it runs or none is left.
  void Start();
  // Asks the worker to stop after the file under way and waits for it.
  void Stop();
  // True from Start until Stop, or until every prepared file has been taken.
  bool Running() const { return worker_.joinable(); }
  // The files prepared since the last call, in list order (the caller's thread).
  std::vector<Prepared> Take();
  size_t Total() const { return paths_.size(); }
  // Files taken so far, and whether all of them are.
  size_t Taken() const { return taken_; }
  bool Finished() const { return taken_ == paths_.size(); }

 private:
  void Work(const std::stop_token& stop, size_t from);

  const std::vector<std::string> paths_;
  const std::string cache_folder_;
  const InstrumentList* const instruments_;
  const Gate gate_;
  std::mutex mutex_;
  std::deque<Prepared> done_;  // guarded by mutex_: prepared, not taken yet
  size_t taken_ = 0;           // the caller's thread only
  std::jthread worker_;        // last: it goes first
};

}  // namespace tam
