/*
 * Tests exporting the window's rows to a list file and importing list files back. The cases cover
 * the save and open requesters, the overwrite question, failure messages, skipped lines, the
 * import progress bar's range, and breaking either job by closing its progress window.
 * ListFileTest fills rows with add and queues requester answers before running a command, and
 * WhenShown schedules an action for the progress window that command opens. One test runs
 * list_export_child under a file size limit so a write fails part way, and the last calls
 * ExportThread and CountLineFeeds directly, with no window.
 */
#include "core/app_records.h"
#include "core/input_list.h"
#include "core/job_progress.h"
#include "gui/list_export.h"
#include "gui/command_table.h"
#include "tests/gui/window_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>
#include <signal.h>
#include <sys/resource.h>

namespace {

// The three bytes every exported list starts with; tests also use them to build list files for
// import.
const QByteArray kBom("\xEF\xBB\xBF", 3);

// The bytes of a list file written by the program: the byte order mark, each path, CR LF.
QByteArray ListBytes(const QStringList& paths)
{
    // For example, a single path "/a" gives the mark followed by "/a\r\n", and an empty list gives
    // the mark alone, which is what a stopped export leaves.
    QByteArray bytes = kBom;
    for (const QString& path : paths)
        bytes += path.toUtf8() + "\r\n";
    return bytes;
}

// Runs `action` once the window titled `title` shows, while its thread may still run.
void WhenShown(QObject* context, const QString& title, std::function<void(QWidget*)> action)
{
    // The action is moved into the lambda, so it outlives this call. The zero-delay timer fires on
    // a later pass of the event loop, which runs while the command shows its progress window, and
    // every visible top-level window with the title is passed to action.
    QTimer::singleShot(0, context, [title, action = std::move(action)] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->windowTitle() == title)
                action(top);
        }
    });
}

} // namespace

// The tests that run list exports and imports on a thread of their own.
class ListFileTest : public WindowTest
{
protected:
    // Puts paths in as rows before any list command runs, so an export has something to write.
    MainWindow& startWith(const QStringList& paths)
    {
        MainWindow& w = start();
        add(paths);
        return w;
    }

    // Exports the rows to the requester's answer `answer`; Yes or No to a question.
    void exportTo(MainWindow& w, const QString& answer, std::deque<bool> yesNo = {})
    {
        // Clearing earlier requests makes asked[0] this command's file requester and asked[1] any
        // warning or question that follows.
        requesters->asked.clear();
        requesters->files = {{answer}};
        // These answers feed the overwrite question and the break question, in the order they are
        // asked.
        requesters->yesNo = std::move(yesNo);
        w.runCommand(kExportList);
    }

    void importFrom(MainWindow& w, const QString& answer)
    {
        requesters->asked.clear();
        requesters->files = {{answer}};
        w.runCommand(kImportList);
        // Pumps events still pending once the command returns, before the caller checks rows and
        // status.
        QCoreApplication::processEvents();
    }
};

TEST_F(ListFileTest, ExportedListImportsTheSameFilesAgain)
{
    const TempFolder temp;
    const QStringList files = MakeInputs(temp, "in", 3);
    MainWindow& w = startWith(files);
    ListFilePath() = temp.file("in/f0.cr2");

    // The lists folder does not exist yet, so the write fails. The expected message shows the name
    // already carries ".txt", and the status line repeats the warning text.
    exportTo(w, temp.file("lists/saved")); // the folder does not exist yet
    ASSERT_EQ(requesters->asked.size(), 2u); // the requester, then the failure
    EXPECT_EQ(requesters->asked[1].icon, Requesters::Icon::Warning);
    EXPECT_TRUE(requesters->asked[1].text.startsWith(
        "Unable to write the list file: " + temp.file("lists/saved.txt") + " ("));
    EXPECT_EQ(w.statusText(), requesters->asked[1].text);

    temp.makeFolder("lists");
    exportTo(w, temp.file("lists/saved")); // a name without extension gets ".txt"
    ASSERT_EQ(requesters->asked.size(), 1u);
    EXPECT_EQ(requesters->asked[0].kind, "saveFile");
    EXPECT_EQ(requesters->asked[0].title, "Export Input Files");
    EXPECT_EQ(requesters->asked[0].filters,
        (QStringList{"Text Files (*.[tT][xX][tT] *.[lL][sS][tT])", "All Files (*)"}));
    EXPECT_EQ(w.statusText(), "Export complete, entries saved: 3");
    const QString list = temp.file("lists/saved.txt");
    EXPECT_EQ(ReadFileBytes(list), ListBytes(files));
    // A successful export remembers its file as the list path, and the folder holds only that file
    // afterwards, with nothing else beside it.
    EXPECT_EQ(ListFilePath(), list);
    EXPECT_EQ(QDir(temp.file("lists")).entryList(QDir::Files), QStringList{"saved.txt"});

    // Into an empty list, and again into a list that holds the three already.
    w.runCommand(kNew);
    // Set before importing so the next check can show that an import does not change the base
    // folder.
    BaseFolder() = temp.file("in/");
    importFrom(w, list);
    ASSERT_EQ(requesters->asked.size(), 1u);
    EXPECT_EQ(requesters->asked[0].kind, "openFile");
    EXPECT_EQ(requesters->asked[0].title, "Import Input Files From A List");
    EXPECT_EQ(w.statusText(), "Import complete, new files added: 3");
    EXPECT_EQ(RowTexts(w.fileList()), files);
    EXPECT_EQ(BaseFolder(), temp.file("in/")); // the import leaves it
    // Paths already in the list are not added twice, so the second import adds 0 and the rows stay
    // the same.
    importFrom(w, list);
    EXPECT_EQ(w.statusText(), "Import complete, new files added: 0");
    EXPECT_EQ(RowTexts(w.fileList()), files);
}

TEST_F(ListFileTest, OnlyAFileThatIsNotEmptyIsAskedAbout)
{
    const TempFolder temp;
    const QStringList files = MakeInputs(temp, "in", 2);
    struct Case
    {
        const char* label;
        // isNull tells "no file" from "an empty file": {} is null, while "" is empty but not null,
        // so the loop writes a zero-byte file for it.
        QByteArray before; // the file's bytes before the export; none: no file
        std::deque<bool> answers;
        bool asked;
        bool replaced;
    };
    // Only an existing file with content raises the overwrite question; a missing or zero-byte
    // file is replaced without asking.
    const Case cases[] = {
        {"no file", {}, {}, false, true},
        {"an empty file", "", {}, false, true},
        {"a list, answered No", "old\r\n", {false}, true, false},
        {"a list, answered Yes", "old\r\n", {true}, true, true},
    };
    MainWindow& w = startWith(files);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString target = temp.file(QStringLiteral("list%1.lst").arg(n++));
        if (!c.before.isNull())
            temp.write(QFileInfo(target).fileName(), c.before);
        exportTo(w, target, c.answers);
        // Counts as asked only when the request after the file requester is a yes/no question.
        const bool asked = requesters->asked.size() == 2 && requesters->asked[1].kind == "yesNo";
        EXPECT_EQ(asked, c.asked);
        if (asked) {
            EXPECT_EQ(requesters->asked[1].text, "The file already exist. Do you want to overwrite it?");
        }
        // Answering No keeps the old bytes; every other case leaves the full export.
        EXPECT_EQ(ReadFileBytes(target), c.replaced ? ListBytes(files) : c.before);
    }
}

TEST_F(ListFileTest, ExportSkipsAPathThatCannotBeOneLine)
{
    const TempFolder temp;
    const QString first = temp.write("in/a.cr2", "raw");
    // A file name with a line feed cannot be one line of the list, so the export skips it and
    // saves 2 of 3.
    const QString broken = temp.write("in/two\nlines.cr2", "raw");
    const QString last = temp.write("in/b.cr2", "raw");
    MainWindow& w = startWith({first, broken, last});
    exportTo(w, temp.file("out.txt"));
    EXPECT_EQ(w.statusText(), "Export complete, entries saved: 2");
    EXPECT_EQ(ReadFileBytes(temp.file("out.txt")), ListBytes({first, last}));
}

TEST_F(ListFileTest, AFailedExportKeepsTheEarlierFile)
{
    const TempFolder temp;
    const QStringList files = MakeInputs(temp, "in", 2);
    // A folder whose name looks like a list file; exporting onto it must fail and leave it a
    // folder.
    const QString folder = temp.makeFolder("a folder.txt");
    const QString earlier = temp.write("earlier.txt", "earlier\r\n");
    MainWindow& w = startWith(files);

    struct Case
    {
        const char* label;
        QString answer;
    };
    const Case cases[] = {
        {"a folder", folder.chopped(1)},
        {"a missing folder", temp.file("gone/list.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        exportTo(w, c.answer);
        ASSERT_EQ(requesters->asked.size(), 2u);
        EXPECT_TRUE(requesters->asked[1].text.startsWith("Unable to write the list file: " + c.answer + " ("));
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }

    // A write that fails on its way: the largest file a process may write is smaller
    // than the list (the process is not stopped by the signal for it).
    QProcess child;
    // Runs in the child before it starts: writes are capped at 64 bytes and SIGXFSZ is ignored, so
    // an over-limit write fails with an error instead of killing the process, and the child can
    // print its failure and exit 1.
    child.setChildProcessModifier([] {
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
    });
    // The first argument is the target, followed by 20 rows alternating between the two files, far
    // more than 64 bytes once written.
    QStringList arguments{earlier};
    for (int i = 0; i < 20; ++i)
        arguments.append(files[i % 2]);
    child.start(QStringLiteral(LIST_EXPORT_CHILD), arguments);
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 1);
    EXPECT_TRUE(child.readAllStandardOutput().startsWith("failed "));
    // The earlier file keeps its bytes and no other file is left in the folder, so a failed export
    // replaces nothing.
    EXPECT_EQ(ReadFileBytes(earlier), "earlier\r\n");
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList{"earlier.txt"});

    // The same child without the limit writes the whole list.
    QProcess unlimited;
    unlimited.start(QStringLiteral(LIST_EXPORT_CHILD), arguments);
    ASSERT_TRUE(unlimited.waitForFinished(60000));
    EXPECT_EQ(unlimited.readAllStandardOutput(), "written 20\n");
    // All 20 rows are written, repeats included, so the file's size equals the mark plus 20 lines.
    EXPECT_EQ(ReadFileBytes(earlier).size(), ListBytes(arguments.mid(1)).size());
}

TEST_F(ListFileTest, ImportTakesEveryUsableLineAndCountsLineFeedsForTheBar)
{
    const TempFolder temp;
    const QStringList loose = MakeInputs(temp, "loose", 2);
    const QStringList tree = MakeInputs(temp, "tree", 2);
    const QStringList nested = MakeInputs(temp, "tree/deeper", 1);
    // A blank line, a line of blanks, a missing file, a folder without its slash, and a
    // last line without a line feed: five line feeds.
    const QString list = temp.write("list.txt",
        kBom + loose[0].toUtf8() + "\r\n\r\n   \r\n" + temp.file("gone.cr2").toUtf8() + "\n  "
            + temp.file("tree").toUtf8() + "  \r\n" + loose[1].toUtf8());
    // The list has five line feeds: after the first path, the blank line, the line of spaces, the
    // missing file and the padded folder name, while the last path has none.
    MainWindow& w = start();
    int maximum = -1;
    WhenShown(&w, "Importing", [&](QWidget* window) {
        maximum = window->findChild<QProgressBar*>("progressBar")->maximum();
    });
    importFrom(w, list);
    // The bar's maximum is line feeds plus one, 5 + 1 = 6, which counts the last line even without
    // its line feed.
    EXPECT_EQ(maximum, 6);
    // Five files: two loose paths plus the folder scan's two files and one nested file; blank,
    // space-only and missing lines add nothing.
    EXPECT_EQ(w.statusText(), "Import complete, new files added: 5");
    const QStringList rows = RowTexts(w.fileList());
    // Loose lines keep their place; the scanned folder's files fall in between, in any order.
    EXPECT_EQ(rows.first(), loose[0]);
    EXPECT_EQ(rows.last(), loose[1]);
    for (const QString& file : tree + nested)
        EXPECT_TRUE(rows.contains(file)) << file.toStdString();
    EXPECT_EQ(rows, ListedPaths());
}

TEST_F(ListFileTest, AnswersThatNameNoListDoNothing)
{
    const TempFolder temp;
    const QString empty = temp.write("empty.txt", "");
    // Cancelled, missing, zero-byte and folder answers each stop after the requester, with no
    // message, leaving Ready.
    const QStringList answers{{}, temp.file("gone.txt"), empty, temp.path()};
    MainWindow& w = start();
    for (const QString& answer : answers) {
        SCOPED_TRACE(answer.toStdString());
        importFrom(w, answer);
        EXPECT_EQ(requesters->asked.size(), 1u);
        EXPECT_EQ(w.statusText(), "Ready");
    }
}

TEST_F(ListFileTest, ListFilesOfAnyBytesImportNothingAndEnd)
{
    const TempFolder temp;
    // A fixed pattern makes the noise the same on every run.
    QByteArray noise(70000, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + i / 13) & 0xFF);
    struct Case
    {
        const char* label;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"random bytes", noise},
        {"NUL bytes", QByteArray(5000, '\0')},
        {"a 10 MB line", QByteArray(10 * 1024 * 1024, 'a') + "\n"},
    };
    MainWindow& w = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        importFrom(w, temp.write("junk.txt", c.bytes));
        // Each case must still run to its end and report zero added, rather than stop with an
        // error.
        EXPECT_EQ(w.statusText(), "Import complete, new files added: 0");
        EXPECT_EQ(w.fileList()->topLevelItemCount(), 0);
    }
}

TEST_F(ListFileTest, AnUnreadableListFileIsNamed)
{
    const TempFolder temp;
    const QString list = temp.write("locked.txt", "x\r\n");
    // Leaving only write permission removes read access; if the file still opens, for example for
    // root, the test skips.
    QFile::setPermissions(list, QFileDevice::WriteOwner);
    if (QFile(list).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "this user reads every file";
    MainWindow& w = start();
    importFrom(w, list);
    EXPECT_EQ(w.statusText(), "Unable to read: " + list);
}

TEST_F(ListFileTest, ClosingTheWindowAsksWhetherToBreak)
{
    const TempFolder temp;
    const QStringList files = MakeInputs(temp, "in", 3);
    const QString list = temp.write("list.txt", ListBytes(files));
    struct Case
    {
        bool exporting;
        bool answer;
        QString question;
        QString status;
    };
    const Case cases[] = {
        {true, false, "Do you want to break the export?", "Export complete, entries saved: 3"},
        {true, true, "Do you want to break the export?", "Export stopped"},
        {false, false, "Do you want to break the import?", "Import complete, new files added: 3"},
        {false, true, "Do you want to break the import?", "Import stopped"},
    };
    MainWindow& w = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        w.runCommand(kNew);
        if (c.exporting)
            add(files);
        // Closing the progress window raises the break question, which takes the queued answer.
        WhenShown(&w, c.exporting ? "Exporting" : "Importing", [](QWidget* window) { window->close(); });
        if (c.exporting)
            exportTo(w, temp.file(QStringLiteral("out%1.txt").arg(c.answer)), {c.answer});
        else {
            requesters->yesNo = {c.answer};
            importFrom(w, list);
        }
        ASSERT_EQ(requesters->asked.size(), 2u);
        EXPECT_EQ(requesters->asked[1].kind, "yesNo");
        EXPECT_EQ(requesters->asked[1].text, c.question);
        EXPECT_EQ(w.statusText(), c.status);
        // The window must be enabled again once either job ends, whether it finished or was
        // broken.
        EXPECT_TRUE(w.isEnabled());
        if (!c.exporting) {
            EXPECT_EQ(RowTexts(w.fileList()), ListedPaths());
        }
    }
}

// The thread alone: a stop before the first row keeps a file with the byte order mark;
// a stop while parked at the gate writes nothing more.
TEST(ListExport, AStoppedExportKeepsWhatItWrote)
{
    const TempFolder temp;
    JobProgress progress;
    // With running already false, the thread stops before the first row, yet the file was created
    // and holds the mark, so written is true and saved is 0.
    progress.running = false;
    const ListExportOutcome stopped = ExportThread({"/a.cr2", "/b.cr2"}, temp.file("l.txt"), progress);
    EXPECT_TRUE(stopped.written);
    EXPECT_EQ(stopped.saved, 0);
    EXPECT_EQ(ReadFileBytes(temp.file("l.txt")), kBom);

    // A missing file counts as zero line feeds.
    EXPECT_EQ(CountLineFeeds(temp.file("gone.txt")), 0);
    temp.write("lf.txt", "a\nb\r\n\n\nc");
    // Line feeds come after a, after b's carriage return and two more, giving 4; the final c
    // without one is not counted.
    EXPECT_EQ(CountLineFeeds(temp.file("lf.txt")), 4);
    // 196613 bytes with a line feed at every index divisible by 1000, from 0 to 196000, give 197;
    // the size runs past three 64 KiB multiples.
    QByteArray big(3 * 64 * 1024 + 5, 'x');
    for (int i = 0; i < big.size(); i += 1000)
        big[i] = '\n';
    temp.write("big.txt", big);
    EXPECT_EQ(CountLineFeeds(temp.file("big.txt")), (big.size() + 999) / 1000);
}
