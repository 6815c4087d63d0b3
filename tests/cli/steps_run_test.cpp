/*
 * Runs the pixwright program through RunPixwright on small JPEGs saved under a ".cr2" name, then
 * checks the exit code, the text on both streams and the written picture. LoadOnlyOutput reads
 * back the single file a run left in its output folder. The cases cover resizing and rotation,
 * sizes that leave no picture, a refused watermark font, and a text watermark drawn with no
 * display.
 */
#include "tests/support/process_runner.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_images.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

// The image steps as a console run reaches them: options in, a written picture out.

namespace {

const QString kCanonRaw = QStringLiteral("/usr/share/doc/rawtran/IMG_5952.CR2");

std::string Shown(const RunResult& run)
{
    return "stdout:\n" + run.out.toStdString() + "stderr:\n" + run.err.toStdString();
}

// A JPEG of width x height pixels, written under a camera-raw name.
QString WriteJpegAsRaw(const TempFolder& temp, int width, int height)
{
    return temp.write(QStringLiteral("photo.cr2"), MakeJpeg(width, height));
}

// The one file the run wrote into `folder`, or no image.
Bitmap LoadOnlyOutput(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files);
    // No file, or more than one, gives an empty Bitmap, so the size check fails rather than
    // reading whichever file comes first.
    if (names.size() != 1)
        return {};
    // The name is appended directly, so `folder` has to end with a separator.
    return LoadPicture(folder + names.first());
}

} // namespace

TEST(StepsRun, ResizeAndRotationGiveTheSize)
{
    struct Case
    {
        QStringList options;
        int width;
        int height;
        Picture expected;
    };
    // Fitting 2000×1500 into 400×400 at the same aspect ratio gives 400×300. A 90° turn of 400×300
    // gives 300×400, and halving plus turning gives 150×200. The third number in each expected
    // picture is the bit depth.
    const Case cases[] = {
        {{"--width=400", "--height=400", "--keep-aspect-ratio"}, 2000, 1500, {400, 300, 24}},
        {{"--rotation=90"}, 400, 300, {300, 400, 24}},
        {{"--rotation=90", "--width=50", "--height=50", "--width-unit=percent", "--height-unit=percent"}, 400,
            300, {150, 200, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const TempFolder temp;
        const QString input = WriteJpegAsRaw(temp, c.width, c.height);
        const QString output = temp.makeFolder(QStringLiteral("out"));
        const RunResult run
            = RunPixwright(QStringList{"-i", input, "-o", output, "-c", "png", "-q"} + c.options);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 0) << Shown(run);
        EXPECT_EQ(run.err, QByteArray());
        const Bitmap written = LoadOnlyOutput(output);
        EXPECT_EQ(PictureOf(written.get()), c.expected);
    }
}

TEST(StepsRun, HugeSizesFailTheFileCleanly)
{
    const TempFolder temp;
    const QString input = WriteJpegAsRaw(temp, 40, 30);
    const QString output = temp.makeFolder(QStringLiteral("out"));
    // Both cases ask for a size far beyond the 40×30 source: 2 000 000 000 pixels a side, or 100
    // 000 percent, which is 40 000 × 30 000.
    const QStringList cases[] = {
        {"--width=2000000000", "--height=2000000000"},
        {"--width=100000", "--width-unit=percent", "--height=100000", "--height-unit=percent"},
    };
    for (const QStringList& options : cases) {
        SCOPED_TRACE(options.join(' ').toStdString());
        const RunResult run = RunPixwright(QStringList{"-i", input, "-o", output, "-c", "png"} + options);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 1) << Shown(run); // started, not converted
        EXPECT_EQ(run.err, "pixwright: " + input.toUtf8() + ": the resize step left no picture\n");
        // The last line on standard output reports that the conversion stopped.
        EXPECT_EQ(OutputLines(run.out).value(OutputLines(run.out).size() - 1), "Conversion stopped");
        EXPECT_TRUE(QDir(output).entryList(QDir::Files).isEmpty());
    }
}

TEST(StepsRun, UnknownWatermarkFontIsRefused)
{
    const TempFolder folder;
    // The input holds three bytes that are no picture. The run still ends on the font, with exit
    // code 2 and the message on both streams.
    const QString input = folder.write(QStringLiteral("photo.cr2"), "raw");
    const RunResult run
        = RunPixwright({"-i", input, "-o", folder.path(), "--wm-text=x", "--wm-font=NoSuchFontXyz"});
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "pixwright: Invalid watermark font\n");
    EXPECT_TRUE(OutputLines(run.out).contains(QStringLiteral("Error: Invalid watermark font"))) << Shown(run);
}

TEST(StepsRun, TextWatermarkIsDrawnWithoutADisplay)
{
    // This test needs a real camera raw file and skips when the sample is not on the system.
    if (!QFileInfo::exists(kCanonRaw))
        GTEST_SKIP() << "the sample raw file is not installed";
    const TempFolder folder;
    RunOptions options;
    // The drawing never needs a display, whatever platform the environment asks for.
    options.environment = {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
        {QStringLiteral("DISPLAY"), QString()}, {QStringLiteral("WAYLAND_DISPLAY"), QString()}};
    const RunResult run
        = RunPixwright({"-i", kCanonRaw, "-o", folder.path(), "-c", "png", "--wm-text=PW",
                           "--wm-back-color=FF0000", "--wm-back-opacity=255", "--wm-text-padding=3"},
            options);
    EXPECT_FALSE(run.crashed);
    ASSERT_EQ(run.exitCode, 0) << Shown(run);
    EXPECT_EQ(run.err, QByteArray());
    const Bitmap written = LoadPicture(folder.file(QStringLiteral("IMG_5952.png")));
    ASSERT_TRUE(written);
    // FreeImage returns unsigned sizes, so they are cast before the pixel positions are worked out
    // from the right and bottom edges.
    const int width = static_cast<int>(FreeImage_GetWidth(written.get()));
    const int height = static_cast<int>(FreeImage_GetHeight(written.get()));
    // Bottom-right with offsets 10: the box's last pixel, in its padding, is the back colour,
    // and the picture goes on beside it.
    ExpectPixel(written.get(), width - 11, height - 11, Rgba{255, 0, 0});
    EXPECT_NE(PixelAt(written.get(), width - 10, height - 11), (Rgba{255, 0, 0}));
}
