#pragma once

#include <functional>

// Ctrl-C (SIGINT), SIGTERM and SIGHUP end the program as they always would, with the
// shell's status for the signal (130, 143, 129), but first a thread of the program runs
// the cleanups added here, in the order they were added: temporary files are removed,
// the terminal gets its line, title and modes back. A second signal while the cleanups
// run ends the program at once.
//
// The signal itself is caught on whichever thread the kernel picks, and only wakes the
// cleanup thread; the cleanups run there, on an ordinary thread, so they may take locks.
// Child processes start with the usual handling, as the handlers end at exec.

// Installs the handlers and starts the cleanup thread; later calls do nothing.
void WatchStopSignals();

// Adds a cleanup to run before a stop signal ends the program. A cleanup must not wait
// for a thread that may itself be waiting for this one.
void AddStopCleanup(std::function<void()> cleanup);
