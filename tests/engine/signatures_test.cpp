/*
 * Checks that the signature lookup names a file's type from its leading bytes, through two entry
 * points: IdentifyBySignature reads a file by path, and IdentifySignatureBytes inspects bytes held
 * in memory. Each case is written to its own file in a TempFolder, and both functions must give
 * the same name or the shared unrecognized marker. Further tests cover a header followed by a
 * large tail, paths that cannot be read as ordinary files, and a file whose read permission is
 * removed.
 */
#include "engine/signatures.h"

#include "tests/support/temp_folder.h"

#include <QByteArray>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both entry points return this exact string whenever no signature matches, so every failure case,
// whether the bytes are too short, unknown, or unreadable, compares against it.
const QString kUnrecognized = QStringLiteral("[ERROR] UNRECOGNIZED");

// Takes unsigned values so bytes above 0x7F can be written without a cast at each call site;
// appending one char at a time keeps zero bytes that a C-string constructor would stop at.
QByteArray Bytes(std::initializer_list<unsigned char> bytes)
{
    QByteArray out;
    for (unsigned char b : bytes)
        out.append(char(b));
    return out;
}

TEST(Signatures, NamesTheFileFromItsFirstBytes)
{
    struct Case
    {
        const char* label;
        QByteArray bytes;
        QString expected;
    };
    // Shared prefixes: each RIFF or IFF case appends its own form type, so one header serves
    // several expected names and the cut-short cases.
    const QByteArray riff = QByteArray("RIFF") + Bytes({0x24, 0x00, 0x00, 0x00});
    const QByteArray jpegApp1 = Bytes({0xFF, 0xD8, 0xFF, 0xE1, 0x12, 0x34});
    const QByteArray djvuForm = QByteArray("AT&TFORM") + Bytes({0, 0, 0, 0x20});
    // The full 16-byte identifier; the case built from first(15) shows that a match needs every
    // byte of it.
    const QByteArray asf = Bytes(
        {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C});
    // clang-format off
    const Case cases[] = {
        // label                       first bytes of the file                                              name
        { "png",                       Bytes({ 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0 }) + "IHDR", "PNG" },
        { "png cut short",             Bytes({ 0x89, 'P', 'N' }),                                            kUnrecognized },
        { "jpeg with exif",            jpegApp1 + QByteArray("Exif\0\0MM", 8),                               "JPEG/EXIF" },
        { "app1 that is not exif",     jpegApp1 + "http:",                                                   kUnrecognized },
        { "exif block cut short",      jpegApp1 + "Exif",                                                    kUnrecognized },
        { "jpeg with jfif",            Bytes({ 0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10 }) + QByteArray("JFIF\0\x01\x02", 7), "JPEG/JFIF" },
        { "jpeg, quantisation table",  Bytes({ 0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43 }),                        "JPG" },
        { "canon cr2",                 Bytes({ 'I', 'I', 0x2A, 0, 0x10, 0, 0, 0, 'C', 'R', 0x02, 0 }),       "CR2" },
        { "tiff, little-endian",       Bytes({ 'I', 'I', 0x2A, 0, 0x08, 0, 0, 0 }),                          "TIFF (LE)" },
        { "tiff, big-endian",          Bytes({ 'M', 'M', 0, 0x2A, 0, 0, 0, 0x08 }),                          "TIFF (BE)" },
        { "olympus raw",               Bytes({ 0x49, 0x49, 0x52, 0x4F, 0x08, 0, 0, 0 }),                     kUnrecognized },
        { "id3 tag",                   QByteArray("ID3\x04"),                                                "MP3/ID3V2" },
        { "mpeg audio frame",          Bytes({ 0xFF, 0xFB, 0x90, 0x64 }),                                    "MP3" },
        { "flash video",               QByteArray("FLV\x01\x05"),                                            "FLV" },
        { "riff webp",                 riff + "WEBPVP8 ",                                                    "WEBP" },
        { "riff wave",                 riff + "WAVEfmt ",                                                    "WAV" },
        { "riff avi",                  riff + "AVI LIST",                                                    "AVI" },
        { "riff animated cursor",      riff + "ACONanih",                                                    "ANI" },
        { "riff of another form",      riff + "CDXAfmt ",                                                    kUnrecognized },
        { "riff cut inside the form",  riff + "WE",                                                          kUnrecognized },
        { "djvu",                      djvuForm + "DJVM",                                                    "DJVU" },
        { "iff form of another kind",  djvuForm + "XXXX",                                                    kUnrecognized },
        { "asf, whole guid",           asf,                                                                  "ASF/WMA/WMV" },
        { "asf, last byte missing",    asf.first(15),                                                        kUnrecognized },
        { "sqlite",                    QByteArray("SQLite format 3\0\x10\x00", 18),                           "SQLITE/DB" },
        { "rar 5",                     QByteArray("Rar!\x1A\x07\x01\x00", 8),                                "RAR (5.0+)" },
        { "rar 1.5",                   QByteArray("Rar!\x1A\x07\x00\xCF", 8),                                "RAR (1.5+)" },
        { "bmp of three bytes",        Bytes({ 0x42, 0x4D, 0x00 }),                                          "BMP" },
        { "one byte",                  Bytes({ 0x42 }),                                                      kUnrecognized },
        { "text",                      QByteArray("hello, world"),                                           kUnrecognized },
    };
    // clang-format on
    TempFolder folder;
    // Gives each case its own file name. Every name ends in .cr2 whatever the content, so a PNG
    // written as 0.cr2 must still be named PNG, and the result must come from the bytes rather
    // than the extension.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = folder.write(QString::number(index++) + QStringLiteral(".cr2"), c.bytes);
        // The path-based and in-memory lookups must agree on every case, so a difference between
        // reading a file and inspecting its bytes shows up as a failure here.
        EXPECT_EQ(IdentifyBySignature(path), c.expected);
        EXPECT_EQ(IdentifySignatureBytes(c.bytes), c.expected);
    }
}

TEST(Signatures, LooksOnlyAtTheStartOfALongFile)
{
    TempFolder folder;
    QByteArray bytes = Bytes({'I', 'I', 0x2A, 0, 0x10, 0, 0, 0, 'C', 'R', 0x02, 0});
    // Appends 1 << 20 = 1,048,576 filler bytes after the CR2 header; the expected name is still
    // CR2, so nothing past the header may change the answer.
    bytes.append(QByteArray(1 << 20, '\x5A'));
    EXPECT_EQ(IdentifyBySignature(folder.write(QStringLiteral("big.cr2"), bytes)), QStringLiteral("CR2"));
}

TEST(Signatures, FilesThatCannotBeReadAreUnrecognized)
{
    TempFolder folder;
    const QString fifo = folder.file(QStringLiteral("pipe.cr2"));
    // Creates a named pipe with owner-only mode 0600; ASSERT ends the test if that fails. With no
    // writer, a blocking open for reading would stall the test instead of returning the
    // unrecognized marker.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case
    {
        const char* label;
        QString path;
    };
    // Cases: a file with no bytes, a path that does not exist, a directory, an empty QString and
    // the writerless pipe; each must give the unrecognized marker.
    const Case cases[] = {
        {"empty file", folder.write(QStringLiteral("empty.cr2"), {})},
        {"missing file", folder.file(QStringLiteral("missing.cr2"))},
        {"folder", folder.makeFolder(QStringLiteral("sub.cr2"))},
        {"empty path", QString()},
        {"named pipe without a writer", fifo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(IdentifyBySignature(c.path), kUnrecognized);
    }
}

TEST(Signatures, UnreadableFileIsUnrecognized)
{
    // A process running as root is not stopped by permission bits, so the read would succeed and
    // the expectation below would not hold.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    TempFolder folder;
    const QString path
        = folder.write(QStringLiteral("locked.png"), Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
    // Leaves only the owner's write bit. The content is a valid PNG header, so the unrecognized
    // result can come only from the failed read.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    EXPECT_EQ(IdentifyBySignature(path), kUnrecognized);
}

} // namespace
