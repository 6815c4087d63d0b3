#pragma once

#include <QString>
#include <cstdint>

// The progress line of a console run: one line on standard error, redrawn in place
// while the run goes on, only when standard error is a terminal.

// What the line shows at one moment.
struct ProgressLineState
{
    int32_t files = 0; // the run's inputs
    int32_t done = 0; // files finished, converted or not
    int32_t processed = 0; // files begun
    QString currentName; // the file last begun, as its path
    int64_t lastFileMs = 0; // the last file's time, for the time left
    int64_t elapsedMs = 0;
};

// "12/345 [#####...............] IMG_0001.CR2  00:00:12 elapsed, 00:03:10 left", at
// most `columns` - 1 columns wide (a line that reached the last column would wrap on
// some terminals): the file name is shortened in its middle first, then the bar and
// the times give way. Characters that would act on the terminal show as "?".
QString ProgressLineText(const ProgressLineState& state, int columns);

// The columns a text takes on a terminal: two for East Asian wide characters, none for
// combining marks, one for the others.
int TerminalWidth(const QString& text);

// The width of the terminal on standard error; 80 when it does not say.
int TerminalColumns();

// Whether a run shows the line: standard error is a terminal and the run is not quiet.
bool ProgressLineWanted(bool quiet);
