/*
 * Checks the streamed preview path against the whole-picture path. Each test builds a JPEG in
 * memory, writes it under a camera-raw name in a temporary folder, and expects StreamPreview,
 * EncodeOneFile and EncodeWholePicture to agree on four things: whether the file streams, its
 * bytes and outcome, the job records, and the library messages. The fixture sets fixed output
 * settings before each test and resets the global records after it, so changes a test makes
 * through AppSettings do not reach the next test. Library messages go into one locked list through
 * a handler installed around each encode, which is then replaced by the program's handlers again.
 */
#include "engine/preview_fast_path.h"

#include "core/app_records.h"
#include "engine/conversion_run.h"
#include "engine/library_messages.h"
#include "engine/pipeline.h"
#include "tests/support/conversion_records.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_images.h"

#include <QFileInfo>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>

namespace {

// The camera file used by the settings test, which skips itself when the file is absent.
const QString kCanonRaw = QStringLiteral("/usr/share/doc/rawtran/IMG_5952.CR2");

QByteArray Encode(FIBITMAP* image, int flags)
{
    // The JPEG goes into a FreeImage memory stream that the wrapper closes when the function
    // returns. AcquireMemory only lends a pointer into that stream, so the QByteArray built from
    // it copies the bytes before the stream goes away.
    const MemoryStream memory(FreeImage_OpenMemory());
    EXPECT_TRUE(FreeImage_SaveToMemory(FIF_JPEG, image, memory.get(), flags));
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory.get(), &data, &size);
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A picture whose every byte differs from its neighbours', at 24 bits, 8-bit grey or 32-bit CMYK.
Bitmap Pattern(int width, int height, unsigned bpp)
{
    // The grey palette makes the 8-bit picture a greyscale one rather than a colour-mapped one.
    // The flag on the 32-bit picture's ICC profile marks its four channels as CMYK, which the CMYK
    // case relies on. FillPattern then writes the pixels.
    Bitmap image(FreeImage_Allocate(width, height, int(bpp)));
    if (bpp == 8) {
        RGBQUAD* palette = FreeImage_GetPalette(image.get());
        for (int i = 0; i < 256; ++i)
            palette[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    }
    if (bpp == 32)
        FreeImage_GetICCProfile(image.get())->flags |= FIICC_COLOR_IS_CMYK;
    FillPattern(image.get());
    return image;
}

QByteArray PatternJpeg(int width, int height, unsigned bpp, int flags)
{
    return Encode(Pattern(width, height, bpp).get(), flags);
}

// A JPEG that carries an ICC profile of `size` bytes (the decoder does not read its contents).
QByteArray JpegWithProfile(long size)
{
    const Bitmap image = Pattern(24, 16, 24);
    // The profile bytes follow i * 7 + 3, truncated to a char, only so that they are not all
    // alike. A 300-byte profile fits in one APP2 segment, while a 70000-byte profile needs two.
    QByteArray profile(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < profile.size(); ++i)
        profile[i] = char(i * 7 + 3);
    FreeImage_CreateICCProfile(image.get(), profile.data(), size);
    return Encode(image.get(), 90);
}

// A JPEG whose ICC profile fills one APP2 segment exactly; FreeImage's encoder counts one
// segment too many there, which its decoder would refuse, so the count is set right.
QByteArray JpegWithOneFullProfileSegment()
{
    // 65519 is the most profile data one APP2 segment holds. A segment length can count 65535
    // bytes; take away its own two bytes and the 14 bytes of the ICC_PROFILE identifier, sequence
    // number and segment count.
    QByteArray jpeg = JpegWithProfile(65519);
    // The identifier is 12 bytes with its terminating zero, so at + 12 is the segment's sequence
    // number and at + 13 is the count of segments, set here to 1. When the identifier is not
    // found, the bytes are returned unchanged.
    const qsizetype at = jpeg.indexOf(QByteArray("ICC_PROFILE\0", 12));
    if (at >= 0)
        jpeg[at + 13] = 1;
    return jpeg;
}

QByteArray JpegWithThumbnail()
{
    // A 64 x 48 picture with a 16 x 12 thumbnail attached to it, which the case table expects the
    // streamed path to refuse.
    const Bitmap image = Pattern(64, 48, 24);
    const Bitmap thumbnail = Pattern(16, 12, 24);
    FreeImage_SetThumbnail(image.get(), thumbnail.get());
    return Encode(image.get(), 90);
}

// A JPEG whose entropy-coded data is overwritten in its middle.
QByteArray WithDamagedScan(QByteArray jpeg)
{
    // Up to 64 bytes are overwritten from the middle onwards. The last two bytes are never
    // touched, so the end-of-image marker stays. In a file shorter than about 132 bytes, fewer
    // than 64 bytes change.
    const qsizetype middle = jpeg.size() / 2;
    for (qsizetype i = 0; i < 64 && middle + i < jpeg.size() - 2; ++i)
        jpeg[middle + i] = char(i * 53 + 1);
    return jpeg;
}

// The library messages of one conversion, from whichever thread gives them.
std::mutex g_messagesLock;
// Filled by CollectMessage and read by the messages test; every access holds g_messagesLock.
QStringList g_messages;

void CollectMessage(FREE_IMAGE_FORMAT format, const char* text)
{
    // Each message is stored as the FreeImage format number, a colon and the text, so the same
    // text from two format plug-ins stays distinct in the comparison.
    const std::lock_guard lock(g_messagesLock);
    g_messages << QStringLiteral("%1: %2").arg(int(format)).arg(QString::fromUtf8(text));
}

class PreviewFastPath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The records and handlers are set up first, then the three output settings that every
        // case is compared under. The camera test changes settings only through a saved copy that
        // it restores.
        PrepareConversionRecords();
        InstallLibraryMessageHandlers(false);
        Settings& settings = AppSettings();
        settings.input.rawLoadAs = 0;
        settings.output.jpgQuality = 95;
        settings.output.jpgChroma = 0;
    }

    // Returns the global records to their starting state, so no test sees another test's settings
    // or job.
    void TearDown() override { ResetAppRecords(); }

    ConversionJob jobFor(const QString& input, const QString& extension = QStringLiteral("jpg"))
    {
        // Each job starts from the application's job record, reads `input` and writes into this
        // test's temporary folder. FillRunFormat then takes the output format from the current
        // settings, so a job must be built after any settings change it should see.
        ConversionJob job = AppJob();
        job.inputPath = input;
        job.outputFolder = m_temp.path();
        job.outputExtension = extension;
        FillRunFormat(job, AppSettings());
        return job;
    }

    // Converts `input` both ways and expects the same outcome, bytes and job records.
    void expectSameAsWholePicture(const QString& input, const std::string& name)
    {
        SCOPED_TRACE(name);
        // Two jobs are built from the same input because each encode writes what it found (source
        // depth, final size) into the job it is given, and those fields are compared at the end.
        ConversionJob streamedJob = jobFor(input);
        ConversionJob wholeJob = jobFor(input);
        const EncodedFile streamed = EncodeOneFile(streamedJob, AppSettings());
        const EncodedFile whole = EncodeWholePicture(wholeJob, AppSettings());
        EXPECT_EQ(streamed.outcome.kind, whole.outcome.kind);
        EXPECT_EQ(streamed.outcome.detail, whole.outcome.detail);
        // Both paths must fail or both must give bytes. Only when bytes exist are they compared,
        // with both sizes shown on a mismatch.
        ASSERT_EQ(streamed.bytes.has_value(), whole.bytes.has_value());
        if (whole.bytes) {
            EXPECT_TRUE(*streamed.bytes == *whole.bytes)
                << streamed.bytes->size() << " bytes streamed, " << whole.bytes->size() << " whole";
        }
        EXPECT_EQ(streamedJob.sourceBpp, wholeJob.sourceBpp);
        EXPECT_EQ(streamedJob.finalWidth, wholeJob.finalWidth);
        EXPECT_EQ(streamedJob.finalHeight, wholeJob.finalHeight);
    }

    TempFolder m_temp;
};

} // namespace

// Every kind of input gives the bytes and outcome of the whole-picture path; those the
// streamed path takes give the same bytes on one thread and on two, and the rest are left
// to the whole-picture path (a turned, CMYK or thumbnail-carrying JPEG, bad input).
TEST_F(PreviewFastPath, InputsGiveTheWholePicturesBytesWhetherTheyStreamOrNot)
{
    struct Case
    {
        const char* name;
        // Builds the input only when the loop reaches the case, so any failure while building it
        // falls under that case's trace.
        std::function<QByteArray()> bytes;
        // Whether StreamPreview should accept the input rather than leave it to the whole-picture
        // path.
        bool streams;
    };
    // clang-format off
    const Case cases[] = {
        // name                                 input (named .cr2)                                                   streams
        { "colour 4:4:4, odd size",             [] { return PatternJpeg(37, 23, 24, 90 | JPEG_SUBSAMPLING_444); },   true },
        { "colour 4:2:0",                       [] { return PatternJpeg(64, 48, 24, 75 | JPEG_SUBSAMPLING_420); },   true },
        { "colour 4:2:2, odd size",             [] { return PatternJpeg(33, 17, 24, 80 | JPEG_SUBSAMPLING_422); },   true },
        { "colour, taller than a band",         [] { return PatternJpeg(21, 203, 24, 85); },                         true },
        { "progressive",                        [] { return PatternJpeg(40, 30, 24, 90 | JPEG_PROGRESSIVE); },       true },
        { "grey, odd size",                     [] { return PatternJpeg(31, 19, 8, 90); },                           true },
        { "one pixel",                          [] { return PatternJpeg(1, 1, 24, 90); },                            true },
        { "Exif orientation 1",                 [] { return WithExifOrientation(PatternJpeg(30, 20, 24, 90), 1); }, true },
        { "Exif orientation 3 (turned)",        [] { return WithExifOrientation(PatternJpeg(30, 20, 24, 90), 3); }, false },
        { "Exif orientation 6 (turned)",        [] { return WithExifOrientation(PatternJpeg(30, 20, 24, 90), 6); }, false },
        { "ICC profile",                        [] { return JpegWithProfile(300); },                                 true },
        { "ICC profile over two segments",      [] { return JpegWithProfile(70000); },                               true },
        { "ICC profile filling one segment",    [] { return JpegWithOneFullProfileSegment(); },                      true },
        { "CMYK",                               [] { return PatternJpeg(20, 10, 32, 90); },                          false },
        { "JFIF thumbnail",                     [] { return JpegWithThumbnail(); },                                  false },
        { "cut short",                          [] { return PatternJpeg(64, 64, 24, 90).left(900); },               true },
        { "damaged scan",                       [] { return WithDamagedScan(PatternJpeg(64, 64, 24, 90)); },         true },
        { "no scan",                            [] { QByteArray j = PatternJpeg(16, 16, 24, 90); return j.left(j.indexOf("\xFF\xDA")) + "\xFF\xD9"; }, false },
        { "claims 65500 x 24065",               [] { return MakeJpegBomb(); },                                       false },
        { "noise",                              [] { return Noise(4000, 7); },                                       false },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Spaces in the case name become underscores in the file name, and every input gets a .cr2
        // name, including noise and damaged files.
        const QString path = m_temp.write(QStringLiteral("%1.cr2").arg(QString::fromLatin1(c.name).replace(u' ', u'_')), c.bytes());
        const ConversionJob job = jobFor(path);
        // The second argument picks one thread (false) or two (true). Both must accept or refuse
        // alike and, when they accept, give identical bytes.
        const std::optional<StreamedPreview> oneThread = StreamPreview(job, false);
        const std::optional<StreamedPreview> twoThreads = StreamPreview(job, true);
        EXPECT_EQ(oneThread.has_value(), c.streams);
        ASSERT_EQ(twoThreads.has_value(), oneThread.has_value());
        if (oneThread) {
            EXPECT_TRUE(oneThread->bytes == twoThreads->bytes);
        }
        // Whether the input streamed or not, the full encode must match the whole-picture path.
        expectSameAsWholePicture(path, c.name);
    }
}

// The camera file's embedded preview streams with every JPEG option; settings that change
// the picture, its depth or the format take the whole-picture path, with the same bytes.
TEST_F(PreviewFastPath, CameraPreviewGivesTheWholePicturesBytesUnderEverySetting)
{
    if (!QFileInfo::exists(kCanonRaw))
        GTEST_SKIP() << "no camera raw sample";
    struct Case
    {
        const char* name;
        std::function<void(Settings&)> set;
        bool canStream;
    };
    // clang-format off
    const Case cases[] = {
        // name                       setting                                                                   can stream
        { "defaults",                 [](Settings&) {},                                                         true },
        { "quality 50, 4:2:0",        [](Settings& s) { s.output.jpgQuality = 50; s.output.jpgChroma = 2; },   true },
        { "4:1:1",                    [](Settings& s) { s.output.jpgChroma = 3; },                             true },
        { "baseline",                 [](Settings& s) { s.output.jpgSaveAs = 1; },                             true },
        { "optimised",                [](Settings& s) { s.output.jpgSaveAs = 2; },                             true },
        { "progressive",              [](Settings& s) { s.output.jpgSaveAs = 3; },                             true },
        { "8-bit output",             [](Settings& s) { s.output.jpgBpp = 8; },                                true },
        { "flipped",                  [](Settings& s) { s.transform.doImageFlipHorizontal = 1; },              false },
        { "greyscale",                [](Settings& s) { s.adjustment.doImageGreyscale = 1; },                  false },
        { "turned",                   [](Settings& s) { s.transform.doImageRotation = 1; },                    false },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes the global settings, so they are saved first and restored at the end
        // of the iteration. The EXPECT checks in between do not leave the loop, so the restore
        // always runs.
        const Settings saved = AppSettings();
        c.set(AppSettings());
        // The job is built after the change, so FillRunFormat sees the changed settings.
        EXPECT_EQ(PreviewCanStream(jobFor(kCanonRaw), AppSettings()), c.canStream);
        expectSameAsWholePicture(kCanonRaw, c.name);
        AppSettings() = saved;
    }
    // With the defaults back in place, a PNG output refuses streaming, and so does a rawLoadAs
    // value of 3 with the JPEG output.
    EXPECT_FALSE(PreviewCanStream(jobFor(kCanonRaw, QStringLiteral("png")), AppSettings()));
    AppSettings().input.rawLoadAs = 3;
    EXPECT_FALSE(PreviewCanStream(jobFor(kCanonRaw), AppSettings()));
}

// The messages a debug run shows for a file are those of the whole-picture path, once each,
// whether the file streams or falls back to the whole picture.
TEST_F(PreviewFastPath, LibraryMessagesAreTheWholePicturesOnce)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"JPEG", PatternJpeg(40, 30, 24, 90)},
        {"JPEG cut short", PatternJpeg(64, 64, 24, 90).left(900)},
        {"turned JPEG", WithExifOrientation(PatternJpeg(30, 20, 24, 90), 6)},
        {"noise", Noise(4000, 7)},
    };
    // `encode` is a generic parameter, so the same lambda takes both EncodeOneFile and
    // EncodeWholePicture. The list is cleared before the collector is installed, and the program's
    // handlers are restored before the list is copied out under the lock, so one run's messages
    // never reach the next.
    const auto messagesOf = [](auto encode, ConversionJob job) {
        {
            const std::lock_guard lock(g_messagesLock);
            g_messages.clear();
        }
        FreeImage_SetOutputMessage(CollectMessage);
        encode(job, AppSettings());
        InstallLibraryMessageHandlers(false);
        const std::lock_guard lock(g_messagesLock);
        return g_messages;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_temp.write(QStringLiteral("%1.cr2").arg(QString::fromLatin1(c.name).replace(u' ', u'_')), c.bytes);
        const QStringList streamed = messagesOf(EncodeOneFile, jobFor(path));
        const QStringList whole = messagesOf(EncodeWholePicture, jobFor(path));
        // Joined into one string each, so that a mismatch prints both lists in full.
        EXPECT_EQ(streamed.join(u'\n').toStdString(), whole.join(u'\n').toStdString());
        EXPECT_FALSE(whole.isEmpty()); // LibRaw does not know any of them
    }
}
