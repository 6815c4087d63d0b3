#pragma once

#include "core/fill_template.h"
#include "core/print_line.h"

#include <QString>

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

// Writes "pixwright: " + text and a line break to standard error as one write, flushed.
void PrintDiagnostic(const QString& text);

// Waits for one key press and consumes it, without echo and without waiting for
// Enter. Returns at once when standard input is not a terminal or at its end.
void WaitForKey();
