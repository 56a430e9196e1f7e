/*
 * Compiles a list of MIDI files on one worker thread and hands the results to the calling thread
 * through a queue. Work appends each result to done_ under the mutex; Take empties that queue and
 * adds what left it to taken_. Together the two tell Start where to go on after a Stop.
 */
#include "song/midi_song_preparer.h"

#include <utility>

namespace tam {

MidiSongPreparer::MidiSongPreparer(std::vector<std::string> midi_paths, std::string cache_folder,
                                   const InstrumentList* instruments, Gate gate)
    : paths_(std::move(midi_paths)), cache_folder_(std::move(cache_folder)), instruments_(instruments),
      gate_(std::move(gate)) {}

MidiSongPreparer::~MidiSongPreparer() { Stop(); }

void MidiSongPreparer::Start() {
  if (worker_.joinable()) return;
  size_t from = 0;
  {
    std::lock_guard lock(mutex_);
    // Results still queued count as prepared too: with 3 taken and 2 waiting, the worker goes on
    // at index 5.
    from = taken_ + done_.size();
  }
  if (from >= paths_.size()) return;
  worker_ = std::jthread([this, from](std::stop_token stop) { Work(stop, from); });
}

void MidiSongPreparer::Stop() {
  if (!worker_.joinable()) return;
  worker_.request_stop();
  worker_.join();
}

std::vector<MidiSongPreparer::Prepared> MidiSongPreparer::Take() {
  std::vector<Prepared> taken;
  {
    std::lock_guard lock(mutex_);
    taken.reserve(done_.size());
    while (!done_.empty()) {
      taken.push_back(std::move(done_.front()));
      done_.pop_front();
    }
  }
  taken_ += taken.size();
  // The worker is past its last file: it ends at once.
  if (Finished() && worker_.joinable()) worker_.join();
  return taken;
}

void MidiSongPreparer::Work(const std::stop_token& stop, size_t from) {
  // The worker's own listing of the cache: one walk for all the files of this run.
  MidiSongCacheListing listing(cache_folder_);
  for (size_t index = from; index < paths_.size(); ++index) {
    if (gate_) gate_(stop);
    // Checked after the gate, since the stop may come while the gate waits.
    if (stop.stop_requested()) return;
    Prepared prepared{index, PrepareMidiSong(paths_[index], cache_folder_, instruments_, MidiCompile::kNow, &listing)};
    // Locked only once the song is made, so Take does not wait for a compile.
    std::lock_guard lock(mutex_);
    done_.push_back(std::move(prepared));
  }
}

}  // namespace tam
