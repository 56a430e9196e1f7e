/*
 * Keeps a table of key sounds indexed by number and fills it from a library. StartLoad queues the
 * files for decoding, and ContinueLoad takes the results on the calling thread and puts a sound in
 * each slot; Load simply repeats that until done. A non-null `queue_` means that a load is under
 * way. Playback goes through At, which hides empty and failed slots.
 */
#include "song/key_sound_slots.h"

#include "platform/trace.h"
#include "song/bms/key_sound_library.h"
#include "sound/sound_decode_queue.h"

namespace tam {

using platform::Trace;

// One extra slot lets a number serve directly as the index.
KeySoundSlots::KeySoundSlots() : slots_(kMaxNumber + 1) {}

KeySoundSlots::~KeySoundSlots() { Unload(); }

int KeySoundSlots::Load(const KeySoundLibrary& library, CEarDS& engine, const Progress& progress) {
  // `loaded_` adds up over several loads until Unload, so the result is the difference.
  const int before = loaded_;
  StartLoad(library, engine);
  if (progress) progress(done_, total_);
  while (!ContinueLoad(std::chrono::milliseconds(20))) {
    if (progress) progress(done_, total_);
  }
  if (progress) progress(done_, total_);
  return loaded_ - before;
}

void KeySoundSlots::StartLoad(const KeySoundLibrary& library, CEarDS& engine) {
  // A running load is stopped before the counters are reset, so its trace still shows its own
  // progress.
  CancelLoad();
  engine_ = &engine;
  std::vector<SoundDecodeQueue::Job> jobs;
  for (int number = 1; number <= kMaxNumber; ++number) {
    if (!library.KeySoundUsed(number)) continue;
    // A failed key sound occupies its slot too, so its number is not tried again before Unload.
    if (slots_[static_cast<size_t>(number)]) {
      Trace("ERROR! CTamMusic::LoadBMXData. WAVSET %d is Alredy Loaded\n", number);
      continue;
    }
    jobs.push_back({number, library.KeySoundPath(number), library.KeySoundRefusal(number)});
  }
  done_ = 0;
  total_ = static_cast<int>(jobs.size());
  // With nothing to decode no queue is made, and ContinueLoad answers true at once.
  if (jobs.empty()) return;
  queue_ = std::make_unique<SoundDecodeQueue>(std::move(jobs), threads_, gate_);
}

bool KeySoundSlots::ContinueLoad(std::chrono::microseconds budget) {
  if (!queue_) return true;
  const auto end = std::chrono::steady_clock::now() + budget;
  while (!queue_->Finished()) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - std::chrono::steady_clock::now());
    // The budget is checked between results, so making one sound can overrun it; a budget of zero
    // takes nothing while decoding is unfinished.
    if (left.count() <= 0) return false;
    auto result = queue_->Take(left);
    if (!result) continue;
    ++done_;
    auto sound = std::make_unique<CWaveSound>(*engine_);
    if (!result->sound) {
      Trace("key sounds: #%d cannot be played: %s\n", result->id, result->error.c_str());
      ++failed_;
    } else if (!sound->LoadDecoded(*result->sound)) {
      Trace("key sounds: #%d cannot be played: no sound buffer takes it\n", result->id);
      ++failed_;
    } else {
      ++loaded_;
    }
    // A failed key sound keeps its (empty) sound: the slot is taken, and it plays nothing.
    slots_[static_cast<size_t>(result->id)] = std::move(sound);
  }
  Finish();
  return true;
}

void KeySoundSlots::Finish() {
  queue_.reset();
  Trace("key sounds: %d loaded, %d failed\n", loaded_, failed_);
}

// Numbers not yet taken from the queue keep empty slots, so a later StartLoad queues them again.
void KeySoundSlots::CancelLoad() {
  if (!queue_) return;
  queue_->Cancel();
  queue_.reset();
  Trace("key sounds: loading stopped after %d of %d\n", done_, total_);
}

void KeySoundSlots::Unload() {
  // Workers stop before the slots are emptied and before the counts that the trace prints are
  // cleared.
  CancelLoad();
  for (auto& slot : slots_) {
    if (slot) slot->Unload();
    slot.reset();
  }
  loaded_ = 0;
  failed_ = 0;
  done_ = 0;
  total_ = 0;
}

bool KeySoundSlots::Play(int number) {
  CWaveSound* sound = At(number);
  return sound && sound->Play();
}

CWaveSound* KeySoundSlots::At(int number) {
  if (number < 1 || number > kMaxNumber) return nullptr;
  CWaveSound* sound = slots_[static_cast<size_t>(number)].get();
  // A failed sound looks like an empty slot here, which is why Play answers false for both.
  return sound && sound->IsLoaded() ? sound : nullptr;
}

void KeySoundSlots::PauseAll() {
  for (auto& slot : slots_)
    if (slot && slot->IsLoaded()) slot->Pause();
}

void KeySoundSlots::ResumeAll() {
  for (auto& slot : slots_)
    if (slot && slot->IsLoaded()) slot->Resume();
}

void KeySoundSlots::StopAll() {
  for (auto& slot : slots_)
    if (slot && slot->IsLoaded()) slot->Stop();
}

// The value is not kept, so a sound loaded after this call is not touched by it.
void KeySoundSlots::SetAllVolumes(double volume) {
  for (auto& slot : slots_) {
    if (slot && slot->IsLoaded()) slot->SetVolume(volume);
  }
}

}  // namespace tam
