#pragma once

#include <QString>
#include <cstdint>

// Gives `path` the last-modification time of `source`, to the second. Failures are silent.
void CopyModificationTime(const QString& source, const QString& path);

// Gives `path` a last-modification time in local seconds since 1970-01-01 00:00:00.
void SetModificationTime(const QString& path, int64_t localSeconds);
