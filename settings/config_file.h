#pragma once

#include "core/settings.h"

#include <QString>

// What LoadConfig found at the record's configPath.
struct ConfigLoadResult
{
    // The file was read into the record. False: the record holds the window's defaults.
    bool loaded = false;
    // Whether SaveConfig may replace the file at the end of the run: false when a file
    // exists there but could not be read, so that it is never replaced by defaults.
    bool saveAllowed = false;
    // Why an existing file could not be read, naming it; empty otherwise.
    QString problem;
};

// What SaveConfig did.
struct ConfigSaveResult
{
    bool saved = false;
    // Why the file was not written, naming it; empty when it was.
    QString problem;
};

// The window's configuration file: config.ini in the per-user configuration folder
// ($XDG_CONFIG_HOME/Tarnwick/pixwright/, created when missing).
QString ConfigFilePath();

// Fills `settings` (all but configPath) from the configuration file at its configPath,
// upgrading older layouts. A missing file gives the window's defaults (the first start,
// saving allowed); a file that exists but cannot be read (a folder, larger than 16 MiB,
// no read permission) gives the defaults too, with saveAllowed false and the reason.
ConfigLoadResult LoadConfig(Settings& settings);

// Writes `settings` to its configPath as a whole new file: a temporary file beside it,
// renamed over it once complete. On failure the old file stays as it was, no temporary
// file is left, and the result says why. The caller decides whether saving is allowed
// (see ConfigLoadResult::saveAllowed).
ConfigSaveResult SaveConfig(const Settings& settings);
