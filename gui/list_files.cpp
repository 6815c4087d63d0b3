/*
 * Implements the main window's Export and Import commands for list files. Each asks for a file
 * through AppRequesters and stores it as ListFilePath, so the next requester starts in its folder.
 * The work then runs on a thread behind RunBackgroundWindow, whose end callback writes the outcome
 * to the status line.
 */
#include "core/app_records.h"
#include "core/fill_template.h"
#include "core/input_list.h"
#include "core/input_scan.h"
#include "gui/list_export.h"
#include "core/path_parts.h"
#include "gui/add_inputs.h"
#include "gui/background_window.h"
#include "gui/main_window.h"
#include "gui/requesters.h"
#include "settings/language.h"

#include <QFileInfo>
#include <QTreeWidget>
#include <algorithm>
#include <limits>

namespace {

// "Text Files (*.txt *.lst)" and "All Files (*)", the patterns in any letter case.
QStringList ListFileFilters()
{
    return {Text("Dialog", "Text Files") + QStringLiteral(" (") + AnyCasePattern(QStringLiteral("txt")) + u' '
            + AnyCasePattern(QStringLiteral("lst")) + u')',
        Text("Dialog", "All Files") + QStringLiteral(" (*)")};
}

// Where the list requesters start: the folder of the last list file, "list.txt".
QString ListFileStart()
{
    return FolderPart(ListFilePath()) + QStringLiteral("list.txt");
}

} // namespace

bool MainWindow::exportList()
{
    QStringList rows;
    for (int i = 0; i < m_fileList->topLevelItemCount(); ++i)
        rows.append(m_fileList->topLevelItem(i)->text(0));
    if (rows.isEmpty()) {
        showWarning(Text("Msg", "Empty input files"));
        return false;
    }
    QString target = AppRequesters().saveFile(
        this, Text("Dialog", "Export Input Files"), ListFileStart(), ListFileFilters());
    if (target.isEmpty())
        return false;
    // A name without an extension gets ".txt": "/tmp/list" becomes "/tmp/list.txt", while
    // "/tmp/list.lst" is kept as it is.
    if (ExtensionOf(FileNamePart(target)).isEmpty())
        target += QStringLiteral(".txt");
    // Only a file with content prompts; a file whose size is 0 or less is overwritten without
    // asking.
    if (FileSize(target) > 0
        && !AppRequesters().askYesNo(this, Text("Msg", "Warning"), Text("Msg", "Ask overwrite file")))
        return false;

    ListFilePath() = target;
    // The thread gets its own copy of the rows: it never reads the list control.
    ListExportOutcome outcome;
    // Reads outcome by reference when it is called, so it shows the problem the thread left
    // behind.
    const auto failure = [&] {
        return FillTemplate(
            Text("Msg", "Unable to write list file"), target + QStringLiteral(" (") + outcome.problem + u')');
    };
    // outcome is captured by reference; the thread fills it, and the end callback and the check
    // after this call read it.
    const BackgroundWindowEnd end = RunBackgroundWindow(this,
        {Text("Dialog", "Export Progress"), Text("Msg", "Ask break export")}, int(rows.size()), AppProgress(),
        [&outcome, rows, target] { outcome = ExportThread(rows, target, AppProgress()); },
        [&](const BackgroundWindowEnd& finished) {
            if (!outcome.written)
                setStatus(failure());
            else if (finished.stopped)
                setStatus(Text("Msg", "Export is not complete"));
            else
                setStatus(FillTemplate(Text("Msg", "Export complete"), QString::number(outcome.saved)));
        });
    // A failed write is shown in a warning box as well, with the same text as the status line.
    if (!outcome.written)
        showWarning(failure());
    return true;
}

bool MainWindow::importList()
{
    const QString answer = AppRequesters().openFile(
        this, Text("Dialog", "Import Input Files"), ListFileStart(), ListFileFilters());
    // A cancelled requester or an empty file ends here, before ListFilePath changes.
    if (answer.isEmpty() || FileSize(answer) == 0)
        return false;

    ListFilePath() = answer;
    // The bar counts lines: a last line without a line feed is one more.
    const int64_t lines = CountLineFeeds(answer) + 1;
    // Clamped because the progress window takes an int: a file with 5 line feeds gives a maximum
    // of 6.
    const int maximum = int(std::min<int64_t>(lines, std::numeric_limits<int>::max()));
    RunBackgroundWindow(this, {Text("Dialog", "Import Progress"), Text("Msg", "Ask break import")}, maximum,
        AppProgress(), [] { ListFileThread(AppProgress()); },
        [&](const BackgroundWindowEnd& end) {
            const QString unreadable = end.progress.unreadable;
            // When the list file itself could not be read, only that is reported; any other
            // unreadable path is appended to the import result after two blanks.
            if (unreadable == answer) {
                setStatus(FillTemplate(Text("Msg", "Unable to read"), unreadable));
                return;
            }
            QString status = end.stopped
                ? Text("Msg", "Import is not complete")
                : FillTemplate(Text("Msg", "Import complete"), QString::number(end.progress.resultCount));
            if (!unreadable.isEmpty())
                status += QStringLiteral("  ") + FillTemplate(Text("Msg", "Unable to read"), unreadable);
            setStatus(status);
        });
    return true;
}
