#pragma once

#include "core/conversion_job.h"
#include "core/settings.h"

// The per-file pipeline for the job's inputPath: load, the image steps, the output
// depth, the name and the save. Sets the job's sourceBpp, finalWidth/Height,
// outputPath and tempPath. False when the file could not be converted.
bool ConvertOneFile(ConversionJob& job, const Settings& settings);
