#include "cli/console.h"

#include <QByteArray>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <termios.h>
#include <unistd.h>

namespace {

// Standard error's status line and the lines written above it.
struct StatusLine
{
    std::recursive_mutex mutex;
    bool shown = false;
    QByteArray text; // what is on the line while it is shown
    bool titleSaved = false; // the terminal's title is on its title stack
};

StatusLine& Status()
{
    // Never destroyed: a stop signal's cleanup may clear the line while the process ends.
    static StatusLine* const status = new StatusLine;
    return *status;
}

void WriteError(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

void ClearStatusLineLocked()
{
    if (!Status().shown)
        return;
    WriteError("\r\033[K");
    Status().shown = false;
    Status().text.clear();
}

// The terminal modes WaitForKey changed, to be put back when a signal ends the program
// while it waits.
std::mutex g_keyModesMutex;
bool g_keyModesChanged = false;
termios g_keyModesSaved{};

} // namespace

void SetConsoleTitle(const QString& title)
{
    if (!isatty(STDOUT_FILENO))
        return;
    const std::lock_guard lock(Status().mutex);
    // The terminal's own title goes on its title stack first (xterm and its kin), so that
    // RestoreConsoleTitle can put it back; terminals without the stack ignore the request.
    QByteArray escape = Status().titleSaved ? QByteArray() : QByteArray("\033[22;0t");
    Status().titleSaved = true;
    escape += "\033]0;" + title.toUtf8() + "\007";
    std::fwrite(escape.constData(), 1, size_t(escape.size()), stdout);
    std::fflush(stdout);
}

void RestoreConsoleTitle()
{
    const std::lock_guard lock(Status().mutex);
    if (!Status().titleSaved)
        return;
    Status().titleSaved = false;
    std::fputs("\033[23;0t", stdout);
    std::fflush(stdout);
}

void PrintDiagnostic(const QString& text)
{
    const std::lock_guard lock(Status().mutex);
    ClearStatusLineLocked();
    WriteError("pixwright: " + text.toUtf8() + '\n');
}

void ShowStatusLine(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    const std::lock_guard lock(Status().mutex);
    if (Status().shown && Status().text == bytes)
        return;
    WriteError("\r" + bytes + "\033[K");
    Status().shown = true;
    Status().text = bytes;
}

void ClearStatusLine()
{
    const std::lock_guard lock(Status().mutex);
    ClearStatusLineLocked();
}

void PrintAboveStatusLine(const std::function<void()>& print)
{
    const std::lock_guard lock(Status().mutex);
    ClearStatusLineLocked();
    print();
}

namespace {

// Takes the lock when it is free within `limit`.
bool LockWithin(std::recursive_mutex& mutex, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!mutex.try_lock()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

void RestoreConsole()
{
    using namespace std::chrono_literals;
    if (LockWithin(Status().mutex, 200ms)) {
        ClearStatusLineLocked();
        RestoreConsoleTitle();
        Status().mutex.unlock();
    }
    const std::lock_guard lock(g_keyModesMutex);
    if (g_keyModesChanged)
        tcsetattr(STDIN_FILENO, TCSANOW, &g_keyModesSaved);
}

void WaitForKey()
{
    if (!isatty(STDIN_FILENO))
        return;
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0)
        return;
    termios raw = saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    {
        const std::lock_guard lock(g_keyModesMutex);
        g_keyModesSaved = saved;
        g_keyModesChanged = true;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    char key = 0;
    [[maybe_unused]] const ssize_t got = read(STDIN_FILENO, &key, 1);
    const std::lock_guard lock(g_keyModesMutex);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    g_keyModesChanged = false;
}
