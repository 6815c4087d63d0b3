#pragma once

#include <QString>
#include <cstdint>

// The time a conversion run still needs, as the progress window and the console's
// progress line show it.

// The last file's time for each file not yet finished, the one in work included:
// lastFileMs * (files - processed + 1); 0 when nothing was measured yet.
int64_t TimeLeftMs(int32_t files, int32_t processed, int64_t lastFileMs);

// "hh:mm:ss" of a duration, preceded by "<days>d:" from one day on; zeros below one second.
QString FormatDuration(int64_t milliseconds);
