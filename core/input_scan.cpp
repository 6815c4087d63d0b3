#include "core/input_scan.h"

#include "core/app_records.h"
#include "core/conversion_job.h"
#include "core/format_registry.h"
#include "core/input_list.h"
#include "core/job_progress.h"
#include "core/path_parts.h"
#include "core/text_trim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

// A list file line longer than this names no file; the rest of it is skipped.
constexpr qint64 kMaxListLine = 64 * 1024;

// Folder entries in the order users expect of a listing, whatever order the file system
// keeps them in: by name without regard to letter case, code point by code point; names
// that differ only in case by their bytes.
void SortAsListed(QStringList& names)
{
    struct Key
    {
        QList<uint> folded;
        QByteArray bytes;
        QString name;
    };
    std::vector<Key> keys;
    keys.reserve(std::size_t(names.size()));
    for (QString& name : names)
        keys.push_back({name.toCaseFolded().toUcs4(), QFile::encodeName(name), std::move(name)});
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.folded != b.folded)
            return std::lexicographical_compare(
                a.folded.begin(), a.folded.end(), b.folded.begin(), b.folded.end());
        return a.bytes < b.bytes;
    });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(keys[std::size_t(i)].name);
}

// The entries of a folder, sorted as listed; no value when the folder cannot be listed.
std::optional<QStringList> FolderEntries(const QString& folder)
{
    QDir dir(folder);
    if (!dir.isReadable())
        return std::nullopt;
    QStringList names = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    SortAsListed(names);
    return names;
}

// Walks one folder, depth first, to its end: a stop takes effect only between the entries
// of the scan's own top level. With a progress block, the walk parks at the pause gate
// before each entry and notes a folder it cannot list.
int WalkFolder(const QString& folder, JobProgress* progress);

// A directory entry is walked, anything else offered to the list; returns the
// number of files added. Directory links are not followed.
int HandleEntry(const QString& folder, const QString& name, JobProgress* progress)
{
    const QString path = folder + name;
    const QFileInfo info(path);
    if (info.isDir()) {
        if (info.isSymLink())
            return 0;
        return WalkFolder(name.endsWith(u'/') ? path : path + u'/', progress);
    }
    return AddInputFile(path) ? 1 : 0;
}

int WalkFolder(const QString& folder, JobProgress* progress)
{
    const std::optional<QStringList> names = FolderEntries(folder);
    if (!names) {
        if (progress)
            progress->noteUnreadable(folder);
        return 0;
    }
    int count = 0;
    for (const QString& name : *names) {
        if (progress)
            progress->gate.pass(progress->running);
        count += HandleEntry(folder, name, progress);
    }
    return count;
}

void PublishProcessed(JobProgress& progress, int processed);

// One line of a list file, or one input path of the command line: a file is offered to the
// list, a folder walked, an empty line or a path that names nothing passed over. `lines`
// counts the usable ones. Returns the number of files added.
int AddInputLine(const QString& line, JobProgress& progress, int& lines)
{
    if (line.isEmpty())
        return 0;
    const QFileInfo info(line);
    if (!info.exists())
        return 0;
    PublishProcessed(progress, ++lines);
    if (info.isDir())
        return WalkFolder(line.endsWith(u'/') ? line : line + u'/', &progress);
    return AddInputFile(line) ? 1 : 0;
}

// Takes the lines of a list file in order (see AddInputLine), parking at the pause gate
// before each and ending early when the run is stopped; notes a file it cannot open.
// Returns the number of files added.
int ReadListFile(const QString& listFile, JobProgress& progress, int& lines)
{
    int total = 0;
    QFile file(listFile);
    if (!file.open(QIODevice::ReadOnly)) {
        progress.noteUnreadable(listFile);
        return 0;
    }
    if (file.peek(3) == QByteArray("\xEF\xBB\xBF", 3))
        file.skip(3);
    while (progress.gate.pass(progress.running) && !file.atEnd()) {
        QByteArray bytes = file.readLine(kMaxListLine);
        if (bytes.size() >= kMaxListLine - 1 && !bytes.endsWith('\n')) {
            // An over-long line: skip the rest of it.
            while (!file.atEnd() && !file.readLine(kMaxListLine).endsWith('\n')) { }
            continue;
        }
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        total += AddInputLine(TrimChars(QString::fromUtf8(bytes), u" ").toString(), progress, lines);
    }
    return total;
}

void AddToResult(JobProgress& progress, int total)
{
    const std::lock_guard lock(progress.progressMutex);
    progress.resultCount += total;
}

void PublishProcessed(JobProgress& progress, int processed)
{
    const std::lock_guard lock(progress.progressMutex);
    progress.processed = processed;
}

} // namespace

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
    const QString folder = FolderPart(path);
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
    if (!AppJob().consoleRun && Records().hooks.inputAdded)
        Records().hooks.inputAdded(path);
    return true;
}

void SetInputAddedHook(std::function<void(const QString&)> hook)
{
    Records().hooks.inputAdded = std::move(hook);
}

int ScanFolderTree(const QString& folder)
{
    return WalkFolder(folder, nullptr);
}

void FolderScanThread(JobProgress& progress)
{
    const QString folder = BaseFolder();
    const std::optional<QStringList> names = FolderEntries(folder);
    if (!names)
        progress.noteUnreadable(folder);
    int entries = 0;
    int total = 0;
    for (const QString& name : names.value_or(QStringList())) {
        if (!progress.gate.pass(progress.running))
            break;
        PublishProcessed(progress, ++entries);
        total += HandleEntry(folder, name, &progress);
    }
    AddToResult(progress, total);
}

void InputPathsThread(const QStringList& paths, JobProgress& progress)
{
    int lines = 0;
    int total = 0;
    for (const QString& path : paths) {
        if (!progress.gate.pass(progress.running))
            break;
        const QString extension = ExtensionOf(path).toLower();
        if ((extension == u"txt" || extension == u"lst") && QFileInfo(path).isFile())
            total += ReadListFile(path, progress, lines);
        else
            total += AddInputLine(path, progress, lines);
    }
    AddToResult(progress, total);
}

void ListFileThread(JobProgress& progress)
{
    int lines = 0;
    AddToResult(progress, ReadListFile(ListFilePath(), progress, lines));
}
