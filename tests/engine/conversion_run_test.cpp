/*
 * Runs whole conversions through ConversionRun against real files in a temporary folder. It checks
 * what lands in the output folder, the progress snapshot, the job record and the per-file events.
 * The fixture resets the process-wide records and points the job at an out folder. It builds each
 * RunRequest from those records, so a test changes AppSettings, AppJob or the input list first,
 * and only then calls run() or builds a ConversionRun itself. run() starts the run, waits for it,
 * keeps the final snapshot and writes the run's job back into AppJob, so numbering carries into
 * the next run. Inputs are named .cr2 but hold JPEG bytes or noise, and a FreeImage message hook
 * lets the progress tests watch each file as it begins.
 */
#include "engine/conversion_run.h"

#include "core/app_records.h"
#include "core/conversion_job.h"
#include "core/format_registry.h"
#include "core/input_list.h"
#include "core/input_scan.h"
#include "core/job_progress.h"
#include "core/settings_fields.h"
#include "engine/bitmap.h"
#include "tests/support/conversion_records.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_images.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Random bytes. With the fixture's bare-pixel settings (8-bit, a header longer than
// any of these files) no reader makes a picture of them; JPEGs still load.
QByteArray Unreadable()
{
    return Noise(3000, 99);
}

// Width and height of a loaded picture; the defaulted == lets EXPECT_EQ compare optional sizes.
struct Size
{
    unsigned width = 0;
    unsigned height = 0;
    bool operator==(const Size&) const = default;
};

// Lets GoogleTest print a Size as, for example, 6 x 4 when a comparison fails.
void PrintTo(const Size& size, std::ostream* out)
{
    *out << size.width << " x " << size.height;
}

// Loads with whatever type FreeImage detects from the contents. It returns nothing when the file
// cannot be loaded, so a missing file and an unreadable one look alike.
std::optional<Size> PictureSize(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const Bitmap image(FreeImage_Load(FreeImage_GetFileType(name.constData(), 0), name.constData(), 0));
    if (!image)
        return std::nullopt;
    return Size{FreeImage_GetWidth(image.get()), FreeImage_GetHeight(image.get())};
}

QStringList EntriesOf(const QString& folder)
{
    // Names come sorted, with hidden entries included and . and .. left out. A missing folder, or
    // a path that is a file, gives an empty list, which the tree walk in KeepSubfolders relies on.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

qint64 ModificationSeconds(const QString& path)
{
    struct stat info
    {
    };
    // Returns -1 when stat fails. Only the whole seconds of st_mtim are returned, matching the
    // whole-second expectations.
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return qint64(info.st_mtim.tv_sec);
}

// What the progress block held each time the file in work changed.
struct Published
{
    // processed as published. It already counts the file in work, so the first file shows 1.
    int32_t processed;
    int64_t lastFileMs;
};

class ConversionRunTest : public ::testing::Test
{
protected:
    // PrepareConversionRecords comes first because prepare reads AppSettings into the job.
    void SetUp() override
    {
        PrepareConversionRecords();
        // The tests append names straight onto m_out, so it must end with a separator.
        m_out = m_temp.makeFolder("out");
        prepare("png");
    }

    // Puts the process-wide records back, so one test's settings do not leak into the next.
    void TearDown() override { ResetAppRecords(); }

    // What a starter sets before the run.
    void prepare(const QString& extension)
    {
        ConversionJob& job = AppJob();
        job.outputFolder = m_out;
        job.outputExtension = extension;
        // Called again by any test that changes the extension, so the job takes the new format.
        FillRunFormat(job, AppSettings());
    }

    QString add(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_temp.write(name, bytes);
        // A refused file fails the test, naming that file, but the path is returned either way.
        EXPECT_TRUE(AddInputFile(path)) << name.toStdString();
        return path;
    }

    // The request a starter makes of the process-wide records, one file at a time unless
    // a test asks for more workers.
    RunRequest request(int workers = 1) const
    {
        RunRequest r;
        r.job = AppJob();
        r.settings = AppSettings();
        r.inputs = AppInputList().entries();
        r.workers = workers;
        // m_files is mutable because request is const; each finished file appends one FileDone.
        r.onFileDone = [this](const FileDone& file) { m_files.push_back(file); };
        return r;
    }

    // Runs the input list to its end; the job record takes the numbers for the next run.
    void run(int workers = 1)
    {
        // Events from an earlier run are dropped, so m_files holds only this run's.
        m_files.clear();
        ConversionRun conversion(request(workers));
        // Published for WatchProgress only while this run object is alive, and cleared before it
        // goes out of scope.
        g_watched = &conversion;
        conversion.start();
        conversion.wait();
        g_watched = nullptr;
        m_done = conversion.snapshot();
        // The job record, including the next sequence number, carries on into the next run.
        AppJob() = conversion.job();
    }

    TempFolder m_temp;
    QString m_out;
    ProgressSnapshot m_done;
    mutable std::vector<FileDone> m_files;

public:
    // Static so that the free hook function, which gets no context from FreeImage, can reach the
    // run in work.
    static inline ConversionRun* g_watched = nullptr;
};

// FreeImage reports every file this fixture offers (the camera-raw decoder refuses them
// all), so its message hook sees each file in work: it records the progress block and
// can clear `running` like a starter asking the worker to stop.
std::vector<Published>& Seen()
{
    // One entry per change of processed, filled by WatchProgress.
    static std::vector<Published> seen;
    return seen;
}
// The processed value at which WatchProgress asks the run to stop. 0 never matches, because the
// first file in work already shows 1.
int32_t g_stopDuring = 0;

void WatchProgress(FREE_IMAGE_FORMAT, const char*)
{
    ConversionRun* run = ConversionRunTest::g_watched;
    if (!run)
        return;
    const ProgressSnapshot progress = run->snapshot();
    // Only a change of processed adds an entry, so several messages during one file record it
    // once.
    if (Seen().empty() || Seen().back().processed != progress.processed)
        Seen().push_back({progress.processed, progress.lastFileMs});
    // The stop is asked for while that file is in work, which lets a test check that the file in
    // hand is still finished.
    if (progress.processed == g_stopDuring)
        run->requestStop();
}

} // namespace

// With mask %n% the two JPEGs take 00001 and 00002 in list order. The noise file between them is
// counted as processed but uses no number, so the next number is 3.
TEST_F(ConversionRunTest, FailedFileIsCountedButTakesNoNumber)
{
    AppSettings().advanced.filenameMask = "%n%";
    add("in/one.cr2", MakeJpeg(6, 4));
    add("in/two.cr2", Unreadable());
    add("in/three.cr2", MakeJpeg(10, 4));
    run();

    EXPECT_EQ(m_done.processed, 3);
    EXPECT_EQ(m_done.resultCount, 2);
    EXPECT_EQ(AppJob().sequenceNumber, 3);
    EXPECT_EQ(EntriesOf(m_out), (QStringList{"00001", "00002"}));
    EXPECT_EQ(PictureSize(m_out + "00001"), (Size{6, 4}));
    EXPECT_EQ(PictureSize(m_out + "00002"), (Size{10, 4}));
}

// In the first case the three entries read processed 1, 2, 3 with lastFileMs 0, then at least
// 1000, then 0, and only f1 and f3 are written. In the second case only two entries appear, and f1
// and f2 are written.
TEST_F(ConversionRunTest, ProgressAsEachFileBegins)
{
    // Each run is watched in a child process of its own, where the library's message hook
    // may be replaced; what the child saw is its report when the test fails.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Adds the files as f1.cr2 onward, installs the hook, runs once, and prints what was seen to
    // stderr, where the death-test report shows it if the child's check fails.
    const auto watch = [this](int32_t stopDuring, const std::vector<QByteArray>& files) {
        for (size_t i = 0; i < files.size(); ++i)
            add(QStringLiteral("in/f%1.cr2").arg(i + 1), files[i]);
        // 0 lets the first case run to its end; 2 stops the second case once its second file is in
        // work.
        g_stopDuring = stopDuring;
        // Installed inside the child process, so the hook never runs in the test's own process.
        FreeImage_SetOutputMessage(WatchProgress);
        run();
        for (const Published& p : Seen())
            std::fprintf(
                stderr, "processed %d lastFileMs %lld\n", p.processed, static_cast<long long>(p.lastFileMs));
        std::fprintf(stderr, "resultCount %d written %s\n", m_done.resultCount,
            qPrintable(EntriesOf(m_out).join(u',')));
    };

    // processed counts the failed file too; lastFileMs is the previous file's time, at least
    // a second after a converted file and 0 after a failed one.
    EXPECT_EXIT(
        {
            watch(0, {MakeJpeg(6, 4), Unreadable(), MakeJpeg(8, 4)});
            const std::vector<Published>& seen = Seen();
            const bool ok = seen.size() == 3 && seen[0].processed == 1 && seen[0].lastFileMs == 0
                && seen[1].processed == 2 && seen[1].lastFileMs >= 1000 && seen[2].processed == 3
                && seen[2].lastFileMs == 0 && m_done.resultCount == 2
                && EntriesOf(m_out) == QStringList({"f1.png", "f3.png"});
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    // Cleared while the second of five files is in work: that file is finished and counted,
    // the others are not begun.
    EXPECT_EXIT(
        {
            watch(2, {MakeJpeg(6, 4), MakeJpeg(8, 4), MakeJpeg(10, 4), MakeJpeg(12, 4), MakeJpeg(14, 4)});
            const bool ok = Seen().size() == 2 && m_done.processed == 2 && m_done.resultCount == 2
                && EntriesOf(m_out) == QStringList({"f1.png", "f2.png"});
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ConversionRunTest, LastFileTime)
{
    struct Case
    {
        const char* label;
        bool firstConverts;
        int64_t minimum;
        int64_t maximum;
    };
    // INT64_MAX leaves no upper bound after a converted file; after a failed one the time must be
    // exactly 0.
    const Case cases[] = {
        {"after a converted file", true, 1000, INT64_MAX},
        {"after a failed file", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The list is emptied for each case, so every run holds exactly the two files.
        AppInputList().clear();
        // The value published when the second file begins stays after the run.
        add("in/first.cr2", c.firstConverts ? MakeJpeg(6, 4) : Unreadable());
        add("in/second.cr2", MakeJpeg(6, 4));
        run();
        EXPECT_GE(m_done.lastFileMs, c.minimum);
        EXPECT_LE(m_done.lastFileMs, c.maximum);
    }
}

TEST_F(ConversionRunTest, OutputNames)
{
    struct Case
    {
        const char* input;
        const char* mask;
        const char* extension;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        // input           mask                                     ext    written as
        { "a%n%.cr2",      "%filename%.%ext%",                      "jpg", "a00001.jpg" },
        { "Photo.CR2",     "Shot_%N%_%FILENAME%.%EXT%",             "png", "shot_00001_Photo.png" },
        { "Photo.CR2",     "%FILENAME[U]%-%Width%x%HEIGHT%.%ext%",  "png", "PHOTO-6x4.png" },
        { "b.nef",         "",                                      "png", "b.png" },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + std::string(" ") + c.mask);
        AppInputList().clear();
        QDir(m_out).removeRecursively();
        QDir().mkpath(m_out);
        // Each case restarts numbering at 1 in an emptied folder, so %n% and %N% give 00001.
        AppJob().sequenceNumber = 1;
        AppSettings().advanced.filenameMask = c.mask;
        // prepare is rerun so the job takes each case's extension.
        prepare(c.extension);
        // The expected names trace the mask. %FILENAME[U]% gives PHOTO, and %Width% and %HEIGHT%
        // give 6 and 4. An empty mask keeps the base name b. The %n% inside the input name
        // a%n%.cr2 also comes out as 00001. The names pin letter case exactly, as shot_00001_Photo
        // shows.
        add(QStringLiteral("in/") + c.input, MakeJpeg(6, 4));
        run();
        EXPECT_EQ(m_done.resultCount, 1);
        EXPECT_EQ(EntriesOf(m_out), QStringList{c.expected});
    }
}

TEST_F(ConversionRunTest, KeepSubfolders)
{
    struct Case
    {
        const char* label;
        int8_t keep;
        const char* blocker; // a file of this name in the output folder, or nullptr
        QStringList expected; // entries below the output folder
        int converted;
    };
    // In the third case a plain file named a sits where the a folder must go. Nothing is
    // converted, and the listing shows only that file.
    const Case cases[] = {
        {"kept", 1, nullptr, {"a", "a/b", "a/b/x.png"}, 1},
        {"flattened", 0, nullptr, {"x.png"}, 1},
        {"a file where a folder belongs", 1, "a", {"a"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AppInputList().clear();
        QDir(m_out).removeRecursively();
        QDir().mkpath(m_out);
        if (c.blocker)
            m_temp.write(QStringLiteral("out/") + c.blocker, "in the way");
        AppSettings().advanced.keepSubfolders = c.keep;
        // With in/ as the base folder, the input's relative folder is a/b/, which is checked
        // before the run.
        BaseFolder() = m_temp.file("in/");
        add("in/a/b/x.cr2", MakeJpeg(6, 4));
        ASSERT_EQ(AppInputList().entries().front().relativeFolder, "a/b/");
        run();
        EXPECT_EQ(m_done.resultCount, c.converted);
        QStringList entries;
        // The walk lists two levels plus anything under top/b, which is enough for a/b/x.png.
        for (const QString& top : EntriesOf(m_out)) {
            entries.append(top);
            for (const QString& below : EntriesOf(m_out + top))
                entries.append(top + "/" + below);
            for (const QString& deeper : EntriesOf(m_out + top + "/b"))
                entries.append(top + "/b/" + deeper);
        }
        EXPECT_EQ(entries, c.expected);
    }
}

TEST_F(ConversionRunTest, FileTimestamps)
{
    const QString input = add("in/a.cr2", MakeJpeg(6, 4));
    // Local time, like the expectations below, so the comparisons hold in any time zone.
    const QDateTime inputTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::LocalTime);
    {
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The file is opened first because setFileTime works only on an open file.
        ASSERT_TRUE(file.setFileTime(inputTime, QFileDevice::FileModificationTime));
    }
    struct Case
    {
        const char* label;
        int8_t stamp;
        int32_t custom;
        QDateTime expected; // invalid: the time of writing
    };
    // Stamp 0 keeps the time of writing and 1 copies the input's time. Stamp 2 uses the custom
    // value as seconds after local midnight of 1 January 1970: 365 * 86400 = 31536000 lands on 1
    // January 1971.
    const Case cases[] = {
        {"as written", 0, 0, {}},
        {"the input's", 1, 0, inputTime},
        {"custom 0", 2, 0, QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime)},
        {"custom a year", 2, 365 * 86400, QDateTime(QDate(1971, 1, 1), QTime(0, 0), Qt::LocalTime)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AppSettings().advanced.fileTimestamp = c.stamp;
        AppSettings().advanced.customTimestamp = c.custom;
        // Taken before the run, so a time-of-writing stamp must be at or after it.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        run();
        ASSERT_EQ(m_done.resultCount, 1);
        // The same a.png is written again in each case.
        const qint64 written = ModificationSeconds(m_out + "a.png");
        if (c.expected.isValid()) {
            EXPECT_EQ(written, c.expected.toSecsSinceEpoch());
        } else {
            EXPECT_GE(written, before);
        }
    }
    // Only the output's date changes.
    EXPECT_EQ(ModificationSeconds(input), inputTime.toSecsSinceEpoch());
}

TEST_F(ConversionRunTest, IconsHoldAtMost128Pixels)
{
    struct Case
    {
        int width;
        int height;
        Size expected;
    };
    // Both larger inputs come out 128 x 128 whatever their shape, while 64 x 64 is kept as it is.
    const Case cases[] = {{1000, 500, {128, 128}}, {129, 20, {128, 128}}, {64, 64, {64, 64}}};
    prepare("ico");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        AppInputList().clear();
        add(QStringLiteral("in/p%1.cr2").arg(c.width), MakeJpeg(c.width, c.height));
        run();
        EXPECT_EQ(m_done.resultCount, 1);
        EXPECT_EQ(PictureSize(m_out + QStringLiteral("p%1.ico").arg(c.width)), c.expected);
    }
}

TEST_F(ConversionRunTest, SeveralWorkersStopLikeOne)
{
    // Stopped while several files are in work: those finish and are counted, no file
    // after them is begun, and what was written is the run's beginning in list order.
    AppSettings().advanced.filenameMask = "%n%";
    // Forty inputs of growing width, with zero-padded names so that list order and name order
    // agree.
    for (int i = 0; i < 40; ++i)
        add(QStringLiteral("in/f%1.cr2").arg(i, 2, 10, QLatin1Char('0')), MakeJpeg(64 + i, 48));
    ConversionRun conversion(request(4));
    conversion.start();
    QElapsedTimer waited;
    waited.start();
    // Waits up to 30 seconds for the first output, so the stop arrives while the workers are busy.
    while (EntriesOf(m_out).isEmpty() && waited.elapsed() < 30000)
        std::this_thread::yield();
    conversion.requestStop();
    conversion.wait();

    const ProgressSnapshot done = conversion.snapshot();
    const QStringList written = EntriesOf(m_out);
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(done.resultCount, written.size());
    EXPECT_LE(done.processed, written.size() + 8); // no more than the workers had in hand
    // Written names must run 00001, 00002 and onward without gaps, whatever order the workers
    // finished in.
    for (qsizetype i = 0; i < written.size(); ++i)
        EXPECT_EQ(written[i], QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0')));
    // The next number follows the last one written: for example, 7 files written leaves 8.
    EXPECT_EQ(conversion.job().sequenceNumber, written.size() + 1);
}

TEST_F(ConversionRunTest, PausedBeforeItsFirstFileWritesNothingUntilResumed)
{
    AppSettings().advanced.filenameMask = "%n%";
    for (int i = 0; i < 6; ++i)
        add(QStringLiteral("in/f%1.cr2").arg(i), MakeJpeg(16 + i, 8));
    for (const int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        QDir(m_out).removeRecursively();
        QDir().mkpath(m_out);
        ConversionRun conversion(request(workers));
        // Paused before start, so the workers must hold before their first file.
        conversion.pause();
        ASSERT_TRUE(conversion.start());
        // 300 ms gives the workers time to convert something if the pause were ignored.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const ProgressSnapshot parked = conversion.snapshot();
        EXPECT_TRUE(parked.paused);
        EXPECT_EQ(parked.processed, 0);
        EXPECT_FALSE(parked.finished);
        EXPECT_TRUE(EntriesOf(m_out).isEmpty());
        // Resuming without a stop lets all six files convert.
        conversion.resume();
        conversion.wait();
        EXPECT_EQ(conversion.snapshot().resultCount, 6);
        EXPECT_EQ(EntriesOf(m_out).size(), 6);
    }
}

TEST_F(ConversionRunTest, PausedMidwayWritesNothingNewAndAStopThenEndsIt)
{
    AppSettings().advanced.filenameMask = "%n%";
    for (int i = 0; i < 40; ++i)
        add(QStringLiteral("in/f%1.cr2").arg(i, 2, 10, QLatin1Char('0')), MakeJpeg(64 + i, 48));
    for (const int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        QDir(m_out).removeRecursively();
        QDir().mkpath(m_out);
        ConversionRun conversion(request(workers));
        conversion.start();
        QElapsedTimer waited;
        waited.start();
        while (EntriesOf(m_out).isEmpty() && waited.elapsed() < 30000)
            std::this_thread::yield();
        conversion.pause();
        // A write that had passed the gate may still land; after that nothing new does.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Counted 300 ms after the pause, once any write already past it has landed, then checked
        // unchanged 300 ms later.
        const qsizetype atPause = EntriesOf(m_out).size();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(EntriesOf(m_out).size(), atPause);
        // Fewer than 40 shows the pause took effect before the list ran out.
        EXPECT_LT(atPause, 40);

        conversion.requestStop();
        conversion.wait();
        // The files in work when the stop came are finished and counted; no other is begun.
        const ProgressSnapshot done = conversion.snapshot();
        const QStringList written = EntriesOf(m_out);
        EXPECT_EQ(done.resultCount, written.size());
        // Workers may finish what they held, so the bound allows two files per worker beyond the
        // count at the pause.
        EXPECT_LE(written.size(), atPause + 2 * workers);
        // Every input is a valid JPEG, so every processed file is written.
        EXPECT_EQ(done.processed, written.size());
        for (qsizetype i = 0; i < written.size(); ++i)
            EXPECT_EQ(written[i], QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0')));
    }
}

TEST_F(ConversionRunTest, StoppedWhilePausedBeforeItsFirstFileConvertsNothing)
{
    add("in/a.cr2", MakeJpeg(6, 4));
    add("in/b.cr2", MakeJpeg(6, 4));
    ConversionRun conversion(request(2));
    // The stop is requested while still paused, so no worker begins a file.
    conversion.pause();
    conversion.start();
    conversion.requestStop();
    conversion.wait();
    EXPECT_EQ(conversion.snapshot().processed, 0);
    EXPECT_EQ(conversion.snapshot().resultCount, 0);
    EXPECT_TRUE(EntriesOf(m_out).isEmpty());
}

TEST_F(ConversionRunTest, DestroyingARunThatIsGoingReturns)
{
    for (int i = 0; i < 20; ++i)
        add(QStringLiteral("in/f%1.cr2").arg(i), MakeJpeg(64, 48));
    // The run leaves scope without wait(), once running and once paused; the test passes if
    // destruction returns.
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        ConversionRun conversion(request(4));
        if (paused)
            conversion.pause();
        conversion.start();
    }
    SUCCEED();
}

TEST_F(ConversionRunTest, EveryFileHasOneEventInInputOrderWithItsOutcome)
{
    // A bare-pixel read that no file is long enough for (from the fixture), a picture
    // watermark kept 10 pixels from the right edge, and a JPEG whose header claims 1.5
    // gigapixels.
    AppSettings().watermark.doWatermark = 2;
    AppSettings().watermark.imageOpacity = 100;
    AppSettings().watermark.imageXOffset = 10;
    {
        // A 4 x 4 24-bit picture saved as PNG serves as the mark.
        const Bitmap mark(FreeImage_Allocate(4, 4, 24));
        const QString path = m_temp.file("mark.png");
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, mark.get(), QFile::encodeName(path).constData(), 0));
        AppSettings().watermark.image = path;
    }
    // The bomb must have bytes; otherwise the TooLarge case would test nothing.
    const QByteArray bomb = MakeJpegBomb();
    ASSERT_FALSE(bomb.isEmpty());

    struct Case
    {
        const char* name;
        QByteArray bytes;
        Outcome expected;
    };
    // c_bomb's detail is the claimed size, 65500 x 24065, about 1.58 billion pixels. e_narrow is 6
    // pixels wide, too narrow for a 4-pixel mark kept 10 pixels from its right edge, so the
    // watermark step fails. A good file at each end shows the run carries on past every failure.
    const Case cases[] = {
        {"a_good.cr2", MakeJpeg(64, 48), {FileOutcome::Converted, {}}},
        {"b_damaged.cr2", Unreadable(), {FileOutcome::NotLoaded, {}}},
        {"c_bomb.cr2", bomb, {FileOutcome::TooLarge, {}, "65500 x 24065"}},
        {"d_taken.cr2", MakeJpeg(64, 48), {FileOutcome::NameTakenByFolder, {}}},
        {"e_narrow.cr2", MakeJpeg(6, 48), {FileOutcome::StepFailed, "watermark"}},
        {"f_good.cr2", MakeJpeg(64, 48), {FileOutcome::Converted, {}}},
    };
    for (const Case& c : cases)
        add(QStringLiteral("in/") + c.name, c.bytes);
    // A folder with the name of d_taken's output blocks that name.
    m_temp.makeFolder("out/d_taken.png");

    std::vector<std::vector<FileDone>> runs;
    // The same list runs with one worker and with four; the events must come in input order both
    // times.
    for (const int workers : {1, 4}) {
        run(workers);
        runs.push_back(m_files);
        // The good outputs are removed so the second run writes them afresh.
        QFile::remove(m_out + "a_good.png");
        QFile::remove(m_out + "f_good.png");
    }
    for (const std::vector<FileDone>& events : runs) {
        ASSERT_EQ(events.size(), std::size(cases));
        for (size_t i = 0; i < events.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            EXPECT_EQ(events[i].index, qsizetype(i));
            EXPECT_EQ(events[i].input, m_temp.file(QStringLiteral("in/") + cases[i].name));
            EXPECT_EQ(events[i].outcome, cases[i].expected);
        }
        // A file that failed on its name still reports the output path it would have had.
        EXPECT_EQ(events[0].output, m_out + "a_good.png");
        EXPECT_EQ(events[3].output, m_out + "d_taken.png");
    }
}

TEST_F(ConversionRunTest, OutcomesOfTheWriteAndTheEncoder)
{
    struct Case
    {
        const char* label;
        const char* extension;
        const char* mask;
        const char* folder;
        Outcome expected;
    };
    // The ico case fails in the encoder because the 6 x 4 input is not square. The mask case names
    // in/a.cr2 itself. The nowhere case's detail is the system's message for a missing folder.
    const Case cases[] = {
        // FreeImage writes icons only square.
        {"encoder", "ico", "", "out/", {FileOutcome::EncoderRefused, {}}},
        {"mask names the input", "png", "%filename%.cr2", "in/", {FileOutcome::MaskNamesInput, {}}},
        {"no such folder", "png", "", "nowhere/",
            {FileOutcome::WriteFailed, {}, "No such file or directory"}},
        {"written", "png", "", "out/", {FileOutcome::Converted, {}}},
    };
    const QString input = add("in/a.cr2", MakeJpeg(6, 4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AppSettings().advanced.filenameMask = c.mask;
        prepare(c.extension);
        // Set after prepare, which points the job at m_out, so each case's folder takes effect.
        AppJob().outputFolder = m_temp.file(c.folder);
        run();
        ASSERT_EQ(m_files.size(), 1u);
        EXPECT_EQ(m_files[0].outcome, c.expected);
    }
    // The input is never overwritten: its size still matches a freshly made 6 x 4 JPEG.
    EXPECT_EQ(QFile(input).size(), MakeJpeg(6, 4).size());
}

TEST_F(ConversionRunTest, TwoFilesOfARunNeverReplaceEachOther)
{
    // Both inputs are named IMG and land in one folder: the first is written, the second
    // fails with its reason. A file that an earlier run left there is replaced as usual.
    AppSettings().advanced.keepSubfolders = 0;
    add("in/a/IMG.cr2", MakeJpeg(6, 4));
    add("in/b/IMG.cr2", MakeJpeg(10, 4));
    add("in/c/other.cr2", MakeJpeg(8, 4));
    for (const int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        // An IMG.png from an earlier run is put back and other.png removed, so each pass starts
        // from the same folder.
        m_temp.write("out/IMG.png", "left by an earlier run");
        QFile::remove(m_out + "other.png");
        run(workers);
        ASSERT_EQ(m_files.size(), 3u);
        EXPECT_EQ(m_files[0].outcome, (Outcome{FileOutcome::Converted, {}}));
        // The second IMG reports the path it was refused, not a new name.
        EXPECT_EQ(m_files[1].outcome, (Outcome{FileOutcome::NameUsedInRun, {}}));
        EXPECT_EQ(m_files[1].output, m_out + "IMG.png");
        EXPECT_EQ(m_files[2].outcome, (Outcome{FileOutcome::Converted, {}}));
        EXPECT_EQ(m_done.resultCount, 2);
        // 6 x 4 is a/IMG's size, so the list's first claimant wins with four workers too, and the
        // file from the earlier run was replaced.
        EXPECT_EQ(PictureSize(m_out + "IMG.png"), (Size{6, 4}));
    }
}
