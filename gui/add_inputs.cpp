/*
 * Adds inputs to the main window's list from the file requester, the folder requester and dropped
 * paths, and builds the requester's filter list. Files go one by one through AddInputFile, with a
 * short repaint between them. A folder becomes the shared base folder with a trailing slash and is
 * scanned on a background thread by importFolderWithProgress, whose end handler adds each scan's
 * result count to m_importTotal. Callers reset m_importTotal before a batch, so a drop of several
 * folders reports one running total.
 */
#include "gui/add_inputs.h"

#include "core/app_records.h"
#include "core/fill_template.h"
#include "core/format_registry.h"
#include "core/input_list.h"
#include "core/input_scan.h"
#include "core/path_parts.h"
#include "gui/background_window.h"
#include "gui/main_window.h"
#include "gui/requesters.h"
#include "settings/language.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <algorithm>

namespace {

QString Dialog(const char* key)
{
    return Text(QStringLiteral("Dialog"), QString::fromLatin1(key));
}

QString Msg(const char* key)
{
    return Text(QStringLiteral("Msg"), QString::fromLatin1(key));
}

QString WithSlash(const QString& folder)
{
    // Appends the slash only when it is missing: "C:/in" becomes "C:/in/", and "C:/in/" stays as
    // it is.
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// The entries of a folder's top level, as the scan walks them; 0 when it cannot be listed.
int TopLevelEntries(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.isReadable())
        return 0;
    return int(
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted)
            .size());
}

// Lets the window repaint between additions of a long selection; the user's clicks and
// keys wait, so that nothing else is started meanwhile.
void TakeOnePendingEvent()
{
    // Handles queued non-input events for at most 2 ms per call.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 2);
}

} // namespace

// Each letter becomes a bracket of its lower and upper case; characters whose two cases are equal,
// such as digits, stay as they are. For example, "jpg" gives "*.[jJ][pP][gG]".
QString AnyCasePattern(const QString& extension)
{
    QString pattern = QStringLiteral("*.");
    for (const QChar c : extension) {
        const QChar lower = c.toLower();
        const QChar upper = c.toUpper();
        if (lower == upper)
            pattern += c;
        else
            pattern += u'[' + lower + upper + u']';
    }
    return pattern;
}

QStringList InputFileFilters()
{
    QStringList all;
    QStringList descriptions;
    QList<QStringList> groups;
    // Empty extensions are skipped. An extension without a registry entry is grouped under its own
    // upper-cased text.
    for (const QString& extension : AcceptedInputExtensions()) {
        if (extension.isEmpty())
            continue;
        const QString pattern = AnyCasePattern(extension);
        all.append(pattern);
        const InputExtensionEntry* entry = AppRegistry().inputExtension(extension);
        const QString description = entry ? entry->description : extension.toUpper();
        // Extensions that share a description share one filter entry. Because prepend puts later
        // patterns first, extensions x and then y under one description give "(*.y *.x)".
        qsizetype group = descriptions.indexOf(description);
        if (group < 0) {
            descriptions.append(description);
            groups.append(QStringList());
            group = descriptions.size() - 1;
        }
        groups[group].prepend(pattern);
    }
    QStringList filters;
    // The entries come in this order: all supported patterns, then one entry per description in
    // first-seen order, then All Files.
    filters.append(Dialog("All Supported Files") + QStringLiteral(" (") + all.join(u' ') + u')');
    for (qsizetype i = 0; i < descriptions.size(); ++i)
        filters.append(descriptions[i] + QStringLiteral(" (") + groups[i].join(u' ') + u')');
    filters.append(Dialog("All Files") + QStringLiteral(" (*)"));
    return filters;
}

bool MainWindow::addFilesWithRequester()
{
    const QStringList files
        = AppRequesters().openFiles(this, Dialog("Select Input Files"), ListFilePath(), InputFileFilters());
    bool added = false;
    for (const QString& file : files) {
        // AddInputFile stands before `||`, so every file is tried even after one has been added;
        // the result says whether any was added.
        added = AddInputFile(file) || added;
        TakeOnePendingEvent();
    }
    // ListFilePath serves as the requester's starting place and is emptied afterwards.
    ListFilePath().clear();
    postResize();
    return added;
}

bool MainWindow::addFolderWithRequester()
{
    QString start = BaseFolder();
    // The start falls back to the list file's folder only when no base folder is set.
    if (start.isEmpty() && !ListFilePath().isEmpty())
        start = FolderPart(ListFilePath());
    const QString answer = AppRequesters().folder(this, Dialog("Select Input Folder"), start);
    // A cancelled requester returns empty text. An answer that is not an existing folder is also
    // refused, and the function returns false without touching the base folder.
    if (answer.isEmpty() || !QFileInfo(answer).isDir())
        return false;
    // The running total is reset, so the status reports only this folder's count.
    m_importTotal = 0;
    BaseFolder() = WithSlash(answer);
    importFolderWithProgress();
    return true;
}

void MainWindow::chooseOutputFolder()
{
    QString start = AppJob().outputFolder;
    // Text in the folder box takes precedence over the job's stored output folder as the starting
    // place.
    if (!m_folderBox->currentText().isEmpty())
        start = FolderPart(m_folderBox->currentText());
    const QString answer = AppRequesters().folder(this, Dialog("Select Output Folder"), start);
    if (!answer.isEmpty() && QFileInfo(answer).isDir()) {
        rememberOutputFolder(answer);
        AppJob().outputFolder = WithSlash(answer);
        fillFolderBox();
    }
    postResize();
}

void MainWindow::importFolderWithProgress()
{
    // A folder that cannot be listed has no entries.
    const int entries = TopLevelEntries(BaseFolder());
    // The bar's maximum is the top-level entry count, and the scan reports through the shared
    // AppProgress block. The end handler adds the result count to m_importTotal and sets the
    // status: "not complete" when stopped, otherwise the template filled with the total, plus the
    // unreadable paths when there are any.
    RunBackgroundWindow(this, {Dialog("Import Progress"), Msg("Ask break import")}, entries, AppProgress(),
        [] { FolderScanThread(AppProgress()); },
        [this](const BackgroundWindowEnd& end) {
            m_importTotal += end.progress.resultCount;
            QString status = end.stopped ? Msg("Import is not complete")
                                         : FillTemplate(Msg("Import complete"), QString::number(m_importTotal));
            if (!end.progress.unreadable.isEmpty())
                status += QStringLiteral("  ") + FillTemplate(Msg("Unable to read"), end.progress.unreadable);
            setStatus(status);
        });
}

void MainWindow::handleDroppedPaths(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    m_importTotal = 0;
    for (const QString& path : paths) {
        // A folder sets the base folder and runs a full scan with its own progress window before
        // the path itself goes to AddInputFile, like any other path.
        if (QFileInfo(path).isDir()) {
            BaseFolder() = WithSlash(path);
            importFolderWithProgress();
        }
        AddInputFile(path);
        TakeOnePendingEvent();
    }
}
