/*
 * Updates and reads the progress block. reset and noteUnreadable write under progressMutex, and
 * snapshot copies under it. requestStop clears the atomic flag and then wakes the gate.
 */
#include "core/job_progress.h"

void JobProgress::reset(bool freshCount)
{
    const std::lock_guard lock(progressMutex);
    processed = 0;
    currentName.clear();
    lastFileMs = 0;
    unreadable.clear();
    if (freshCount)
        resultCount = 0;
}

void JobProgress::requestStop()
{
    // Clearing before the wake means a thread released from PauseGate::pass sees running false and
    // stops.
    running = false;
    gate.wake();
}

ProgressSnapshot JobProgress::snapshot() const
{
    ProgressSnapshot s;
    s.running = running;
    s.finished = finished;
    s.paused = gate.paused();
    const std::lock_guard lock(progressMutex);
    s.processed = processed;
    s.currentName = currentName;
    s.lastFileMs = lastFileMs;
    s.resultCount = resultCount;
    s.unreadable = unreadable;
    return s;
}

void JobProgress::noteUnreadable(const QString& path)
{
    const std::lock_guard lock(progressMutex);
    if (unreadable.isEmpty())
        unreadable = path;
}
