#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "sound/wave_sound.h"

namespace tam {

class CEarDS;
class DecodeGate;
class KeySoundLibrary;
class SoundDecodeQueue;

// The key sounds of the Be-Music Script song being played: one sound per key-sound number of
// the key-sound library (1..kMaxNumber; 0 is never a sound), each held whole, neither streamed
// nor looped. Files are decoded once, on worker threads; the sounds' buffers are made on the
// calling (main) thread. A key sound that is missing or cannot be decoded stays empty, plays
// nothing and is counted and traced. Load and Unload belong to the main thread; Play may also
// come from the controller thread, never together with Unload; a sound's volume is set from
// either thread only under one lock that the caller names (the chart screen's stage lock).
class KeySoundSlots {
 public:
  static constexpr int kMaxNumber = 1295;
  // Called with the key sounds finished so far and the key sounds to load.
  using Progress = std::function<void(int done, int total)>;

  KeySoundSlots();
  // Stops a load under way and releases every sound.
  ~KeySoundSlots();
  KeySoundSlots(const KeySoundSlots&) = delete;
  KeySoundSlots& operator=(const KeySoundSlots&) = delete;

  // Loads one sound per number the library reports as used, through `engine`, and returns how
  // many loaded; `progress` (when given) hears each step. Blocks until all are done.
  int Load(const KeySoundLibrary& library, CEarDS& engine, const Progress& progress = {});

  // The same in steps, for a screen that keeps drawing: StartLoad starts the decoding (a
  // number whose slot already holds a sound is traced
  // "ERROR! CTamMusic::LoadBMXData. WAVSET %d is Alredy Loaded\n" and kept), each ContinueLoad
  // turns decoded sounds into sounds for about `budget` and answers true once all are done.
  void StartLoad(const KeySoundLibrary& library, CEarDS& engine);
  bool ContinueLoad(std::chrono::microseconds budget);
  // True between StartLoad and the ContinueLoad that finishes (or CancelLoad).
  bool Loading() const { return static_cast<bool>(queue_); }
  // Key sounds finished (loaded or failed) and to load, of the current or last load.
  int Done() const { return done_; }
  int Total() const { return total_; }
  // Stops a load under way (no worker runs after it returns); the sounds loaded so far stay.
  void CancelLoad();

  // Worker threads of the next loads (0, the default: one per core).
  void SetDecodeThreads(int threads) { threads_ = threads; }
  // The next loads decode each key sound when `gate` lets it (nullptr, the default: at once);
  // the gate must outlive those loads.
  void SetDecodeGate(DecodeGate* gate) { gate_ = gate; }

  // Stops and releases every sound and empties every slot (also stops a load under way).
  void Unload();

  // Restarts the sound of `number` from its start (a sound that still plays starts again: one
  // voice per key sound); false, silently, for an empty or out-of-range number.
  bool Play(int number);
  // The sound of `number`, or nullptr when the slot is empty or out of range.
  CWaveSound* At(int number);
  // Sets every loaded sound's volume (0..100).
  void SetAllVolumes(double volume);
  // Every sound that plays stops where it is, to play on at ResumeAll (a paused play).
  void PauseAll();
  void ResumeAll();
  // Every sound stops (a practice loop's jump).
  void StopAll();
  // Sounds loaded, and key sounds that failed (missing or undecodable), since the last Unload.
  int LoadedCount() const { return loaded_; }
  int FailedCount() const { return failed_; }

 private:
  void Finish();

  std::vector<std::unique_ptr<CWaveSound>> slots_;  // by number; [0] stays empty
  std::unique_ptr<SoundDecodeQueue> queue_;
  CEarDS* engine_ = nullptr;
  int loaded_ = 0;
  int failed_ = 0;
  int done_ = 0;
  int total_ = 0;
  int threads_ = 0;
  DecodeGate* gate_ = nullptr;
};

}  // namespace tam
