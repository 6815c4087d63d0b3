#include "core/product.h"
#include "tests/support/metadata_read_back.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_images.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

// The program starts without Qt's GUI layer, Exiv2 or DevIL. It loads the window's module,
// pixwright-gui.so, when a run draws or the window opens, the metadata module,
// pixwright-metadata.so, when it first reads an input's metadata for an output that carries
// it, and the DevIL encoder's module, pixwright-devil.so, when it writes psd, dds or pcx:
// from beside the program in a build folder, from ../lib/pixwright/modules/ where it is
// installed.

namespace {

std::string Shown(const RunResult& run)
{
    return "stdout:\n" + run.out.toStdString() + "stderr:\n" + run.err.toStdString();
}

const QStringList kAllModules = {QStringLiteral(PIXWRIGHT_GUI_MODULE), QStringLiteral(PIXWRIGHT_METADATA_MODULE),
    QStringLiteral(PIXWRIGHT_DEVIL_MODULE)};

// Copies the built program under `folder`, and `modules` (built modules' paths) into
// `modulesFolder`, relative to the program's folder; returns the copied program.
QString CopyProgram(const TempFolder& temp, const QString& folder, const QString& modulesFolder = {},
    const QStringList& modules = kAllModules)
{
    const QString program = temp.makeFolder(folder) + QStringLiteral("pixwright");
    EXPECT_TRUE(QFile::copy(QStringLiteral(PIXWRIGHT_EXE), program));
    if (!modulesFolder.isEmpty()) {
        const QString target = temp.makeFolder(folder + u'/' + modulesFolder);
        for (const QString& module : modules)
            EXPECT_TRUE(QFile::copy(module, target + QFileInfo(module).fileName()));
    }
    return program;
}

// A JPEG whose Exif names its camera and whose XMP holds a rating.
QByteArray JpegWithMetadata()
{
    return WithMetadata(MakeJpeg(32, 16), [](Exiv2::Image& image) {
        image.exifData()["Exif.Image.Make"] = "Canon";
        image.exifData()["Exif.Image.Model"] = "Canon EOS 400D";
        image.xmpData()["Xmp.xmp.Rating"] = "4";
    });
}

// A run that draws: a red left border and a text watermark on a red box.
const QStringList kDrawingOptions = {"-c", "png", "-q", "--fr-solid-left=4", "--fr-solid-left-color=FF0000",
    "--wm-text=PW", "--wm-back-color=FF0000", "--wm-back-opacity=255", "--wm-text-padding=3"};

} // namespace

TEST(GuiModule, ConsoleStartsWithoutQtGuiWidgetsNetworkFontconfigExiv2OrDevil)
{
    // The dynamic loader lists what the program starts with, and runs nothing.
    RunOptions options;
    options.environment = {{QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1")}};
    const RunResult run = RunPixwright({"-v"}, options);
    ASSERT_EQ(run.exitCode, 0) << Shown(run);
    for (const char* used : {"libQt6Core.so", "libfreeimage.so"})
        EXPECT_TRUE(run.out.contains(used)) << used << '\n' << Shown(run);
    for (const char* unused : {"libQt6Gui.so", "libQt6Widgets.so", "libQt6Network.so", "libzip.so", "libfontconfig.so",
             "libexiv2.so", "libIL.so", "libILU.so"})
        EXPECT_FALSE(run.out.contains(unused)) << unused << '\n' << Shown(run);
}

TEST(GuiModule, InstalledProgramDrawsEncodesAndOpensItsWindowsThroughLibPixwright)
{
    const TempFolder temp;
    RunOptions options;
    options.program = CopyProgram(temp, QStringLiteral("prefix/bin"), QStringLiteral("../lib/pixwright/modules"));
    const QString input = temp.write(QStringLiteral("in/photo.cr2"), MakeJpeg(64, 48));

    const QString out = temp.makeFolder(QStringLiteral("out"));
    const RunResult run = RunPixwright(QStringList{"-i", input, "-o", out} + kDrawingOptions, options);
    ASSERT_EQ(run.exitCode, 0) << Shown(run);
    EXPECT_EQ(run.err, QByteArray());
    const Bitmap written = LoadPicture(out + QStringLiteral("photo.png"));
    ASSERT_TRUE(written);
    ExpectPixel(written.get(), 0, 24, Rgba{255, 0, 0}); // the frame
    ExpectPixel(written.get(), 64 - 11, 48 - 11, Rgba{255, 0, 0}); // the text box's padding
    EXPECT_NE(PixelAt(written.get(), 64 - 10, 48 - 11), (Rgba{255, 0, 0}));

    // The same run with the program of the build folder gives the same pixels.
    const QString builtOut = temp.makeFolder(QStringLiteral("built"));
    const RunResult built = RunPixwright(QStringList{"-i", input, "-o", builtOut} + kDrawingOptions);
    ASSERT_EQ(built.exitCode, 0) << Shown(built);
    const Bitmap builtWritten = LoadPicture(builtOut + QStringLiteral("photo.png"));
    ASSERT_TRUE(builtWritten);
    EXPECT_TRUE(SamePixels(written.get(), builtWritten.get()));

    // The DevIL encoder, from the other module.
    for (const char* format : {"pcx", "psd"}) {
        const RunResult coded = RunPixwright({"-i", input, "-o", out, "-c", format, "-q"}, options);
        ASSERT_EQ(coded.exitCode, 0) << format << '\n' << Shown(coded);
        EXPECT_EQ(coded.err, QByteArray());
        EXPECT_GT(QFileInfo(out + QStringLiteral("photo.") + format).size(), 0) << format;
    }

    // A side mode opens the window's code from the module: the -T pictures.
    const QString pictures = temp.makeFolder(QStringLiteral("pictures"));
    const RunResult side = RunPixwright({"-T", pictures}, options);
    ASSERT_EQ(side.exitCode, 0) << Shown(side);
    EXPECT_TRUE(QFileInfo(pictures + QStringLiteral("pixwright1.jpg")).size() > 0) << Shown(side);
    EXPECT_TRUE(QFileInfo(pictures + QStringLiteral("pixwright1x.jpg")).size() > 0) << Shown(side);
}

TEST(GuiModule, ProgramWithoutItsModuleConvertsAndSaysWhatIsMissing)
{
    const TempFolder temp;
    RunOptions options;
    // The metadata module stays beside it: the runs below say only what the other two take.
    options.program = CopyProgram(temp, QStringLiteral("bare/bin"), QStringLiteral("."),
        {QStringLiteral(PIXWRIGHT_METADATA_MODULE)});
    const QByteArray missing = "pixwright: pixwright-gui.so is missing beside the program and in ../lib/pixwright/modules/: "
                               "the window and drawing are not available\n";

    // Runs that draw nothing never look for it.
    const RunResult version = RunPixwright({"-v"}, options);
    EXPECT_EQ(version.exitCode, 0) << Shown(version);
    EXPECT_EQ(version.out, "1.6\n");
    EXPECT_EQ(version.err, QByteArray());
    const QString input = temp.write(QStringLiteral("in/photo.cr2"), MakeJpeg(16, 12));
    const QString out = temp.makeFolder(QStringLiteral("out"));
    const RunResult plain = RunPixwright({"-i", input, "-o", out, "-c", "png", "-q"}, options);
    EXPECT_EQ(plain.exitCode, 0) << Shown(plain);
    EXPECT_EQ(plain.err, QByteArray());
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("photo.png")));

    // The window, a text watermark and a pcx cannot be had: one line says why.
    const RunResult window = RunPixwright({}, options);
    EXPECT_FALSE(window.crashed) << Shown(window);
    EXPECT_EQ(window.exitCode, 1) << Shown(window);
    EXPECT_EQ(window.err, missing);
    const RunResult text = RunPixwright({"-i", input, "-o", out, "-c", "png", "-q", "--wm-text=PW"}, options);
    EXPECT_FALSE(text.crashed) << Shown(text);
    EXPECT_EQ(text.exitCode, 2) << Shown(text);
    EXPECT_TRUE(text.err.startsWith(missing)) << Shown(text);
    const RunResult pcx = RunPixwright({"-i", input, "-o", out, "-c", "pcx", "-q"}, options);
    EXPECT_FALSE(pcx.crashed) << Shown(pcx);
    EXPECT_EQ(pcx.exitCode, 1) << Shown(pcx);
    EXPECT_TRUE(pcx.err.startsWith("pixwright: pixwright-devil.so is missing beside the program and in "
                                   "../lib/pixwright/modules/: the psd, dds and pcx outputs are not available\n"))
        << Shown(pcx);
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("photo.pcx")));
}

TEST(GuiModule, MetadataGoesInThroughItsModuleAndWithoutItTheDecodersStays)
{
    const TempFolder temp;
    const QString inputs = temp.makeFolder(QStringLiteral("in"));
    temp.write(QStringLiteral("in/a.cr2"), JpegWithMetadata());
    temp.write(QStringLiteral("in/b.cr2"), JpegWithMetadata());
    const QByteArray missing = "pixwright: pixwright-metadata.so is missing beside the program and in "
                               "../lib/pixwright/modules/: the input's Exif, IPTC and XMP in the outputs "
                               "(they keep what the decoder hands over) are not available\n";
    const std::string title = ProductTitle().toStdString();

    struct Case
    {
        const char* name;
        QStringList modules; // copied into ../lib/pixwright/modules/
        const char* format;
        QByteArray err;
        std::string software; // written only by the metadata code
    };
    const QStringList withoutMetadata = {QStringLiteral(PIXWRIGHT_GUI_MODULE), QStringLiteral(PIXWRIGHT_DEVIL_MODULE)};
    const Case cases[] = {
        {"installed, jpg", kAllModules, "jpg", {}, title},
        {"installed, png", kAllModules, "png", {}, title},
        {"installed, tiff", kAllModules, "tiff", {}, title},
        // Without the module the run goes on, says so once, and each output keeps the
        // decoder's Exif and XMP.
        {"missing, jpg", withoutMetadata, "jpg", missing, ""},
        // An output that carries no metadata never looks for the module.
        {"missing, bmp", withoutMetadata, "bmp", {}, ""},
    };
    int copy = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        const QString prefix = QStringLiteral("prefix%1").arg(copy++);
        options.program = CopyProgram(temp, prefix + QStringLiteral("/bin"), QStringLiteral("../lib/pixwright/modules"),
            c.modules);
        const QString out = temp.makeFolder(prefix + QStringLiteral("/out"));
        const RunResult run = RunPixwright({"-i", inputs, "-o", out, "-c", c.format, "-q"}, options);
        EXPECT_FALSE(run.crashed) << Shown(run);
        ASSERT_EQ(run.exitCode, 0) << Shown(run);
        EXPECT_EQ(run.err, c.err) << Shown(run);
        for (const char* name : {"a.", "b."}) {
            const QString path = out + QLatin1String(name) + QLatin1String(c.format);
            ASSERT_TRUE(QFileInfo(path).size() > 0) << path.toStdString();
            if (QLatin1String(c.format) == u"bmp")
                continue;
            const ReadBack back = ReadMetadataOf(path);
            EXPECT_EQ(back.text("Exif.Image.Make"), "Canon") << path.toStdString();
            EXPECT_EQ(back.text("Exif.Image.Software"), c.software) << path.toStdString();
            EXPECT_EQ(back.text("Xmp.xmp.Rating"), "4") << path.toStdString();
        }
    }
}
