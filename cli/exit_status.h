#pragma once

// The process exit statuses of a console run. Scripts tell a good run from a
// refused or failed one by them; the printed lines are the same either way.
inline constexpr int kExitSuccess = 0; // help, version, the window, every started file converted
inline constexpr int kExitIncomplete = 1; // fewer files converted than started, none found, or stopped
inline constexpr int kExitRefused = 2; // an "Error: ..." line (parameters, profile, paths, settings)
inline constexpr int kExitAlreadyRunning = 3; // another copy of the same version is running
