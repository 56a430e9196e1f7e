/*
 * Keeps one process-wide handler for fatal sound failures in an atomic pointer.
 */
#include "sound/sound_fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace tam {

namespace {

void DefaultSoundFatal(const char* text) {
  std::fprintf(stderr, "Fatal Error: %s\n", text);
  std::exit(1);
}

std::atomic<SoundFatalHandler> g_handler{&DefaultSoundFatal};

}  // namespace

void SetSoundFatalHandler(SoundFatalHandler handler) {
  // Null becomes the default here, so SoundFatal can call without a check.
  g_handler.store(handler ? handler : &DefaultSoundFatal);
}

void SoundFatal(const char* text) { g_handler.load()(text); }

}  // namespace tam
