#include "engine/conversion_worker.h"

#include "core/conversion_job.h"
#include "core/format_registry.h"
#include "core/input_list.h"
#include "core/job_progress.h"
#include "core/print_line.h"
#include "core/random_draws.h"
#include "core/settings.h"
#include "engine/file_dates.h"
#include "engine/pipeline.h"
#include "engine/signatures.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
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

QString FamilyOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash)
        return {};
    const InputExtensionEntry* entry = AppRegistry().inputExtension(path.mid(dot + 1).toLower());
    return entry ? entry->family : QString();
}

// How many files are in work at once: PIXWRIGHT_JOBS when it holds a positive number,
// else one per core; never more than there are files.
int WorkerCount(qsizetype files)
{
    bool ok = false;
    int count = qEnvironmentVariable("PIXWRIGHT_JOBS").trimmed().toInt(&ok);
    if (!ok || count < 1)
        count = int(std::max(1u, std::thread::hardware_concurrency()));
    return int(std::max<qsizetype>(1, std::min<qsizetype>(count, files)));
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

// One file taken from the list, and what the pipeline made of it.
struct FileWork
{
    qsizetype index = 0;
    ConversionJob job; // the run's fields with this file's path and the numbers it was drawn with
    EncodedFile encoded;
    QString signature; // for the debug report
};

// Runs the files of the input list on several workers at once and commits the
// results in list order, so that names, numbers, dates, debug lines and counts are
// those of a run that converts one file after the other:
//
//   workers:  take file i -> load, steps, depth, encode in memory -> hand in result i
//   commit:   results in list order -> numbers, name, write, date, debug lines
//
// A worker draws a text watermark with the numbers the file gets when every file
// before it converts; when one of them failed instead and the watermark shows a
// number, the file is drawn again at its commit with the numbers it really gets.
class ParallelRun
{
public:
    ParallelRun(ConversionJob& job, const Settings& settings, JobProgress& progress)
        : m_job(job)
        , m_settings(settings)
        , m_progress(progress)
        , m_entries(AppInputList().entries())
        , m_debug(job.consoleRun && job.modeTag == u"DEBUG")
        , m_numbersInPixels(WatermarkUsesNumbers(settings))
    { }

    void run();

private:
    void workLoop(int decoderThreads);
    // Takes the next file (m_lock held): its own job record with the numbers it gets
    // when every file before it converts.
    FileWork take();
    void encode(FileWork& work) const;
    // Commits every result that is next in list order (m_lock held).
    void commitReady();
    void commit(FileWork& work);
    void publish(qsizetype processed, const QString& name);

    ConversionJob& m_job;
    const Settings& m_settings;
    JobProgress& m_progress;
    const std::vector<InputEntry>& m_entries;
    const bool m_debug;
    const bool m_numbersInPixels;

    std::mutex m_lock;
    std::condition_variable m_progressed;
    qsizetype m_window = 1; // how far taking may run ahead of committing
    qsizetype m_next = 0;
    qsizetype m_nextCommit = 0;
    std::map<qsizetype, FileWork> m_done;
    int32_t m_converted = 0;
    int64_t m_lastMs = 0;
    QElapsedTimer m_clock;
    int64_t m_lastFinish = 0;
};

void ParallelRun::run()
{
    const int workers = WorkerCount(qsizetype(m_entries.size()));
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    // Besides the files in work, at most one per worker waits for its turn to be written.
    m_window = 2 * qsizetype(workers);
    m_clock.start();

    std::vector<std::thread> helpers;
    const int decoderThreads = workers > 1 ? std::max(1, cores / workers) : 0;
    for (int i = 1; i < workers; ++i)
        helpers.emplace_back([this, decoderThreads] { workLoop(decoderThreads); });
    workLoop(decoderThreads);
    for (std::thread& helper : helpers)
        helper.join();

    // The record keeps the numbers for the next run, and the last file begun.
    const std::lock_guard lock(m_progress.progressMutex);
    m_progress.resultCount = m_converted;
}

void ParallelRun::workLoop(int decoderThreads)
{
    if (decoderThreads > 0)
        LimitDecoderThreads(decoderThreads);
    std::unique_lock lock(m_lock);
    for (;;) {
        m_progressed.wait(lock, [this] { return m_next - m_nextCommit < m_window || !m_progress.running; });
        if (!m_progress.running || m_next >= qsizetype(m_entries.size()))
            break;
        FileWork work = take();
        lock.unlock();
        encode(work);
        lock.lock();
        const qsizetype index = work.index;
        m_done.emplace(index, std::move(work));
        commitReady();
        m_progressed.notify_all();
    }
}

FileWork ParallelRun::take()
{
    const qsizetype index = m_next++;
    const InputEntry& entry = m_entries[size_t(index)];
    FileWork work;
    work.index = index;
    work.job = m_job;
    work.job.inputPath = entry.path;
    work.job.inputRelativeFolder = entry.relativeFolder;
    work.job.inputFamily = FamilyOf(entry.path);
    const qsizetype ahead = index - m_nextCommit;
    work.job.sequenceNumber = m_job.sequenceNumber + int32_t(ahead);
    work.job.randomPosition = m_job.randomPosition + uint64_t(ahead);
    work.job.randomNumber = RandomDraw(work.job.randomPosition);
    publish(index + 1, entry.path);
    return work;
}

void ParallelRun::encode(FileWork& work) const
{
    if (m_settings.advanced.keepSubfolders)
        CreateSubfolders(work.job.outputFolder, work.job.inputRelativeFolder);
    if (m_debug)
        work.signature = IdentifyBySignature(work.job.inputPath);
    work.encoded = EncodeOneFile(work.job, m_settings);
}

void ParallelRun::commitReady()
{
    for (auto found = m_done.find(m_nextCommit); found != m_done.end(); found = m_done.find(m_nextCommit)) {
        FileWork work = std::move(found->second);
        m_done.erase(found);
        commit(work);
        ++m_nextCommit;
    }
}

void ParallelRun::commit(FileWork& work)
{
    ConversionJob& job = work.job;
    if (m_debug) {
        PrintLine(QStringLiteral("Processing: ") + job.inputPath);
        PrintLine(QStringLiteral("File Format: ") + work.signature);
    }
    if (m_numbersInPixels && work.encoded.bytes
        && (job.sequenceNumber != m_job.sequenceNumber || job.randomPosition != m_job.randomPosition)) {
        job.sequenceNumber = m_job.sequenceNumber;
        job.randomPosition = m_job.randomPosition;
        job.randomNumber = m_job.randomNumber;
        work.encoded = EncodeOneFile(job, m_settings);
    }
    job.sequenceNumber = m_job.sequenceNumber;
    job.randomPosition = m_job.randomPosition;
    job.randomNumber = m_job.randomNumber;

    const bool ok = WriteEncodedFile(job, m_settings, work.encoded, QDateTime::currentDateTime());
    const int64_t now = m_clock.elapsed();
    m_job.inputPath = job.inputPath;
    m_job.inputRelativeFolder = job.inputRelativeFolder;
    m_job.inputFamily = job.inputFamily;
    m_job.sourceBpp = job.sourceBpp;
    m_job.finalWidth = job.finalWidth;
    m_job.finalHeight = job.finalHeight;
    m_job.outputPath = job.outputPath;
    m_job.tempPath = job.tempPath;
    if (!ok) {
        if (m_debug)
            PrintLine(QStringLiteral("[ERROR] Unable to convert the file!"));
        m_lastMs = 0;
        m_lastFinish = now;
        return;
    }
    if (m_debug)
        PrintLine(QStringLiteral("[OK] Saving As: ") + job.outputPath);
    // With one worker this is the file's own time; with several, the time between
    // files finishing, which keeps "time per file x files left" an honest estimate.
    m_lastMs = std::max<int64_t>(now - m_lastFinish, 1000);
    m_lastFinish = now;
    AdvanceRandomNumber(m_job);
    ++m_job.sequenceNumber;
    if (m_settings.advanced.fileTimestamp == 1)
        CopyModificationTime(job.inputPath, job.outputPath);
    else if (m_settings.advanced.fileTimestamp == 2)
        SetModificationTime(job.outputPath, m_settings.advanced.customTimestamp);
    ++m_converted;
}

void ParallelRun::publish(qsizetype processed, const QString& name)
{
    const std::lock_guard lock(m_progress.progressMutex);
    m_progress.processed = int32_t(processed);
    m_progress.currentName = name;
    m_progress.lastFileMs = m_lastMs;
}

} // namespace

void ConversionWorker()
{
    ParallelRun(AppJob(), AppSettings(), AppProgress()).run();
}
