#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>

// The block through which one background thread (a scan or the conversion worker)
// reports to the thread that started it. While the thread runs, `processed`,
// `currentName`, `lastFileMs` and `resultCount` are read and written only under
// `progressMutex`; `running` is set by the starter before the thread exists and
// cleared by it to ask the thread to stop.
struct JobProgress
{
    std::atomic<bool> running{false};
    int32_t processed = 0;
    QString currentName;
    int64_t lastFileMs = 0;
    int32_t resultCount = 0;
    std::mutex progressMutex;

    // Before a thread starts: processed 0, no current name, no last time; the result
    // count only when `freshCount`.
    void reset(bool freshCount)
    {
        processed = 0;
        currentName.clear();
        lastFileMs = 0;
        if (freshCount)
            resultCount = 0;
    }
};

// The process-wide progress block.
JobProgress& AppProgress();
