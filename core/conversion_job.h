#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// How a run reports: plainly, with the console's debug report, or in the window's
// screenshot mode.
enum class RunMode
{
    Normal,
    Debug,
    Screenshot,
};

// The state of a conversion run, shared by the console, the window and the run.
// The starter writes the run's fields before the run starts; the run gives each file
// a copy with its per-file fields.
struct ConversionJob
{
    QString outputFolder; // ending in "/", existing
    QString outputExtension; // lower case, a key of the output format map
    int32_t outputFormatId = 0;
    int32_t outputBpp = 0; // 0 means Auto
    bool autoBpp = false;
    int32_t saveFlags = 0;
    bool consoleRun = false; // the run belongs to a console invocation
    RunMode mode = RunMode::Normal;
    QString inputFamily; // the input family whose settings the run reports
    QString inputPath;
    QString inputRelativeFolder;
    int32_t sourceBpp = 0;
    int32_t finalWidth = 0;
    int32_t finalHeight = 0;
    QString outputPath;
    QString programFolder; // ending in "/"
    int32_t randomNumber = 1; // 1..99999, the token %rnd%
    uint64_t randomPosition = 0; // the draw behind randomNumber (RandomDraw)
    int32_t sequenceNumber = 1; // the token %n%
};

// The process-wide job record.
ConversionJob& AppJob();

// Moves %rnd% on to the next draw of the sequence.
void AdvanceRandomNumber(ConversionJob& job);

// Resets the job: empties its paths, the input list and the base folder, zeroes
// the numbers of the format, draws a new random number, restarts the sequence at 1,
// rebuilds the accepted input extensions and sets the program folder. The mode
// keeps its value. Main thread only, never while a background thread runs.
void ResetSession();

// Called at the end of ResetSession; the window installs it to reset its own state.
void SetSessionResetHook(std::function<void()> hook);
