/*
 * Runs one body on a std::thread and signals the body's end through a mutex, a condition variable
 * and a flag. This lets waitFor give up after a time limit, while wait and the destructor block
 * until the thread is joined.
 */
#include "core/background_run.h"

BackgroundRun::BackgroundRun(JobProgress& progress)
    : m_progress(progress)
{ }

BackgroundRun::~BackgroundRun()
{
    requestStop();
    wait();
}

bool BackgroundRun::start(std::function<void()> body)
{
    // A joinable thread is an earlier start that has not been joined yet; once wait() joins it,
    // start may run a new body.
    if (m_thread.joinable())
        return false;
    m_progress.reset(true);
    m_progress.finished = false;
    m_progress.running = true;
    m_bodyEnded = false;
    m_thread = std::thread([this, body = std::move(body)] {
        body();
        m_progress.finished = true;
        const std::lock_guard lock(m_endMutex);
        m_bodyEnded = true;
        m_ended.notify_all();
    });
    return true;
}

void BackgroundRun::requestStop()
{
    m_progress.requestStop();
}

void BackgroundRun::pause()
{
    m_progress.gate.pause();
}

void BackgroundRun::resume()
{
    m_progress.gate.resume();
}

void BackgroundRun::wait()
{
    if (m_thread.joinable())
        m_thread.join();
    m_progress.running = false;
    // A pause never outlives its run: the next thread on this block starts with the gate open.
    m_progress.gate.resume();
}

bool BackgroundRun::waitFor(std::chrono::milliseconds limit)
{
    if (m_thread.joinable()) {
        std::unique_lock lock(m_endMutex);
        // The predicate covers spurious wakeups and a body that ended before the wait began. On a
        // timeout the thread is left unjoined and `running` stays set.
        if (!m_ended.wait_for(lock, limit, [this] { return m_bodyEnded; }))
            return false;
    }
    wait();
    return true;
}

void RunAndWait(JobProgress& progress, std::function<void()> body)
{
    BackgroundRun run(progress);
    run.start(std::move(body));
    run.wait();
}
