/*
 * Resets the shared job record between sessions. It keeps the mode, moves the random draw on from
 * the old position, then clears the inputs and the base folder and calls the window's reset hook.
 */
#include "core/conversion_job.h"

#include "core/app_records.h"
#include "core/format_registry.h"
#include "core/input_list.h"
#include "core/platform_paths.h"
#include "core/random_draws.h"

void AdvanceRandomNumber(ConversionJob& job)
{
    ++job.randomPosition;
    job.randomNumber = RandomDraw(job.randomPosition);
}

void ResetSession()
{
    ConversionJob& job = AppJob();
    const RunMode mode = job.mode;
    // Read before the assignment below, which would put the mode back to Normal and the position
    // back to 0.
    const uint64_t randomPosition = job.randomPosition;
    job = ConversionJob{};
    job.mode = mode;
    // A fresh draw that no earlier session of this process used.
    job.randomPosition = randomPosition;
    AdvanceRandomNumber(job);
    job.sequenceNumber = 1;
    job.programFolder = ProgramFolder();
    AppInputList().clear();
    BaseFolder().clear();
    BuildAcceptedInputExtensions();
    if (Records().hooks.sessionReset)
        Records().hooks.sessionReset();
}

void SetSessionResetHook(std::function<void()> hook)
{
    Records().hooks.sessionReset = std::move(hook);
}
