#include "engine/conversion_worker.h"

#include "core/conversion_job.h"
#include "core/format_registry.h"
#include "core/input_list.h"
#include "core/input_scan.h"
#include "core/job_progress.h"
#include "core/settings_fields.h"
#include "engine/bitmap.h"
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

struct Size
{
    unsigned width = 0;
    unsigned height = 0;
    bool operator==(const Size&) const = default;
};

void PrintTo(const Size& size, std::ostream* out)
{
    *out << size.width << " x " << size.height;
}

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
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

qint64 ModificationSeconds(const QString& path)
{
    struct stat info
    {
    };
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return qint64(info.st_mtim.tv_sec);
}

// What the progress block held each time the file in work changed.
struct Published
{
    int32_t processed;
    int64_t lastFileMs;
};

class ConversionWorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These tests follow one file at a time; the several-worker runs have tests of their own.
        qputenv("PIXWRIGHT_JOBS", "1");
        FillFormatRegistry();
        ResetSession();
        ResetSettings(AppSettings(), true);
        AppSettings().input.rawLoadAs = 1;
        AppSettings().input.rawHeaderSize = 1 << 20;
        m_out = m_temp.makeFolder("out");
        prepare("png");
    }

    void TearDown() override
    {
        qunsetenv("PIXWRIGHT_JOBS");
        AppInputList().clear();
        BaseFolder().clear();
        AppProgress().running = false;
        ResetSettings(AppSettings(), true);
    }

    // What a starter sets before the worker runs.
    void prepare(const QString& extension)
    {
        ConversionJob& job = AppJob();
        job.outputFolder = m_out;
        job.outputExtension = extension;
        job.outputFormatId = AppRegistry().outputFormat(extension)->formatId;
        job.outputBpp = 0;
        job.autoBpp = true;
        job.saveFlags = SaveFlagsFor(extension, AppSettings());
    }

    QString add(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_temp.write(name, bytes);
        EXPECT_TRUE(AddInputFile(path)) << name.toStdString();
        return path;
    }

    // Runs the worker on this thread, as a starter runs it on its own.
    static void run()
    {
        JobProgress& progress = AppProgress();
        progress.reset(true);
        progress.running = true;
        ConversionWorker();
        progress.running = false;
    }

    TempFolder m_temp;
    QString m_out;
};

// FreeImage reports every file this fixture offers (the camera-raw decoder refuses them
// all), so its message hook sees each file in work: it records the progress block and
// can clear `running` like a starter asking the worker to stop.
std::vector<Published>& Seen()
{
    static std::vector<Published> seen;
    return seen;
}
int32_t g_stopDuring = 0;

void WatchProgress(FREE_IMAGE_FORMAT, const char*)
{
    JobProgress& progress = AppProgress();
    const std::lock_guard lock(progress.progressMutex);
    if (Seen().empty() || Seen().back().processed != progress.processed)
        Seen().push_back({progress.processed, progress.lastFileMs});
    if (progress.processed == g_stopDuring)
        progress.running = false;
}

} // namespace

TEST_F(ConversionWorkerTest, FailedFileIsCountedButTakesNoNumber)
{
    AppSettings().advanced.filenameMask = "%n%";
    add("in/one.cr2", MakeJpeg(6, 4));
    add("in/two.cr2", Unreadable());
    add("in/three.cr2", MakeJpeg(10, 4));
    run();

    EXPECT_EQ(AppProgress().processed, 3);
    EXPECT_EQ(AppProgress().resultCount, 2);
    EXPECT_EQ(AppJob().sequenceNumber, 3);
    EXPECT_EQ(EntriesOf(m_out), (QStringList{"00001", "00002"}));
    EXPECT_EQ(PictureSize(m_out + "00001"), (Size{6, 4}));
    EXPECT_EQ(PictureSize(m_out + "00002"), (Size{10, 4}));
}

TEST_F(ConversionWorkerTest, ProgressAsEachFileBegins)
{
    // Each run is watched in a child process of its own, where the library's message hook
    // may be replaced; what the child saw is its report when the test fails.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto watch = [this](int32_t stopDuring, const std::vector<QByteArray>& files) {
        for (size_t i = 0; i < files.size(); ++i)
            add(QStringLiteral("in/f%1.cr2").arg(i + 1), files[i]);
        g_stopDuring = stopDuring;
        FreeImage_SetOutputMessage(WatchProgress);
        run();
        for (const Published& p : Seen())
            std::fprintf(
                stderr, "processed %d lastFileMs %lld\n", p.processed, static_cast<long long>(p.lastFileMs));
        std::fprintf(stderr, "resultCount %d written %s\n", AppProgress().resultCount,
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
                && seen[2].lastFileMs == 0 && AppProgress().resultCount == 2
                && EntriesOf(m_out) == QStringList({"f1.png", "f3.png"});
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    // Cleared while the second of five files is in work: that file is finished and counted,
    // the others are not begun.
    EXPECT_EXIT(
        {
            watch(2, {MakeJpeg(6, 4), MakeJpeg(8, 4), MakeJpeg(10, 4), MakeJpeg(12, 4), MakeJpeg(14, 4)});
            const bool ok = Seen().size() == 2 && AppProgress().processed == 2
                && AppProgress().resultCount == 2 && EntriesOf(m_out) == QStringList({"f1.png", "f2.png"});
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ConversionWorkerTest, LastFileTime)
{
    struct Case
    {
        const char* label;
        bool firstConverts;
        int64_t minimum;
        int64_t maximum;
    };
    const Case cases[] = {
        {"after a converted file", true, 1000, INT64_MAX},
        {"after a failed file", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        AppInputList().clear();
        // The value published when the second file begins stays after the run.
        add("in/first.cr2", c.firstConverts ? MakeJpeg(6, 4) : Unreadable());
        add("in/second.cr2", MakeJpeg(6, 4));
        run();
        EXPECT_GE(AppProgress().lastFileMs, c.minimum);
        EXPECT_LE(AppProgress().lastFileMs, c.maximum);
    }
}

TEST_F(ConversionWorkerTest, ClearedBeforeTheFirstFileBeginsNone)
{
    add("in/a.cr2", MakeJpeg(6, 4));
    JobProgress& progress = AppProgress();
    progress.reset(true);
    progress.running = false;
    ConversionWorker();
    EXPECT_EQ(progress.processed, 0);
    EXPECT_EQ(progress.resultCount, 0);
    EXPECT_EQ(EntriesOf(m_out), QStringList());
}

TEST_F(ConversionWorkerTest, OutputNames)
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
        AppJob().sequenceNumber = 1;
        AppSettings().advanced.filenameMask = c.mask;
        prepare(c.extension);
        add(QStringLiteral("in/") + c.input, MakeJpeg(6, 4));
        run();
        EXPECT_EQ(AppProgress().resultCount, 1);
        EXPECT_EQ(EntriesOf(m_out), QStringList{c.expected});
    }
}

TEST_F(ConversionWorkerTest, KeepSubfolders)
{
    struct Case
    {
        const char* label;
        int8_t keep;
        const char* blocker; // a file of this name in the output folder, or nullptr
        QStringList expected; // entries below the output folder
        int converted;
    };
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
        BaseFolder() = m_temp.file("in/");
        add("in/a/b/x.cr2", MakeJpeg(6, 4));
        ASSERT_EQ(AppInputList().entries().front().relativeFolder, "a/b/");
        run();
        EXPECT_EQ(AppProgress().resultCount, c.converted);
        QStringList entries;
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

TEST_F(ConversionWorkerTest, FileTimestamps)
{
    const QString input = add("in/a.cr2", MakeJpeg(6, 4));
    const QDateTime inputTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::LocalTime);
    {
        QFile file(input);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(inputTime, QFileDevice::FileModificationTime));
    }
    struct Case
    {
        const char* label;
        int8_t stamp;
        int32_t custom;
        QDateTime expected; // invalid: the time of writing
    };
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
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        run();
        ASSERT_EQ(AppProgress().resultCount, 1);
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

TEST_F(ConversionWorkerTest, IconsHoldAtMost128Pixels)
{
    struct Case
    {
        int width;
        int height;
        Size expected;
    };
    const Case cases[] = {{1000, 500, {128, 128}}, {129, 20, {128, 128}}, {64, 64, {64, 64}}};
    prepare("ico");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        AppInputList().clear();
        add(QStringLiteral("in/p%1.cr2").arg(c.width), MakeJpeg(c.width, c.height));
        run();
        EXPECT_EQ(AppProgress().resultCount, 1);
        EXPECT_EQ(PictureSize(m_out + QStringLiteral("p%1.ico").arg(c.width)), c.expected);
    }
}

TEST_F(ConversionWorkerTest, SeveralWorkersStopLikeOne)
{
    // Cleared while several files are in work: those finish and are counted, no file
    // after them is begun, and what was written is the run's beginning in list order.
    qputenv("PIXWRIGHT_JOBS", "4");
    AppSettings().advanced.filenameMask = "%n%";
    for (int i = 0; i < 40; ++i)
        add(QStringLiteral("in/f%1.cr2").arg(i, 2, 10, QLatin1Char('0')), MakeJpeg(64 + i, 48));
    JobProgress& progress = AppProgress();
    progress.reset(true);
    progress.running = true;
    std::thread worker(ConversionWorker);
    QElapsedTimer waited;
    waited.start();
    while (EntriesOf(m_out).isEmpty() && waited.elapsed() < 30000)
        std::this_thread::yield();
    progress.running = false;
    worker.join();

    const QStringList written = EntriesOf(m_out);
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(progress.resultCount, written.size());
    EXPECT_LE(progress.processed, written.size() + 8); // no more than the workers had in hand
    for (qsizetype i = 0; i < written.size(); ++i)
        EXPECT_EQ(written[i], QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0')));
    EXPECT_EQ(AppJob().sequenceNumber, written.size() + 1);
}
