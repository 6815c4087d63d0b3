#include "engine/conversion_worker.h"

#include "core/random_draws.h"
#include "engine/conversion_run.h"
#include "engine/file_dates.h"
#include "engine/parallel_blocks.h"
#include "engine/pipeline.h"
#include "engine/signatures.h"
#include "engine/vector_state.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <condition_variable>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Creates outputFolder + relativeFolder level by level; failures are silent (the save then fails).
void CreateSubfolders(const QString& outputFolder, const QString& relativeFolder)
{
    if (QFileInfo(outputFolder + relativeFolder).isDir())
        return;
    QString path = outputFolder;
    const QStringList parts = relativeFolder.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        path += part + u'/';
        if (!QFileInfo(path).isDir())
            QDir().mkdir(path);
    }
}

// The camera-raw decoder spreads one file over every core by OpenMP. With several files
// in work each worker keeps its share of the cores, so that the machine is not
// oversubscribed. The OpenMP runtime is reached only when the decoder brought it in.
void LimitDecoderThreads(int threads)
{
    using SetThreads = void (*)(int);
    if (auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads")))
        set(threads);
}

// The numbers the next committed file gets.
struct RunNumbers
{
    int32_t sequenceNumber = 1;
    uint64_t randomPosition = 0;
    int32_t randomNumber = 1;
};

// One file taken from the list, and what the pipeline made of it.
struct FileWork
{
    qsizetype index = 0;
    ConversionJob job; // the run's fields with this file's path and the numbers it was drawn with
    EncodedFile encoded;
    QString signature;
};

// A worker draws a text watermark with the numbers the file gets when every file before it
// converts; when one of them failed instead and the watermark shows a number, the file is
// drawn again at its commit with the numbers it really gets.
//
// One lock hands out work and collects results; the worker that finds the next result in
// input order becomes the committer and writes it, and every later one that is ready,
// outside that lock, so that writing never holds up the taking of files.
class ParallelRun
{
public:
    ParallelRun(const RunRequest& request, JobProgress& progress, ConversionJob& record)
        : m_request(request)
        , m_settings(request.settings)
        , m_progress(progress)
        , m_record(record)
        , m_numbersInPixels(WatermarkUsesNumbers(request.settings))
    {
        m_numbers = {record.sequenceNumber, record.randomPosition, record.randomNumber};
    }

    void run();

private:
    void workLoop(int decoderThreads);
    // Takes the next file (m_lock held): its own job record with the numbers it gets
    // when every file before it converts.
    FileWork take();
    void encode(FileWork& work) const;
    // Commits every result that is next in input order; called with m_lock held by the one
    // thread that has set m_committing, and returns with it held.
    void commitReady(std::unique_lock<std::mutex>& lock);
    // Writes one file and reports it (m_lock not held); true when it was converted.
    bool commit(FileWork& work, int64_t& lastMs);

    const RunRequest& m_request;
    const Settings& m_settings;
    JobProgress& m_progress;
    ConversionJob& m_record; // written by the committer only
    const bool m_numbersInPixels;

    std::mutex m_lock;
    std::condition_variable m_progressed;
    qsizetype m_window = 1; // how far taking may run ahead of committing
    qsizetype m_next = 0;
    qsizetype m_nextCommit = 0;
    bool m_committing = false;
    std::map<qsizetype, FileWork> m_done;
    RunNumbers m_numbers; // written under m_lock, by the committer only
    int64_t m_lastMs = 0; // likewise; published as each file begins
    QElapsedTimer m_clock;
    int64_t m_lastFinish = 0; // the committer's
    QSet<QString> m_written; // the committer's: the paths this run has written
};

void ParallelRun::run()
{
    const qsizetype files = qsizetype(m_request.inputs.size());
    const int workers = int(std::clamp<qsizetype>(m_request.workers, 1, std::max<qsizetype>(files, 1)));
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    // Besides the files in work, at most one per worker waits for its turn to be written.
    m_window = 2 * qsizetype(workers);
    m_clock.start();

    std::vector<std::thread> helpers;
    // Each worker's share of the cores, for the raw decoder and the tone mapping (0: all).
    const int decoderThreads = workers > 1 ? std::max(1, cores / workers) : 0;
    for (int i = 1; i < workers; ++i)
        helpers.emplace_back([this, decoderThreads] { workLoop(decoderThreads); });
    workLoop(decoderThreads);
    for (std::thread& helper : helpers)
        helper.join();
}

void ParallelRun::workLoop(int decoderThreads)
{
    // A thread inherits the vector state of the one that started it (see vector_state.h).
    ClearUpperVectorState();
    SetCoreShare(decoderThreads);
    if (decoderThreads > 0)
        LimitDecoderThreads(decoderThreads);
    const qsizetype files = qsizetype(m_request.inputs.size());
    std::unique_lock lock(m_lock);
    for (;;) {
        m_progressed.wait(lock, [this] { return m_next - m_nextCommit < m_window || !m_progress.running; });
        if (!m_progress.running || m_next >= files)
            break;
        lock.unlock();
        const bool go = m_progress.gate.pass(m_progress.running);
        lock.lock();
        if (!go || m_next >= files)
            break;
        if (m_next - m_nextCommit >= m_window)
            continue;
        FileWork work = take();
        lock.unlock();
        encode(work);
        lock.lock();
        const qsizetype index = work.index;
        m_done.emplace(index, std::move(work));
        if (!m_committing) {
            m_committing = true;
            commitReady(lock);
            m_committing = false;
        }
        m_progressed.notify_all();
    }
}

FileWork ParallelRun::take()
{
    const qsizetype index = m_next++;
    const InputEntry& entry = m_request.inputs[size_t(index)];
    FileWork work;
    work.index = index;
    work.job = m_request.job;
    work.job.inputPath = entry.path;
    work.job.inputRelativeFolder = entry.relativeFolder;
    const qsizetype ahead = index - m_nextCommit;
    work.job.sequenceNumber = m_numbers.sequenceNumber + int32_t(ahead);
    work.job.randomPosition = m_numbers.randomPosition + uint64_t(ahead);
    work.job.randomNumber = RandomDraw(work.job.randomPosition);
    const std::lock_guard progressLock(m_progress.progressMutex);
    m_progress.processed = int32_t(index + 1);
    m_progress.currentName = entry.path;
    m_progress.lastFileMs = m_lastMs;
    return work;
}

void ParallelRun::encode(FileWork& work) const
{
    if (m_settings.advanced.keepSubfolders)
        CreateSubfolders(work.job.outputFolder, work.job.inputRelativeFolder);
    if (m_request.identifySignatures)
        work.signature = IdentifyBySignature(work.job.inputPath);
    work.encoded = EncodeOneFile(work.job, m_settings);
}

void ParallelRun::commitReady(std::unique_lock<std::mutex>& lock)
{
    for (auto found = m_done.find(m_nextCommit); found != m_done.end(); found = m_done.find(m_nextCommit)) {
        FileWork work = std::move(found->second);
        m_done.erase(found);
        lock.unlock();
        int64_t lastMs = 0;
        const bool converted = commit(work, lastMs);
        lock.lock();
        m_lastMs = lastMs;
        if (converted) {
            ++m_numbers.sequenceNumber;
            ++m_numbers.randomPosition;
            m_numbers.randomNumber = RandomDraw(m_numbers.randomPosition);
        }
        ++m_nextCommit;
        m_progressed.notify_all();
    }
}

bool ParallelRun::commit(FileWork& work, int64_t& lastMs)
{
    ConversionJob& job = work.job;
    const RunNumbers numbers = m_numbers;
    const bool drawnAhead
        = job.sequenceNumber != numbers.sequenceNumber || job.randomPosition != numbers.randomPosition;
    job.sequenceNumber = numbers.sequenceNumber;
    job.randomPosition = numbers.randomPosition;
    job.randomNumber = numbers.randomNumber;
    if (m_numbersInPixels && work.encoded.bytes && drawnAhead)
        work.encoded = EncodeOneFile(job, m_settings);

    // Nothing is written while the run is paused; a stop lets the files in work finish.
    m_progress.gate.pass(m_progress.running);
    const Outcome outcome
        = WriteEncodedFile(job, m_settings, work.encoded, QDateTime::currentDateTime(), m_written);
    const int64_t now = m_clock.elapsed();
    m_record.inputPath = job.inputPath;
    m_record.inputRelativeFolder = job.inputRelativeFolder;
    m_record.sourceBpp = job.sourceBpp;
    m_record.finalWidth = job.finalWidth;
    m_record.finalHeight = job.finalHeight;
    m_record.outputPath = job.outputPath;
    const bool converted = outcome.converted();
    if (converted)
        m_written.insert(job.outputPath);
    // With one worker this is the file's own time; with several, the time between files
    // finishing, which keeps "time per file x files left" an honest estimate.
    lastMs = converted ? std::max<int64_t>(now - m_lastFinish, 1000) : 0;
    m_lastFinish = now;
    if (converted) {
        if (m_settings.advanced.fileTimestamp == 1)
            CopyModificationTime(job.inputPath, job.outputPath);
        else if (m_settings.advanced.fileTimestamp == 2)
            SetModificationTime(job.outputPath, m_settings.advanced.customTimestamp);
        m_record.sequenceNumber = job.sequenceNumber + 1;
        m_record.randomPosition = job.randomPosition;
        AdvanceRandomNumber(m_record);
    }
    if (converted) {
        const std::lock_guard progressLock(m_progress.progressMutex);
        ++m_progress.resultCount;
    }
    if (m_request.onFileDone)
        m_request.onFileDone({work.index, job.inputPath, job.outputPath, outcome, work.signature});
    return converted;
}

} // namespace

void ConvertInputs(const RunRequest& request, JobProgress& progress, ConversionJob& record)
{
    ParallelRun(request, progress, record).run();
}
