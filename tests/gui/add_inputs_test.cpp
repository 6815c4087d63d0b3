/*
 * Drives the main window's three ways of adding inputs (dropping files and folders, the folder
 * requester and the file requester) and checks the status line, the file list rows and the job
 * state each one leaves. Drop sends a drag enter event before the drop event, and it stops early
 * unless the enter was accepted. Each looped case first runs kNew so that rows from an earlier
 * case do not carry over. Answers are queued on the fixture's requesters before the command that
 * asks for them runs.
 */
#include "core/app_records.h"
#include "core/input_list.h"
#include "gui/command_table.h"
#include "tests/gui/window_fixture.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>

namespace {

// Drops `paths` on the window as a file manager does.
void Drop(MainWindow& window, const QStringList& paths)
{
    // Each path becomes a local file URL in one mime payload, so a single drop can carry folders
    // and loose files together.
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    QMimeData data;
    data.setUrls(urls);
    // The drop point is the window centre; an 800 by 600 window, for example, gets (400, 300).
    const QPointF at(window.width() / 2.0, window.height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    // ASSERT_TRUE in a void helper returns only from Drop, so after a refused enter the drop event
    // is never sent and the caller's checks still run.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    // Pumps pending events so that work queued by the drop is handled before the caller reads the
    // status line and rows.
    QCoreApplication::processEvents();
}

// Takes the list by value and returns a sorted copy, so a folder's rows can be compared in
// whatever order the scan listed them.
QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// The tests that run folder scans on a thread of their own.
class ScanWindowTest : public WindowTest
{
};

TEST_F(ScanWindowTest, DroppedFoldersAreScannedAndCountedTogetherAndLooseFilesAdded)
{
    const TempFolder temp;
    const QStringList three = MakeInputs(temp, "three", 3);
    const QStringList four = MakeInputs(temp, "four", 4);
    // A text file inside a dropped folder and another dropped loose are not raw inputs; neither
    // may add a row, and the counts 3 and 7 rely on that.
    temp.write("four/notes.txt", "not a raw");
    const QString loose = temp.write("loose/single.nef", "raw");
    const QString ignored = temp.write("loose/readme.txt", "text");
    struct Case
    {
        const char* label;
        QStringList dropped;
        QString status;
        QList<QStringList> groups; // the rows, group by group (a folder's files in any order)
    };
    // The status counts only files found by folder scans: in the second case three plus four gives
    // 7, while the loose raw still adds an eighth row, and a loose file dropped alone leaves the
    // status at Ready.
    const Case cases[] = {
        {"one folder", {temp.path() + "three"}, "Import complete, new files added: 3", {three}},
        {"two folders and a loose file", {temp.path() + "three", temp.path() + "four/", loose, ignored},
            "Import complete, new files added: 7", {three, four, {loose}}},
        {"a loose file alone", {loose}, "Ready", {{loose}}},
    };
    MainWindow& w = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        w.runCommand(kNew);
        Drop(w, c.dropped);
        EXPECT_EQ(w.statusText(), c.status);
        const QStringList rows = RowTexts(w.fileList());
        EXPECT_EQ(rows, ListedPaths());
        // at walks the rows group by group; for the second case the slices are rows 0 to 2, 3 to 6
        // and 7, so groups must follow the drop order.
        qsizetype at = 0;
        for (const QStringList& group : c.groups) {
            EXPECT_EQ(Sorted(rows.mid(at, group.size())), Sorted(group));
            at += group.size();
        }
        // Rules out rows beyond the groups, such as 8 rows in the second case but no more.
        EXPECT_EQ(rows.size(), at);
        // The first folder dropped became the output folder.
        const QString expected
            = QFileInfo(c.dropped[0]).isDir() ? temp.path() + "three/" : temp.path() + "loose/";
        EXPECT_EQ(AppJob().outputFolder, expected);
    }
}

TEST_F(ScanWindowTest, FolderRequesterScansTheChosenFolder)
{
    const TempFolder temp;
    const QStringList files = MakeInputs(temp, "shoot", 2);
    const QStringList nested = MakeInputs(temp, "shoot/day2", 1);
    struct Case
    {
        const char* label;
        QString answer;
        QString status;
        qsizetype rows;
    };
    // A cancelled requester and a file path both leave Ready and no rows; the real folder gives 3
    // because the scan also enters day2, so it finds two files plus one.
    const Case cases[] = {
        {"cancelled", {}, "Ready", 0},
        {"not a folder", files[0], "Ready", 0},
        {"a folder with a subfolder", temp.path() + "shoot", "Import complete, new files added: 3", 3},
    };
    MainWindow& w = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        w.runCommand(kNew);
        requesters->folders = {c.answer};
        w.runCommand(kAddFolder);
        EXPECT_EQ(w.statusText(), c.status);
        EXPECT_EQ(w.fileList()->topLevelItemCount(), c.rows);
        EXPECT_EQ(RowTexts(w.fileList()), ListedPaths());
    }
    // Checked once after the loop, so it reflects the last, successful scan; the slash is appended
    // to the chosen folder.
    EXPECT_EQ(BaseFolder(), temp.path() + "shoot/");
    const auto& entries = AppInputList().entries();
    const auto entry = std::find_if(
        entries.begin(), entries.end(), [&](const InputEntry& e) { return e.path == nested[0]; });
    ASSERT_NE(entry, entries.end());
    // The nested file records its folder relative to the scanned one, with a trailing slash.
    EXPECT_EQ(entry->relativeFolder, "day2/");
}

TEST_F(ScanWindowTest, FileRequesterAddsTheChosenFilesInOrder)
{
    const TempFolder temp;
    const QStringList files = MakeInputs(temp, "in", 3);
    const QString upper = temp.write("in/LOUD.CR2", "raw");
    MainWindow& w = start();
    // Set beforehand so the test can show that adding files by requester clears the remembered
    // list file path.
    ListFilePath() = files[0];
    // One selection of four paths: the missing file is left out, the upper-case extension is
    // accepted, and the rest keep the requester's order instead of being sorted.
    requesters->files = {{files[2], upper, temp.file("in/missing.cr2"), files[0]}};
    w.runCommand(kAddFiles);
    QCoreApplication::processEvents();
    EXPECT_EQ(RowTexts(w.fileList()), (QStringList{files[2], upper, files[0]}));
    EXPECT_EQ(ListFilePath(), QString());
    ASSERT_EQ(requesters->asked.size(), 1u);
    EXPECT_EQ(requesters->asked[0].title, "Select Input Files");
    EXPECT_EQ(requesters->asked[0].filters.last(), "All Files (*)");
}

TEST_F(ScanWindowTest, AnUnreadableFolderIsNamedInTheStatusLine)
{
    const TempFolder temp;
    const QString locked = temp.makeFolder("locked");
    temp.write("locked/a.cr2", "raw");
    // Leaving only write permission removes the rights to list and enter the folder; a user who
    // can still read it, for example root, skips the test.
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    if (QDir(locked).isReadable())
        GTEST_SKIP() << "this user reads every folder";
    MainWindow& w = start();
    Drop(w, {locked});
    // Rights come back right after the drop and before any check, so the folder is readable again
    // whatever the checks report.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The status gives the count, two spaces, then the folder that could not be read.
    EXPECT_EQ(w.statusText(), "Import complete, new files added: 0  Unable to read: " + locked);
    EXPECT_EQ(w.fileList()->topLevelItemCount(), 0);
}

TEST_F(ScanWindowTest, ClosingTheImportWindowAsksWhetherToBreakTheImport)
{
    const TempFolder temp;
    const QStringList files = MakeInputs(temp, "shoot", 3);
    struct Case
    {
        bool answer;
        QString status;
    };
    const Case cases[] = {
        {false, "Import complete, new files added: 3"},
        {true, "Import stopped"},
    };
    MainWindow& w = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer ? "Yes" : "No");
        w.runCommand(kNew);
        requesters->asked.clear();
        requesters->folders = {temp.path() + "shoot"};
        requesters->yesNo = {c.answer};
        // Once the import window is open, ask it to close.
        QTimer::singleShot(0, &w, [] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->isVisible() && top->windowTitle() == "Importing")
                    top->close();
            }
        });
        w.runCommand(kAddFolder);
        ASSERT_EQ(requesters->asked.size(), 2u); // the folder, then the question
        EXPECT_EQ(requesters->asked[1].kind, "yesNo");
        EXPECT_EQ(requesters->asked[1].title, "Warning");
        EXPECT_EQ(requesters->asked[1].text, "Do you want to break the import?");
        // No lets the scan finish all three files, while Yes stops it and says so.
        EXPECT_EQ(w.statusText(), c.status);
        // Whatever was added so far stays, row for entry.
        EXPECT_EQ(RowTexts(w.fileList()), ListedPaths());
        // With Yes, some files may already be added before the stop, so only an upper bound of
        // three holds.
        EXPECT_LE(w.fileList()->topLevelItemCount(), 3);
    }
}
