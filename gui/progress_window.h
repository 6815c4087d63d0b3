#pragma once

#include "core/run_estimate.h"
#include "engine/conversion_run.h"

#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

// What a conversion run with its progress window came to.
struct ConversionResult
{
    bool stopped = false; // the user answered Yes to the stop question
    int32_t processed = 0; // files begun
    int32_t converted = 0;
    ConversionJob record; // the run's job record with the numbers for the next run
};

// Runs `request` while the progress window ("Converting", 300 x 130, window-modal on
// `owner`) shows the file in work, the time remaining and a bar, polling the run's
// snapshot from a timer; a close request while the run goes on pauses it for the stop
// question. `setStatus` receives the main window's status texts ("Conversion complete",
// "Conversion stopped"). Returns when the run has ended and the user closed the window.
ConversionResult RunConversionWindow(
    QWidget* owner, RunRequest request, const std::function<void(const QString&)>& setStatus);

// The text unchanged when it has at most `maxChars` characters, else its first and last
// (maxChars - 3) / 2 characters around "...".
QString ShortenPath(const QString& text, int maxChars);
