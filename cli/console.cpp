#include "cli/console.h"

#include <QByteArray>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

bool g_titleSaved = false;

} // namespace

void SetConsoleTitle(const QString& title)
{
    if (!isatty(STDOUT_FILENO))
        return;
    // The terminal's own title goes on its title stack first (xterm and its kin), so that
    // RestoreConsoleTitle can put it back; terminals without the stack ignore the request.
    QByteArray escape = g_titleSaved ? QByteArray() : QByteArray("\033[22;0t");
    g_titleSaved = true;
    escape += "\033]0;" + title.toUtf8() + "\007";
    std::fwrite(escape.constData(), 1, size_t(escape.size()), stdout);
    std::fflush(stdout);
}

void RestoreConsoleTitle()
{
    if (!g_titleSaved)
        return;
    g_titleSaved = false;
    std::fwrite("\033[23;0t", 1, 8, stdout);
    std::fflush(stdout);
}

void PrintDiagnostic(const QString& text)
{
    const QByteArray line = "pixwright: " + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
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
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    char key = 0;
    [[maybe_unused]] const ssize_t got = read(STDIN_FILENO, &key, 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}
