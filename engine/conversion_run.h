#pragma once

#include "core/conversion_job.h"
#include "core/input_list.h"
#include "core/job_progress.h"
#include "core/settings.h"
#include "engine/file_outcome.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// One file of a run as the commit stage leaves it, in input order.
struct FileDone
{
    qsizetype index = 0; // position in the run's inputs, from 0
    QString input;
    QString output; // the path written, or the one that could not be written; empty when unnamed
    Outcome outcome;
    QString signature; // the file's type by its first bytes, when the request asks for it
};

// Everything a run needs, copied, so that the front end may change its own records while
// the run goes on.
struct RunRequest
{
    ConversionJob job; // the run's fields (FillRunFormat) and the numbers to start from
    Settings settings;
    std::vector<InputEntry> inputs;
    int workers = 1; // files in work at once; at least 1, at most the number of inputs
    bool identifySignatures = false; // fill FileDone::signature (the debug report shows it)
    // Called by the commit stage once per file, in input order, on one of the run's threads;
    // one call ends before the next begins.
    std::function<void(const FileDone&)> onFileDone;
};

// Fills the run fields of `job` that follow from its output extension and `settings`:
// the library format, the depth setting, the save flags and whether the depth is automatic.
void FillRunFormat(ConversionJob& job, const Settings& settings);

// The files converted at once: PIXWRIGHT_JOBS when it holds a positive number, else one
// per core.
int WorkerCountFromEnvironment();

// A conversion run on threads of its own: the front end fills a request, starts the run,
// reads its snapshot while it goes on and hears of each file through `onFileDone`.
//
//   workers:  wait at the pause gate -> take file i -> load, steps, depth, encode in memory
//   commit:   results in input order -> numbers, name, write, date, onFileDone
//
// Destroying a run that is still going asks it to stop and waits for it.
class ConversionRun
{
public:
    explicit ConversionRun(RunRequest request);
    ~ConversionRun();
    ConversionRun(const ConversionRun&) = delete;
    ConversionRun& operator=(const ConversionRun&) = delete;

    // Starts the run; false when it was started already.
    bool start();
    // No file is begun after this; the files in work are finished, written and counted.
    void requestStop();
    // Workers park before their next file and the commit stage before its next write.
    void pause();
    void resume();
    // processed: files begun; resultCount: files converted; currentName: the file last begun.
    ProgressSnapshot snapshot() const;
    // Waits for the end of the run (at once when it was never started).
    void wait();
    // Waits at most `limit` for the end of the run; true when it has ended.
    bool waitFor(std::chrono::milliseconds limit);

    // After wait(): the job record with the numbers for the next run (%n%, %rnd%) and the
    // last file begun.
    const ConversionJob& job() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
