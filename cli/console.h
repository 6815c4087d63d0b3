#pragma once

#include "core/fill_template.h"
#include "core/print_line.h"

#include <QString>

// The console of a console run: standard output, UTF-8.

// Sets the terminal's title, only when standard output is a terminal; nothing is
// ever written into a pipe or file for it.
void SetConsoleTitle(const QString& title);

// Writes "pixwright: " + text and a line break to standard error as one write, flushed.
void PrintDiagnostic(const QString& text);

// Waits for one key press and consumes it, without echo and without waiting for
// Enter. Returns at once when standard input is not a terminal or at its end.
void WaitForKey();
