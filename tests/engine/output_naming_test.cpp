/*
 * Tests how naming tokens expand in output file name masks and in watermark text. A NamingValues
 * holds the input path, output extension, depth, final size, random and sequence numbers, and
 * local time. SampleValues fills a fixed set of these, and NamingValuesOf builds one from a
 * ConversionJob. OutputFileName lower-cases the mask before it replaces tokens, while
 * ExpandWatermarkText matches tokens in any case and keeps the rest of the text as written. The
 * tables cover zero padding, case suffixes, taking the name from paths with either slash, and
 * which tokens see inserted values again.
 */
#include "engine/output_naming.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// A fixed local time, so the time tokens give known padded fields such as 14, 05 and 07.
const QDateTime kNow(QDate(2024, 3, 9), QTime(14, 5, 7));

// The defaults drive many expectations: a backslash path with an upper-case extension, jpg output,
// 24 bpp, 800 x 600, random 42 and sequence 1, which print as 00042 and 00001.
NamingValues SampleValues(const QString& inputPath = QStringLiteral("C:\\in\\Photo.NEF"),
    const QString& extension = QStringLiteral("jpg"))
{
    NamingValues values;
    values.inputPath = inputPath;
    values.outputExtension = extension;
    values.outputBpp = 24;
    values.finalWidth = 800;
    values.finalHeight = 600;
    values.randomNumber = 42;
    values.sequenceNumber = 1;
    values.localNow = kNow;
    return values;
}

// Each token is expanded alone, next to its upper-case form in a watermark, and as an upper-cased
// mask. The folder trip.2024 holds a dot, so only the file's own last dot may start the extension.
// The [t] suffix upper-cases the first letter and lower-cases the rest, so dSC_01 becomes Dsc_01.
TEST(OutputNaming, EachTokenGivesItsValueWhereverItStandsInAnyCase)
{
    struct Case
    {
        const char* token;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        // token            value for /photos/trip.2024/dSC_01.cr2 to tiff
        { "%filename%",    "dSC_01" },
        { "%filename[u]%", "DSC_01" },
        { "%filename[l]%", "dsc_01" },
        { "%filename[t]%", "Dsc_01" },
        { "%ext%",         "tiff" },
        { "%ext[u]%",      "TIFF" },
        { "%ext[t]%",      "Tiff" },
        { "%yyyy%",        "2024" },
        { "%mm%",          "03" },
        { "%dd%",          "09" },
        { "%hh%",          "14" },
        { "%ii%",          "05" },
        { "%ss%",          "07" },
        { "%bpp%",         "24" },
        { "%width%",       "800" },
        { "%height%",      "600" },
        { "%rnd%",         "00042" },
        { "%n%",           "00001" },
    };
    // clang-format on
    const NamingValues values
        = SampleValues(QStringLiteral("/photos/trip.2024/dSC_01.cr2"), QStringLiteral("tiff"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        const QString token = QString::fromLatin1(c.token);
        const QString value = QString::fromLatin1(c.expected);
        EXPECT_EQ(ExpandWatermarkText(token, values), value);
        // Wraps the token and its upper-case form in other text: for %ext% the text <%ext%|%EXT%>
        // must give <tiff|tiff>.
        EXPECT_EQ(ExpandWatermarkText(QStringLiteral("<") + token + QStringLiteral("|") + token.toUpper()
                          + QStringLiteral(">"),
                      values),
            QStringLiteral("<") + value + QStringLiteral("|") + value + QStringLiteral(">"));
        // A mask is lower-cased before its tokens are expanded.
        EXPECT_EQ(OutputFileName(token.toUpper(), values), value);
    }
    // "%eol%" is a line break of the watermark, no token.
    EXPECT_EQ(ExpandWatermarkText(QStringLiteral("a%eol%b"), values), QStringLiteral("a%eol%b"));
}

TEST(OutputNaming, MaskGivesTheName)
{
    struct Case
    {
        const char* mask;
        QString inputPath;
        const char* extension;
        QString expected;
    };
    const QString photo = QStringLiteral("C:\\in\\Photo.NEF");
    // clang-format off
    const Case cases[] = {
        // mask                                      input                        ext     name
        { "%filename%.%ext%",                        photo,                       "jpg",  "Photo.jpg" },
        { "",                                        photo,                       "jpg",  "Photo.jpg" },
        { "%FILENAME[U]%-%ext[u]%",                  photo,                       "jpg",  "PHOTO-JPG" },
        { "%filename[t]%.%ext[t]%",                  "/in/dSC_01.cr2",            "tiff", "Dsc_01.Tiff" },
        { "%yyyy%-%mm%-%dd% %hh%.%ii%.%ss%.%ext%",   photo,                       "jpg",  "2024-03-09 14.05.07.jpg" },
        { "%width%x%height%_%bpp%.%ext%",            photo,                       "jpg",  "800x600_24.jpg" },
        { "%n%_%rnd%.%ext%",                         photo,                       "jpg",  "00001_00042.jpg" },
        { "photo.%ext%",                             photo,                       "jpg",  "photo.jpg" },
        { "IMG_%n%.%ext%",                           photo,                       "jpg",  "img_00001.jpg" },
        { "%filename%",                              photo,                       "jpg",  "Photo" },
        { "%unknown%_%eol%.%ext%",                   photo,                       "jpg",  "%unknown%_%eol%.jpg" },
        { "%filename%.%ext%",                        "/in/a.b.nef",               "png",  "a.b.png" },
        { "%filename%.%ext%",                        "/in/x.",                    "png",  "x.png" },
        { "%filename%.%ext%",                        "/in/trip.2024/IMG",         "png",  "IMG.png" },
        { "%filename%.%ext%",                        "C:\\in.d\\sub/IMG",         "png",  "IMG.png" },
        { "%filename%.%ext%",                        "C:/in.d\\IMG",              "png",  "IMG.png" },
        { "%filename%.%ext%",                        "IMG_7.dng",                 "png",  "IMG_7.png" },
        { "%filename%.%ext%",                        "/in/",                      "png",  ".png" },
        { "ÄRGER_%filename[u]%",                     "/in/straße.cr2",            "png",  "ärger_STRASSE" },
        // A value is inserted before later tokens are looked for...
        { "%filename%.%ext%",                        "/in/a%n%.cr2",              "jpg",  "a00001.jpg" },
        { "%filename%",                              "/in/%ext[u]%.cr2",          "jpg",  "JPG" },
        // ...but never looked at by an earlier token again.
        { "%filename[l]%.%ext%",                     "/in/B%FILENAME%.cr2",       "jpg",  "b%filename%.jpg" },
        // The mask is lower-cased, an inserted value is not.
        { "%filename%.%ext%",                        "/in/a%N%.cr2",              "jpg",  "a%N%.jpg" },
    };
    // clang-format on
    for (const Case& c : cases) {
        // The trace needs both the mask and the input path, because many rows share one mask.
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(QString::fromUtf8(c.mask), c.inputPath).toStdString());
        EXPECT_EQ(OutputFileName(
                      QString::fromUtf8(c.mask), SampleValues(c.inputPath, QString::fromLatin1(c.extension))),
            c.expected);
    }
}

// Numbers are zero-padded to at least five digits, so 1234 gives 01234, and longer numbers keep
// every digit.
TEST(OutputNaming, NumbersArePaddedToFiveDigits)
{
    struct Case
    {
        int32_t number;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        // number   text
        { 1,        "00001" },
        { 0,        "00000" },
        { 1234,     "01234" },
        { 99999,    "99999" },
        // A longer number keeps every digit, so outputs past 99999 stay distinct.
        { 100000,   "100000" },
        { 123456,   "123456" },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        NamingValues values = SampleValues();
        values.randomNumber = c.number;
        values.sequenceNumber = c.number;
        const QString text = QString::fromLatin1(c.expected);
        // Both numbers get the same value, so the expected text is that padding written twice
        // around a dash.
        EXPECT_EQ(OutputFileName(QStringLiteral("%n%-%rnd%"), values), text + u'-' + text);
    }
}

// A three-digit year is padded to four digits, and a null QDateTime gives zero in every field.
TEST(OutputNaming, DatesArePaddedAndReadFromTheGivenTime)
{
    struct Case
    {
        QDateTime now;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        // local time                                          name
        { QDateTime(QDate(987, 1, 2), QTime(3, 4, 5)),        "0987-01-02 03.04.05" },
        { QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)),  "2023-12-31 23.59.59" },
        { QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0)),       "2024-01-01 00.00.00" },
        { QDateTime(),                                        "0000-00-00 00.00.00" },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        NamingValues values = SampleValues();
        values.localNow = c.now;
        EXPECT_EQ(OutputFileName(QStringLiteral("%yyyy%-%mm%-%dd% %hh%.%ii%.%ss%"), values),
            QString::fromLatin1(c.expected));
    }
}

// Watermark tokens match in any case, so %Ext[U]% and %EXT% both work. A lone % or an unclosed
// %filename is left as written, and %eol% passes through untouched.
TEST(OutputNaming, WatermarkTextKeepsItsCase)
{
    struct Case
    {
        const char* text;
        const char* inputPath;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        // watermark text                          input               result
        { "Shot %FILENAME% on %dd%.%mm%.%yyyy%",   "C:\\in\\Photo.NEF", "Shot Photo on 09.03.2024" },
        { "Hello %Ext[U]% and %EXT%",              "C:\\in\\Photo.NEF", "Hello JPG and jpg" },
        { "100% sure",                             "C:\\in\\Photo.NEF", "100% sure" },
        { "%filename",                             "C:\\in\\Photo.NEF", "%filename" },
        { "50% of 100%",                           "C:\\in\\Photo.NEF", "50% of 100%" },
        { "%filename%%eol%%n%",                    "C:\\in\\Photo.NEF", "Photo%eol%00001" },
        { "",                                      "C:\\in\\Photo.NEF", "" },
        // Tokens are looked for in the text as written, not in inserted values.
        { "%filename%",                            "/in/a%n%.cr2",      "a%n%" },
        { "%filename% #%n%",                       "/in/a%n%.cr2",      "a00001 #00001" },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(
            ExpandWatermarkText(QString::fromUtf8(c.text), SampleValues(QString::fromUtf8(c.inputPath))),
            QString::fromUtf8(c.expected));
    }
}

// %bpp% uses the depth the file will be written with, not the loaded depth. With auto off it is
// the fixed 8. With auto on and outputBpp 0, a jpg from a 48-bit source gets 24. The inserted
// IMG_0001 keeps its case, although the mask itself is lower-cased.
TEST(OutputNaming, JobValuesUseTheDepthTheFileIsWrittenWith)
{
    ConversionJob job;
    job.inputPath = QStringLiteral("/in/IMG_0001.CR2");
    job.outputExtension = QStringLiteral("jpg");
    job.sourceBpp = 48;
    job.finalWidth = 640;
    job.finalHeight = 480;
    job.randomNumber = 777;
    job.sequenceNumber = 3;
    Settings settings;
    settings.advanced.filenameMask = QStringLiteral("%filename%_%bpp%_%width%x%height%_%rnd%_%n%.%ext%");
    settings.watermark.text = QStringLiteral("%FILENAME% %bpp%");

    job.autoBpp = false;
    job.outputBpp = 8;
    EXPECT_EQ(OutputFileName(settings.advanced.filenameMask, NamingValuesOf(job, kNow)),
        QStringLiteral("IMG_0001_8_640x480_00777_00003.jpg"));
    EXPECT_EQ(ExpandWatermarkText(settings.watermark.text, NamingValuesOf(job, kNow)),
        QStringLiteral("IMG_0001 8"));

    // Auto depth: the first depth of the format not below the loaded one.
    job.autoBpp = true;
    job.outputBpp = 0;
    EXPECT_EQ(NamingValuesOf(job, kNow).outputBpp, 24);
    EXPECT_EQ(OutputFileName(settings.advanced.filenameMask, NamingValuesOf(job, kNow)),
        QStringLiteral("IMG_0001_24_640x480_00777_00003.jpg"));
}

// Only the path and extension are set, and the time handed to NamingValuesOf must reach the time
// tokens, giving 140507.
TEST(OutputNaming, JobValuesCarryTheGivenTime)
{
    ConversionJob job;
    job.inputPath = QStringLiteral("/in/x.cr2");
    job.outputExtension = QStringLiteral("png");
    const NamingValues values = NamingValuesOf(job, kNow);
    EXPECT_EQ(OutputFileName(QStringLiteral("%filename%-%hh%%ii%%ss%.%ext%"), values),
        QStringLiteral("x-140507.png"));
}

} // namespace
