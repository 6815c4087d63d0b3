/*
 * Tests the input scan: adding single files to the process-wide input list, walking a base folder
 * or a list file on a scan thread, the relative folder stored with each entry, the order of
 * entries, stopping and pausing, and the reset of all process-wide records. The fixture resets
 * those records, fills the registry and builds the accepted extensions, and marks the run as a
 * console run so the input-added hook stays silent unless a test clears that flag. Scan bodies run
 * through RunAndWait on the shared progress, or on a bare std::thread where a test sets the
 * progress flags itself. Results are read back from AppInputList and the progress counters.
 */
#include "core/app_records.h"
#include "core/background_run.h"
#include "core/conversion_job.h"
#include "core/format_registry.h"
#include "core/input_list.h"
#include "core/input_scan.h"
#include "core/job_progress.h"
#include "tests/support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

class InputScan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset first, so no entry, hook or setting left by an earlier test leaks into this one.
        ResetAppRecords();
        FillFormatRegistry();
        BuildAcceptedInputExtensions();
        AppJob().consoleRun = true;
    }
    void TearDown() override { ResetAppRecords(); }

    // Runs a scan thread body as the starters do and returns resultCount.
    static int RunThread(void (*body)(JobProgress&))
    {
        JobProgress& progress = AppProgress();
        // The body has finished by the time RunAndWait returns, so the count read next is final.
        RunAndWait(progress, [body, &progress] { body(progress); });
        return progress.resultCount;
    }

    QString relativeOf(const QString& path) const
    {
        for (const InputEntry& e : AppInputList().entries()) {
            if (e.path == path)
                return e.relativeFolder;
        }
        // "<missing>" keeps an absent path apart from an entry at the base folder, whose relative
        // folder is empty.
        return "<missing>";
    }

    // Each test gets its own temporary folder.
    TempFolder temp;
};

} // namespace

TEST(RelativeFolderOf, Cases)
{
    struct Case
    {
        const char* path;
        const char* base;
        const char* expected;
    };
    const Case cases[] = {
        {"/in/x.cr2", "/in/", ""},
        {"/in/a/b/x.cr2", "/in/", "a/b/"},
        {"/other/x.cr2", "/in/", ""},
        {"/in/x.cr2", "", ""},
        {"", "/in/", ""},
        {"C:\\in\\a\\x.cr2", "C:\\in\\", "a\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The relative part keeps its trailing separator and follows the path's own separator
        // style. A path outside the base, an empty base or an empty path gives an empty result.
        EXPECT_EQ(RelativeFolder(c.path, c.base), c.expected);
    }
}

TEST_F(InputScan, AddInputFileRules)
{
    const QString empty = temp.write("empty.cr2", "");
    const QString one = temp.write("one.cr2", "x");
    const QString upper = temp.write("PHOTO.NEF", "x");
    const QString jpeg = temp.write("photo.jpg", "x");
    const QString noExt = temp.write("README", "x");
    const QString dirLikeFile = temp.makeFolder("folder.cr2");
    // An empty file is refused even though its extension is accepted.
    EXPECT_FALSE(AddInputFile(empty));
    EXPECT_TRUE(AddInputFile(one));
    EXPECT_FALSE(AddInputFile(one)); // listed once
    // An upper-case extension is still accepted here.
    EXPECT_TRUE(AddInputFile(upper));
    EXPECT_FALSE(AddInputFile(jpeg));
    EXPECT_FALSE(AddInputFile(noExt));
    // A folder is refused even when its name looks like a raw file.
    EXPECT_FALSE(AddInputFile(dirLikeFile));
    EXPECT_FALSE(AddInputFile(dirLikeFile.chopped(1)));
    EXPECT_FALSE(AddInputFile(temp.file("missing.cr2")));
    // Only one.cr2 and PHOTO.NEF made it in.
    EXPECT_EQ(AppInputList().size(), 2);
}

TEST_F(InputScan, SameFileInAnotherCaseIsAnotherEntry)
{
    temp.write("a.cr2", "x");
    temp.write("A.CR2", "x");
    EXPECT_TRUE(AddInputFile(temp.file("a.cr2")));
    // Paths are compared exactly, so two names that differ only in case make two entries.
    EXPECT_TRUE(AddInputFile(temp.file("A.CR2")));
    EXPECT_EQ(AppInputList().size(), 2);
}

TEST_F(InputScan, WindowHookOnlyOutsideConsoleRuns)
{
    QStringList seen;
    SetInputAddedHook([&seen](const QString& path) { seen.append(path); });
    temp.write("a.cr2", "x");
    temp.write("b.cr2", "x");
    AddInputFile(temp.file("a.cr2"));
    AppJob().consoleRun = false;
    AddInputFile(temp.file("b.cr2"));
    // a.cr2 was added during a console run, so only b.cr2 reached the hook.
    EXPECT_EQ(seen, QStringList{temp.file("b.cr2")});
}

TEST_F(InputScan, FolderScanWalksSubfoldersWithRelativeFolders)
{
    temp.write("in/a.cr2", "x");
    temp.write("in/notes.txt", "x");
    temp.write("in/s/b.nef", "x");
    temp.write("in/s/t/c.dng", "x");
    temp.write("in/.hidden/d.arw", "x");
    BaseFolder() = temp.file("in/");
    // Four accepted files are found and notes.txt is left out; a folder whose name starts with a
    // dot is walked too.
    EXPECT_EQ(RunThread(FolderScanThread), 4);
    EXPECT_EQ(relativeOf(temp.file("in/a.cr2")), "");
    EXPECT_EQ(relativeOf(temp.file("in/s/b.nef")), "s/");
    EXPECT_EQ(relativeOf(temp.file("in/s/t/c.dng")), "s/t/");
    EXPECT_EQ(relativeOf(temp.file("in/.hidden/d.arw")), ".hidden/");
    // The four top-level entries were examined, files and folders alike.
    EXPECT_EQ(AppProgress().processed, 4);
}

TEST_F(InputScan, FolderLinksAreNotFollowed)
{
    temp.write("in/a.cr2", "x");
    ASSERT_TRUE(QFile::link(temp.file("in"), temp.file("in/loop")));
    BaseFolder() = temp.file("in/");
    // The link points back at in itself. Following it would add a.cr2 a second time, so a count of
    // 1 shows the link was skipped.
    EXPECT_EQ(RunThread(FolderScanThread), 1);
}

TEST_F(InputScan, ScansAccumulateAndAMissingFolderAddsNothing)
{
    temp.write("in/a.cr2", "x");
    BaseFolder() = temp.file("missing/");
    // A missing folder ends the scan with nothing added.
    EXPECT_EQ(RunThread(FolderScanThread), 0);
    BaseFolder() = temp.file("in/");
    JobProgress& progress = AppProgress();
    progress.resultCount = 5; // a second scan without a fresh count adds to it
    // Set by hand because the thread is started directly rather than through RunAndWait.
    progress.running = true;
    std::thread(FolderScanThread, std::ref(progress)).join();
    // 5 + 1 = 6: the scan adds to whatever count it finds.
    EXPECT_EQ(progress.resultCount, 6);
}

TEST_F(InputScan, ListFileSkipsBlankAndMissingLinesAndWalksFolders)
{
    temp.write("a.cr2", "x");
    temp.write("dir/b.nef", "x");
    temp.write("dir/sub/c.cr2", "x");
    // A UTF-8 byte order mark and CRLF line ends, with a blank line, a spaces-only line, a missing
    // file and a folder path padded with spaces.
    const QByteArray list = "\xEF\xBB\xBF" + temp.file("a.cr2").toUtf8() + "\r\n" + "\r\n" + "    \r\n"
        + temp.file("missing.cr2").toUtf8() + "\r\n" + "  " + temp.file("dir").toUtf8() + "  \r\n"
        + temp.file("a.cr2").toUtf8(); // a repeat on a last line without a line end
    ListFilePath() = temp.write("list.txt", list);
    // 3 = a.cr2 plus the two raw files under dir. The repeated a.cr2 adds nothing.
    EXPECT_EQ(RunThread(ListFileThread), 3);
    // Only the usable lines were counted: a.cr2, dir and the repeated a.cr2.
    EXPECT_EQ(AppProgress().processed, 3);
    // Files found under a listed folder get an empty relative folder.
    EXPECT_EQ(relativeOf(temp.file("dir/sub/c.cr2")), "");
}

TEST_F(InputScan, ListFileWithAnOverLongLineGoesOn)
{
    temp.write("a.cr2", "x");
    const QByteArray list = QByteArray(200000, 'x') + "\r\n" + temp.file("a.cr2").toUtf8() + "\r\n";
    ListFilePath() = temp.write("list.lst", list);
    // The 200000-character line is passed over and the line after it is still read.
    EXPECT_EQ(RunThread(ListFileThread), 1);
    ListFilePath() = temp.file("none.lst");
    // A list file that does not exist gives 0.
    EXPECT_EQ(RunThread(ListFileThread), 0);
}

TEST_F(InputScan, StoppedScanKeepsWhatItFound)
{
    for (int i = 0; i < 3; ++i)
        temp.write(QString("in/f%1.cr2").arg(i), "x");
    BaseFolder() = temp.file("in/");
    JobProgress& progress = AppProgress();
    progress.reset(true);
    progress.running = false; // cleared before the first entry
    // Run on a bare thread so the cleared flag is not overwritten before the body starts.
    std::thread(FolderScanThread, std::ref(progress)).join();
    EXPECT_EQ(progress.resultCount, 0);
    EXPECT_TRUE(AppInputList().isEmpty());
}

TEST_F(InputScan, AStopDuringASubfolderEndsTheScanOnceThatSubfolderIsWalked)
{
    for (const char* top : {"a", "b"}) {
        for (int i = 0; i < 3; ++i)
            temp.write(QString("in/%1/deeper/f%2.cr2").arg(top).arg(i), "x");
    }
    BaseFolder() = temp.file("in/");
    AppJob().consoleRun = false;
    JobProgress& progress = AppProgress();
    // The first file found asks the scan to stop, as the window's break question does.
    SetInputAddedHook([&progress](const QString&) { progress.requestStop(); });
    // All three files under a are added, so the walk of a subfolder is not cut short by the stop;
    // b is never entered.
    EXPECT_EQ(RunThread(FolderScanThread), 3);
    EXPECT_EQ(AppInputList().size(), 3);
    // Only the first top-level entry, a, counts as processed.
    EXPECT_EQ(progress.snapshot().processed, 1);
}

TEST_F(InputScan, FolderEntriesAreTakenByNameWhateverTheOrderTheyWereMadeIn)
{
    // Made in an order of their own, so that the file system's order is not the names'.
    const QStringList made = {"IMG_17.cr2", "b/z.cr2", "img_07.cr2", "IMG_07.cr2", "a.cr2", "Zeta.cr2",
        "b/A.cr2", "\u00e9t\u00e9.cr2", "IMG_100.cr2", "_x.cr2"};
    for (const QString& name : made)
        temp.write("in/" + name, "x");
    BaseFolder() = temp.file("in/");
    // Every file must be found first, so the order check below compares complete lists.
    ASSERT_EQ(RunThread(FolderScanThread), made.size());
    QStringList listed;
    for (const InputEntry& entry : AppInputList().entries())
        listed.append(entry.path.mid(BaseFolder().size()));
    // Letter case aside, by code point ("_" before the letters, digit by digit, "é" after "z");
    // IMG_07 before img_07 by its bytes; a subfolder's files where its name falls.
    EXPECT_EQ(listed,
        (QStringList{"_x.cr2", "a.cr2", "b/A.cr2", "b/z.cr2", "IMG_07.cr2", "img_07.cr2", "IMG_100.cr2",
            "IMG_17.cr2", "Zeta.cr2", "\u00e9t\u00e9.cr2"}));
}

TEST(InputListOrder, KeepsTheOrderOfAdditionAcrossRemovals)
{
    InputList list;
    for (const char* p : {"/a", "/b", "/c", "/d"})
        list.add({p, ""});
    EXPECT_TRUE(list.remove("/b"));
    EXPECT_FALSE(list.remove("/b"));
    EXPECT_TRUE(list.add({"/b", ""}));
    QStringList order;
    for (const InputEntry& e : list.entries())
        order.append(e.path);
    // Removing /b and adding it again puts it at the end, not back in its old place.
    EXPECT_EQ(order, (QStringList{"/a", "/c", "/d", "/b"}));
    EXPECT_TRUE(list.contains("/d"));
    EXPECT_TRUE(list.remove("/a"));
    // Lookups still work after an entry ahead of /d is removed.
    EXPECT_TRUE(list.contains("/d"));
    // Adding a path that is already listed is refused.
    EXPECT_FALSE(list.add({"/d", ""}));
}

TEST_F(InputScan, PausedScanAddsNothingUntilResumedAndAStopWhilePausedEndsIt)
{
    for (int i = 0; i < 3; ++i)
        temp.write(QString("in/f%1.cr2").arg(i), "x");
    BaseFolder() = temp.file("in/");
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "resumed");
        // Emptied so that each pass counts only its own additions.
        AppInputList().clear();
        JobProgress& progress = AppProgress();
        BackgroundRun scan(progress);
        // Paused before start, so the thread waits at the gate before its first entry.
        scan.pause();
        ASSERT_TRUE(scan.start([&progress] { FolderScanThread(progress); }));
        // Gives the thread time to reach the gate. Nothing may be processed meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(scan.snapshot().paused);
        EXPECT_EQ(scan.snapshot().processed, 0);
        EXPECT_FALSE(scan.snapshot().finished);
        if (stop)
            scan.requestStop();
        else
            scan.resume();
        scan.wait();
        EXPECT_TRUE(scan.snapshot().finished);
        // A stop while paused ends the scan with nothing added; a resume lets all three files in.
        EXPECT_EQ(AppInputList().size(), stop ? 0 : 3);
    }
}

TEST_F(InputScan, ASourceThatCannotBeReadIsNoted)
{
    temp.write("in/a.cr2", "x");
    struct Case
    {
        const char* label;
        QString folder;
        QString list;
        bool folderScan;
        QString expected;
    };
    const Case cases[] = {
        {"readable folder", temp.file("in/"), {}, true, {}},
        {"missing folder", temp.file("gone/"), {}, true, temp.file("gone/")},
        {"missing list file", {}, temp.file("gone.txt"), false, temp.file("gone.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BaseFolder() = c.folder;
        ListFilePath() = c.list;
        RunThread(c.folderScan ? FolderScanThread : ListFileThread);
        // unreadable names the source that could not be read and is empty for a readable one.
        // After each run it holds only that run's source, so the list-file case shows its own
        // path, not the folder from the row before.
        EXPECT_EQ(AppProgress().snapshot().unreadable, c.expected);
    }
}

TEST(AppRecordsReset, LeavesTheRecordsAsANewProcessHasThem)
{
    FillFormatRegistry();
    const TempFolder temp;
    temp.write("a.cr2", "x");
    BuildAcceptedInputExtensions();
    ASSERT_TRUE(AddInputFile(temp.file("a.cr2")));
    BaseFolder() = temp.file("");
    AppSettings().output.jpgQuality = 5;
    AppJob().sequenceNumber = 9;
    AppProgress().gate.pause();
    int calls = 0;
    SetInputAddedHook([&calls](const QString&) { ++calls; });

    // One reset must undo every change made above.
    ResetAppRecords();
    EXPECT_TRUE(AppInputList().isEmpty());
    EXPECT_EQ(BaseFolder(), QString());
    EXPECT_EQ(AppSettings().output.jpgQuality, 0);
    EXPECT_EQ(AppJob().sequenceNumber, 1);
    EXPECT_FALSE(AppProgress().gate.paused());
    // The registry is emptied too, so it must be filled and built again before any file is
    // accepted.
    EXPECT_EQ(AppRegistry().outputFormat("jpg"), nullptr);
    FillFormatRegistry();
    BuildAcceptedInputExtensions();
    AppJob().consoleRun = false;
    // a.cr2 goes in again because the list was emptied.
    EXPECT_TRUE(AddInputFile(temp.file("a.cr2")));
    EXPECT_EQ(calls, 0); // the hook went with the reset
    // This test has no fixture, so it resets the records itself and leaves them as a new process
    // has them.
    ResetAppRecords();
}
