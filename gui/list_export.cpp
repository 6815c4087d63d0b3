/*
 * Writes the input list on a worker thread through AtomicFileWriter and reports progress in the
 * shared JobProgress block under its mutex. Also counts line feeds, so that a progress bar can be
 * sized before a list is read.
 */
#include "gui/list_export.h"

#include "core/job_progress.h"
#include "engine/atomic_write.h"

#include <QFile>
#include <algorithm>

namespace {

constexpr qint64 kCountBlock = 64 * 1024;

void PublishRow(JobProgress& progress, int32_t row)
{
    // Taken because the progress window reads processed from another thread.
    const std::lock_guard lock(progress.progressMutex);
    progress.processed = row;
}

} // namespace

ListExportOutcome ExportThread(const QStringList& rows, const QString& path, JobProgress& progress)
{
    ListExportOutcome outcome;
    AtomicFileWriter file(path);
    bool ok = file.write(QByteArray("\xEF\xBB\xBF", 3));
    int32_t saved = 0;
    for (qsizetype i = 0; ok && i < rows.size(); ++i) {
        if (!progress.gate.pass(progress.running))
            break;
        // Published before the row is checked, so rows that are passed over still advance the bar;
        // row numbers start at 1.
        PublishRow(progress, int32_t(i + 1));
        const QString& row = rows[i];
        if (row.contains(u'\r') || row.contains(u'\n'))
            continue;
        ok = file.write(row.toUtf8() + "\r\n");
        if (ok)
            ++saved;
    }
    // A failed write ends the loop with ok false, and the short-circuit then skips commit; the
    // problem text comes from the writer's error.
    if (!ok || !file.commit()) {
        outcome.problem = QString::fromStdString(file.error().message());
        return outcome;
    }
    outcome.written = true;
    outcome.saved = saved;
    const std::lock_guard lock(progress.progressMutex);
    progress.resultCount += saved;
    return outcome;
}

int64_t CountLineFeeds(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QByteArray block(kCountBlock, Qt::Uninitialized);
    int64_t count = 0;
    for (;;) {
        const qint64 got = file.read(block.data(), kCountBlock);
        if (got <= 0)
            break;
        count += std::count(block.constData(), block.constData() + got, '\n');
    }
    return count;
}
