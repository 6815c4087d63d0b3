#pragma once

#include "core/fill_template.h"
#include "core/print_line.h"

#include <QString>
#include <functional>

// The console of a console run: standard output, UTF-8.

// Sets the terminal's title, only when standard output is a terminal; nothing is
// ever written into a pipe or file for it. The title it replaces is kept for
// RestoreConsoleTitle.
void SetConsoleTitle(const QString& title);

// Puts back the title that the first SetConsoleTitle replaced; nothing when none was set.
void RestoreConsoleTitle();

// Restores the terminal's title when it goes out of scope.
struct ConsoleTitleGuard
{
    ConsoleTitleGuard() = default;
    ConsoleTitleGuard(const ConsoleTitleGuard&) = delete;
    ConsoleTitleGuard& operator=(const ConsoleTitleGuard&) = delete;
    ~ConsoleTitleGuard() { RestoreConsoleTitle(); }
};

// Writes "pixwright: " + text and a line break to standard error as one write, flushed,
// on a line of its own (the status line is cleared first).
void PrintDiagnostic(const QString& text);

// The status line: one line at the foot of the terminal, on standard error, redrawn in
// place. The caller decides whether standard error is a terminal. Redraws only when the
// text changed.
void ShowStatusLine(const QString& text);
void ClearStatusLine();

// Runs `print` with the status line cleared, so that the lines it writes stand on their
// own; the next ShowStatusLine draws it again.
void PrintAboveStatusLine(const std::function<void()>& print);

// Gives the terminal back as the program found it: no status line, its own title, its
// line modes. For a program ended by a signal; a part that cannot be had in a moment
// (another thread is in the middle of a write) is left.
void RestoreConsole();

// Waits for one key press and consumes it, without echo and without waiting for
// Enter. Returns at once when standard input is not a terminal or at its end.
void WaitForKey();
