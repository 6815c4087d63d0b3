#include "core/pause_gate.h"

void PauseGate::pause()
{
    const std::lock_guard lock(m_lock);
    m_paused = true;
}

void PauseGate::resume()
{
    {
        const std::lock_guard lock(m_lock);
        m_paused = false;
    }
    m_changed.notify_all();
}

void PauseGate::wake()
{
    // Waiters look at `running` under the lock: taking it orders the stop before their next look.
    const std::lock_guard lock(m_lock);
    m_changed.notify_all();
}

bool PauseGate::paused() const
{
    const std::lock_guard lock(m_lock);
    return m_paused;
}

bool PauseGate::pass(const std::atomic<bool>& running)
{
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [&] { return !m_paused || !running; });
    return running;
}
