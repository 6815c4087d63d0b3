#include "tests/support/process_runner.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_images.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>
#include <map>

namespace {

const QString kCanonRaw = QStringLiteral("/usr/share/doc/rawtran/IMG_5952.CR2");

// Every file below `folder` by relative path, with a digest of its bytes.
std::map<QString, QByteArray> TreeOf(const QString& folder)
{
    std::map<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree[QDir(folder).relativeFilePath(path)]
            = QCryptographicHash::hash(ReadFileBytes(path), QCryptographicHash::Sha256).toHex();
    }
    return tree;
}

// The same conversion with one worker and with four, each into a fresh copy of the
// output folder.
struct Comparison
{
    RunResult one;
    RunResult four;
    std::map<QString, QByteArray> treeOne;
    std::map<QString, QByteArray> treeFour;
};

// The lines of standard error, sorted: with -d the libraries' messages are written as the
// workers meet them, in an order of their own.
QStringList SortedLines(const QByteArray& err)
{
    QStringList lines = OutputLines(err);
    lines.sort();
    return lines;
}

// Both runs ended with `exitCode`, printed the same lines on standard output and on
// standard error, and left the same files.
void ExpectAlike(const Comparison& c, int exitCode)
{
    const auto shown = [](const RunResult& run) {
        return "stdout:\n" + run.out.toStdString() + "stderr:\n" + run.err.toStdString();
    };
    ASSERT_FALSE(c.one.crashed) << shown(c.one);
    ASSERT_FALSE(c.four.crashed) << shown(c.four);
    EXPECT_EQ(c.one.exitCode, exitCode) << shown(c.one);
    EXPECT_EQ(c.four.exitCode, exitCode) << shown(c.four);
    EXPECT_EQ(c.one.out, c.four.out);
    EXPECT_EQ(SortedLines(c.one.err), SortedLines(c.four.err));
    EXPECT_EQ(c.treeOne, c.treeFour);
}

Comparison RunBoth(const TempFolder& temp, const QString& input, const QStringList& options,
    const std::function<void(const QString& out)>& prepareOutput = nullptr)
{
    Comparison c;
    for (const int jobs : {1, 4}) {
        const QString out = temp.makeFolder(QStringLiteral("out%1").arg(jobs));
        if (prepareOutput)
            prepareOutput(out);
        RunOptions run;
        run.environment = {{"PIXWRIGHT_JOBS", QString::number(jobs)}, {"PIXWRIGHT_SEED", "20261212"}};
        RunResult result = RunPixwright(QStringList{"-i", input, "-o", out} + options, run);
        // The output folder is part of the printed paths; make the two runs comparable.
        result.out.replace(out.toUtf8(), "<out>/");
        result.err.replace(out.toUtf8(), "<out>/");
        (jobs == 1 ? c.one : c.four) = result;
        (jobs == 1 ? c.treeOne : c.treeFour) = TreeOf(out);
    }
    return c;
}

// A folder of stand-ins in two subfolders, with files no decoder reads between them
// (the bare-pixel reads are pointed past their ends, so they fail) and one file
// whose output name is taken by a folder, so that its save fails.
QString MixedFolder(const TempFolder& temp, bool withRealRaw)
{
    const QString in = temp.makeFolder("in");
    for (int i = 0; i < 14; ++i) {
        const QString sub = i < 7 ? QStringLiteral("a/") : QStringLiteral("a/b/");
        const QString name = sub + QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0'));
        if (i % 3 == 1)
            temp.write("in/" + name + ".nef", Noise(3000 + i, quint32(i)));
        else
            temp.write("in/" + name + ".cr2", MakeJpeg(40 + 8 * i, 30 + 4 * i));
    }
    if (withRealRaw)
        QFile::copy(kCanonRaw, in + "a/canon.cr2");
    return in;
}

} // namespace

TEST(ParallelRun, SameOutputAndLinesWithOneOrFourWorkers)
{
    const TempFolder temp;
    const QString in = MixedFolder(temp, false);
    const QStringList options = {"-c", "png", "-d", "--raw-load-as=8", "--raw-header-size=1048576",
        "--filename-mask=%n%_%rnd%_%width%x%height%_%filename%.%ext%"};
    const Comparison c = RunBoth(temp, in, options);
    ExpectAlike(c, 1); // the unreadable files were started but not converted
    EXPECT_EQ(c.treeOne.size(), 9u);
    EXPECT_TRUE(c.one.out.contains("Files converted: 9 of 14"));
    EXPECT_TRUE(c.one.out.contains("[ERROR] Unable to convert the file!"));
}

TEST(ParallelRun, NumbersInTheWatermarkAreTheSequentialOnes)
{
    // The text's pixels depend on how many files converted before: the workers draw
    // ahead with guessed numbers and must draw again where an earlier file failed.
    const TempFolder temp;
    const QString in = MixedFolder(temp, false);
    const QStringList options = {"-c", "bmp", "--raw-load-as=8", "--raw-header-size=1048576",
        "--filename-mask=%n%-%filename%.%ext%", "--wm-text=No %n% of %rnd%", "--wm-font-size=8",
        "--wm-text-position=topleft", "--wm-text-x-offset=0", "--wm-text-y-offset=0"};
    const Comparison c = RunBoth(temp, in, options);
    ExpectAlike(c, 1);
    EXPECT_EQ(c.treeOne.size(), 9u);
    // Without -d standard error only names the files that failed, one line each.
    for (const QByteArray& line : c.one.err.split('\n')) {
        const bool named = line.startsWith("pixwright: ") && line.endsWith(": cannot be read as a picture");
        EXPECT_TRUE(line.isEmpty() || named) << line.toStdString();
    }
}

TEST(ParallelRun, SaveFailuresAndARealRawKeepTheOrder)
{
    const TempFolder temp;
    const QString in = MixedFolder(temp, true);
    const QStringList options = {"-c", "jpg", "-d", "--no-subfolders"};
    // With the default settings every file converts (the bare-pixel fallback reads the
    // noise); a folder in the way of one name makes that save fail in both runs.
    const Comparison c = RunBoth(temp, in, options, [](const QString& out) { QDir(out).mkpath("f03.jpg"); });
    ExpectAlike(c, 1);
    EXPECT_TRUE(c.one.out.contains("Files converted: 14 of 15")) << c.one.out.toStdString();
    EXPECT_TRUE(c.one.out.contains("Saving As: <out>/canon.jpg"));
}

TEST(ParallelRun, HostileFilesConvertTheGoodOnesAlike)
{
    // Every second file is hostile: cut short, noise, or a few-kilobyte JPEG whose
    // header claims a picture of 1.5 gigapixels.
    const TempFolder temp;
    const QString in = temp.makeFolder("in");
    const QByteArray bomb = MakeJpegBomb();
    ASSERT_FALSE(bomb.isEmpty());
    const QByteArray jpeg = MakeJpeg(64, 48);
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("in/f%1.cr2").arg(i, 2, 10, QLatin1Char('0'));
        switch (i % 6) {
        case 1:
            temp.write(name, jpeg.left(jpeg.size() / 3));
            break;
        case 3:
            temp.write(name, Noise(5000, quint32(i)));
            break;
        case 5:
            temp.write(name, bomb);
            break;
        default:
            temp.write(name, MakeJpeg(32 + i, 24 + i));
        }
    }
    const Comparison c = RunBoth(temp, in, {"-c", "png", "-d", "--filename-mask=%n%_%filename%.%ext%"});
    // With the default settings the bare-pixel fallback makes a picture of every file,
    // the hostile ones too.
    ExpectAlike(c, 0);
    EXPECT_EQ(c.treeOne.size(), 12u);
}
