#include "core/input_scan.h"

#include "core/conversion_job.h"
#include "core/format_registry.h"
#include "core/input_list.h"
#include "core/job_progress.h"
#include "core/text_trim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A list file line longer than this names no file; the rest of it is skipped.
constexpr qint64 kMaxListLine = 64 * 1024;

std::function<void(const QString&)>& InputAddedHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// The extension of the last path component, or "" when it has none.
QString ExtensionOf(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > slash ? path.mid(dot + 1) : QString();
}

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
}

// A directory entry is walked, anything else offered to the list; returns the
// number of files added. Directory links are not followed.
int HandleEntry(const QString& folder, const QString& name)
{
    const QString path = folder + name;
    const QFileInfo info(path);
    if (info.isDir()) {
        if (info.isSymLink())
            return 0;
        return ScanFolderTree(name.endsWith(u'/') ? path : path + u'/');
    }
    return AddInputFile(path) ? 1 : 0;
}

void AddToResult(int total)
{
    JobProgress& progress = AppProgress();
    const std::lock_guard lock(progress.progressMutex);
    progress.resultCount += total;
}

void PublishProcessed(int processed)
{
    JobProgress& progress = AppProgress();
    const std::lock_guard lock(progress.progressMutex);
    progress.processed = processed;
}

} // namespace

JobProgress& AppProgress()
{
    static JobProgress progress;
    return progress;
}

int64_t FileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

bool IsAcceptedExtension(const QString& extension)
{
    return AcceptedInputExtensions().contains(extension, Qt::CaseSensitive);
}

QString RelativeFolder(const QString& path, const QString& base)
{
    if (path.isEmpty() || base.isEmpty())
        return {};
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QString folder = path.left(slash + 1);
    // Only the leading base is taken off. A Windows base begins with its drive, so it
    // could only ever stand first; a Linux base such as "/photos/" also stands inside
    // "/photos/2020/photos/", and taking that off too would misplace the file.
    if (!folder.startsWith(base))
        return {};
    return folder.mid(base.size());
}

bool AddInputFile(const QString& path)
{
    if (FileSize(path) == 0)
        return false;
    if (!IsAcceptedExtension(ExtensionOf(path).toLower()))
        return false;
    if (!AppInputList().add({path, RelativeFolder(path, BaseFolder())}))
        return false;
    if (!AppJob().consoleRun && InputAddedHook())
        InputAddedHook()(path);
    return true;
}

void SetInputAddedHook(std::function<void(const QString&)> hook)
{
    InputAddedHook() = std::move(hook);
}

int ScanFolderTree(const QString& folder)
{
    int count = 0;
    for (const QString& name : FolderEntries(folder))
        count += HandleEntry(folder, name);
    return count;
}

void FolderScanThread()
{
    const QString folder = BaseFolder();
    int entries = 0;
    int total = 0;
    for (const QString& name : FolderEntries(folder)) {
        if (!AppProgress().running)
            break;
        PublishProcessed(++entries);
        total += HandleEntry(folder, name);
    }
    AddToResult(total);
}

void ListFileThread()
{
    int lines = 0;
    int total = 0;
    QFile file(ListFilePath());
    if (file.open(QIODevice::ReadOnly)) {
        if (file.peek(3) == QByteArray("\xEF\xBB\xBF", 3))
            file.skip(3);
        while (AppProgress().running && !file.atEnd()) {
            QByteArray bytes = file.readLine(kMaxListLine);
            if (bytes.size() >= kMaxListLine - 1 && !bytes.endsWith('\n')) {
                // An over-long line: skip the rest of it.
                while (!file.atEnd() && !file.readLine(kMaxListLine).endsWith('\n')) { }
                continue;
            }
            while (bytes.endsWith('\n') || bytes.endsWith('\r'))
                bytes.chop(1);
            const QString line = TrimChars(QString::fromUtf8(bytes), u" ").toString();
            if (line.isEmpty())
                continue;
            const QFileInfo info(line);
            if (!info.exists())
                continue;
            PublishProcessed(++lines);
            if (info.isDir())
                total += ScanFolderTree(line.endsWith(u'/') ? line : line + u'/');
            else
                total += AddInputFile(line) ? 1 : 0;
        }
    }
    AddToResult(total);
}
