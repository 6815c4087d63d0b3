#include "engine/conversion_worker.h"

#include "core/conversion_job.h"
#include "core/format_registry.h"
#include "core/input_list.h"
#include "core/job_progress.h"
#include "core/print_line.h"
#include "core/settings.h"
#include "engine/file_dates.h"
#include "engine/pipeline.h"
#include "engine/signatures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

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

} // namespace

void ConversionWorker()
{
    ConversionJob& job = AppJob();
    const Settings& settings = AppSettings();
    JobProgress& progress = AppProgress();
    const bool debug = job.consoleRun && job.modeTag == u"DEBUG";

    int32_t started = 0;
    int32_t converted = 0;
    int64_t lastMs = 0;
    for (const InputEntry& entry : AppInputList().entries()) {
        if (!progress.running)
            break;
        ++started;
        job.inputPath = entry.path;
        job.inputRelativeFolder = entry.relativeFolder;
        job.inputFamily = FamilyOf(entry.path);
        {
            const std::lock_guard lock(progress.progressMutex);
            progress.processed = started;
            progress.currentName = job.inputPath;
            progress.lastFileMs = lastMs;
        }
        if (settings.advanced.keepSubfolders)
            CreateSubfolders(job.outputFolder, job.inputRelativeFolder);
        if (debug) {
            PrintLine(QStringLiteral("Processing: ") + job.inputPath);
            PrintLine(QStringLiteral("File Format: ") + IdentifyBySignature(job.inputPath));
        }

        QElapsedTimer clock;
        clock.start();
        if (!ConvertOneFile(job, settings)) {
            if (debug)
                PrintLine(QStringLiteral("[ERROR] Unable to convert the file!"));
            lastMs = 0;
            continue;
        }
        if (debug)
            PrintLine(QStringLiteral("[OK] Saving As: ") + job.outputPath);
        lastMs = std::max<int64_t>(clock.elapsed(), 1000);
        AdvanceRandomNumber(job);
        ++job.sequenceNumber;
        if (settings.advanced.fileTimestamp == 1)
            CopyModificationTime(job.inputPath, job.outputPath);
        else if (settings.advanced.fileTimestamp == 2)
            SetModificationTime(job.outputPath, settings.advanced.customTimestamp);
        ++converted;
    }
    const std::lock_guard lock(progress.progressMutex);
    progress.resultCount = converted;
}
