#pragma once

#include "core/pause_gate.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>

// What a front end reads of a background thread's progress at one moment.
struct ProgressSnapshot
{
    bool running = false; // not yet asked to stop
    bool finished = false; // the thread has ended
    bool paused = false;
    int32_t processed = 0; // files begun, or folder entries / list lines handled
    QString currentName; // the file or entry last begun
    int64_t lastFileMs = 0;
    int32_t resultCount = 0; // files converted, or files added
    QString unreadable; // a folder or list file that could not be read, or empty
};

// The block through which one background thread (a scan or a conversion run) reports
// to the thread that started it. While the thread runs, `processed`, `currentName`,
// `lastFileMs`, `resultCount` and `unreadable` are read and written only under
// `progressMutex`; `running` is set by the starter before the thread exists and
// cleared by it to ask the thread to stop; the thread passes `gate` at each of its
// progress points.
struct JobProgress
{
    std::atomic<bool> running{false};
    std::atomic<bool> finished{false};
    int32_t processed = 0;
    QString currentName;
    int64_t lastFileMs = 0;
    int32_t resultCount = 0;
    QString unreadable;
    PauseGate gate;
    mutable std::mutex progressMutex;

    // Before a thread starts: processed 0, no current name, no last time, no note; the
    // result count only when `freshCount`.
    void reset(bool freshCount);

    // Asks the thread to stop, also when it is parked at the gate.
    void requestStop();

    // The fields read under the mutex.
    ProgressSnapshot snapshot() const;

    // Notes a folder or list file that could not be read (the first one is kept).
    void noteUnreadable(const QString& path);
};

// The process-wide progress block of the scans that fill the input list.
JobProgress& AppProgress();
