// Feeds arbitrary bytes to the key-sound decoder (libsndfile behind it). Besides the
// sanitizers' checks it aborts when a sound it accepts is not one the mixer takes.
#include <cstdint>

#include "fuzz_support.h"
#include "platform/sound_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using tam::fuzz::Require;
  std::string error;
  const auto sound = tam::platform::DecodeSound({data, size}, &error);
  if (!sound) {
    Require(!error.empty());
    return 0;
  }
  Require(sound->format.channels == 1 || sound->format.channels == 2);
  Require(sound->format.bits == 16);
  Require(sound->format.rate >= 100 && sound->format.rate <= 200000);
  Require(!sound->bytes.empty());
  Require(sound->bytes.size() % static_cast<size_t>(sound->format.BlockAlign()) == 0);
  return 0;
}
