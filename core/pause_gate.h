#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

// A cooperative pause for background threads. A thread calls pass() at its progress
// points (before it takes the next file, before the next folder entry or list line); while
// the gate is closed it parks there until it is opened again or the run is stopped.
class PauseGate
{
public:
    // Closes the gate: threads park at their next progress point.
    void pause();
    // Opens the gate and lets parked threads go on.
    void resume();
    // Wakes parked threads after `running` was cleared, so that they see the stop.
    void wake();
    bool paused() const;

    // Returns at once while the gate is open; while it is closed, waits until it opens or
    // `running` is cleared. False when the run is to stop.
    bool pass(const std::atomic<bool>& running);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_paused = false;
};
