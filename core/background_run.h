#pragma once

#include "core/job_progress.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// One background thread that reports through a progress block: the starter starts it,
// may pause, resume or stop it, reads its snapshot while it runs and waits for its end.
// Destroying it stops the thread and waits for it, so that quitting while it runs never
// leaves a thread behind.
class BackgroundRun
{
public:
    explicit BackgroundRun(JobProgress& progress);
    ~BackgroundRun();
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    // Resets the progress block (the result count too), sets `running` and runs `body` on a
    // thread of its own. False, with nothing started, when a thread was started already.
    bool start(std::function<void()> body);
    // Asks the thread to stop at its next progress point, also when it is paused there.
    void requestStop();
    void pause();
    void resume();
    // Waits for the thread to end (at once when none was started); `running` is then clear.
    void wait();
    // Waits at most `limit` for the thread to end; true when it has ended (and was joined).
    bool waitFor(std::chrono::milliseconds limit);
    ProgressSnapshot snapshot() const { return m_progress.snapshot(); }

private:
    JobProgress& m_progress;
    std::mutex m_endMutex;
    std::condition_variable m_ended;
    bool m_bodyEnded = false;
    std::thread m_thread;
};

// Starts `body` on a background thread reporting through `progress` and waits for its end,
// as a starter with nothing else to do runs it.
void RunAndWait(JobProgress& progress, std::function<void()> body);
