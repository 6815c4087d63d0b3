/*
 * Maps command numbers from the command table to MainWindow actions and implements the
 * list-editing commands. runCommand is a plain switch: the copy, delete and select-all commands
 * act only when the file list is the window's focus widget, and unknown numbers do nothing. The
 * row helpers keep the tree widget and the shared input list in step: deleting takes each row out
 * of both, and copying reads the selected rows from top to bottom.
 */
#include "core/app_records.h"
#include "core/conversion_job.h"
#include "core/input_list.h"
#include "core/product.h"
#include "core/vendor.h"
#include "gui/about_box.h"
#include "gui/command_table.h"
#include "gui/main_window.h"
#include "gui/preferences_window.h"
#include "gui/requesters.h"
#include "gui/update_check.h"
#include "settings/language.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QTreeWidget>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

void MainWindow::runCommand(int command)
{
    switch (command) {
    case kNew:
        newSession();
        break;
    case kExit:
        close();
        break;
    case kAddFiles:
        addFilesWithRequester();
        break;
    case kAddFolder:
        addFolderWithRequester();
        break;
    case kChooseOutputFolder:
        chooseOutputFolder();
        break;
    case kCopy:
        if (fileListHasFocus())
            copySelectedRows();
        break;
    case kDelete:
        if (fileListHasFocus())
            deleteSelectedRows();
        break;
    case kSelectAll:
        if (fileListHasFocus())
            selectAllRows();
        break;
    case kImportList:
        importList();
        break;
    case kExportList:
        exportList();
        break;
    case kConvert:
        startConversion();
        break;
    case kManual:
        openAddress(QString::fromUtf8(vendor::kManualAddress));
        break;
    case kSendFeedback: {
        // The subject, the product title plus " Feedback", is added as a URL query item, so QUrl
        // encodes it within the mailto link.
        QUrl mail(QStringLiteral("mailto:") + QString::fromUtf8(vendor::kSupportMail));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("subject"), ProductTitle() + QStringLiteral(" Feedback"));
        mail.setQuery(query);
        AppRequesters().openWithShell(mail);
        break;
    }
    case kVisitHomepage:
        openAddress(QString::fromUtf8(vendor::kHomepageAddress));
        break;
    case kFormatOptions:
        ShowPreferencesWindow(*this, PreferencesWindow::kOutputPage);
        break;
    case kPreferences:
        ShowPreferencesWindow(*this, 0);
        break;
    case kCheckForUpdates:
        CheckForUpdate(this);
        break;
    case kAbout:
        ShowAboutBox(this);
        break;
    default:
        break;
    }
}

void MainWindow::newSession()
{
    fillFolderBox();
    RebuildRequest() = 0;
    ResetSession(); // its hook empties the list
    m_fileList->clear();
    // Index -1 leaves no entry chosen, so the box shows empty after fillFolderBox has refilled it.
    m_folderBox->setCurrentIndex(-1);
    setStatus(Text(QStringLiteral("General"), QStringLiteral("Ready")));
    m_fileList->setFocus();
}

void MainWindow::copySelectedRows()
{
    // Top to bottom, whatever order the rows were selected in.
    QStringList lines;
    for (int row = 0; row < m_fileList->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_fileList->topLevelItem(row);
        if (item->isSelected())
            lines.append(item->text(0));
    }
    const QString text = lines.join(u'\n');
    // When no row is selected the text is empty, and the clipboard is left as it was.
    if (text.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(text);
}

void MainWindow::deleteSelectedRows()
{
    int lastRemoved = -1;
    // Each pass removes the topmost selected row, so no stored index ever goes stale. For example,
    // with rows 0 to 4 and rows 1 and 3 selected, row 1 goes first; former row 3 is now row 2 and
    // goes next, so lastRemoved is 2.
    while (!m_fileList->selectedItems().isEmpty()) {
        int first = 0;
        while (!m_fileList->topLevelItem(first)->isSelected())
            ++first;
        QTreeWidgetItem* item = m_fileList->takeTopLevelItem(first);
        // The input list entry is removed by the row's first-column text, the same text that copy
        // puts on the clipboard.
        AppInputList().remove(item->text(0));
        delete item;
        lastRemoved = first;
    }
    if (lastRemoved < 0)
        return;
    const int count = m_fileList->topLevelItemCount();
    if (count == 0)
        return;
    // The row that moved into the last removed place is selected, or the new last row when the
    // removal was at the end. In the example above three rows remain, and former row 4, now row 2,
    // is chosen.
    QTreeWidgetItem* next = m_fileList->topLevelItem(std::min(lastRemoved, count - 1));
    m_fileList->setCurrentItem(next);
    next->setSelected(true);
}

void MainWindow::selectAllRows()
{
    // An empty list is left as it is.
    if (m_fileList->topLevelItemCount() == 0)
        return;
    m_fileList->clearSelection();
    m_fileList->selectAll();
}

bool MainWindow::fileListHasFocus() const
{
    // The window's own focus widget, which is kept while another window is active.
    return focusWidget() == m_fileList;
}

void MainWindow::showWarning(const QString& text)
{
    AppRequesters().message(
        this, Requesters::Icon::Warning, Text(QStringLiteral("Msg"), QStringLiteral("Warning")), text);
}

void MainWindow::openAddress(const QString& address)
{
    AppRequesters().openWithShell(QUrl(address));
}
