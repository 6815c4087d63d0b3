/*
 * ConversionRun is a handle whose control calls all forward to a BackgroundRun kept with the
 * request, progress and job record in one heap-held State. The background thread runs
 * ConvertInputs on that State's request, progress and record. The file also fills a job's output
 * format fields from the registry and settings, and picks the number of parallel workers.
 */
#include "engine/conversion_run.h"

#include "core/background_run.h"
#include "core/format_registry.h"
#include "engine/conversion_worker.h"

#include <QtGlobal>
#include <algorithm>
#include <thread>

void FillRunFormat(ConversionJob& job, const Settings& settings)
{
    const OutputFormatEntry* format = AppRegistry().outputFormat(job.outputExtension);
    const int32_t* bpp = OutputBppSetting(job.outputExtension, settings);
    job.outputFormatId = format ? format->formatId : 0;
    job.outputBpp = bpp ? *bpp : 0;
    job.saveFlags = SaveFlagsFor(job.outputExtension, settings);
    // A depth of 0, including for an extension that has no depth setting, marks the depth as
    // automatic.
    job.autoBpp = job.outputBpp == 0;
}

struct ConversionRun::State
{
    explicit State(RunRequest r)
        : request(std::move(r))
        , record(request.job)
    { }

    const RunRequest request;
    JobProgress progress;
    ConversionJob record;
    BackgroundRun thread{progress}; // last, so that it is stopped and joined first
};

ConversionRun::ConversionRun(RunRequest request)
    : m_state(std::make_unique<State>(std::move(request)))
{ }

ConversionRun::~ConversionRun()
{
    requestStop();
    wait();
}

bool ConversionRun::start()
{
    State* state = m_state.get();
    // The thread captures the State's address; the destructor stops and waits before State is
    // freed, so the pointer outlives the thread.
    return state->thread.start([state] { ConvertInputs(state->request, state->progress, state->record); });
}

void ConversionRun::requestStop()
{
    m_state->thread.requestStop();
}

void ConversionRun::pause()
{
    m_state->thread.pause();
}

void ConversionRun::resume()
{
    m_state->thread.resume();
}

ProgressSnapshot ConversionRun::snapshot() const
{
    return m_state->thread.snapshot();
}

void ConversionRun::wait()
{
    m_state->thread.wait();
}

bool ConversionRun::waitFor(std::chrono::milliseconds limit)
{
    return m_state->thread.waitFor(limit);
}

const ConversionJob& ConversionRun::job() const
{
    return m_state->record;
}

int WorkerCountFromEnvironment()
{
    bool ok = false;
    const int count = qEnvironmentVariable("PIXWRIGHT_JOBS").trimmed().toInt(&ok);
    // Leading and trailing spaces are trimmed, so " 3 " gives 3; an unset value, text, 0 or a
    // negative number falls back to the core count.
    if (ok && count >= 1)
        return count;
    // hardware_concurrency may report 0 when it cannot tell, so the count is held to at least 1.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}
