/*
 * Tests the output side of a run. Pictures are built in FreeImage and converted to each format's
 * depth. They are encoded to bytes through FreeImage, DevIL, jxrlib or the exact-palette BMP
 * writer, and written with WriteFileAtomically. Each result is then read back with another library
 * or by reading header fields directly from the bytes. Small readers here take little-endian and
 * big-endian numbers, JPEG frame data and the TIFF compression tag from the bytes, and DecodeJxr
 * turns JPEG XR bytes back into top-row-first pixels. Further tests check that failed or
 * impossible saves leave an earlier file and the folder exactly as they were, that read-only files
 * are replaced, and that temporary names never repeat, even across threads.
 */
#include "engine/atomic_write.h"
#include "engine/encode.h"
#include "engine/exact_palette_bmp.h"
#include "engine/freeimage_encode.h"

#include "core/format_registry.h"
#include "core/path_parts.h"
#include "engine/devil_save.h"
#include "engine/jxr_writer.h"
#include "engine/output_depth.h"
#include "tests/support/temp_folder.h"

#include <IL/il.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <vector>

// Last: jxrlib's headers are not made to come before others.
#include "engine/jxrlib_include.h"

// Readable failure messages for texts and lists of texts.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Encodes and writes a file as the commit stage of a run does.
bool EncodeAndWrite(
    FIBITMAP* image, FIBITMAP* metadataHolder, const SaveOptions& options, const QString& path)
{
    // The encoder gets the output's folder because the DevIL formats need a scratch file beside
    // the output; nothing is written unless encoding gave bytes.
    const std::optional<QByteArray> bytes
        = EncodeOutputImage(image, metadataHolder, options, FolderPart(path));
    return bytes && WriteFileAtomically(*bytes, path);
}

bool WriteExactPaletteBmp(FIBITMAP* image, const QString& path, int32_t saveFlags)
{
    const std::optional<QByteArray> bytes = EncodeExactPaletteBmp(image, saveFlags);
    return bytes && WriteFileAtomically(*bytes, path);
}

bool WriteThroughDevIL(FIBITMAP* image, int32_t ilType, const QString& path)
{
    const std::optional<QByteArray> bytes = EncodeThroughDevIL(image, ilType, FolderPart(path));
    return bytes && WriteFileAtomically(*bytes, path);
}

// The camera file for the metadata test, which is skipped when the file is absent.
const char kCameraRaw[] = "/usr/share/doc/rawtran/IMG_5952.CR2";

// A 16 x 16 picture whose every pixel differs: red grows to the right, green upwards
// (FreeImage keeps the bottom row first) and alpha, for 32 bits, falls along the diagonal.
Bitmap MakeGradient(unsigned bpp = 24, unsigned width = 16, unsigned height = 16)
{
    Bitmap image(
        FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), static_cast<int>(bpp)));
    // bpp must be 24 or 32: step is the byte count of one pixel, and the alpha byte is written
    // only at 32 bits.
    const unsigned step = bpp / 8;
    for (unsigned y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(image.get(), static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x) {
            BYTE* pixel = row + x * step;
            // At width 16 red steps by 17, from 0 at the left to 255 at the right (x * 255 / 15).
            // Green does the same from the bottom row upwards.
            pixel[FI_RGBA_RED] = static_cast<BYTE>(x * 255 / (width - 1));
            pixel[FI_RGBA_GREEN] = static_cast<BYTE>(y * 255 / (height - 1));
            pixel[FI_RGBA_BLUE] = static_cast<BYTE>((x * 7 + y * 13) & 0xFF);
            if (bpp == 32)
                pixel[FI_RGBA_ALPHA] = static_cast<BYTE>(255 - (x + y) * 2);
        }
    }
    return image;
}

// An 8-bit picture of `width` x `height` whose pixels are (y * width + x) % `colours`,
// with a palette of distinct colours.
Bitmap MakeIndexed(unsigned width, unsigned height, unsigned colours)
{
    Bitmap image(FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 8));
    RGBQUAD* palette = FreeImage_GetPalette(image.get());
    // All 256 entries are set, each with green 255 - i. The BMP test reads these values back to
    // check that the kept entries stay in order.
    for (int i = 0; i < 256; ++i) {
        palette[i].rgbRed = static_cast<BYTE>(i);
        palette[i].rgbGreen = static_cast<BYTE>(255 - i);
        palette[i].rgbBlue = static_cast<BYTE>(i * 2);
    }
    for (unsigned y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(image.get(), static_cast<int>(y));
        for (unsigned x = 0; x < width; ++x)
            row[x] = static_cast<BYTE>((y * width + x) % colours);
    }
    return image;
}

SaveOptions OptionsFor(const QString& extension, int32_t bpp, int32_t flags)
{
    // The registry is filled on each call, so the options can be built even in tests without the
    // fixture.
    FillFormatRegistry();
    SaveOptions options;
    options.extension = extension;
    const OutputFormatEntry* entry = AppRegistry().outputFormat(extension);
    // An extension the registry does not know gives formatId -1.
    options.formatId = entry ? entry->formatId : -1;
    options.outputBpp = bpp;
    options.saveFlags = flags;
    return options;
}

uint32_t LittleEndian32(const QByteArray& bytes, qsizetype at)
{
    uint32_t value = 0;
    // The four bytes are read from the highest down, so bytes 01 02 03 04 at `at` give 0x04030201.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

uint32_t LittleEndian16(const QByteArray& bytes, qsizetype at)
{
    return static_cast<uint8_t>(bytes[at])
        | (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8);
}

uint32_t BigEndian16(const QByteArray& bytes, qsizetype at)
{
    // Most significant byte first, the order in which JPEG stores segment lengths.
    return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 8)
        | static_cast<uint8_t>(bytes[at + 1]);
}

struct ReadBack
{
    unsigned width = 0;
    unsigned height = 0;
    unsigned bpp = 0;
    // Filled only by the DevIL reader. It counts the levels below the main picture, so a
    // five-level DDS chain reads as 4.
    unsigned mipmaps = 0;
};

std::optional<ReadBack> ReadWithFreeImage(const QString& path, int32_t formatId)
{
    // Loaded with no flags. The Bitmap frees the picture when the function returns, after its
    // width, height and depth have been copied out.
    const Bitmap image(
        FreeImage_Load(static_cast<FREE_IMAGE_FORMAT>(formatId), QFile::encodeName(path).constData(), 0));
    if (!image)
        return std::nullopt;
    return ReadBack{
        FreeImage_GetWidth(image.get()), FreeImage_GetHeight(image.get()), FreeImage_GetBPP(image.get())};
}

std::optional<ReadBack> ReadWithDevil(const QString& path, int32_t ilType)
{
    const DevilImage devil;
    if (!ilLoad(static_cast<ILenum>(ilType), QFile::encodeName(path).constData()))
        return std::nullopt;
    // Each ilGetInteger query reads the image that ilLoad has just loaded.
    return ReadBack{static_cast<unsigned>(ilGetInteger(IL_IMAGE_WIDTH)),
        static_cast<unsigned>(ilGetInteger(IL_IMAGE_HEIGHT)),
        static_cast<unsigned>(ilGetInteger(IL_IMAGE_BITS_PER_PIXEL)),
        static_cast<unsigned>(ilGetInteger(IL_NUM_MIPMAPS))};
}

struct IndexedPicture
{
    unsigned colours = 0; // entries of the colour table
    std::vector<uint8_t> indices; // bottom row first
};

std::optional<IndexedPicture> ReadBmpWithDevil(const QString& path)
{
    const DevilImage devil;
    // Only a colour-indexed result counts; a BMP that DevIL loads as true colour is treated as a
    // failure.
    if (!ilLoad(IL_BMP, QFile::encodeName(path).constData())
        || ilGetInteger(IL_IMAGE_FORMAT) != IL_COLOUR_INDEX)
        return std::nullopt;
    const int width = ilGetInteger(IL_IMAGE_WIDTH);
    const int height = ilGetInteger(IL_IMAGE_HEIGHT);
    const ILubyte* data = ilGetData();
    IndexedPicture picture;
    picture.colours = static_cast<unsigned>(ilGetInteger(IL_PALETTE_NUM_COLS));
    for (int y = 0; y < height; ++y) {
        // Rows are gathered bottom first whichever origin DevIL reports, so the indices line up
        // with FreeImage scan lines. Each row is taken as exactly `width` bytes.
        const int row = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT ? y : height - 1 - y;
        picture.indices.insert(picture.indices.end(), data + row * width, data + (row + 1) * width);
    }
    return picture;
}

struct JxrPicture
{
    int width = 0;
    int height = 0;
    PKPixelFormatGUID format{};
    // Bits per pixel from jxrlib's pixel-format lookup.
    unsigned bitsPerPixel = 0;
    // Bytes per row, rounded up to whole bytes.
    size_t stride = 0;
    std::vector<uint8_t> pixels; // top row first
};

std::optional<JxrPicture> DecodeJxr(const QByteArray& bytes)
{
    // The stream is built on a writable copy, since CreateWS_Memory takes a non-const pointer to
    // the bytes it reads.
    QByteArray copy = bytes;
    WMPStream* stream = nullptr;
    if (CreateWS_Memory(&stream, copy.data(), static_cast<size_t>(copy.size())) < 0)
        return std::nullopt;
    PKImageDecode* decoder = nullptr;
    std::optional<JxrPicture> result;
    // Every step must succeed for a result. Any failure leaves `result` empty, and the decoder is
    // still released and the stream closed below.
    if (PKImageDecode_Create_WMP(&decoder) >= 0 && decoder->Initialize(decoder, stream) >= 0) {
        JxrPicture picture;
        PKPixelInfo info{};
        decoder->GetPixelFormat(decoder, &picture.format);
        decoder->GetSize(decoder, &picture.width, &picture.height);
        info.pGUIDPixFmt = &picture.format;
        if (PixelFormatLookup(&info, LOOKUP_FORWARD) >= 0 && picture.width > 0 && picture.height > 0) {
            picture.bitsPerPixel = static_cast<unsigned>(info.cbitUnit);
            // For example, 16 pixels at 1 bit give (16 + 7) / 8 = 2 bytes a row, and 16 pixels at
            // 24 bits give 48.
            picture.stride = (static_cast<size_t>(picture.width) * picture.bitsPerPixel + 7) / 8;
            picture.pixels.resize(picture.stride * static_cast<size_t>(picture.height));
            decoder->WMP.wmiSCP.uAlphaMode = (info.grBit & PK_pixfmtHasAlpha) ? 2 : 0;
            // The whole picture is copied as one rectangle, top row first, into `pixels`.
            const PKRect rect = {0, 0, picture.width, picture.height};
            if (decoder->Copy(decoder, &rect, picture.pixels.data(), static_cast<U32>(picture.stride)) >= 0)
                result = std::move(picture);
        }
    }
    if (decoder)
        decoder->Release(&decoder);
    CloseWS_Memory(&stream);
    return result;
}

bool IsDevilFormat(const QString& extension)
{
    // The formats these tests read back through DevIL rather than FreeImage.
    return extension == u"psd" || extension == u"dds" || extension == u"pcx";
}

QStringList FilesIn(const QString& folder)
{
    // Folders and hidden entries are listed too, so that any scratch file or folder left behind by
    // a writer shows up. The list is sorted by name so comparisons are stable.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// The frame type of a JPEG (0xC0 baseline, 0xC2 progressive, ...) and the sampling
// factors of its first component (0x11 is 4:4:4, 0x22 is 4:2:0); zeros when not found.
std::pair<uint32_t, uint32_t> JpegFrame(const QByteArray& bytes)
{
    // Scanning starts after the two-byte start-of-image marker and moves from segment to segment
    // by each segment's length. It stops at the first byte that is not 0xFF and at the
    // start-of-scan segment (0xDA).
    qsizetype at = 2;
    while (at + 4 <= bytes.size() && static_cast<uint8_t>(bytes[at]) == 0xFF) {
        const uint32_t marker = static_cast<uint8_t>(bytes[at + 1]);
        const uint32_t length = BigEndian16(bytes, at + 2);
        // In a frame header (0xC0 to 0xC3), byte 11 after the marker's 0xFF is the first
        // component's sampling byte. Before it come the marker byte, two length bytes, one
        // precision byte, four bytes of height and width, the component count and the component
        // id.
        if (marker >= 0xC0 && marker <= 0xC3 && at + 11 < bytes.size())
            return {marker, static_cast<uint8_t>(bytes[at + 11])};
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return {0, 0};
}

// The value of the Compression tag (259) of a little-endian TIFF's first directory.
uint32_t TiffCompression(const QByteArray& bytes)
{
    // Only little-endian files are read. The first directory's offset is at byte 4, and the
    // directory opens with a two-byte entry count.
    if (!bytes.startsWith("II*"))
        return 0;
    const qsizetype directory = LittleEndian32(bytes, 4);
    const uint32_t entries = LittleEndian16(bytes, directory);
    for (uint32_t i = 0; i < entries; ++i) {
        // Each entry is 12 bytes: tag, type, count and a four-byte value field. A short value such
        // as the compression code sits in the first two bytes of that field, at entry + 8. The
        // function returns 0 when the tag is not found.
        const qsizetype entry = directory + 2 + 12 * i;
        if (LittleEndian16(bytes, entry) == 259)
            return LittleEndian16(bytes, entry + 8);
    }
    return 0;
}

class SaveTest : public ::testing::Test
{
protected:
    // The registry is filled before each test, since OptionsFor and the format lists look
    // extensions up in it.
    void SetUp() override { FillFormatRegistry(); }

    TempFolder m_folder;
};

} // namespace

TEST_F(SaveTest, EveryFormatAtEveryListedDepthReadsBack)
{
    // Default-constructed settings decide each format's save flags.
    const Settings settings;
    for (const QString& extension : OutputExtensions()) {
        for (const int bpp : BppListOf(extension)) {
            SCOPED_TRACE(extension.toStdString() + " at " + std::to_string(bpp));
            // 32 pixels: FreeImage's JPEG 2000 writer needs that many for its resolution levels.
            const Bitmap image = ConvertToDepth(MakeGradient(32, 32, 32), extension, bpp);
            ASSERT_TRUE(image);
            const SaveOptions options = OptionsFor(extension, bpp, SaveFlagsFor(extension, settings));
            const QString path = m_folder.file(QStringLiteral("out%1.").arg(bpp) + extension);
            ASSERT_TRUE(EncodeAndWrite(image.get(), nullptr, options, path));

            // JPEG XR is checked by decoding with jxrlib through DecodeJxr. The other formats are
            // read back by DevIL or FreeImage and must show the size and depth they were written
            // at.
            if (extension == u"jxr") {
                const std::optional<JxrPicture> picture = DecodeJxr(ReadFileBytes(path));
                ASSERT_TRUE(picture);
                EXPECT_EQ(picture->width, 32);
                EXPECT_EQ(picture->height, 32);
                EXPECT_EQ(picture->bitsPerPixel, static_cast<unsigned>(bpp));
                continue;
            }
            const std::optional<ReadBack> back = IsDevilFormat(extension)
                ? ReadWithDevil(path, options.formatId)
                : ReadWithFreeImage(path, options.formatId);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->width, 32u);
            EXPECT_EQ(back->height, 32u);
            EXPECT_EQ(back->bpp, static_cast<unsigned>(bpp));
        }
    }
    // No file whose name contains the temporary-name prefix may be left in the folder after all
    // the writes.
    EXPECT_EQ(FilesIn(m_folder.path()).filter(QStringLiteral("pixwright")), QStringList());
}

// FreeImage's writers seek back to fill in offsets and sizes (TIFF's directories, JPEG 2000's
// boxes) and skip padding bytes: the bytes gathered as they write are those the library writes
// to a file, where skipped bytes are zeros, for every format and depth it writes, with the
// flags the settings give and with others that lay the data out differently. (The library's
// own memory stream leaves whatever the memory held in the skipped bytes.)
TEST_F(SaveTest, FreeImageWritersGiveTheBytesOfTheLibrarysFile)
{
    const Settings settings;
    // One reference path, removed before each save, so that a refused save cannot leave the
    // previous format's file behind to be compared.
    const QString path = m_folder.file(QStringLiteral("reference"));
    for (const QString& extension : OutputExtensions()) {
        const OutputFormatRow* row = FindOutputFormatRow(extension);
        // Only formats whose output-table encoder is FreeImage are compared here.
        if (!row || row->encoder != OutputEncoder::FreeImage)
            continue;
        // The comma expression refills the registry before the lookup.
        const OutputFormatEntry* entry = (FillFormatRegistry(), AppRegistry().outputFormat(extension));
        ASSERT_TRUE(entry);
        // Each format is tried with the flags the default settings give. TIFF adds no compression,
        // LZW and Deflate; JPEG adds progressive with optimised tables.
        std::vector<int32_t> flagSets = {SaveFlagsFor(extension, settings)};
        if (extension == u"tiff")
            flagSets.insert(flagSets.end(), {TIFF_NONE, TIFF_LZW, TIFF_DEFLATE});
        if (extension == u"jpg")
            flagSets.push_back(JPEG_PROGRESSIVE | JPEG_OPTIMIZE);
        for (const int bpp : BppListOf(extension)) {
            // An odd width: rows padded to four bytes.
            const Bitmap image = ConvertToDepth(MakeGradient(32, 37, 33), extension, bpp);
            ASSERT_TRUE(image);
            for (const int32_t flags : flagSets) {
                SCOPED_TRACE(extension.toStdString() + " at " + std::to_string(bpp) + ", flags "
                    + std::to_string(flags));
                QFile::remove(path);
                // Where the library refuses (icons of odd sizes at some depths), so does the encoder.
                const bool saved = FreeImage_Save(
                    FREE_IMAGE_FORMAT(entry->formatId), image.get(), QFile::encodeName(path).constData(), flags);
                const std::optional<QByteArray> bytes = EncodeWithFreeImage(image.get(), entry->formatId, flags);
                // The encoder must give bytes exactly when the library's own save left a non-empty
                // file.
                ASSERT_EQ(bytes.has_value(), saved && QFileInfo(path).size() > 0);
                if (bytes) {
                    const QByteArray expected = ReadFileBytes(path);
                    EXPECT_TRUE(*bytes == expected) << bytes->size() << " bytes against " << expected.size();
                }
            }
        }
    }
}

TEST_F(SaveTest, SaveFlagsReachTheFile)
{
    // Each probe reads one field of the written file that the flags decide.
    enum class Probe
    {
        JpegFrameType,
        JpegSampling,
        PngInterlace,
        TiffCompression,
        BmpCompression
    };
    struct Case
    {
        const char* extension;
        int32_t bpp;
        int32_t flags;
        Probe probe;
        uint32_t expected;
    };
    // clang-format off
    const Case cases[] = {
        // extension  bpp  flags                                         probe                    expected
        { "jpg",      24,  90 | JPEG_BASELINE,                           Probe::JpegFrameType,    0xC0 },
        { "jpg",      24,  90 | JPEG_PROGRESSIVE,                        Probe::JpegFrameType,    0xC2 },
        { "jpg",      24,  90 | JPEG_SUBSAMPLING_420,                    Probe::JpegSampling,     0x22 },
        { "jpg",      24,  90 | JPEG_SUBSAMPLING_422,                    Probe::JpegSampling,     0x21 },
        { "jpg",      24,  90 | JPEG_SUBSAMPLING_444,                    Probe::JpegSampling,     0x11 },
        { "jpg",      24,  90 | JPEG_SUBSAMPLING_444 | JPEG_PROGRESSIVE, Probe::JpegSampling,     0x11 },
        { "png",      24,  PNG_Z_BEST_COMPRESSION | PNG_INTERLACED,      Probe::PngInterlace,     1 },
        { "png",      24,  PNG_Z_BEST_COMPRESSION,                       Probe::PngInterlace,     0 },
        { "tiff",     24,  TIFF_NONE,                                    Probe::TiffCompression,  1 },
        { "tiff",     24,  TIFF_LZW,                                     Probe::TiffCompression,  5 },
        { "tiff",     24,  TIFF_ADOBE_DEFLATE,                           Probe::TiffCompression,  8 },
        { "tiff",     24,  TIFF_PACKBITS,                                Probe::TiffCompression,  32773 },
        { "bmp",      8,   BMP_SAVE_RLE,                                 Probe::BmpCompression,   1 },
        { "bmp",      8,   BMP_DEFAULT,                                  Probe::BmpCompression,   0 },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + " flags " + std::to_string(c.flags));
        const QString extension = QString::fromLatin1(c.extension);
        const Bitmap image = ConvertToDepth(MakeGradient(), extension, c.bpp);
        const QString path = m_folder.file(QStringLiteral("flags.") + extension);
        ASSERT_TRUE(EncodeAndWrite(image.get(), nullptr, OptionsFor(extension, c.bpp, c.flags), path));
        const QByteArray bytes = ReadFileBytes(path);
        switch (c.probe) {
        case Probe::JpegFrameType:
            EXPECT_EQ(JpegFrame(bytes).first, c.expected);
            break;
        case Probe::JpegSampling:
            EXPECT_EQ(JpegFrame(bytes).second, c.expected);
            break;
        case Probe::PngInterlace:
            // Byte 28 is the IHDR chunk's interlace method. Before it come 8 signature bytes, 4
            // length bytes and 4 chunk-type bytes, then width (4) and height (4), then bit depth,
            // colour type, compression and filter at one byte each.
            ASSERT_GT(bytes.size(), 28);
            EXPECT_EQ(static_cast<uint8_t>(bytes[28]), c.expected);
            break;
        case Probe::TiffCompression:
            EXPECT_EQ(TiffCompression(bytes), c.expected);
            break;
        case Probe::BmpCompression:
            // Offset 30 is the compression field: 14 bytes of file header plus 16 bytes into the
            // info header. 1 means 8-bit RLE.
            EXPECT_EQ(LittleEndian32(bytes, 30), c.expected);
            break;
        }
    }
}

TEST_F(SaveTest, ExactPaletteBmpKeepsOnlyTheEntriesInUse)
{
    for (const int32_t flags : {BMP_DEFAULT, BMP_SAVE_RLE}) {
        SCOPED_TRACE(flags);
        // Indices 0 to 99 are in use, so the exact palette keeps 100 entries.
        const Bitmap image = MakeIndexed(16, 16, 100);
        const std::optional<QByteArray> bytes = EncodeExactPaletteBmp(image.get(), flags);
        ASSERT_TRUE(bytes);
        // 454 is the offset of the pixel data: 14 bytes of file header, 40 of info header and 100
        // four-byte palette entries.
        ASSERT_GT(bytes->size(), 454);
        EXPECT_TRUE(bytes->startsWith("BM"));
        // Offset 2 holds the file size, 10 the pixel data offset and 34 the size of the pixel
        // data. Offsets 46 and 50 hold the colours used and the important colours, both 100 here.
        EXPECT_EQ(LittleEndian32(*bytes, 2), static_cast<uint32_t>(bytes->size()));
        EXPECT_EQ(LittleEndian32(*bytes, 10), 454u);
        EXPECT_EQ(LittleEndian32(*bytes, 30), flags == BMP_SAVE_RLE ? 1u : 0u);
        EXPECT_EQ(LittleEndian32(*bytes, 34), static_cast<uint32_t>(bytes->size() - 454));
        EXPECT_EQ(LittleEndian32(*bytes, 46), 100u);
        EXPECT_EQ(LittleEndian32(*bytes, 50), 100u);
        if (flags == BMP_DEFAULT) {
            // Uncompressed rows of 16 one-byte pixels are already a multiple of four bytes, so
            // exactly 256 bytes follow the header.
            EXPECT_EQ(bytes->size(), 454 + 16 * 16);
        }

        const QString path = m_folder.write(QStringLiteral("exact.bmp"), *bytes);
        // FreeImage as packaged rejects RLE data that ends its last line before the
        // end-of-picture code, as its own writer does; DevIL reads both.
        const std::optional<IndexedPicture> back = ReadBmpWithDevil(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->colours, 100u);
        ASSERT_EQ(back->indices.size(), 16u * 16u);
        // Indices come back bottom row first and must equal FreeImage's scan lines pixel for
        // pixel.
        for (int y = 0; y < 16; ++y) {
            const BYTE* written = FreeImage_GetScanLine(image.get(), y);
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(back->indices[y * 16 + x], written[x]) << x << "," << y;
        }
        if (flags == BMP_DEFAULT) {
            // FreeImage reads the uncompressed file. Green 255 - i in the first 100 entries shows
            // the kept entries stay in their order, and the 256 pixel bytes must equal the
            // original's, whose pitch is also 16.
            const Bitmap loaded(FreeImage_Load(FIF_BMP, QFile::encodeName(path).constData(), 0));
            ASSERT_TRUE(loaded);
            ASSERT_EQ(FreeImage_GetBPP(loaded.get()), 8u);
            const RGBQUAD* palette = FreeImage_GetPalette(loaded.get());
            for (int i = 0; i < 100; ++i)
                EXPECT_EQ(palette[i].rgbGreen, 255 - i);
            EXPECT_EQ(
                std::memcmp(FreeImage_GetBits(loaded.get()), FreeImage_GetBits(image.get()), 16 * 16), 0);
        }
    }
}

TEST_F(SaveTest, ExactPaletteBmpIsChosenOnlyForEightBitsWithTheExactTable)
{
    const Bitmap image = MakeIndexed(16, 16, 100);
    SaveOptions options = OptionsFor(QStringLiteral("bmp"), 8, BMP_DEFAULT);
    options.bmpColorTable = 1;
    const QString exact = m_folder.file(QStringLiteral("exact.bmp"));
    ASSERT_TRUE(EncodeAndWrite(image.get(), nullptr, options, exact));
    // With the exact colour table chosen, the written file is byte for byte what
    // EncodeExactPaletteBmp gives.
    EXPECT_EQ(ReadFileBytes(exact), EncodeExactPaletteBmp(image.get(), BMP_DEFAULT).value());

    options.bmpColorTable = 0;
    const QString full = m_folder.file(QStringLiteral("full.bmp"));
    ASSERT_TRUE(EncodeAndWrite(image.get(), nullptr, options, full));
    // With it off, all 256 entries are kept, so the pixel data starts at 14 + 40 + 256 * 4 = 1078.
    EXPECT_EQ(LittleEndian32(ReadFileBytes(full), 10), 1078u);

    // A picture that is not 8-bit, or no picture at all, is refused, and a refused write creates
    // no file.
    EXPECT_FALSE(EncodeExactPaletteBmp(MakeGradient().get(), BMP_DEFAULT));
    EXPECT_FALSE(EncodeExactPaletteBmp(nullptr, BMP_DEFAULT));
    EXPECT_FALSE(
        WriteExactPaletteBmp(MakeGradient().get(), m_folder.file(QStringLiteral("no.bmp")), BMP_DEFAULT));
    EXPECT_FALSE(QFileInfo::exists(m_folder.file(QStringLiteral("no.bmp"))));
}

TEST(CountUsedPaletteEntries, HighestIndexInUsePlusOne)
{
    const Bitmap zero(FreeImage_Allocate(2, 1, 8));
    // A picture of zeros uses entry 0 only, which counts as 1.
    EXPECT_EQ(CountUsedPaletteEntries(zero.get()), 1);

    // Three pixels fill a row of four bytes; the padding byte is not a pixel.
    const Bitmap padded(FreeImage_Allocate(3, 2, 8));
    ASSERT_EQ(FreeImage_GetPitch(padded.get()), 4u);
    for (int y = 0; y < 2; ++y) {
        BYTE* row = FreeImage_GetScanLine(padded.get(), y);
        // The real pixels give a highest index of 7, so the count is 8. The padding byte is set to
        // 200 so that reading it would give 201 instead.
        row[0] = 3;
        row[2] = static_cast<BYTE>(7 - y);
        row[3] = 200;
    }
    EXPECT_EQ(CountUsedPaletteEntries(padded.get()), 8);

    const Bitmap full(FreeImage_Allocate(2, 1, 8));
    // Index 255 gives the full 256.
    FreeImage_GetScanLine(full.get(), 0)[1] = 255;
    EXPECT_EQ(CountUsedPaletteEntries(full.get()), 256);

    // A 24-bit picture and no picture both give 0.
    EXPECT_EQ(CountUsedPaletteEntries(MakeGradient().get()), 0);
    EXPECT_EQ(CountUsedPaletteEntries(nullptr), 0);
}

TEST_F(SaveTest, DdsCarriesAMipmapChainAndPsdAndPcxNone)
{
    struct Case
    {
        const char* extension;
        int32_t bpp;
        bool mipmaps;
    };
    const Case cases[] = {{"dds", 32, true}, {"psd", 32, false}, {"pcx", 24, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const QString extension = QString::fromLatin1(c.extension);
        // MakeGradient(32) is a 16 x 16 picture at 32 bits; PSD and PCX readback counts no
        // mipmaps.
        const Bitmap image = ConvertToDepth(MakeGradient(32), extension, c.bpp);
        const SaveOptions options = OptionsFor(extension, c.bpp, 0);
        const QString path = m_folder.file(QStringLiteral("chain.") + extension);
        ASSERT_TRUE(EncodeAndWrite(image.get(), nullptr, options, path));
        const std::optional<ReadBack> back = ReadWithDevil(path, options.formatId);
        ASSERT_TRUE(back);
        if (c.mipmaps) {
            const QByteArray bytes = ReadFileBytes(path);
            // Offset 28 of a DDS file is the header's mipmap count. Before it come the four-byte
            // magic, then size, flags, height, width, pitch and depth at four bytes each.
            ASSERT_TRUE(bytes.startsWith("DDS "));
            // 16, 8, 4, 2 and 1 pixels wide.
            EXPECT_EQ(LittleEndian32(bytes, 28), 5u);
            // DevIL counts only the levels below the main picture, so the five levels read back as
            // 4.
            EXPECT_EQ(back->mipmaps, 4u);
        } else {
            EXPECT_EQ(back->mipmaps, 0u);
        }
    }
    EXPECT_EQ(FilesIn(m_folder.path()).filter(QStringLiteral("pixwright")), QStringList());
}

// DevIL is handed the rows bottom first, as FreeImage keeps them; the file must still
// show the top row at the top.
TEST_F(SaveTest, DevilOutputKeepsThePictureUpright)
{
    struct Case
    {
        const char* extension;
        int32_t bpp;
        FREE_IMAGE_FORMAT reader;
    };
    const Case cases[] = {{"pcx", 24, FIF_PCX}, {"psd", 32, FIF_PSD}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const QString extension = QString::fromLatin1(c.extension);
        const Bitmap image = ConvertToDepth(MakeGradient(32), extension, c.bpp);
        const QString path = m_folder.file(QStringLiteral("upright.") + extension);
        ASSERT_TRUE(WriteThroughDevIL(image.get(), OptionsFor(extension, c.bpp, 0).formatId, path));
        const Bitmap back(FreeImage_Load(c.reader, QFile::encodeName(path).constData(), 0));
        ASSERT_TRUE(back);
        // Converted to 24 bits so that the pixels of both formats are read back the same way.
        const Bitmap rgb(FreeImage_ConvertTo24Bits(back.get()));
        // Rows 0 and 15 differ in green (0 against 255), so a picture written upside down fails at
        // both rows.
        for (const int y : {0, 15}) {
            RGBQUAD written{};
            RGBQUAD read{};
            FreeImage_GetPixelColor(image.get(), 3, static_cast<unsigned>(y), &written);
            FreeImage_GetPixelColor(rgb.get(), 3, static_cast<unsigned>(y), &read);
            EXPECT_EQ(read.rgbRed, written.rgbRed) << y;
            EXPECT_EQ(read.rgbGreen, written.rgbGreen) << y;
            EXPECT_EQ(read.rgbBlue, written.rgbBlue) << y;
        }
    }
}

TEST_F(SaveTest, MetadataOfTheCameraFileIsCarriedIntoJpegAndWebp)
{
    if (!QFileInfo::exists(QString::fromLatin1(kCameraRaw)))
        GTEST_SKIP() << "no camera raw sample";
    // The camera file's embedded preview is loaded only for its metadata. That metadata is cloned
    // onto a tiny 8-bit picture, which is then passed as the metadata holder.
    const Bitmap raw(FreeImage_Load(FIF_RAW, kCameraRaw, RAW_PREVIEW));
    ASSERT_TRUE(raw);
    const Bitmap holder(FreeImage_AllocateT(FIT_BITMAP, 10, 10, 8));
    ASSERT_TRUE(FreeImage_CloneMetadata(holder.get(), raw.get()));

    for (const char* name : {"jpg", "webp"}) {
        SCOPED_TRACE(name);
        const QString extension = QString::fromLatin1(name);
        const SaveOptions options = OptionsFor(extension, 24, 90);
        const QString with = m_folder.file(QStringLiteral("with.") + extension);
        const QString without = m_folder.file(QStringLiteral("without.") + extension);
        ASSERT_TRUE(EncodeAndWrite(MakeGradient().get(), holder.get(), options, with));
        ASSERT_TRUE(EncodeAndWrite(MakeGradient().get(), nullptr, options, without));

        const Bitmap back(FreeImage_Load(
            static_cast<FREE_IMAGE_FORMAT>(options.formatId), QFile::encodeName(with).constData(), 0));
        ASSERT_TRUE(back);
        FITAG* make = nullptr;
        FITAG* model = nullptr;
        // The camera's make and model tags must come back from the file written with the holder,
        // and no make tag may appear in the file written without one.
        ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_MAIN, back.get(), "Make", &make));
        ASSERT_TRUE(FreeImage_GetMetadata(FIMD_EXIF_MAIN, back.get(), "Model", &model));
        EXPECT_STREQ(FreeImage_TagToString(FIMD_EXIF_MAIN, make), "Canon");
        EXPECT_STREQ(FreeImage_TagToString(FIMD_EXIF_MAIN, model), "EOS 30D");

        const Bitmap bare(FreeImage_Load(
            static_cast<FREE_IMAGE_FORMAT>(options.formatId), QFile::encodeName(without).constData(), 0));
        ASSERT_TRUE(bare);
        EXPECT_FALSE(FreeImage_GetMetadata(FIMD_EXIF_MAIN, bare.get(), "Make", &make));
    }
}

TEST_F(SaveTest, AFailedSaveLeavesTheEarlierFileByteForByte)
{
    struct Case
    {
        const char* extension;
        int32_t formatId; // -1: the registry's
        unsigned bpp; // of the picture handed over
    };
    // clang-format off
    const Case cases[] = {
        // extension  format id  picture bpp
        { "jpg",      -1,        4 },      // FreeImage's JPEG writer refuses 4 bits
        { "png",      9999,      24 },     // no such FreeImage format
        { "dds",      0x9999,    32 },     // no DevIL type this writes
        { "jxr",      -1,        4 },      // jxrlib takes no 4-bit pictures
    };
    // clang-format on
    const QByteArray earlier("an earlier output that must survive");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        const QString extension = QString::fromLatin1(c.extension);
        const QString name = QStringLiteral("old.") + extension;
        const QString path = m_folder.write(name, earlier);
        SaveOptions options = OptionsFor(extension, static_cast<int32_t>(c.bpp), 0);
        // Where the case gives a format id, it replaces the registry's id with one no writer
        // takes.
        if (c.formatId != -1)
            options.formatId = c.formatId;
        // A 16 x 16 picture at 4 bits for the two writers that refuse that depth; otherwise a
        // gradient at the case's depth.
        const Bitmap image = c.bpp == 4 ? Bitmap(FreeImage_Allocate(16, 16, 4)) : MakeGradient(c.bpp);
        EXPECT_FALSE(EncodeAndWrite(image.get(), nullptr, options, path));
        // The earlier bytes must stay, and no scratch or temporary file may remain beside them.
        EXPECT_EQ(ReadFileBytes(path), earlier);
        EXPECT_EQ(FilesIn(m_folder.path()), QStringList{name});

        // With no earlier file nothing appears at all.
        ASSERT_TRUE(QFile::remove(path));
        EXPECT_FALSE(EncodeAndWrite(image.get(), nullptr, options, path));
        EXPECT_EQ(FilesIn(m_folder.path()), QStringList());
    }
}

TEST_F(SaveTest, AReadOnlyEarlierFileIsReplaced)
{
    for (const char* name : {"jpg", "dds"}) {
        SCOPED_TRACE(name);
        const QString extension = QString::fromLatin1(name);
        const int32_t bpp = extension == u"dds" ? 32 : 24;
        const QString folder = m_folder.makeFolder(extension);
        const QString path
            = m_folder.write(extension + QStringLiteral("/locked.") + extension, QByteArray("old"));
        // The earlier file is made read-only; the save must still put the new picture in its
        // place.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
        const Bitmap image = ConvertToDepth(MakeGradient(), extension, bpp);
        ASSERT_TRUE(EncodeAndWrite(image.get(), nullptr, OptionsFor(extension, bpp, 0), path));
        const QByteArray bytes = ReadFileBytes(path);
        // The new file begins with the DDS magic or the JPEG start-of-image marker, and it is the
        // only entry left in its folder.
        EXPECT_TRUE(bytes.startsWith(extension == u"dds" ? QByteArray("DDS ") : QByteArray("\xFF\xD8")));
        EXPECT_EQ(FilesIn(folder), QStringList{QStringLiteral("locked.") + extension});
    }
}

TEST_F(SaveTest, SavingWhereNoFileCanBeFailsCleanly)
{
    const Bitmap image = MakeGradient();
    // A folder named like the output file, so no file can be created at that path.
    const QString folder = m_folder.makeFolder(QStringLiteral("taken.png"));
    const QString cases[] = {
        m_folder.file(QStringLiteral("missing/out.png")), // a folder that does not exist
        folder.chopped(1), // a folder of the output's name
        folder, // a path ending in a slash
    };
    for (const QString& path : cases) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(EncodeAndWrite(image.get(), nullptr, OptionsFor(QStringLiteral("png"), 24, 0), path));
        EXPECT_FALSE(WriteFileAtomically(QByteArray("bytes"), path));
    }
    // The folder stays a folder and stays empty, and nothing else appears beside it.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(FilesIn(folder), QStringList());
    EXPECT_EQ(FilesIn(m_folder.path()), QStringList{QStringLiteral("taken.png")});

    // The DevIL formats need a scratch file beside the output.
    EXPECT_FALSE(EncodeAndWrite(ConvertToDepth(MakeGradient(), QStringLiteral("pcx"), 24).get(), nullptr,
        OptionsFor(QStringLiteral("pcx"), 24, 0), m_folder.file(QStringLiteral("missing/out.pcx"))));
}

TEST_F(SaveTest, WriteFileAtomicallyReplacesTheWholeFile)
{
    // A 4096-byte file replaced by five bytes must be exactly five bytes long, with no tail of the
    // old content; empty data then gives an empty file.
    const QString path = m_folder.write(QStringLiteral("data.bin"), QByteArray(4096, 'x'));
    ASSERT_TRUE(WriteFileAtomically(QByteArray("short"), path));
    EXPECT_EQ(ReadFileBytes(path), QByteArray("short"));
    ASSERT_TRUE(WriteFileAtomically(QByteArray(), path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_EQ(FilesIn(m_folder.path()), QStringList{QStringLiteral("data.bin")});
}

TEST(MakeTempName, PrefixTimeAsLettersFiveLettersSuffix)
{
    // Each decimal digit of the seconds becomes a letter, 0 as 'a' up to 9 as 'j', so 42 would
    // read "ec".
    const auto asLetters = [](qint64 seconds) {
        QString letters;
        for (const char digit : QByteArray::number(seconds))
            letters += QChar(u'a' + (digit - '0'));
        return letters;
    };
    // The clock is read before and after the call, since the second may change during it; the name
    // must carry one of the two.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const QString name = MakeTempName(QStringLiteral("pixwright"), QStringLiteral(".dds"));
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    const QRegularExpression shape(QStringLiteral("^pixwright([a-j]+)([a-z]{5})\\.dds$"));
    const QRegularExpressionMatch match = shape.match(name);
    ASSERT_TRUE(match.hasMatch()) << name.toStdString();
    // The time part lies between the nine-letter prefix and the last nine characters: five random
    // letters and the four-character suffix.
    const QString time = name.mid(9, name.size() - 9 - 5 - 4);
    EXPECT_TRUE(time == asLetters(before) || time == asLetters(after)) << name.toStdString();

    // With no prefix or suffix, the name is only the time letters and the five letters.
    EXPECT_EQ(MakeTempName(QString(), QString()).size(), asLetters(after).size() + 5);
}

TEST(MakeTempName, NamesFromManyThreadsNeverRepeat)
{
    // 8 threads making 2000 names each must give 16000 different five-letter parts.
    constexpr int kThreads = 8;
    constexpr int kNamesPerThread = 2000;
    std::vector<std::vector<QString>> names(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&names, t] {
            for (int i = 0; i < kNamesPerThread; ++i)
                names[t].push_back(MakeTempName(QStringLiteral("p"), QString()));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The time part may change during the run; the letters alone must differ.
    std::set<QString> letters;
    for (const std::vector<QString>& list : names) {
        for (const QString& name : list)
            letters.insert(name.right(5));
    }
    EXPECT_EQ(letters.size(), static_cast<size_t>(kThreads * kNamesPerThread));
}

TEST_F(SaveTest, CreateTempFileNeverReusesAName)
{
    std::set<QString> paths;
    for (int i = 0; i < 50; ++i) {
        // Each call creates its file, so all 50 exist at the end. A folder that does not exist
        // gives an empty path.
        const QString path = CreateTempFile(m_folder.path(), QStringLiteral("pcx"));
        ASSERT_FALSE(path.isEmpty());
        EXPECT_TRUE(path.startsWith(m_folder.path() + QStringLiteral("pixwright")));
        EXPECT_TRUE(path.endsWith(QStringLiteral(".pcx")));
        EXPECT_TRUE(paths.insert(path).second);
    }
    EXPECT_EQ(FilesIn(m_folder.path()).size(), 50);
    EXPECT_TRUE(CreateTempFile(m_folder.file(QStringLiteral("missing")), QStringLiteral("pcx")).isEmpty());
}

TEST(EncodeJxr, LosslessKeepsEveryPixelAtEveryDepth)
{
    struct Case
    {
        const char* name;
        int32_t bpp;
        // The pixel format jxrlib must report for the file.
        const PKPixelFormatGUID* format;
    };
    // clang-format off
    const Case cases[] = {
        // name       bpp  jxrlib pixel format
        { "1-bit",    1,   &GUID_PKPixelFormatBlackWhite },
        { "8-bit",    8,   &GUID_PKPixelFormat8bppGray },
        { "16-bit",   16,  &GUID_PKPixelFormat16bppRGB565 },
        { "24-bit",   24,  &GUID_PKPixelFormat24bppRGB },
        { "32-bit",   32,  &GUID_PKPixelFormat32bppRGBA },
        { "48-bit",   48,  &GUID_PKPixelFormat48bppRGB },
        { "96-bit",   96,  &GUID_PKPixelFormat96bppRGBFloat },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 16 x 16 picture converted to each depth the JPEG XR writer takes.
        const Bitmap image = ConvertToDepth(MakeGradient(32), QStringLiteral("jxr"), c.bpp);
        ASSERT_TRUE(image);
        const std::optional<QByteArray> bytes = EncodeJxr(image.get(), JXR_LOSSLESS);
        ASSERT_TRUE(bytes);
        const std::optional<JxrPicture> picture = DecodeJxr(*bytes);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, 16);
        EXPECT_EQ(picture->height, 16);
        EXPECT_TRUE(IsEqualGUID(picture->format, *c.format));
        ASSERT_EQ(picture->bitsPerPixel, static_cast<unsigned>(c.bpp));

        for (int row = 0; row < 16; ++row) {
            const BYTE* source = FreeImage_GetScanLine(image.get(), 15 - row);
            const uint8_t* decoded = picture->pixels.data() + row * picture->stride;
            for (int x = 0; x < 16; ++x) {
                switch (c.bpp) {
                case 24:
                case 32: {
                    const int step = c.bpp / 8;
                    // At 24 and 32 bits the file holds red, green and blue (then alpha) in that
                    // order. FreeImage places its bytes by the FI_RGBA offsets, so the channels
                    // are matched one by one.
                    ASSERT_EQ(decoded[step * x + 0], source[step * x + FI_RGBA_RED]) << x << "," << row;
                    ASSERT_EQ(decoded[step * x + 1], source[step * x + FI_RGBA_GREEN]) << x << "," << row;
                    ASSERT_EQ(decoded[step * x + 2], source[step * x + FI_RGBA_BLUE]) << x << "," << row;
                    if (c.bpp == 32) {
                        ASSERT_EQ(decoded[4 * x + 3], source[4 * x + FI_RGBA_ALPHA]) << x << "," << row;
                    }
                    break;
                }
                default:
                    break;
                }
            }
            if (c.bpp == 96) {
                // Float samples keep a 13-bit mantissa.
                const auto* decodedFloats = reinterpret_cast<const float*>(decoded);
                const auto* sourceFloats = reinterpret_cast<const float*>(source);
                for (int i = 0; i < 16 * 3; ++i)
                    ASSERT_NEAR(decodedFloats[i], sourceFloats[i], sourceFloats[i] / 4096 + 1e-6f) << row;
            } else if (c.bpp != 24 && c.bpp != 32) {
                // The remaining depths have the same byte layout in both, so each row is compared
                // whole over the stride.
                ASSERT_EQ(std::memcmp(decoded, source, picture->stride), 0) << row;
            }
        }
    }
}

TEST(EncodeJxr, FiveFiveFiveAndPaletteAndWhiteIsZeroPicturesAreMapped)
{
    const Bitmap rgb555 = ConvertToDepth(MakeGradient(), QStringLiteral("tga"), 16);
    // A TGA picture at 16 bits is 5-5-5. It must be written as RGB555 with its top row, 16 pixels
    // of two bytes, unchanged.
    const std::optional<JxrPicture> picture555 = DecodeJxr(EncodeJxr(rgb555.get(), JXR_LOSSLESS).value());
    ASSERT_TRUE(picture555);
    EXPECT_TRUE(IsEqualGUID(picture555->format, GUID_PKPixelFormat16bppRGB555));
    EXPECT_EQ(std::memcmp(picture555->pixels.data(), FreeImage_GetScanLine(rgb555.get(), 15), 32), 0);

    // A colour palette is written as the grey levels of its colours.
    const Bitmap indexed = MakeIndexed(16, 16, 3);
    const std::optional<JxrPicture> grey = DecodeJxr(EncodeJxr(indexed.get(), JXR_LOSSLESS).value());
    ASSERT_TRUE(grey);
    // The top row is FreeImage row 15. Its second pixel has index (15 * 16 + 1) % 3 = 1, whose
    // grey is 0.2126 + 181.66 + 0.14 + 0.5, truncated to 182.
    EXPECT_TRUE(IsEqualGUID(grey->format, GUID_PKPixelFormat8bppGray));
    // Index 1 is red 1, green 254, blue 2.
    EXPECT_EQ(grey->pixels[1], static_cast<uint8_t>(0.2126 * 1 + 0.7152 * 254 + 0.0722 * 2 + 0.5));

    // A 1-bit picture whose index 0 is white: set bits mean white in the file.
    const Bitmap inverted(FreeImage_Allocate(16, 1, 1));
    RGBQUAD* palette = FreeImage_GetPalette(inverted.get());
    palette[0] = RGBQUAD{255, 255, 255, 0};
    palette[1] = RGBQUAD{0, 0, 0, 0};
    // 0x0F leaves the first four pixels at index 0, white, and sets the next four to index 1,
    // black. Since a set bit means white in the file, the byte becomes 0xF0, and the second byte,
    // eight white pixels, becomes 0xFF.
    FreeImage_GetScanLine(inverted.get(), 0)[0] = 0x0F;
    const std::optional<JxrPicture> bits = DecodeJxr(EncodeJxr(inverted.get(), JXR_LOSSLESS).value());
    ASSERT_TRUE(bits);
    EXPECT_EQ(bits->pixels[0], 0xF0);
    EXPECT_EQ(bits->pixels[1], 0xFF);
}

TEST(EncodeJxr, QualityBelowLosslessGivesSmallerFiles)
{
    const Bitmap image = MakeGradient(24, 64, 64);
    const std::optional<QByteArray> lossless = EncodeJxr(image.get(), JXR_LOSSLESS);
    const std::optional<QByteArray> fine = EncodeJxr(image.get(), 90);
    const std::optional<QByteArray> coarse = EncodeJxr(image.get(), 10);
    ASSERT_TRUE(lossless && fine && coarse);
    // Each lower quality must give a strictly smaller file: lossless, then 90, then 10.
    EXPECT_LT(fine->size(), lossless->size());
    EXPECT_LT(coarse->size(), fine->size());
    const std::optional<JxrPicture> picture = DecodeJxr(*coarse);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 64);
    EXPECT_EQ(picture->height, 64);

    // The progressive flag must change the bytes while the file still decodes.
    const std::optional<QByteArray> progressive = EncodeJxr(image.get(), JXR_LOSSLESS | JXR_PROGRESSIVE);
    ASSERT_TRUE(progressive);
    EXPECT_NE(*progressive, *lossless);
    EXPECT_TRUE(DecodeJxr(*progressive));
}

TEST(EncodeJxr, PicturesWithoutAJxrLayoutAreRefused)
{
    // A 4-bit picture, a complex-number picture and no picture at all each give no bytes.
    EXPECT_FALSE(EncodeJxr(Bitmap(FreeImage_Allocate(16, 16, 4)).get(), JXR_LOSSLESS));
    EXPECT_FALSE(EncodeJxr(Bitmap(FreeImage_AllocateT(FIT_COMPLEX, 16, 16)).get(), JXR_LOSSLESS));
    EXPECT_FALSE(EncodeJxr(nullptr, JXR_LOSSLESS));
}
