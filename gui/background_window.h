#pragma once

#include "core/job_progress.h"

#include <QString>
#include <functional>

class QWidget;

// The small windows of the list commands: a title, a close box and one bar.
struct BackgroundWindowTexts
{
    QString title; // "Importing", "Exporting"
    QString stopQuestion; // asked when the window is closed while the thread runs
};

// How the thread of a background window ended.
struct BackgroundWindowEnd
{
    bool stopped = false; // the user answered Yes to the stop question
    ProgressSnapshot progress; // the progress block after the thread ended
};

// Runs `body` on a background thread reporting through `progress` while a window
// (300 x 40, window-modal on `owner`, centred on it) shows `processed` on a bar of
// `maximum`. Closing the window while the thread runs asks the stop question with the
// thread parked at its pause gate and the poll stopped; a close after the end leaves at
// once. At the end the rows the thread queued for `owner` are shown, `onEnd` runs (it
// sets the status line), the bar is filled unless the user stopped, and the window stays
// 700 ms before it closes.
BackgroundWindowEnd RunBackgroundWindow(QWidget* owner, const BackgroundWindowTexts& texts, int maximum,
    JobProgress& progress, std::function<void()> body,
    const std::function<void(const BackgroundWindowEnd&)>& onEnd);
