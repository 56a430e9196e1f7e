// Feeds arbitrary bytes to the key-sound decoder (libsndfile behind it). Besides the
// sanitizers' checks it aborts when a sound it accepts is not one the mixer takes.
#include <cstdint>

#include "fuzz_support.h"
#include "platform/sound_decoder.h"

// libvorbis, under libsndfile, leaks its stream information on damaged Ogg files (a few
// kilobytes, once per such file, from vorbis_info_init). The leak is the library's, not the
// decoder's: it is not reported, so that the target finds faults of our own. It is suppressed by
// the library it comes from, which LeakSanitizer matches on the module name of a frame, without
// a symbolizer: a function name would need llvm-symbolizer, which a machine may lack.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbis.so\n"; }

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
