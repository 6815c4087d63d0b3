#pragma once

#include "core/settings.h"

#include <QString>

// Applies the [CLI] group of a profile file to `settings`, key by key in file
// order. False only when the path is empty or the file cannot be opened.
bool LoadProfile(const QString& path, Settings& settings);
