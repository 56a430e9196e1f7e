#pragma once

namespace tam {

// How the program ends, as the process exit status that launchers and service managers read.
// A run the player or the system ended (quit, a window close, SIGTERM, SIGINT, SIGHUP, a lost
// X connection) is a success; only a fatal error is a failure.
inline constexpr int kExitAfterRun = 0;         // also a second copy that raised the first
inline constexpr int kExitFatalError = 1;       // FatalError and the sound engine's fatal end
inline constexpr int kExitBadOptions = 2;       // the command line, a script or a song it names
inline constexpr int kExitShotNotWritten = 3;   // a scripted shot could not be written

}  // namespace tam
