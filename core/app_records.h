#pragma once

#include "core/conversion_job.h"
#include "core/format_registry.h"
#include "core/input_list.h"
#include "core/job_progress.h"
#include "core/settings.h"

#include <QSize>
#include <QString>
#include <functional>

// The hooks through which core tells the window what happened; installed by the window,
// empty in a console run.
struct AppHooks
{
    std::function<void()> sessionReset; // at the end of ResetSession
    std::function<void(const QString&)> inputAdded; // a file was added outside a console run
    std::function<QSize()> desktopSize; // the primary desktop's size in pixels
};

// The process-wide records of core, one of each, owned here. AppSettings(), AppJob(),
// AppInputList(), BaseFolder(), ListFilePath(), AppRegistry() and AppProgress() are
// their accessors. The texts (settings/language.h) and the watermark font slot
// (engine/watermark_font.h) are the other two process-wide records.
struct AppRecords
{
    Settings settings;
    ConversionJob job;
    InputList inputList;
    QString baseFolder; // ending in "/", or empty
    QString listFilePath; // the list file or single input of the run
    FormatRegistry registry;
    JobProgress progress; // of the scans that fill the input list
    AppHooks hooks;
};

AppRecords& Records();

// Puts every record above back as a new process has it: settings and job as declared,
// no inputs, an empty registry, a fresh progress block and no hooks. For tests; never
// while a background thread runs.
void ResetAppRecords();
