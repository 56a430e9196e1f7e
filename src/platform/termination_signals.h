#pragma once
#include <signal.h>

namespace tam::platform {

// SIGTERM, SIGINT and SIGHUP end the program through its normal shutdown. Their handler only
// notes the signal in a flag (async-signal-safe) that the main loop reads at every pass, and
// wakes an event wait; SDL's own handlers, which would turn them into a close request (and so
// into the quit question), stay off.

// Installs the handlers; call before SDL is initialised so that SDL leaves these signals alone.
// A signal that was ignored when the program started (nohup, a background job) stays ignored.
void CatchTerminationSignals();
// Gives the signals their earlier action back (and stops the waking).
void ReleaseTerminationSignals();
// The signal that asked the program to end, 0 while none did.
int TerminationSignalReceived();
// Forgets a received signal (for tests that raise one).
void ClearTerminationSignal();
// SIGTERM, SIGINT and SIGHUP, for a thread's signal mask.
sigset_t TerminationSignalSet();

// From now on every termination signal also wakes an SDL event wait: a helper thread posts an
// event for it (a signal handler may not). SDL's events must be initialised.
void StartWakingEventWaits();
// Stops the helper thread; call before SDL is shut down. Harmless when it is not running.
void StopWakingEventWaits();

}  // namespace tam::platform
