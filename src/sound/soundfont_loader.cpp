/*
 * Runs the maker on its own thread and passes the synthesizer once, through a locked optional, to
 * the thread that calls Take.
 */
#include "sound/soundfont_loader.h"

#include <utility>

namespace tam {

SoundFontLoader::SoundFontLoader(Maker make) {
  worker_ = std::thread([this, make = std::move(make)] {
    SynthOnSoundFont made = make();
    {
      std::lock_guard lock(mutex_);
      result_ = std::move(made);
    }
    done_.store(true, std::memory_order_release);
    finished_.notify_all();
  });
}

SoundFontLoader::~SoundFontLoader() {
  if (worker_.joinable()) worker_.join();
}

std::optional<SynthOnSoundFont> SoundFontLoader::Take() {
  if (taken_) return std::nullopt;
  std::optional<SynthOnSoundFont> out;
  {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [this] { return result_.has_value(); });
    out = std::move(result_);
    // A moved-from optional still holds a value, so it is emptied explicitly.
    result_.reset();
  }
  if (worker_.joinable()) worker_.join();
  taken_ = true;
  return out;
}

}  // namespace tam
