#pragma once

#include <cstdint>

// The local date and time now, in seconds since 1970-01-01 00:00:00 local time
// (the unit of Update Date and Custom Timestamp).
int64_t LocalNowSeconds();

// Converts between such local seconds and the system's UTC seconds.
int64_t LocalSecondsToUtc(int64_t localSeconds);
int64_t UtcToLocalSeconds(int64_t utcSeconds);
