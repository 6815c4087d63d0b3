#include "core/stop_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Kept for the life of the process: the cleanup thread may use it while static objects
// are being destroyed.
struct StopWatch
{
    std::mutex mutex;
    std::vector<std::function<void()>> cleanups;
    int wake[2] = {-1, -1}; // the handler writes the signal number into wake[1]
};

StopWatch& Watch()
{
    static StopWatch* const watch = new StopWatch;
    return *watch;
}

std::atomic<int> g_signalsSeen{0};
int g_wakeWrite = -1;

void EndBy(int signalNumber)
{
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
    // Only when the signal could not be raised: the status the shell would show.
    _exit(128 + signalNumber);
}

extern "C" void OnStopSignal(int signalNumber)
{
    if (g_signalsSeen.fetch_add(1) > 0)
        EndBy(signalNumber);
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    if (::write(g_wakeWrite, &number, 1) != 1)
        EndBy(signalNumber);
    errno = saved;
}

void RunCleanupsOnSignal(int wakeRead)
{
    unsigned char number = 0;
    ssize_t got = 0;
    do {
        got = ::read(wakeRead, &number, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1)
        return;
    std::vector<std::function<void()>> cleanups;
    {
        const std::lock_guard lock(Watch().mutex);
        cleanups = Watch().cleanups;
    }
    for (const auto& cleanup : cleanups)
        cleanup();
    EndBy(number);
}

} // namespace

void WatchStopSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        StopWatch& watch = Watch();
        if (::pipe2(watch.wake, O_CLOEXEC) != 0)
            return;
        g_wakeWrite = watch.wake[1];
        std::thread(RunCleanupsOnSignal, watch.wake[0]).detach();
        struct sigaction action = {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        // Interrupted reads and writes of the other threads carry on.
        action.sa_flags = SA_RESTART;
        for (const int signalNumber : kStopSignals) {
            // A signal that the starter ignores (nohup, a background job) stays ignored.
            struct sigaction previous = {};
            if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
                continue;
            sigaction(signalNumber, &action, nullptr);
        }
    });
}

void AddStopCleanup(std::function<void()> cleanup)
{
    const std::lock_guard lock(Watch().mutex);
    Watch().cleanups.push_back(std::move(cleanup));
}
