#pragma once

#include "core/conversion_job.h"
#include "core/job_progress.h"

struct RunRequest;

// The body of a conversion run: converts the request's inputs on its workers (the calling
// thread is one of them) and commits the results in input order, so that names, numbers,
// dates, events and counts are those of a run that converts one file after the other.
// Reports through `progress` (processed, currentName, lastFileMs, resultCount), passes its
// gate and stops taking files once `running` is cleared. `record` starts as the request's
// job and ends with the numbers for the next run and the last file committed.
void ConvertInputs(const RunRequest& request, JobProgress& progress, ConversionJob& record);
