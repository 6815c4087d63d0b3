/*
 * Runs the built converter as a separate process on small generated inputs, then checks its exit
 * code, its standard output lines, its standard error and the files it leaves behind. Each test
 * builds its inputs in a TempFolder and calls RunPixwright with an argument list, optionally with
 * RunOptions for a working folder, environment, time-out or file size limit. It then compares the
 * RunResult with what it expects, and ExpectFinished holds the rules on crashes, exit codes and
 * standard error that every test shares. Written pictures are read back through ReadPicture, or
 * through DevIL and jxrlib for four formats, and metadata through ReadMetadataOf. The exit codes
 * the tests expect are 0 when every file converted, 1 when a file failed or nothing was found, and
 * 2 when a setting was refused.
 */
#include "cli/refusal_words.h"
#include "core/format_registry.h"
#include "engine/bitmap.h"
#include "engine/devil_save.h"
#include "engine/library_messages.h"
#include "tests/support/metadata_read_back.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_images.h"

#include <IL/il.h>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

// Last: jxrlib's headers are not made to come before others.
#include "engine/jxrlib_include.h"

// Readable failure messages for texts and lists of texts.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// gtest uses a PrintTo overload for the argument type when it prints a failed EXPECT_EQ, so a
// mismatched list shows each text quoted rather than as raw bytes.
static void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << "{ ";
    // Every element is followed by ", ", the last one too, so {"a", "b"} prints as { "a", "b", }.
    for (const QString& text : list) {
        PrintTo(text, out);
        *out << ", ";
    }
    *out << "}";
}

namespace {

// Canon EOS 30D, 3522 x 2348 with a 1728 x 1152 embedded preview; from the package rawtran-doc.
const QString kCanonRaw = QStringLiteral("/usr/share/doc/rawtran/IMG_5952.CR2");

// These are the lines every run without -q prints first. The last one is a single space and is
// compared as a line of its own; tests skip the banner with mid(kBanner.size()).
const QStringList kBanner
    = {"Tarnwick Pixelwright 1.6", "Copyright (c) Tarnwick Software", "https://www.tarnwick.example/", " "};

// This line follows "Conversion stopped" when the import finds no file, and it is printed even
// with -q (see QuietRuns).
const QString kNothingFound
    = QStringLiteral("No input file(s) found. Please, add valid file(s) and try again!");

// Random bytes read as 8-bit bare pixels after a header longer than the file: the
// bare-pixel reads find nothing after the header and no decoder takes the bytes.
const QStringList kUnreadableSettings = {"--raw-load-as=8", "--raw-header-size=1048576"};

// Loads path as the given DevIL type and reports its width, height and DevIL's bits per pixel;
// nullopt when ilLoad fails. The DevilImage object stays in scope across both the load and the
// queries.
std::optional<Picture> ReadPictureWithDevil(const QString& path, ILenum type)
{
    const DevilImage devil;
    if (!ilLoad(type, QFile::encodeName(path).constData()))
        return std::nullopt;
    // The depth is DevIL's bits per pixel for the loaded image, so the table in EveryOutputFormat
    // expects 32 for PSD and DDS.
    return Picture{unsigned(ilGetInteger(IL_IMAGE_WIDTH)), unsigned(ilGetInteger(IL_IMAGE_HEIGHT)),
        unsigned(ilGetInteger(IL_IMAGE_BITS_PER_PIXEL))};
}

// The size and depth a JPEG XR file declares, as jxrlib reads its header.
std::optional<Picture> ReadJxrHeader(const QString& path)
{
    // The whole file is served to jxrlib from memory. An empty read returns before any jxrlib
    // object is made, so there is nothing to release on that path.
    QByteArray bytes = ReadFileBytes(path);
    WMPStream* stream = nullptr;
    // jxrlib reports failure as a negative result, so only a negative value means the memory
    // stream was not made.
    if (bytes.isEmpty() || CreateWS_Memory(&stream, bytes.data(), size_t(bytes.size())) < 0)
        return std::nullopt;
    PKImageDecode* decoder = nullptr;
    std::optional<Picture> result;
    // GetPixelFormat and GetSize are read only after Initialize has parsed the header with this
    // stream. If either step fails, result stays nullopt, but the code below still releases the
    // decoder and closes the stream.
    if (PKImageDecode_Create_WMP(&decoder) >= 0 && decoder->Initialize(decoder, stream) >= 0) {
        PKPixelFormatGUID format{};
        int width = 0;
        int height = 0;
        decoder->GetPixelFormat(decoder, &format);
        decoder->GetSize(decoder, &width, &height);
        // PixelFormatLookup fills info from the format GUID; cbitUnit is the bits per pixel, which
        // the table expects to be 24 for the JPEG XR output.
        PKPixelInfo info{};
        info.pGUIDPixFmt = &format;
        if (PixelFormatLookup(&info, LOOKUP_FORWARD) >= 0)
            result = Picture{unsigned(width), unsigned(height), unsigned(info.cbitUnit)};
    }
    // The decoder is set only when PKImageDecode_Create_WMP got that far. It is released before
    // the stream it was initialized with is closed.
    if (decoder)
        decoder->Release(&decoder);
    CloseWS_Memory(&stream);
    return result;
}

// Every file below `folder`, as paths relative to it, sorted.
QStringList FilesBelow(const QString& folder)
{
    // Hidden and system files are listed as well, so a leftover temporary or dot-file written by
    // the program makes a comparison fail. Folders themselves are never listed, only the files in
    // them.
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    // Sorting makes the result independent of the order the file system returns entries in.
    files.sort();
    return files;
}

// The lines of a non-debug run that converted `converted` of `imported` files.
QStringList StatusLines(int converted, int imported)
{
    // For example, StatusLines(3, 3) ends with "Import complete, new files added: 3",
    // "Converting...", "Conversion complete" and "Files converted: 3 of 3". Runs that convert
    // nothing end with "Conversion stopped" instead, so the tests build those lines by hand.
    return kBanner
        + QStringList{"Preparing...", "Importing...",
            QStringLiteral("Import complete, new files added: %1").arg(imported), "Converting...",
            "Conversion complete", QStringLiteral("Files converted: %1 of %2").arg(converted).arg(imported)};
}

std::string Shown(const RunResult& run)
{
    // Appended to failure messages so that both streams of the run appear in the test log.
    return "stdout:\n" + run.out.toStdString() + "stderr:\n" + run.err.toStdString();
}

// The run ended by itself with `exitCode`. Without -d it wrote nothing to standard
// error; with it, the libraries' messages go there, but never a sanitizer's report.
void ExpectFinished(const RunResult& run, int exitCode, bool debug = false)
{
    // A crash is reported separately from the exit code, because a crashed run has no meaningful
    // exit code to compare.
    EXPECT_FALSE(run.crashed) << Shown(run);
    EXPECT_EQ(run.exitCode, exitCode) << Shown(run);
    // In debug mode the libraries' diagnostics are allowed on standard error, so only sanitizer
    // reports are ruled out there.
    if (debug) {
        EXPECT_FALSE(run.err.contains("Sanitizer")) << Shown(run);
    } else if (exitCode == 0) {
        // A quiet or normal run that succeeded must leave standard error empty to the byte.
        EXPECT_EQ(run.err, QByteArray()) << Shown(run);
    } else {
        // Only the files that failed are named, one line each.
        for (const QByteArray& line : run.err.split('\n'))
            EXPECT_TRUE(line.isEmpty() || line.startsWith("pixwright: ")) << Shown(run);
    }
}

// The folder of the built program, whose subfolders relative folders name.
QString ExecutableFolder()
{
    // PIXWRIGHT_EXE is the program path set at build time. canonicalPath resolves links, and the
    // trailing '/' lets callers append a file name directly.
    return QFileInfo(QStringLiteral(PIXWRIGHT_EXE)).canonicalPath() + u'/';
}

// Three small camera files in a tree, with files the scan must pass over:
//   in/a.cr2   in/s/b.NEF   in/s/t/c.dng   (6 x 4, 8 x 4 and 10 x 4 pictures)
//   in/notes.txt   in/d.jpg   in/s/empty.cr2 (zero bytes)
QString MakeInputTree(const TempFolder& temp)
{
    // Each picture is a JPEG under a camera-raw extension; the program goes by the bytes, so these
    // are read as JPEGs at the sizes listed above.
    temp.write("in/a.cr2", MakeJpeg(6, 4));
    temp.write("in/s/b.NEF", MakeJpeg(8, 4));
    temp.write("in/s/t/c.dng", MakeJpeg(10, 4));
    // notes.txt and d.jpg are passed over by extension, although d.jpg holds a real JPEG, so only
    // three of the six files are imported.
    temp.write("in/notes.txt", "not a picture");
    temp.write("in/d.jpg", MakeJpeg(4, 4));
    // A zero-byte file with an accepted extension is refused on import, which is why
    // StatusLines(3, 3) and not 4 follows from this tree.
    temp.write("in/s/empty.cr2", {});
    // The folder path is returned without a trailing '/', unlike makeFolder, whose result the
    // tests append names to directly.
    return temp.file("in");
}

} // namespace

// Converts one file into a named output folder, then converts it again with the defaults to check
// where the file goes and which format it gets.
TEST(BatchRun, SingleFile)
{
    const TempFolder temp;
    const QString input = temp.write("in/photo.cr2", MakeJpeg(6, 4));
    const QString out = temp.makeFolder("out");

    // The input bytes are a JPEG, so the PNG written from them is expected at 6 x 4 and 24 bits.
    const RunResult run = RunPixwright({"-i", input, "-o", out, "-c", "png"});
    ExpectFinished(run, 0);
    EXPECT_EQ(OutputLines(run.out), StatusLines(1, 1));
    EXPECT_EQ(FilesBelow(out), QStringList{"photo.png"});
    EXPECT_EQ(ReadPicture(out + "photo.png"), (Picture{6, 4, 24}));

    // Without -o the file goes beside its input, and without -c it is a BMP.
    const RunResult beside = RunPixwright({"-i", input});
    ExpectFinished(beside, 0);
    // FilesBelow sorts its result, so photo.bmp comes before photo.cr2.
    EXPECT_EQ(FilesBelow(temp.file("in")), (QStringList{"photo.bmp", "photo.cr2"}));
    EXPECT_EQ(ReadPicture(temp.file("in/photo.bmp")), (Picture{6, 4, 24}));
}

TEST(BatchRun, FolderTreeWithAndWithoutSubfolders)
{
    // Each case adds its extra arguments to the same command and names the sorted outputs it
    // expects.
    struct Case
    {
        const char* label;
        QStringList extra;
        QStringList expected;
    };
    const Case cases[] = {
        {"keep subfolders", {}, {"a.png", "s/b.png", "s/t/c.png"}},
        {"no subfolders", {"--no-subfolders"}, {"a.png", "b.png", "c.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TempFolder temp;
        const QString in = MakeInputTree(temp);
        const QString out = temp.makeFolder("out");
        // The extra arguments go after the common ones, and the input tree is rebuilt in a fresh
        // TempFolder for each case.
        const RunResult run = RunPixwright(QStringList{"-i", in, "-o", out, "-c", "png"} + c.extra);
        ExpectFinished(run, 0);
        EXPECT_EQ(OutputLines(run.out), StatusLines(3, 3));
        EXPECT_EQ(FilesBelow(out), c.expected);
        // expected.last() is c.png in both layouts, so its 10 x 4 size shows it came from
        // in/s/t/c.dng rather than from a.cr2 or b.NEF.
        EXPECT_EQ(ReadPicture(out + c.expected.last()), (Picture{10, 4, 24}));
        // With subfolders kept, the whole path s/t is rebuilt under out; without them, not even s
        // is created.
        if (c.extra.isEmpty()) {
            EXPECT_TRUE(QFileInfo(out + "s/t").isDir());
        } else {
            EXPECT_FALSE(QFileInfo::exists(out + "s"));
        }
    }

    // Without -o a folder (named without its trailing "/") is its own output folder.
    const TempFolder temp;
    const QString in = MakeInputTree(temp);
    // Under -q a successful run prints nothing, so run.out is compared with an empty array.
    const RunResult run = RunPixwright({"-i", in, "-c", "png", "-q"});
    ExpectFinished(run, 0);
    EXPECT_EQ(run.out, QByteArray());
    // filter(".png") drops the input files, which stay in the same tree beside the new PNGs.
    EXPECT_EQ(FilesBelow(in).filter(".png"), (QStringList{"a.png", "s/b.png", "s/t/c.png"}));
}

TEST(BatchRun, SubfolderThatRepeatsTheInputFolderPath)
{
    // The input folder's path also stands inside the subfolder's path; the subfolder is
    // still only what follows the input folder.
    const TempFolder temp;
    const QString in = temp.makeFolder("in");
    // The input folder path with "a" in front. If in were /t/in/, nested would be a/t/in/, so the
    // input would sit at /t/in/a/t/in/y.cr2 with the input path occurring again inside its own
    // path.
    const QString nested = "a" + in;
    temp.write("in/" + nested + "y.cr2", MakeJpeg(6, 4));
    const QString out = temp.makeFolder("out");
    const RunResult run = RunPixwright({"-i", in, "-o", out, "-c", "png", "-q"});
    ExpectFinished(run, 0);
    // Only what follows the first occurrence of the input folder is kept, so out receives
    // a/t/in/y.png in the example above.
    EXPECT_EQ(FilesBelow(out), QStringList{nested + "y.png"});
}

TEST(BatchRun, MaskThatNamesTheInputNeverReplacesIt)
{
    // Checks that an output whose name equals its own input is refused, while the same mask is
    // accepted when the output goes to another folder.
    const TempFolder temp;
    const QByteArray original = MakeJpeg(6, 4);
    const QString input = temp.write("in/a.cr2", original);
    temp.write("in/b.cr2", MakeJpeg(8, 4));

    // Without -o the outputs go beside their inputs, under the inputs' own names.
    const RunResult run
        = RunPixwright({"-i", temp.file("in"), "-c", "png", "--filename-mask=%filename%.cr2"});
    ExpectFinished(run, 1);
    EXPECT_EQ(OutputLines(run.out).mid(kBanner.size()),
        (QStringList{"Preparing...", "Importing...", "Import complete, new files added: 2", "Converting...",
            "Conversion stopped"}));
    // The input still holds the original JPEG bytes, so the refusal happened before anything was
    // written.
    EXPECT_EQ(ReadFileBytes(input), original);
    EXPECT_EQ(FilesBelow(temp.file("in")), (QStringList{"a.cr2", "b.cr2"}));

    // Elsewhere the same mask is only a name.
    const QString out = temp.makeFolder("out");
    const RunResult elsewhere = RunPixwright(
        {"-i", temp.file("in"), "-o", out, "-c", "png", "--filename-mask=%filename%.cr2", "-q"});
    ExpectFinished(elsewhere, 0);
    // The PNG written under the name a.cr2 in out is still read back by content as a 6 x 4
    // picture.
    EXPECT_EQ(ReadPicture(out + "a.cr2"), (Picture{6, 4, 24}));
    EXPECT_EQ(ReadFileBytes(input), original);
}

TEST(BatchRun, RelativePathsLieBelowTheWorkingFolder)
{
    // The program's own folder plays no part: the runs start in a folder of their own.
    const TempFolder work;
    work.write("pics/a.cr2", MakeJpeg(6, 4));
    work.write("2024.06.15/b.cr2", MakeJpeg(8, 4));
    work.makeFolder("out");
    work.makeFolder("out2");
    work.write("c.cr2", MakeJpeg(10, 4));
    // Every run in this test starts in the temporary folder, so the relative -i and -o values
    // resolve against it.
    RunOptions options;
    options.workingFolder = work.path();

    struct Case
    {
        const char* label;
        QStringList args;
        QString written; // below the working folder
    };
    // The "written" path is relative to the working folder and is checked with work.file() after
    // each run.
    const Case cases[] = {
        {"plain", {"-i", "pics", "-o", "out"}, "out/a.png"},
        {"with ./", {"-i", "./pics/", "-o", "./out2"}, "out2/a.png"},
        // An existing folder is a folder whatever its name.
        {"a dotted folder", {"-i", "2024.06.15", "-o", "out"}, "out/b.png"},
        // Without -o the output goes beside the input, here the working folder itself.
        {"a relative file", {"-i", "c.cr2"}, "c.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // All the runs share the same working folder, so each case writes to a different output
        // path and no case can be satisfied by another case's file.
        const RunResult run = RunPixwright(c.args + QStringList{"-c", "png", "-q"}, options);
        ExpectFinished(run, 0);
        EXPECT_TRUE(QFileInfo(work.file(c.written)).isFile());
    }
    // Shows that the relative "c.cr2" case did not resolve against the folder of the built
    // program.
    EXPECT_FALSE(QFileInfo::exists(ExecutableFolder() + "c.png"));
}

TEST(BatchRun, ListFiles)
{
    // List files are recognised by a .txt or .lst extension in any letter case.
    for (const char* listName : {"list.txt", "LIST.TXT", "files.lst", "Files.LsT"}) {
        SCOPED_TRACE(listName);
        const TempFolder temp;
        const QString in = MakeInputTree(temp);
        const QString out = temp.makeFolder("out");
        const QString extra = temp.write("elsewhere/e.orf", MakeJpeg(4, 2));
        // A byte-order mark, a path with blanks around it, a blank line, a line of spaces, a
        // missing file, a folder without its "/", a repeated path, a file that is not a
        // camera file and a last line without its line break.
        const QByteArray list = "\xEF\xBB\xBF  " + (in + "/a.cr2").toUtf8() + "  \r\n\r\n     \r\n"
            + temp.file("missing.cr2").toUtf8() + "\r\n" + (in + "/s").toUtf8() + "\r\n"
            + (in + "/a.cr2").toUtf8() + "\n" + (in + "/notes.txt").toUtf8() + "\r\n" + extra.toUtf8();
        // The list is written under the extension being tested, and its lines are given as
        // absolute paths.
        const QString listPath = temp.write(listName, list);

        const RunResult run = RunPixwright({"-i", listPath, "-o", out, "-c", "png"});
        ExpectFinished(run, 0);
        // Four files are converted: a.cr2 once despite being listed twice, b and c from the folder
        // line, and e from elsewhere. The missing file, the blank lines and notes.txt add nothing,
        // and empty.cr2 in s is refused on import.
        EXPECT_EQ(OutputLines(run.out), StatusLines(4, 4));
        // A list has no base folder, so the files of the folder line land side by side.
        EXPECT_EQ(FilesBelow(out), (QStringList{"a.png", "b.png", "c.png", "e.png"}));
    }

    // Any other extension makes the list one picture file, which is refused.
    const TempFolder temp;
    const QString in = MakeInputTree(temp);
    // This is a .csv file, so it is taken as one picture file rather than a list and is refused on
    // import.
    const QString csv = temp.write("list.csv", (in + "/a.cr2\r\n").toUtf8());
    const RunResult run = RunPixwright({"-i", csv, "-o", temp.makeFolder("out")});
    ExpectFinished(run, 1);
    // When nothing is imported there is no "Converting..." line; "Conversion stopped" and
    // kNothingFound follow the import count. This case exits 1, not the 2 used for refused
    // settings.
    const QStringList refused = kBanner
        + QStringList{"Preparing...", "Importing...", "Import complete, new files added: 0",
            "Conversion stopped", kNothingFound};
    EXPECT_EQ(OutputLines(run.out), refused);
    EXPECT_EQ(FilesBelow(temp.file("out")), QStringList());
}

TEST(BatchRun, QuietRuns)
{
    const TempFolder temp;
    const QString good = temp.write("good/a.cr2", MakeJpeg(6, 4));
    // Noise bytes read with kUnreadableSettings cannot be converted (see
    // FilesThatFailAreCountedAndTheRunGoesOn).
    const QString bad = temp.write("bad/a.cr2", Noise(3000, 1));
    const QString empty = temp.makeFolder("empty");
    const QString out = temp.makeFolder("out");
    struct Case
    {
        const char* label;
        QStringList args;
        int exitCode;
        QByteArray out;
    };
    // With -q only the stop line, kNothingFound and refusal lines reach standard output.
    const Case cases[] = {
        {"converted", {"-i", good, "-o", out}, 0, ""},
        {"nothing converted", QStringList{"-i", bad, "-o", out} + kUnreadableSettings, 1,
            "Conversion stopped\n"},
        {"nothing found", {"-i", empty, "-o", out}, 1,
            "Conversion stopped\n" + kNothingFound.toUtf8() + "\n"},
        {"refused", {"-i", good, "-o", out, "-c", "JPG"}, 2, "Error: Invalid conversion type\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // -q is added to every case, and all the cases write into the same out folder.
        const RunResult run = RunPixwright(c.args + QStringList{"-q"});
        ExpectFinished(run, c.exitCode);
        EXPECT_EQ(run.out, c.out);
    }
    // Only the good run writes a file, in the default BMP format and named after its input, so out
    // ends up holding a.bmp alone.
    EXPECT_EQ(FilesBelow(out), QStringList{"a.bmp"});
}

TEST(BatchRun, DebugRunReportsAFileThatCannotBeConverted)
{
    const TempFolder temp;
    const QString good = temp.write("in/good.cr2", MakeJpeg(6, 4));
    const QString bad = temp.write("in/bad.cr2", Noise(3000, 2));
    const QString out = temp.makeFolder("out");

    // kUnreadableSettings make the noise in bad.cr2 unreadable, while the JPEG in good.cr2 is
    // still decoded.
    const RunResult run = RunPixwright(
        QStringList{"-i", temp.file("in"), "-o", out, "-c", "png", "-d"} + kUnreadableSettings);
    ExpectFinished(run, 1, true);
    const QStringList lines = OutputLines(run.out);

    // Each file gets a three-line block: "Processing:", "File Format:" and a result line. The
    // blocks are found with indexOf so that the order in which the two files are processed does
    // not matter.
    const qsizetype badAt = lines.indexOf("Processing: " + bad);
    ASSERT_GE(badAt, 0) << Shown(run);
    // Makes sure lines[badAt + 2] exists before it is read, so a block cut short fails the test
    // instead of reading out of range.
    ASSERT_LT(badAt + 2, lines.size());
    EXPECT_EQ(lines[badAt + 1], "File Format: [ERROR] UNRECOGNIZED");
    EXPECT_EQ(lines[badAt + 2], "[ERROR] Unable to convert the file!");

    const qsizetype goodAt = lines.indexOf("Processing: " + good);
    ASSERT_GE(goodAt, 0) << Shown(run);
    ASSERT_LT(goodAt + 2, lines.size());
    EXPECT_EQ(lines[goodAt + 1], "File Format: JPEG/JFIF");
    EXPECT_EQ(lines[goodAt + 2], "[OK] Saving As: " + out + "good.png");

    // Exactly one save line and one failure line, so neither file was reported twice.
    EXPECT_EQ(lines.filter("[OK] Saving As: "), QStringList{"[OK] Saving As: " + out + "good.png"});
    EXPECT_EQ(lines.filter("[ERROR] Unable").size(), 1);
    // With one of the two files converted, the run ends with the summary lines, not "Conversion
    // stopped", yet still exits 1.
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{"Conversion complete", "Files converted: 1 of 2"}));
    EXPECT_EQ(FilesBelow(out), QStringList{"good.png"});
}

TEST(BatchRun, DebugReportPrintsTheSettingsInOrder)
{
    const TempFolder temp;
    const QString input = temp.write("in/a.cr2", MakeJpeg(6, 4));
    // chopped(1) drops the trailing '/', and the "Output: " line is expected to show the path
    // exactly as it was given.
    const QString out = temp.makeFolder("out").chopped(1);
    const QString mark = temp.write("mark.png", MakeJpeg(2, 2));

    struct Case
    {
        const char* label;
        QStringList args;
        // Only the chosen format's lines appear; the bmp case, for example, prints BMP lines and
        // no JPG ones.
        QStringList report; // the lines from "Conversion: " up to "Importing..." or the refusal
        int exitCode;
    };
    const Case cases[] = {
        {"jpg with resize, colour, frame and naming",
            {"-c", "jpg", "--jpg-quality=80", "--jpg-chroma=medium", "--jpg-save-as=progressive",
                "--rotation=90", "--width=64", "--height=48", "--height-unit=percent", "--keep-aspect-ratio",
                "--resize-algorithm=lanczos", "--flip-horizontal", "--brightness=10", "--contrast=-5",
                "--gamma=1.5", "--greyscale", "--threshold=128", "--dither=bayer8", "--fr-solid-left=2",
                "--fr-solid-top=3", "--fr-solid-left-color=FF0000", "--filename-mask=Shot_%n%.%ext%",
                "--file-timestamp=custom", "--file-timestamp-custom=86400", "--no-subfolders"},
            {"Conversion: jpg", "RAW Load As: AUTO", "RAW Header Size: 0", "RAW Image Width: 0",
                "RAW Image Height: 0", "RAW Tone Mapping: AL", "JPG BPP: 0", "JPG Quality: 80",
                "JPG Chroma Subsampling: MEDIUM", "JPG Save As: PROGRESSIVE", "Image Rotation Type: SIMPLE",
                "Image Rotation: 90", "Image Rotation Back Color: 000000", "Width: 64 PIXELS",
                "Height: 48 PERCENT", "Keep Aspect Ratio: 1", "Image Resize Type: ALLIMAGES",
                "Image Resize Algorithm: LANCZOS", "Flip Horizontal: 1", "Flip Vertical: 0", "Brightness: 10",
                "Contrast: -5", "Gamma: 1.50", "Invert: 0", "Greyscale: 1", "Image Threshold: 128",
                "Image Dithering Algorithm: BAYER8", "Frame: SOLID", "Frame left: 2", "Frame right: 0",
                "Frame top: 3", "Frame bottom: 0", "Frame left color: FF0000", "Frame right color: 000000",
                "Frame top color: 000000", "Frame bottom color: 000000", "Frame opacity: 255",
                "Watermark: NONE", "Filename Mask: Shot_%n%.%ext%", "File Timestamp: CUSTOM",
                "Custom Timestamp: 86400", "Keep Subfolders: 0", "Importing..."},
            0},
        {"default bmp with an image watermark",
            {"--wm-image=" + mark, "--wm-image-position=topleft", "--wm-image-x-offset=-3"},
            {"Conversion: bmp", "RAW Load As: AUTO", "RAW Header Size: 0", "RAW Image Width: 0",
                "RAW Image Height: 0", "RAW Tone Mapping: AL", "BMP BPP: 0", "BMP Compression: NONE",
                "BMP Color Table: AUTO", "Flip Horizontal: 0", "Flip Vertical: 0", "Greyscale: 0",
                "Frame: NONE", "Watermark: IMAGE", "Watermark image: " + mark, "Watermark greyscale: 0",
                "Watermark opacity: 255", "Watermark boundary: IMAGE", "Watermark position: TOPLEFT",
                "Watermark offset (x/y): -3/10", "Watermark rotation: 0", "Watermark size/mode: FIXED",
                "Filename Mask: %filename%.%ext%", "File Timestamp: CURRENT", "Keep Subfolders: 1",
                "Importing..."},
            1}, // the file is reported as not converted
        // The text watermark's lines come before its font is tried, and the refusal ends them.
        {"png with a text watermark in a font that does not exist",
            {"-c", "png", "--png-interlaced", "--invert", "--dither=fs", "--wm-text=Hello world",
                "--wm-font=Pixwright Made Up Family", "--wm-font-style=bolditalic",
                "--wm-font-effect=underline", "--wm-text-alignment=center", "--wm-text-position=middlecenter",
                "--wm-text-y-offset=-7"},
            {"Conversion: png", "RAW Load As: AUTO", "RAW Header Size: 0", "RAW Image Width: 0",
                "RAW Image Height: 0", "RAW Tone Mapping: AL", "PNG BPP: 0", "PNG Compression: NONE",
                "PNG Interlaced: 1", "Flip Horizontal: 0", "Flip Vertical: 0", "Brightness: 0", "Contrast: 0",
                "Gamma: 1.00", "Invert: 1", "Greyscale: 0", "Image Dithering Algorithm: FS", "Frame: NONE",
                "Watermark: TEXT", "Watermark text: Hello world", "Watermark font: Pixwright Made Up Family",
                "Watermark font size: 14", "Watermark font leading: 0", "Watermark font color: FFFFFF",
                "Watermark font style: BOLDITALIC", "Watermark font effect: UNDERLINE",
                "Watermark text antialiasing: 0", "Watermark text alignment: CENTER",
                "Watermark text padding: 0", "Watermark text opacity: 255",
                "Watermark background color: 000000", "Watermark background opacity: 1",
                "Watermark boundary: IMAGE", "Watermark position: MIDDLECENTER",
                "Watermark offset (x/y): 10/-7", "Watermark rotation: 0", "Watermark size/mode: FIXED",
                "Error: Invalid watermark font"},
            2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RunResult run = RunPixwright(QStringList{"-i", input, "-o", out, "-d"} + c.args);
        EXPECT_FALSE(run.crashed) << Shown(run);
        const QStringList lines = OutputLines(run.out);
        // Every debug report starts with the banner, "Preparing...", and the input and output
        // paths.
        const QStringList expected
            = kBanner + QStringList{"Preparing...", "Input: " + input, "Output: " + out} + c.report;
        // Only a prefix is compared, because runs that pass the checks go on to print import and
        // conversion lines.
        EXPECT_EQ(lines.mid(0, expected.size()), expected);
        ExpectFinished(run, c.exitCode, true);
        // A refusal ends the output: nothing follows the error line.
        if (c.report.last().startsWith("Error: ")) {
            EXPECT_EQ(lines.size(), expected.size());
        }
    }
}

TEST(BatchRun, RefusalsPrintOneErrorLineAndExitTwo)
{
    const TempFolder temp;
    const QString input = temp.write("in/a.cr2", MakeJpeg(6, 4));
    const QString in = temp.file("in");
    const QString out = temp.makeFolder("out");
    const QString empty = temp.write("empty.cr2", {});
    const QString emptyMark = temp.write("empty.png", {});

    struct Case
    {
        QStringList args;
        // A null line means the run passes every check. That can be a value at the edge of its
        // range, such as --jpg-quality=1 or --gamma=0.01, or a bpp setting given for a format
        // other than the chosen one.
        const char* line; // nullptr: the run passes the checks and converts
    };
    // clang-format off
    const Case cases[] = {
        { { "-i", temp.file("missing.cr2") },                   "Error: Invalid input file" },
        { { "-i", empty },                                      "Error: Invalid input file" },
        { { "-i", temp.file("missing.2020") },                  "Error: Invalid input file" },
        { { "-i", "../in" },                                    "Error: Incorrect input folder" },
        { { "-i", "..//" + in },                                "Error: Incorrect input folder" },
        { { "-i", "./../in" },                                  "Error: Incorrect input folder" },
        { { "-i", "in/../../in" },                              "Error: Incorrect input folder" },
        { { "-i", temp.file("nowhere") },                       "Error: Invalid input folder" },
        { { "-i", in, "-o", "../out" },                         "Error: Incorrect output folder" },
        { { "-i", in, "-o", temp.file("nowhere") },             "Error: Invalid output folder" },
        { { "-i", in, "-o", input },                            "Error: Invalid output folder" },
        { { "-i", in, "-c", "JPG" },                            "Error: Invalid conversion type" },
        { { "-i", in, "-c", "jpeg" },                           "Error: Invalid conversion type" },
        { { "-i", in, "--bmp-bpp=48" },                         "Error: Invalid bmp-bpp value" },
        { { "-i", in, "--bmp-bpp=-1" },                         "Error: Invalid bmp-bpp value" },
        { { "-i", in, "-c", "jpg", "--jpg-bpp=32" },            "Error: Invalid jpg-bpp value" },
        { { "-i", in, "-c", "png", "--png-bpp=16" },            "Error: Invalid png-bpp value" },
        { { "-i", in, "-c", "webp", "--webp-bpp=8" },           "Error: Invalid webp-bpp value" },
        { { "-i", in, "-c", "dds", "--dds-bpp=24" },            "Error: Invalid dds-bpp value" },
        { { "-i", in, "-c", "tiff", "--tiff-bpp=2" },           "Error: Invalid tiff-bpp value" },
        { { "-i", in, "-c", "png", "--jpg-bpp=32" },            nullptr },  // only the chosen format is checked
        { { "-i", in, "-c", "png", "--png-bpp=8" },             nullptr },
        { { "-i", in, "-c", "jpg", "--jpg-quality=0" },         "Error: Invalid jpg-quality value" },
        { { "-i", in, "-c", "jpg", "--jpg-quality=101" },       "Error: Invalid jpg-quality value" },
        { { "-i", in, "-c", "jpg", "--jpg-quality=1" },         nullptr },
        { { "-i", in, "-c", "jpg", "--jpg-quality=100" },       nullptr },
        { { "-i", in, "-c", "webp", "--webp-quality=0" },       "Error: Invalid webp-quality value" },
        { { "-i", in, "-c", "webp", "--webp-quality=101" },     "Error: Invalid webp-quality value" },
        { { "-i", in, "-c", "webp", "--webp-quality=1" },       nullptr },
        { { "-i", in, "--width=800" },                          "Error: Invalid height value" },
        { { "-i", in, "--height=600" },                         "Error: Invalid width value" },
        { { "-i", in, "--width=0", "--height=600" },            "Error: Invalid width value" },
        { { "-i", in, "--width=5", "--height=4" },              nullptr },
        { { "-i", in, "--brightness=101" },                     "Error: Invalid brightness value" },
        { { "-i", in, "--brightness=-101" },                    "Error: Invalid brightness value" },
        { { "-i", in, "--brightness=-100" },                    nullptr },
        { { "-i", in, "--contrast=101" },                       "Error: Invalid contrast value" },
        { { "-i", in, "--contrast=-101" },                      "Error: Invalid contrast value" },
        { { "-i", in, "--contrast=100" },                       nullptr },
        { { "-i", in, "--gamma=10" },                           "Error: Invalid gamma value" },
        { { "-i", in, "--gamma=0" },                            "Error: Invalid gamma value" },
        { { "-i", in, "--gamma=0.009" },                        "Error: Invalid gamma value" },
        { { "-i", in, "--gamma=NaN" },                          "Error: Invalid gamma value" },
        { { "-i", in, "--gamma=0.01" },                         nullptr },
        { { "-i", in, "--gamma=9.99" },                         nullptr },
        { { "-i", in, "--wm-image=" + temp.file("none.png") },  "Error: Invalid watermark image" },
        { { "-i", in, "--wm-image=" + emptyMark },              "Error: Invalid watermark image" },
        { { "-i", in, "--wm-image=" + out },                    "Error: Invalid watermark image" },
        { { "-i", in, "--wm-text=x", "--wm-font=Pixwright Made Up Family" }, "Error: Invalid watermark font" },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // The shared out folder is added unless the case tests its own -o value.
        const QStringList args = c.args.contains("-o") ? c.args : c.args + QStringList{"-o", out};
        const RunResult run = RunPixwright(args + QStringList{"-q"});
        EXPECT_FALSE(run.crashed);
        if (c.line) {
            ExpectFinished(run, 2);
            EXPECT_EQ(run.out, QByteArray(c.line) + "\n");
            // Standard error says the same, with the path for a path that was refused.
            EXPECT_TRUE(run.err.startsWith("pixwright: " + QByteArray(c.line).mid(7))) << Shown(run);
        } else {
            ExpectFinished(run, 0);
            EXPECT_EQ(run.out, QByteArray());
        }
    }
    // The output folder is never created.
    EXPECT_FALSE(QFileInfo::exists(temp.file("nowhere")));

    // Without -q the refusal follows the banner and "Preparing...".
    const RunResult loud = RunPixwright({"-i", in, "-o", out, "-c", "JPG"});
    ExpectFinished(loud, 2);
    // Without -q the refusal follows the banner and "Preparing...", and no import lines come after
    // it.
    EXPECT_EQ(
        OutputLines(loud.out), (kBanner + QStringList{"Preparing...", "Error: Invalid conversion type"}));
}

TEST(BatchRun, EveryCheckHasItsErrorWords)
{
    // Every RunCheck value from 0 through WatermarkImage must have its own text. After the format
    // name is filled in, no '%' placeholder may be left.
    for (int check = 0; check <= int(RunCheck::WatermarkImage); ++check) {
        SCOPED_TRACE(check);
        const QString text = RefusalText(RunCheck(check), "png");
        EXPECT_FALSE(text.isEmpty());
        EXPECT_FALSE(text.contains(u'%'));
    }
}

// Runs each case with one file that fails or succeeds next to one good file, checking the counts,
// the exit code and that no partial files are left.
TEST(BatchRun, FilesThatFailAreCountedAndTheRunGoesOn)
{
    struct Case
    {
        const char* label;
        QByteArray content;
        QStringList extra;
        bool makeTargetFolder;
        bool converted;
    };
    const Case cases[] = {
        // Random bytes: the bare-pixel reads find nothing after the header, and neither the
        // camera-raw nor the JPEG decoder takes them.
        {"unreadable bytes", Noise(5000, 3), kUnreadableSettings, false, false},
        // A JPEG is still read by the JPEG decoder whatever the bare-pixel settings say.
        {"JPEG bytes with the same settings", MakeJpeg(6, 4), kUnreadableSettings, false, true},
        // Without those settings any bytes are read as 16-bit bare pixels.
        {"unreadable bytes with default settings", Noise(5000, 3), {}, false, true},
        {"mask naming a missing folder", MakeJpeg(6, 4), {"--filename-mask=nowhere/%filename%.%ext%"}, false,
            false},
        {"target that is a folder", MakeJpeg(6, 4), {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TempFolder temp;
        temp.write("in/x.cr2", c.content);
        temp.write("in/y.cr2", MakeJpeg(4, 2));
        const QString out = temp.makeFolder("out");
        if (c.makeTargetFolder)
            temp.makeFolder("out/x.png");
        const RunResult run
            = RunPixwright(QStringList{"-i", temp.file("in"), "-o", out, "-c", "png"} + c.extra);
        EXPECT_FALSE(run.crashed);
        // The mask applies to both files, so with it neither converts.
        const bool maskRow = c.extra.join(' ').contains("nowhere");
        // For example, "target that is a folder" gives 0 + 1 = 1 file converted, so the run exits
        // 1 with "Files converted: 1 of 2"; the mask row gives 0 + 0 and ends with "Conversion
        // stopped".
        const int converted = (c.converted ? 1 : 0) + (maskRow ? 0 : 1);
        ExpectFinished(run, converted == 2 ? 0 : 1);
        if (converted > 0) {
            EXPECT_EQ(OutputLines(run.out), StatusLines(converted, 2));
        } else {
            EXPECT_EQ(OutputLines(run.out).mid(kBanner.size()),
                (QStringList{"Preparing...", "Importing...", "Import complete, new files added: 2",
                    "Converting...", "Conversion stopped"}));
        }
        // Nothing but finished pictures is left behind: no temporary files.
        QStringList expected;
        // x.png is expected only when x converted; in the folder case, out/x.png is the folder,
        // which FilesBelow does not list.
        if (c.converted && !maskRow)
            expected.append("x.png");
        if (!maskRow)
            expected.append("y.png");
        EXPECT_EQ(FilesBelow(out), expected);
        if (c.makeTargetFolder) {
            EXPECT_TRUE(QFileInfo(out + "x.png").isDir());
        }
    }
}

TEST(BatchRun, CanonRawWithItsEmbeddedPreview)
{
    const TempFolder temp;
    const QString out = temp.makeFolder("out");
    // Both formats go to the same out folder; their extensions differ, so neither run overwrites
    // the other's file.
    for (const char* format : {"jpg", "webp"}) {
        SCOPED_TRACE(format);
        // A lossy WebP: the lossless default takes seconds to encode.
        const RunResult run
            = RunPixwright({"-i", kCanonRaw, "-o", out, "-c", format, "-q", "--webp-quality=80"});
        ExpectFinished(run, 0);
        const QString path = out + "IMG_5952." + format;
        // By default the embedded 1728 x 1152 preview is converted, not the full sensor picture
        // that CanonRawFullDecode gets.
        EXPECT_EQ(ReadPicture(path), (Picture{1728, 1152, 24}));
        // The camera's own texts (WebP keeps its Exif as bare TIFF data, which FreeImage
        // does not read).
        const ReadBack back = ReadMetadataOf(path);
        EXPECT_EQ(back.text("Exif.Image.Make"), "Canon");
        EXPECT_EQ(back.text("Exif.Image.Model"), "Canon EOS 30D");
    }
}

TEST(BatchRun, UprightPictureKeepsNoOrientationToTurnItAgain)
{
    // A 32 x 16 JPEG whose only Exif tag is Orientation 6 (turn 90 degrees clockwise to view).
    const QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 32);
    // The segment length counts its own two bytes, hence size + 2. The high byte is fixed at zero,
    // so this holds only while the segment stays under 256 bytes.
    const QByteArray segment = QByteArray("\xFF\xE1\0", 3) + char(exif.size() + 2) + exif;
    const QByteArray jpeg = MakeJpeg(32, 16);
    const TempFolder temp;
    // The segment goes in right after the first two bytes, the JPEG start-of-image marker, so it
    // is the file's first segment.
    const QString input = temp.write("in/turned.cr2", jpeg.left(2) + segment + jpeg.mid(2));
    const QString out = temp.makeFolder("out");

    for (const char* format : {"jpg", "webp"}) {
        SCOPED_TRACE(format);
        const RunResult run = RunPixwright({"-i", input, "-o", out, "-c", format, "-q", "--webp-quality=80"});
        ExpectFinished(run, 0);
        const QString path = out + "turned." + format;
        // A 32 x 16 picture with a quarter turn applied is written as 16 x 32.
        EXPECT_EQ(ReadPicture(path), (Picture{16, 32, 24}));
        const QByteArray name = QFile::encodeName(path);
        const Bitmap image(FreeImage_Load(FreeImage_GetFileType(name.constData(), 0), name.constData(), 0));
        ASSERT_TRUE(image);
        // Turned clockwise, the red left half is on top; FreeImage counts rows from the bottom.
        RGBQUAD top{};
        RGBQUAD bottom{};
        // (8, 28) lies near the top of the picture and (8, 3) near its bottom, because FreeImage
        // counts rows from the bottom.
        ASSERT_TRUE(FreeImage_GetPixelColor(image.get(), 8, 28, &top));
        ASSERT_TRUE(FreeImage_GetPixelColor(image.get(), 8, 3, &bottom));
        EXPECT_GT(top.rgbRed, top.rgbBlue + 100);
        EXPECT_GT(bottom.rgbBlue, bottom.rgbRed + 100);
        const ReadBack back = ReadMetadataOf(path);
        // The orientation is reset to upright, and no second Orientation tag survives anywhere in
        // the Exif, so a viewer does not turn the picture again.
        EXPECT_EQ(back.text("Exif.Image.Orientation"), "1");
        EXPECT_EQ(back.exifKeysWith("Orientation"), std::vector<std::string>{"Exif.Image.Orientation"});
    }
}

TEST(BatchRun, MetadataWarningsGoToStandardErrorInDebugModeOnly)
{
    // A JPEG whose Exif holds Make and a value that claims a gigabyte.
    const QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x02\0"
                          "\x0f\x01\x02\0\x06\0\0\0\x26\0\0\0"
                          "\x9b\x9c\x01\0\xff\xff\xff\x3f\x10\0\0\0"
                          "\0\0\0\0Canon\0",
        6 + 8 + 2 + 24 + 4 + 6);
    const QByteArray segment = QByteArray("\xFF\xE1\0", 3) + char(exif.size() + 2) + exif;
    const QByteArray jpeg = MakeJpeg(32, 16);
    const TempFolder temp;
    const QString input = temp.write("in/claims.cr2", jpeg.left(2) + segment + jpeg.mid(2));
    const QString out = temp.makeFolder("out");
    // Exiv2's warning is expected word for word on standard error in debug mode.
    const QByteArray warning = "Exiv2: Directory Image, entry 0x9c9b has invalid size";

    const RunResult debug = RunPixwright({"-i", input, "-o", out, "-c", "png", "-d"});
    ExpectFinished(debug, 0, true);
    EXPECT_TRUE(debug.err.contains(warning)) << Shown(debug);
    // Library warnings go only to standard error, never to the status lines on standard output.
    EXPECT_FALSE(debug.out.contains("Exiv2")) << Shown(debug);
    // The valid Make entry is still copied to the output despite the bad entry next to it.
    EXPECT_EQ(ReadMetadataOf(out + "claims.png").text("Exif.Image.Make"), "Canon");

    const RunResult quiet = RunPixwright({"-i", input, "-o", out, "-c", "png", "-q"});
    ExpectFinished(quiet, 0);
    // Without -d the same warning is dropped entirely.
    EXPECT_FALSE(quiet.err.contains("Exiv2")) << Shown(quiet);
    EXPECT_EQ(quiet.out, QByteArray());
}

TEST(BatchRun, TurnedCameraRawKeepsNoOrientationToTurnItAgain)
{
    // A portrait stand-in for the landscape Canon file: its IFD0 Orientation (entry 8, at byte
    // 102) set to 6. The embedded preview is read turned upright by it.
    QByteArray portrait = ReadFileBytes(kCanonRaw);
    // The bytes are checked before patching, so a different sample file fails here instead of
    // being changed at the wrong place.
    ASSERT_EQ(portrait.mid(102, 10), QByteArray("\x12\x01\x03\0\x01\0\0\0\x01\0", 10));
    portrait[110] = 6;
    const TempFolder temp;
    const QString input = temp.write("in/portrait.cr2", portrait);
    const QString out = temp.makeFolder("out");

    const RunResult run = RunPixwright({"-i", input, "-o", out, "-c", "jpg", "-q"});
    ExpectFinished(run, 0);
    const QString path = out + "portrait.jpg";
    // The 1728 x 1152 preview, turned upright, becomes 1152 x 1728.
    EXPECT_EQ(ReadPicture(path), (Picture{1152, 1728, 24}));
    // The output carries orientation 1, and the camera model is still present in its metadata.
    EXPECT_EQ(ExifOrientation(LoadPicture(path, true).get()), 1u);
    EXPECT_EQ(ExifText(LoadPicture(path, true).get(), "Model"), "Canon EOS 30D");
}

TEST(BatchRun, CanonRawFullDecode)
{
    const TempFolder temp;
    const QString out = temp.makeFolder("out");
    // --raw-load-as=24 asks for a full decode, so the output has the sensor size of 3522 x 2348
    // rather than the preview size.
    const RunResult run = RunPixwright({"-i", kCanonRaw, "-o", out, "-c", "jpg", "-q", "--raw-load-as=24"});
    ExpectFinished(run, 0);
    EXPECT_EQ(ReadPicture(out + "IMG_5952.jpg"), (Picture{3522, 2348, 24}));
}

TEST(BatchRun, CustomTimestampIsLocalTime)
{
    const TempFolder temp;
    const QString input = temp.write("in/a.cr2", MakeJpeg(6, 4));
    const QString out = temp.makeFolder("out");
    struct Case
    {
        const char* zone;
        const char* custom;
        qint64 utcSeconds;
    };
    // Etc/GMT+5 is five hours behind UTC: local midnight is 05:00 UTC.
    const Case cases[] = {
        {"UTC", "0", 0},
        {"Etc/GMT+5", "0", 5 * 3600},
        {"Etc/GMT+5", "86400", 86400 + 5 * 3600},
        {"Etc/GMT-3", "86400", 86400 - 3 * 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.custom);
        RunOptions options;
        // TZ is set only in the child's environment, so the program interprets the custom
        // timestamp in that zone.
        options.environment = {{"TZ", c.zone}};
        const RunResult run = RunPixwright({"-i", input, "-o", out, "-q", "--file-timestamp=custom",
                                               QStringLiteral("--file-timestamp-custom=") + c.custom},
            options);
        ExpectFinished(run, 0);
        struct stat info
        {
        };
        ASSERT_EQ(stat(QFile::encodeName(out + "a.bmp").constData(), &info), 0);
        // st_mtim.tv_sec counts seconds since the epoch in UTC. For Etc/GMT-3, which is three
        // hours ahead of UTC, custom 86400 gives 86400 - 10800 = 75600.
        EXPECT_EQ(qint64(info.st_mtim.tv_sec), c.utcSeconds);
    }
}

// Parameterised by the output format name given to -c.
class EveryOutputFormat : public ::testing::TestWithParam<const char*>
{
};

TEST_P(EveryOutputFormat, WrittenFromTheCanonRaw)
{
    const QString format = QString::fromLatin1(GetParam());
    // The preview is a 24-bit picture; Auto takes each format's first depth not below 24,
    // else its last, and an icon holds at most 128 x 128.
    struct Expected
    {
        const char* format;
        Picture picture;
    };
    // clang-format off
    const Expected table[] = {
        { "bmp",  { 1728, 1152, 24 } }, { "exr",  { 1728, 1152, 96 } }, { "gif",  { 1728, 1152, 8 } },
        { "hdr",  { 1728, 1152, 96 } }, { "ico",  { 128,  128,  24 } }, { "j2k",  { 1728, 1152, 24 } },
        { "jng",  { 1728, 1152, 24 } }, { "jp2",  { 1728, 1152, 24 } }, { "jpg",  { 1728, 1152, 24 } },
        { "jxr",  { 1728, 1152, 24 } }, { "pbm",  { 1728, 1152, 1 } },  { "pfm",  { 1728, 1152, 96 } },
        { "pgm",  { 1728, 1152, 8 } },  { "png",  { 1728, 1152, 24 } }, { "ppm",  { 1728, 1152, 24 } },
        { "tga",  { 1728, 1152, 24 } }, { "tiff", { 1728, 1152, 24 } }, { "wbmp", { 1728, 1152, 1 } },
        { "webp", { 1728, 1152, 24 } }, { "xpm",  { 1728, 1152, 24 } }, { "psd",  { 1728, 1152, 32 } },
        { "dds",  { 1728, 1152, 32 } }, { "pcx",  { 1728, 1152, 24 } },
    };
    // clang-format on
    const auto row = std::find_if(
        std::begin(table), std::end(table), [&](const Expected& e) { return format == e.format; });
    ASSERT_NE(row, std::end(table));

    const TempFolder temp;
    const QString out = temp.makeFolder("out");
    // The sample raw file is converted with only the format chosen and all other settings left at
    // their defaults.
    const RunResult run = RunPixwright({"-i", kCanonRaw, "-o", out, "-c", format, "-q"});
    // The libraries' own diagnostics are dropped outside debug mode.
    ExpectFinished(run, 0);
    EXPECT_EQ(run.out, QByteArray());
    // Exactly one file is written, named after the input with the format as its extension.
    EXPECT_EQ(FilesBelow(out), QStringList{"IMG_5952." + format});

    const QString path = out + "IMG_5952." + format;
    // Reading the Exif tags of a TIFF makes libtiff complain about tags it does not know.
    InstallLibraryMessageHandlers(false);
    std::optional<Picture> back;
    // These four formats are read back through jxrlib or DevIL; all the others go through
    // ReadPicture.
    if (format == u"jxr")
        back = ReadJxrHeader(path);
    else if (format == u"psd")
        back = ReadPictureWithDevil(path, IL_PSD);
    else if (format == u"dds")
        back = ReadPictureWithDevil(path, IL_DDS);
    else if (format == u"pcx")
        back = ReadPictureWithDevil(path, IL_PCX);
    else
        back = ReadPicture(path);
    EXPECT_EQ(back, row->picture);
}

// The generator uses the format itself as the test name, for example
// BatchRun/EveryOutputFormat.WrittenFromTheCanonRaw/png.
INSTANTIATE_TEST_SUITE_P(BatchRun, EveryOutputFormat,
    ::testing::Values("bmp", "exr", "gif", "hdr", "ico", "j2k", "jng", "jp2", "jpg", "jxr", "pbm", "pfm",
        "pgm", "png", "ppm", "tga", "tiff", "wbmp", "webp", "xpm", "psd", "dds", "pcx"),
    [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(BatchRun, DamagedFilesInEveryAcceptedExtension)
{
    // The registry must be filled and the extension list built before AcceptedInputExtensions is
    // read. The count of 48 pins the list, so a change to the accepted extensions shows up here.
    FillFormatRegistry();
    BuildAcceptedInputExtensions();
    const QStringList extensions = AcceptedInputExtensions();
    ASSERT_EQ(extensions.size(), 48);

    const QByteArray raw = ReadFileBytes(kCanonRaw);
    const QByteArray jpeg = MakeJpeg(40, 30);
    ASSERT_GT(raw.size(), 1'000'000);
    // A fixed seed makes the damaged files the same on every run, so a failure can be reproduced.
    QRandomGenerator random(20240611);

    // Per extension: an empty file (refused on import), a folder named like a file (walked,
    // empty) and one damaged file, the kinds taking turns.
    const TempFolder temp;
    int nonEmpty = 0;
    for (qsizetype i = 0; i < extensions.size(); ++i) {
        const QString& ext = extensions[i];
        // The empty file and the folder with a file's name are not counted, so nonEmpty grows by
        // one per extension.
        temp.write("in/empty_" + ext + "." + ext, {});
        temp.makeFolder("in/folder_" + ext + "." + ext);
        QByteArray bytes;
        QString kind;
        // The six kinds take turns by index; with 48 extensions each kind is used 8 times.
        switch (i % 6) {
        case 0: // the raw file cut at a random point
            kind = "cut";
            // bounded(1, size) never returns size itself, so the file is always cut short by at
            // least one byte.
            bytes = raw.left(random.bounded(1, int(raw.size())));
            break;
        case 1: // the start of the raw file with bits flipped
            kind = "flipped";
            bytes = raw.left(random.bounded(1000, 1'500'000));
            for (int k = random.bounded(1, 60); k > 0; --k)
                bytes[random.bounded(int(bytes.size()))] ^= char(1 << random.bounded(8));
            break;
        case 2: // random bytes
            kind = "random";
            bytes = Noise(random.bounded(1, 20000), random.generate());
            break;
        case 3: // a JPEG cut at a random point
            kind = "cutjpeg";
            bytes = jpeg.left(random.bounded(1, int(jpeg.size())));
            break;
        case 4: // a few bytes
            kind = "tiny";
            bytes = Noise(random.bounded(1, 17), random.generate());
            break;
        default: // the whole header region of the raw file with bytes overwritten
            kind = "smashed";
            bytes = raw.left(600'000);
            for (int k = random.bounded(1, 200); k > 0; --k)
                bytes[random.bounded(4096)] = char(random.bounded(256));
            break;
        }
        temp.write("in/" + kind + "_" + ext + "." + ext, bytes);
        ++nonEmpty;
    }

    // Runs once with the default settings and once with bare-pixel reading disabled, each into its
    // own output folder.
    for (const QStringList& settings : {QStringList{}, kUnreadableSettings}) {
        SCOPED_TRACE(settings.join(' ').toStdString());
        const QString out = temp.makeFolder(settings.isEmpty() ? "out" : "out-unreadable");
        RunOptions options;
        // Decoding 48 damaged files can be slow, so this run gets 90 seconds.
        options.timeoutMs = 90000;
        const RunResult run = RunPixwright(
            QStringList{"-i", temp.file("in"), "-o", out, "-c", "jpg", "-d"} + settings, options);
        ASSERT_FALSE(run.crashed) << Shown(run);
        const QStringList lines = OutputLines(run.out);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.contains(QStringLiteral("Import complete, new files added: %1").arg(nonEmpty)));
        // The three counts come from whole-line patterns, so a line that only contains these words
        // elsewhere is not counted.
        const int processing = int(lines.filter(QRegularExpression("^Processing: ")).size());
        const int saved = int(lines.filter(QRegularExpression("^\\[OK\\] Saving As: ")).size());
        const int failed
            = int(lines.filter(QRegularExpression("^\\[ERROR\\] Unable to convert the file!$")).size());
        EXPECT_EQ(processing, nonEmpty);
        // Every file that was processed is either saved or reported as failed, never both and
        // never neither.
        EXPECT_EQ(saved + failed, nonEmpty);
        // The files written match the save lines, so a failed file leaves nothing behind.
        EXPECT_EQ(FilesBelow(out).size(), saved);
        if (saved > 0) {
            EXPECT_EQ(lines.last(), QStringLiteral("Files converted: %1 of %2").arg(saved).arg(nonEmpty));
        } else {
            EXPECT_EQ(lines.last(), "Conversion stopped");
        }
        // Exit 0 only when every damaged file was converted.
        ExpectFinished(run, saved == nonEmpty ? 0 : 1, true);
        // By default the fallbacks make a picture of any bytes; with the bare-pixel reads
        // disabled the random files fail while the damaged raw files still decode.
        if (settings.isEmpty()) {
            EXPECT_EQ(saved, nonEmpty) << Shown(run);
        } else {
            EXPECT_GT(failed, 0);
            EXPECT_GT(saved, 0);
        }
    }
}

TEST(BatchRun, EachFileThatFailsIsNamedWithItsReasonOnStandardError)
{
    struct Case
    {
        const char* label;
        // Each prepare function builds the inputs in the TempFolder it is given and returns the -i
        // value.
        std::function<QString(const TempFolder&)> prepare; // makes the inputs, returns the -i value
        QStringList options;
        QString line; // "<in>" and "<out>" stand for the folders
        qint64 fileSizeLimit = -1;
        QString extension = "png";
    };
    // one(bytes) makes a prepare function that writes a single in/a.cr2 holding those bytes.
    const auto one = [](const QByteArray& bytes) {
        return [bytes](const TempFolder& temp) {
            temp.write("in/a.cr2", bytes);
            return temp.file("in");
        };
    };
    const Case cases[] = {
        {"damaged", one(Noise(3000, 7)), kUnreadableSettings,
            "pixwright: <in>/a.cr2: cannot be read as a picture"},
        {"too large", one(MakeJpegBomb()), kUnreadableSettings,
            "pixwright: <in>/a.cr2: refused: 65500 x 24065 pixels is over the limit"},
        {"more than its bytes hold", one(MakeJpegClaiming(5000, 4000)), kUnreadableSettings,
            "pixwright: <in>/a.cr2: refused: 5000 x 4000 pixels is more than a file of its size can hold"},
        {"a folder in the way",
            [](const TempFolder& temp) {
                temp.write("in/a.cr2", MakeJpeg(6, 4));
                temp.makeFolder("out/a.png");
                return temp.file("in");
            },
            {}, "pixwright: <in>/a.cr2: cannot write <out>/a.png: a folder has that name"},
        {"the mask names the input", one(MakeJpeg(6, 4)), {"--filename-mask=%filename%.cr2"},
            "pixwright: <in>/a.cr2: the filename mask names the input itself"},
        {"two inputs, one name",
            [](const TempFolder& temp) {
                temp.write("in/a/IMG.cr2", MakeJpeg(6, 4));
                temp.write("in/b/IMG.cr2", MakeJpeg(10, 4));
                return temp.file("in");
            },
            {"--no-subfolders"},
            "pixwright: <in>/b/IMG.cr2: output name already used in this run: <out>/IMG.png"},
        {"a write that fails", one(MakeJpeg(64, 64)), {},
            "pixwright: <in>/a.cr2: cannot write <out>/a.png (file too large)", 100},
        // The icon encoder takes only square pictures.
        {"the encoder refuses", one(MakeJpeg(6, 4)), {}, "pixwright: <in>/a.cr2: cannot be written as ICO", -1,
            "ico"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TempFolder temp;
        const QString in = c.prepare(temp);
        const QString out = temp.makeFolder("out").chopped(1);
        // In the mask case -o is the input folder, so the output would replace the input, and
        // <out> in the expected line stands for that folder.
        const bool intoInput = c.options.contains("--filename-mask=%filename%.cr2");
        const QString target = intoInput ? in : out;
        RunOptions limits;
        // Cases without a limit keep -1; the failing-write case uses 100.
        limits.fileSizeLimit = c.fileSizeLimit;
        const RunResult run
            = RunPixwright(QStringList{"-i", in, "-o", target, "-c", c.extension, "-q"} + c.options, limits);
        ExpectFinished(run, 1);
        QString expected = c.line;
        // The placeholders are replaced with the paths actually used in this run.
        expected.replace("<in>", in).replace("<out>", target);
        // Standard error holds exactly one line, the one for the failed file.
        EXPECT_EQ(run.err, expected.toUtf8() + "\n");
        // A failed write leaves neither a part of the file nor a temporary one.
        if (c.fileSizeLimit >= 0) {
            // Hidden files are listed too, so a leftover temporary file would show up here.
            EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
        // a/IMG.cr2 (6 x 4) keeps the name IMG.png, and b/IMG.cr2 (10 x 4) is the one refused.
        if (c.options.contains("--no-subfolders")) {
            // The first file's output is the one kept.
            EXPECT_EQ(ReadPicture(out + "/IMG.png"), (Picture{6, 4, 24}));
        }
    }
}

TEST(BatchRun, PlainPathsAfterTheInputAreFurtherInputsInCommandLineOrder)
{
    // What a shell makes of "-i shoot/*.cr2": one -i value and plain paths; here followed by
    // a folder and a list file, each taken as a list file's line is.
    const TempFolder temp;
    // The names are deliberately unsorted, so the numbering can only follow the command line, not
    // alphabetical order.
    const QStringList shots = {"e", "b", "d", "a", "c"};
    for (const QString& name : shots)
        temp.write("shoot/" + name + ".cr2", MakeJpeg(6, 4));
    temp.write("more/y.cr2", MakeJpeg(6, 4));
    temp.write("more/x.cr2", MakeJpeg(6, 4));
    const QString listed = temp.write("listed/z.cr2", MakeJpeg(6, 4));
    const QString list = temp.write("list.txt", listed.toUtf8() + "\n");
    const QString out = temp.makeFolder("out");

    QStringList args = {"-i"};
    for (const QString& name : shots)
        args.append(temp.file("shoot/" + name + ".cr2"));
    args += QStringList{
        temp.file("more"), list, "-o", out, "-c", "png", "-q", "--filename-mask=%n%-%filename%.%ext%"};
    const RunResult run = RunPixwright(args);
    ExpectFinished(run, 0);
    // The five shots keep their command-line order. The folder "more" then adds x before y, sorted
    // by name, and the list adds z last as number 8.
    EXPECT_EQ(FilesBelow(out),
        (QStringList{"00001-e.png", "00002-b.png", "00003-d.png", "00004-a.png", "00005-c.png", "00006-x.png",
            "00007-y.png", "00008-z.png"}));

    // A lone -i of one of them converts just that file, as before.
    const QString alone = temp.makeFolder("alone");
    // A single -i path still names one file on its own.
    ExpectFinished(RunPixwright({"-i", temp.file("shoot/e.cr2"), "-o", alone, "-c", "png", "-q"}), 0);
    EXPECT_EQ(FilesBelow(alone), QStringList{"e.png"});
}

TEST(BatchRun, NumbersFollowTheNamesInAFolderMadeInScrambledOrder)
{
    const TempFolder temp;
    QStringList names;
    for (int i = 1; i <= 12; ++i)
        names.append(QStringLiteral("IMG_%1.cr2").arg(i, 2, 10, QLatin1Char('0')));
    // Made last to first, then a few swapped, so that no file system keeps them sorted.
    QStringList made(names.rbegin(), names.rend());
    made.swapItemsAt(2, 9);
    made.swapItemsAt(0, 5);
    for (const QString& name : made)
        temp.write("in/" + name, MakeJpeg(6, 4));
    QStringList expected;
    for (int i = 0; i < names.size(); ++i)
        expected.append(QStringLiteral("%1-IMG_%2.png")
                            .arg(i + 1, 5, 10, QLatin1Char('0'))
                            .arg(i + 1, 2, 10, QLatin1Char('0')));
    // The numbering must be the same whether one job or four process the files.
    for (const char* jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        const QString out = temp.makeFolder(QStringLiteral("out%1").arg(jobs));
        RunOptions options;
        // PIXWRIGHT_JOBS is set only in the child's environment and chooses the number of jobs.
        options.environment = {{"PIXWRIGHT_JOBS", jobs}};
        const RunResult run = RunPixwright(
            {"-i", temp.file("in"), "-o", out, "-c", "png", "-q", "--filename-mask=%n%-%filename%.%ext%"},
            options);
        ExpectFinished(run, 0);
        EXPECT_EQ(FilesBelow(out), expected);
    }
}

TEST(BatchRun, APipeReceivesEachFilesLinesAsTheFileIsDone)
{
    // The test needs the real raw file, because its full decode takes long enough to observe.
    if (!QFileInfo::exists(kCanonRaw))
        GTEST_SKIP() << "the sample raw file is not installed";
    // A small file, then a full decode of the real raw file: the small file's lines must
    // reach the pipe while the raw file is still being decoded.
    const TempFolder temp;
    temp.write("in/a.cr2", MakeJpeg(6, 4));
    temp.write("in/b.cr2", ReadFileBytes(kCanonRaw));
    const QString out = temp.makeFolder("out");
    const TempFolder runtime;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    // With one job, a.cr2 is finished before b.cr2 starts decoding.
    environment.insert("PIXWRIGHT_JOBS", "1");
    process.setProcessEnvironment(environment);
    // The program is started directly, not through RunPixwright, so that its output can be read
    // while it is still running.
    process.start(QStringLiteral(PIXWRIGHT_EXE),
        {"-i", temp.file("in"), "-o", out, "-c", "jpg", "-d", "--raw-load-as=24"});
    QByteArray seen;
    bool runningWhenSeen = false;
    QElapsedTimer waited;
    waited.start();
    // The loop stops after 60 seconds in total, or when no output arrives within 60 seconds.
    while (waited.elapsed() < 60000 && process.waitForReadyRead(60000)) {
        seen += process.readAllStandardOutput();
        if (seen.contains("[OK] Saving As: " + out.toUtf8() + "a.jpg")) {
            // The test passes only if a's save line arrived while the process was still running
            // and before the final summary line.
            runningWhenSeen = process.state() == QProcess::Running && !seen.contains("Files converted");
            break;
        }
    }
    // The child is waited for in every case, so it does not outlive the test.
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(runningWhenSeen) << seen.toStdString();
}
