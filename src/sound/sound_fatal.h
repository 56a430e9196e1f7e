#pragma once

namespace tam {

// What the sound engine calls when going on is impossible ("DirectSound Error %s"). The shell
// connects its fatal-error report here; the default prints the text to standard error and
// exits with code 1. A handler that returns lets the engine fail softly (tests do this).
using SoundFatalHandler = void (*)(const char* text);

// Installs `handler`; nullptr restores the default.
void SetSoundFatalHandler(SoundFatalHandler handler);
// Reports a fatal sound failure through the installed handler.
void SoundFatal(const char* text);

}  // namespace tam
