#include "gui/add_inputs.h"

#include "core/app_records.h"
#include "core/background_run.h"
#include "core/fill_template.h"
#include "core/format_registry.h"
#include "core/input_list.h"
#include "core/input_scan.h"
#include "core/path_parts.h"
#include "gui/main_window.h"
#include "gui/requesters.h"
#include "settings/language.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace {

// The import window: how often it reads the scan's progress and how long it shows the
// final state.
constexpr int kPollMs = 15;
constexpr int kLingerMs = 700;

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
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// A small window whose close requests (the close box, Escape) go to `onClose` instead.
class ImportDialog : public QDialog
{
public:
    ImportDialog(QWidget* owner, std::function<void()> onClose)
        : QDialog(owner)
        , m_onClose(std::move(onClose))
    { }

    void reject() override { m_onClose(); }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        m_onClose();
    }

private:
    std::function<void()> m_onClose;
};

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
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 2);
}

} // namespace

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
    for (const QString& extension : AcceptedInputExtensions()) {
        if (extension.isEmpty())
            continue;
        const QString pattern = AnyCasePattern(extension);
        all.append(pattern);
        const InputExtensionEntry* entry = AppRegistry().inputExtension(extension);
        const QString description = entry ? entry->description : extension.toUpper();
        qsizetype group = descriptions.indexOf(description);
        if (group < 0) {
            descriptions.append(description);
            groups.append(QStringList());
            group = descriptions.size() - 1;
        }
        groups[group].prepend(pattern);
    }
    QStringList filters;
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
        added = AddInputFile(file) || added;
        TakeOnePendingEvent();
    }
    ListFilePath().clear();
    postResize();
    return added;
}

bool MainWindow::addFolderWithRequester()
{
    QString start = BaseFolder();
    if (start.isEmpty() && !ListFilePath().isEmpty())
        start = FolderPart(ListFilePath());
    const QString answer = AppRequesters().folder(this, Dialog("Select Input Folder"), start);
    if (answer.isEmpty() || !QFileInfo(answer).isDir())
        return false;
    m_importTotal = 0;
    BaseFolder() = WithSlash(answer);
    importFolderWithProgress();
    return true;
}

void MainWindow::chooseOutputFolder()
{
    QString start = AppJob().outputFolder;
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
    BackgroundRun run(AppProgress());
    bool asking = false;
    bool stoppedByUser = false;
    bool ended = false;

    ImportDialog dialog(this, [&] {
        if (ended || asking)
            return;
        asking = true;
        run.pause();
        const bool stop = AppRequesters().askYesNo(&dialog, Msg("Warning"), Msg("Ask break import"));
        run.resume();
        asking = false;
        if (stop) {
            stoppedByUser = true;
            run.requestStop();
        }
    });
    dialog.setWindowTitle(Dialog("Import Progress"));
    dialog.setFixedSize(300, 40);
    dialog.setWindowModality(Qt::WindowModal);
    auto* bar = new QProgressBar(&dialog);
    bar->setGeometry(10, 10, 280, 20);
    bar->setTextVisible(false);
    bar->setRange(0, 1);
    bar->setValue(0);
    dialog.move(geometry().center() - dialog.rect().center());
    dialog.show();

    // A folder that cannot be listed has no entries; the bar then still has a range.
    const int entries = TopLevelEntries(BaseFolder());
    bar->setRange(0, std::max(entries, 1));
    run.start([] { FolderScanThread(AppProgress()); });

    QEventLoop loop;
    QTimer poll;
    int shown = 0;
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        if (asking)
            return;
        const ProgressSnapshot progress = run.snapshot();
        if (!progress.finished) {
            if (progress.processed > shown) {
                shown = progress.processed;
                bar->setValue(std::min(shown, bar->maximum()));
            }
            return;
        }
        poll.stop();
        ended = true;
        run.wait();
        // The rows the scan queued are shown before the window reports its count.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        m_importTotal += progress.resultCount;
        QString status = stoppedByUser ? Msg("Import is not complete")
                                       : FillTemplate(Msg("Import complete"), QString::number(m_importTotal));
        if (!progress.unreadable.isEmpty())
            status += QStringLiteral("  ") + FillTemplate(Msg("Unable to read"), progress.unreadable);
        setStatus(status);
        if (!stoppedByUser)
            bar->setValue(bar->maximum());
        QTimer::singleShot(kLingerMs, &loop, &QEventLoop::quit);
    });
    poll.start(kPollMs);
    loop.exec();

    run.wait();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    dialog.hide();
    activateWindow();
}

void MainWindow::handleDroppedPaths(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    m_importTotal = 0;
    for (const QString& path : paths) {
        if (QFileInfo(path).isDir()) {
            BaseFolder() = WithSlash(path);
            importFolderWithProgress();
        }
        AddInputFile(path);
        TakeOnePendingEvent();
    }
}
