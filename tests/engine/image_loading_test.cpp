#include "engine/camera_raw.h"
#include "engine/image_loading.h"
#include "engine/library_messages.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_images.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Canon EOS 30D, 3522 x 2348 with a 1728 x 1152 embedded preview; from the package rawtran-doc.
const QString kCanonRaw = QStringLiteral("/usr/share/doc/rawtran/IMG_5952.CR2");

const RGBQUAD kRed = {0, 0, 255, 0};
const RGBQUAD kBlue = {255, 0, 0, 0};

// A JPEG of width x height pixels, the left half red and the right half blue.
QByteArray MakeJpeg(unsigned width, unsigned height, int flags = 0)
{
    const Bitmap image(FreeImage_Allocate(int(width), int(height), 24));
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            RGBQUAD colour = x < width / 2 ? kRed : kBlue;
            FreeImage_SetPixelColor(image.get(), x, y, &colour);
        }
    }
    const MemoryStream memory(FreeImage_OpenMemory());
    FreeImage_SaveToMemory(FIF_JPEG, image.get(), memory.get(), JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444 | flags);
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory.get(), &data, &size);
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The offset of the first entry with `tag` in the IFD at `ifd` of a little-endian TIFF-based
// file; -1 when there is none.
qsizetype FindIfdEntry(const QByteArray& file, qsizetype ifd, unsigned tag)
{
    const auto little16 = [&file](qsizetype at) { return unsigned(uchar(file[at])) | unsigned(uchar(file[at + 1])) << 8; };
    if (ifd < 8 || ifd + 2 > file.size())
        return -1;
    const unsigned entries = little16(ifd);
    for (unsigned i = 0; i < entries && ifd + 2 + 12 * (i + 1) <= file.size(); ++i) {
        const qsizetype entry = ifd + 2 + 12 * i;
        if (little16(entry) == tag)
            return entry;
    }
    return -1;
}

qsizetype Little32At(const QByteArray& file, qsizetype at)
{
    qsizetype value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | uchar(file[at + i]);
    return value;
}

// A little-endian TIFF-based raw file (a CR2) whose first IFD's Orientation says `orientation`;
// `raw` unchanged when it has no such tag.
QByteArray WithRawOrientation(QByteArray raw, unsigned orientation)
{
    const qsizetype entry = raw.size() >= 8 ? FindIfdEntry(raw, Little32At(raw, 4), 0x0112) : -1;
    if (entry >= 0) {
        raw[entry + 8] = char(orientation);
        raw[entry + 9] = 0;
    }
    return raw;
}

// A Canon raw file whose maker note has no colour data (tag 0x4001, renamed), so that the
// camera's white balance is unknown; `raw` unchanged when it is not found.
QByteArray WithoutCameraWhiteBalance(QByteArray raw)
{
    const qsizetype exif = raw.size() >= 8 ? FindIfdEntry(raw, Little32At(raw, 4), 0x8769) : -1;
    const qsizetype makerNote = exif >= 0 ? FindIfdEntry(raw, Little32At(raw, exif + 8), 0x927C) : -1;
    const qsizetype colourData = makerNote >= 0 ? FindIfdEntry(raw, Little32At(raw, makerNote + 8), 0x4001) : -1;
    if (colourData >= 0)
        raw[colourData + 1] = char(0x4F);
    return raw;
}

// `jpeg` whose baseline or progressive frame header (SOF0, SOF2) claims width x height pixels.
QByteArray ClaimingSize(QByteArray jpeg, unsigned width, unsigned height)
{
    qsizetype at = 2;
    while (at + 9 <= jpeg.size()) {
        const unsigned marker = uchar(jpeg[at + 1]);
        const qsizetype length = qsizetype(uchar(jpeg[at + 2])) << 8 | uchar(jpeg[at + 3]);
        if (marker == 0xC0 || marker == 0xC2) {
            // FF C0, length, precision, then height and width, big-endian.
            jpeg[at + 5] = char(height >> 8);
            jpeg[at + 6] = char(height & 0xFF);
            jpeg[at + 7] = char(width >> 8);
            jpeg[at + 8] = char(width & 0xFF);
            break;
        }
        at += 2 + length;
    }
    return jpeg;
}

// `count` bytes that are never 0, so black pixels can only come from padding.
QByteArray PatternBytes(qsizetype count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (qsizetype i = 0; i < count; ++i)
        bytes[i] = char(i % 251 + 1);
    return bytes;
}

QByteArray TextBytes(qsizetype count)
{
    const QByteArray line("Holiday photographs, second card, copied on arrival.\n");
    QByteArray text;
    while (text.size() < count)
        text += line;
    return text.left(count);
}

InputSettings RawInput(int loadAs, int header = 0, int width = 0, int height = 0)
{
    InputSettings input;
    input.rawLoadAs = loadAs;
    input.rawHeaderSize = header;
    input.rawImageWidth = width;
    input.rawImageHeight = height;
    return input;
}

struct Size
{
    unsigned width = 0;
    unsigned height = 0;
    unsigned bpp = 0;
    bool operator==(const Size&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Size& size)
{
    return out << size.width << " x " << size.height << " at " << size.bpp << " bits";
}

// The size of an image; all zeros for no image.
Size SizeOf(const Bitmap& image)
{
    if (!image)
        return {};
    return {FreeImage_GetWidth(image.get()), FreeImage_GetHeight(image.get()), FreeImage_GetBPP(image.get())};
}

QByteArray ScanLine(const Bitmap& image, unsigned y)
{
    return QByteArray(reinterpret_cast<const char*>(FreeImage_GetScanLine(image.get(), int(y))),
        qsizetype(FreeImage_GetLine(image.get())));
}

bool IsRed(const RGBQUAD& c)
{
    return c.rgbRed > 200 && c.rgbGreen < 60 && c.rgbBlue < 60;
}

bool IsBlue(const RGBQUAD& c)
{
    return c.rgbBlue > 200 && c.rgbRed < 60 && c.rgbGreen < 60;
}

// A flat grey JPEG with optimised Huffman tables: about the most pixels a byte of JPEG holds.
QByteArray MakeFlatJpeg(unsigned width, unsigned height)
{
    const Bitmap image(FreeImage_Allocate(int(width), int(height), 8));
    for (unsigned y = 0; y < height; ++y)
        std::memset(FreeImage_GetScanLine(image.get(), int(y)), 128, width);
    const MemoryStream memory(FreeImage_OpenMemory());
    FreeImage_SaveToMemory(FIF_JPEG, image.get(), memory.get(), JPEG_QUALITYBAD | JPEG_OPTIMIZE);
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(memory.get(), &data, &size);
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Why two loads of one file differ, or empty when they give the same picture: type, depth,
// size, every row's pixel bytes, ICC profile and the number of tags of each metadata model.
std::string DifferenceOf(FIBITMAP* a, FIBITMAP* b)
{
    if (!a || !b)
        return a == b ? "" : "one load gave no picture";
    if (FreeImage_GetImageType(a) != FreeImage_GetImageType(b) || FreeImage_GetBPP(a) != FreeImage_GetBPP(b)
        || FreeImage_GetWidth(a) != FreeImage_GetWidth(b) || FreeImage_GetHeight(a) != FreeImage_GetHeight(b))
        return "type, depth or size";
    const unsigned line = FreeImage_GetLine(a);
    for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y) {
        if (std::memcmp(FreeImage_GetScanLine(a, int(y)), FreeImage_GetScanLine(b, int(y)), line) != 0)
            return "pixels of row " + std::to_string(y);
    }
    const FIICCPROFILE* profileA = FreeImage_GetICCProfile(a);
    const FIICCPROFILE* profileB = FreeImage_GetICCProfile(b);
    if (profileA->size != profileB->size
        || (profileA->size && std::memcmp(profileA->data, profileB->data, profileA->size) != 0))
        return "ICC profile";
    for (int model = FIMD_COMMENTS; model <= FIMD_EXIF_RAW; ++model) {
        if (FreeImage_GetMetadataCount(FREE_IMAGE_MDMODEL(model), a)
            != FreeImage_GetMetadataCount(FREE_IMAGE_MDMODEL(model), b))
            return "metadata model " + std::to_string(model);
    }
    return "";
}

// Standard output and standard error of this process go to files until finish().
class CapturedOutput
{
public:
    explicit CapturedOutput(const TempFolder& folder)
        : m_paths{folder.file(QStringLiteral("stdout.txt")), folder.file(QStringLiteral("stderr.txt"))}
    {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int stream = 0; stream < 2; ++stream) {
            m_saved[stream] = dup(stream + 1);
            const int file
                = open(QFile::encodeName(m_paths[stream]).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(file, stream + 1);
            close(file);
        }
    }
    ~CapturedOutput() { restore(); }

    // What was written to standard output and standard error meanwhile.
    std::pair<QByteArray, QByteArray> finish()
    {
        restore();
        return {ReadFileBytes(m_paths[0]), ReadFileBytes(m_paths[1])};
    }

private:
    void restore()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int stream = 0; stream < 2; ++stream) {
            if (m_saved[stream] >= 0) {
                dup2(m_saved[stream], stream + 1);
                close(m_saved[stream]);
                m_saved[stream] = -1;
            }
        }
    }

    QString m_paths[2];
    int m_saved[2] = {-1, -1};
};

class ImageLoading : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo::exists(kCanonRaw)) << "the package rawtran-doc provides the Canon raw file";
    }
    TempFolder folder;
};

TEST(RawLoadFlags, FollowRawLoadAs)
{
    struct Case
    {
        int loadAs;
        int flags;
    };
    // clang-format off
    const Case cases[] = {
        // RAW Load As  flags
        { 0,            RAW_PREVIEW },
        { 1,            RAW_DEFAULT },
        { 2,            RAW_DEFAULT },
        { 3,            RAW_DISPLAY },
        { 4,            RAW_HALFSIZE },
        { 5,            RAW_DEFAULT },
        { 6,            RAW_DEFAULT },
        { -1,           RAW_DEFAULT },
        { 24,           RAW_DEFAULT },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loadAs);
        EXPECT_EQ(RawLoadFlags(RawInput(c.loadAs)), c.flags);
    }
}

TEST_F(ImageLoading, CanonRawGivesWhatRawLoadAsAsksFor)
{
    struct Case
    {
        int loadAs;
        Size expected;
    };
    // clang-format off
    const Case cases[] = {
        // RAW Load As  image
        { 0,            { 1728, 1152, 24 } }, // the embedded preview
        { 1,            { 2743, 2743, 8 } },  // bare pixels come first: the square of 7,523,286 bytes
        { 3,            { 3522, 2348, 24 } }, // RAW_DISPLAY
        { 4,            { 1761, 1174, 48 } }, // RAW_HALFSIZE
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loadAs);
        EXPECT_EQ(SizeOf(LoadInputImage(kCanonRaw, RawInput(c.loadAs))), c.expected);
    }
}

TEST_F(ImageLoading, BarePixelSizeComesFromSettingsOrFileLength)
{
    struct Case
    {
        const char* label;
        qsizetype fileBytes;
        int header;
        int width;
        int height;
        int mode;
        Size expected; // all zeros: no image
    };
    // clang-format off
    const Case cases[] = {
        // label                                      bytes    header  width   height  mode  image
        { "9,900 bytes after the header: 99.5 to 99", 10000,   100,    0,      0,      1,    { 99, 99, 8 } },
        { "1,000,000 bytes as 8 bits",                1000000, 0,      0,      0,      1,    { 1000, 1000, 8 } },
        { "1,000,000 bytes as 16 bits: 707.1 to 707", 1000000, 0,      0,      0,      2,    { 707, 707, 16 } },
        { "a stated size larger than the file",       15000,   0,      100,    100,    2,    { 100, 100, 16 } },
        { "only a width: the square rule",            10000,   0,      50,     0,      1,    { 100, 100, 8 } },
        { "one byte as 16 bits: 0.7 rounds to 1",     1,       0,      0,      0,      2,    { 1, 1, 16 } },
        { "padding within the small allowance",       1024,    0,      2000,   2000,   2,    { 2000, 2000, 16 } },
        { "header as long as the file",               10000,   10000,  0,      0,      1,    {} },
        { "header beyond the file",                   10000,   20000,  0,      0,      2,    {} },
        { "negative header",                          10000,   -100,   0,      0,      1,    {} },
        { "negative width",                           10000,   0,      -100,   100,    1,    {} },
        { "negative width and height",                10000,   0,      -100,   -100,   2,    {} },
        { "100000 x 100000 stated on 1 KB",           1024,    0,      100000, 100000, 2,    {} },
        { "10000 x 10000 stated on 1 KB",             1024,    0,      10000,  10000,  2,    {} },
        { "empty file",                               0,       0,      0,      0,      2,    {} },
        { "no such mode",                             10000,   0,      0,      0,      3,    {} },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = folder.write(QStringLiteral("bare.raw"), PatternBytes(c.fileBytes));
        EXPECT_EQ(
            SizeOf(ReadBarePixels(path, c.mode, RawInput(c.mode, c.header, c.width, c.height))), c.expected);
    }
}

TEST_F(ImageLoading, BarePixelsRunTopRowFirstAndMissingRowsAreBlack)
{
    const QByteArray bytes = PatternBytes(15000);
    const QString path = folder.write(QStringLiteral("short.raw"), bytes);
    const Bitmap image = ReadBarePixels(path, 2, RawInput(2, 0, 100, 100));
    ASSERT_TRUE(image);
    // FreeImage keeps the bottom row first: scan line 99 is the top row.
    EXPECT_EQ(ScanLine(image, 99), bytes.left(200));
    EXPECT_EQ(ScanLine(image, 25), bytes.mid(14800, 200));
    for (unsigned y = 0; y < 25; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(ScanLine(image, y), QByteArray(200, '\0'));
    }

    // 14,900 bytes after a 100-byte header: a 122-pixel square whose top row starts at byte 100.
    const Bitmap skipped = ReadBarePixels(path, 1, RawInput(1, 100));
    ASSERT_EQ(SizeOf(skipped), (Size{122, 122, 8}));
    EXPECT_EQ(ScanLine(skipped, 121), bytes.mid(100, 122));
}

TEST_F(ImageLoading, FileTooLargeForTheSquareRuleIsRefused)
{
    // 600 MB as 8-bit pixels would be a 24,495-pixel square: above the pixel limit.
    const QString path = folder.write(QStringLiteral("huge.raw"), {});
    QFile file(path);
    ASSERT_TRUE(file.resize(600'000'000));
    EXPECT_FALSE(ReadBarePixels(path, 1, RawInput(1)));
}

TEST_F(ImageLoading, FallbacksTakeTheirTurnsInOrder)
{
    const QByteArray jpeg = MakeJpeg(16, 8);
    const QByteArray bomb = ClaimingSize(jpeg, 24065, 65500).leftJustified(2048, '\0');
    struct Case
    {
        const char* label;
        QByteArray bytes;
        InputSettings input;
        Size expected;
    };
    // clang-format off
    const Case cases[] = {
        // label                                                  file           settings                         image
        { "a JPEG named .cr2: the JPEG decoder",                  jpeg,          RawInput(0),                     { 16, 8, 24 } },
        { "bare pixels first: a JPEG read as 8-bit pixels",       jpeg,          RawInput(1, 0, 4, 2),            { 4, 2, 8 } },
        { "header beyond the file: the decoders get their turn",  jpeg,          RawInput(1, 1000000),            { 16, 8, 24 } },
        { "stated size refused: the decoders get their turn",     jpeg,          RawInput(2, 0, 100000, 100000),  { 16, 8, 24 } },
        { "text: 16-bit bare pixels",                             TextBytes(2048), RawInput(0),                   { 32, 32, 16 } },
        { "JPEG claiming 24065 x 65500: 16-bit bare pixels",      bomb,          RawInput(0),                     { 32, 32, 16 } },
        { "empty file",                                           {},            RawInput(0),                     {} },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = folder.write(QStringLiteral("input.nef"), c.bytes);
        EXPECT_EQ(SizeOf(LoadInputImage(path, c.input)), c.expected);
    }
}

TEST_F(ImageLoading, JpegFallbackIsTurnedUprightByItsOrientation)
{
    // Orientation 6: the stored picture is turned 90 degrees clockwise for viewing, so its left
    // (red) half becomes the top.
    const QString path = folder.write(QStringLiteral("upright.cr2"), WithExifOrientation(MakeJpeg(16, 8), 6));
    const Bitmap image = LoadInputImage(path, RawInput(0));
    ASSERT_EQ(SizeOf(image), (Size{8, 16, 24}));
    RGBQUAD top;
    RGBQUAD bottom;
    ASSERT_TRUE(FreeImage_GetPixelColor(image.get(), 4, 13, &top));
    ASSERT_TRUE(FreeImage_GetPixelColor(image.get(), 4, 2, &bottom));
    EXPECT_TRUE(IsRed(top));
    EXPECT_TRUE(IsBlue(bottom));
}

TEST_F(ImageLoading, PixelLimitStopsDecodingOfLargerClaims)
{
    const QString jpeg = folder.write(QStringLiteral("plain.jpg"), MakeJpeg(16, 8));
    const QString bomb
        = folder.write(QStringLiteral("bomb.jpg"), ClaimingSize(MakeJpeg(16, 8), 24065, 65500));
    struct Case
    {
        const char* label;
        FREE_IMAGE_FORMAT format;
        QString path;
        int flags;
        std::uint64_t limit;
        Size expected;
    };
    // clang-format off
    const Case cases[] = {
        // label                                 format    file       flags        limit          image
        { "Canon sensor of 8.27 MP, limit 8 MP", FIF_RAW,  kCanonRaw, RAW_PREVIEW, 8'000'000,     {} },
        { "Canon sensor of 8.27 MP, limit 9 MP", FIF_RAW,  kCanonRaw, RAW_PREVIEW, 9'000'000,     { 1728, 1152, 24 } },
        { "JPEG claiming 1.58 gigapixels",       FIF_JPEG, bomb,      0,           kMaxPixelArea, {} },
        { "plain JPEG",                          FIF_JPEG, jpeg,      0,           kMaxPixelArea, { 16, 8, 24 } },
        { "JPEG to the raw decoder",             FIF_RAW,  jpeg,      RAW_PREVIEW, kMaxPixelArea, {} },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SizeOf(LoadWithPixelLimit(c.format, c.path, c.flags, c.limit)), c.expected);
    }
}

TEST_F(ImageLoading, CameraRawDecodeGivesFreeImagesPictureByteForByte)
{
    const QString cut = folder.write(QStringLiteral("cut.cr2"), ReadFileBytes(kCanonRaw).left(2'000'000));
    const QString jpeg = folder.write(QStringLiteral("jpeg.cr2"), MakeJpeg(16, 8));
    // The camera's orientation decides in which order the processed picture's pixels are read.
    const QByteArray canon = ReadFileBytes(kCanonRaw);
    const auto turned = [&](unsigned orientation) {
        return folder.write(QStringLiteral("turned%1.cr2").arg(orientation), WithRawOrientation(canon, orientation));
    };
    const QString noWhiteBalance = folder.write(QStringLiteral("nowb.cr2"), WithoutCameraWhiteBalance(canon));
    ASSERT_NE(ReadFileBytes(noWhiteBalance), canon);
    struct Case
    {
        const char* label;
        QString path;
        int flags;
        Size expected;
    };
    // clang-format off
    const Case cases[] = {
        // label                                     file       flags         picture
        { "embedded preview",                        kCanonRaw, RAW_PREVIEW,  { 1728, 1152, 24 } },
        { "full decode at 24 bits, padded rows",     kCanonRaw, RAW_DISPLAY,  { 3522, 2348, 24 } },
        { "half size at 48 bits, padded rows",       kCanonRaw, RAW_HALFSIZE, { 1761, 1174, 48 } },
        { "full decode at 48 bits",                  kCanonRaw, RAW_DEFAULT,  { 3522, 2348, 48 } },
        { "24 bits, turned 180 degrees",             turned(3), RAW_DISPLAY,  { 3522, 2348, 24 } },
        { "24 bits, turned 90 degrees clockwise",    turned(6), RAW_DISPLAY,  { 2348, 3522, 24 } },
        { "half size, turned 90 degrees anticlockwise", turned(8), RAW_HALFSIZE, { 1174, 1761, 48 } },
        { "half size, mirrored",                     turned(2), RAW_HALFSIZE, { 1761, 1174, 48 } },
        // LibRaw measures the white balance where the camera's is unknown.
        { "half size, no camera white balance",      noWhiteBalance, RAW_HALFSIZE, { 1761, 1174, 48 } },
        { "raw data cut short",                      cut,       RAW_DISPLAY,  {} },
        { "a JPEG is not a camera raw",              jpeg,      RAW_DISPLAY,  {} },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Bitmap reference(FreeImage_Load(FIF_RAW, QFile::encodeName(c.path).constData(), c.flags));
        const CameraRawLoad loaded = LoadCameraRaw(c.path, c.flags, kMaxPixelArea);
        EXPECT_EQ(SizeOf(loaded.image), c.expected);
        EXPECT_EQ(DifferenceOf(loaded.image.get(), reference.get()), "");
        EXPECT_EQ(loaded.refusal.claimedSize, QString());
    }
}

TEST(ClaimedSize, PixelLimitAndPixelsPerByte)
{
    enum Verdict
    {
        Plausible,
        OverLimit,
        BeyondBytes,
    };
    struct Case
    {
        const char* label;
        std::uint64_t width;
        std::uint64_t height;
        std::uint64_t fileBytes;
        Verdict expected;
    };
    // clang-format off
    const Case cases[] = {
        // label                                           width   height  bytes      verdict
        { "a camera raw: 8.27 MP in 7.5 MB",               3522,   2348,   7'523'286, Plausible },
        { "flat grey JPEG, 256 pixels a byte",             4000,   3000,   46'875,    Plausible },
        { "2048 pixels a byte, the most allowed",          4000,   3000,   5'860,     Plausible },
        { "one byte fewer",                                4000,   3000,   5'859,     BeyondBytes },
        { "304 bytes claiming 56,321 x 7,789",             56321,  7789,   304,       OverLimit },
        { "2 KB claiming 20 MP",                           5000,   4000,   2'048,     BeyondBytes },
        { "200 MP of flat JPEG (1.2 MB)",                  20000,  10000,  1'200'000, Plausible },
        { "a row more than 200 MP",                        20000,  10001,  1'200'000, OverLimit },
        { "an empty picture",                              0,      0,      0,         Plausible },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SizeRefusal refusal;
        const bool plausible = ClaimIsPlausible(c.width, c.height, c.fileBytes, kMaxPixelArea, &refusal);
        EXPECT_EQ(plausible, c.expected == Plausible);
        EXPECT_EQ(refusal.claimedSize, plausible ? QString() : QStringLiteral("%1 x %2").arg(c.width).arg(c.height));
        EXPECT_EQ(refusal.beyondBytes, c.expected == BeyondBytes);
    }
}

TEST_F(ImageLoading, FilesClaimingMoreThanTheirBytesHoldAreRefusedBeforeDecoding)
{
    const QByteArray flat = MakeFlatJpeg(2048, 2048);
    struct Case
    {
        const char* label;
        QByteArray bytes;
        QString claimed; // empty: nothing refused
        bool beyondBytes;
        Size expected;
    };
    // clang-format off
    const Case cases[] = {
        // label                                        file                                         refused         beyond  picture
        { "flat grey JPEG of 4 MP",                     flat,                                        {},             false,  { 2048, 2048, 8 } },
        { "JPEG claiming 20 MP in a few hundred bytes", ClaimingSize(MakeJpeg(16, 8), 5000, 4000),   "5000 x 4000",  true,   { 18, 18, 16 } },
        { "JPEG claiming 56,321 x 7,789",               ClaimingSize(MakeJpeg(16, 8), 56321, 7789),  "56321 x 7789", false,  { 18, 18, 16 } },
        // FreeImage's own header read of this one would take 1.7 GB.
        { "progressive JPEG claiming 30,000 x 20,000",  ClaimingSize(MakeJpeg(16, 8, JPEG_PROGRESSIVE), 30000, 20000), "30000 x 20000", false, { 16, 16, 16 } },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = folder.write(QStringLiteral("claim.cr2"), c.bytes);
        const LoadedInput loaded = LoadInputFile(path, RawInput(0));
        EXPECT_EQ(loaded.refusal.claimedSize, c.claimed);
        EXPECT_EQ(loaded.refusal.beyondBytes, c.beyondBytes);
        // What no decoder takes, the bare-pixel read still shows, as always.
        EXPECT_EQ(SizeOf(loaded.image), c.expected);
    }

    // The camera-raw decoder checks the sensor's size after reading the header, before unpacking.
    const CameraRawLoad raw = LoadCameraRaw(kCanonRaw, RAW_DISPLAY, 8'000'000);
    EXPECT_FALSE(raw.image);
    EXPECT_EQ(raw.refusal.claimedSize, "3522 x 2348");
    EXPECT_FALSE(raw.refusal.beyondBytes);
}

TEST_F(ImageLoading, WhatIsNotARegularFileFailsWithoutWaiting)
{
    const QString pipe = folder.file(QStringLiteral("pipe.cr2"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString paths[] = {pipe, folder.file(QStringLiteral("missing.cr2")),
        folder.makeFolder(QStringLiteral("folder.cr2")), QString()};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(LoadInputImage(path, RawInput(1)));
        EXPECT_FALSE(ReadBarePixels(path, 2, RawInput(2)));
        EXPECT_FALSE(LoadWithPixelLimit(FIF_JPEG, path, 0));
    }
}

TEST_F(ImageLoading, LibraryChatterNeverReachesStandardOutput)
{
    // The raw data of this file begins after its first 2 MB: LibRaw finds the file cut short.
    const QString damaged
        = folder.write(QStringLiteral("damaged.cr2"), ReadFileBytes(kCanonRaw).left(2'000'000));
    const Bitmap preview = LoadInputImage(kCanonRaw, RawInput(0));
    ASSERT_TRUE(preview);

    struct Case
    {
        const char* label;
        bool debug;
        const char* expectedInError; // empty: nothing on standard error either
    };
    // clang-format off
    const Case cases[] = {
        // label                                 debug  on standard error
        { "quiet",                               false, "" },
        { "debug",                               true,  "Unexpected end of file" },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        InstallLibraryMessageHandlers(c.debug);
        CapturedOutput captured(folder);
        // LibRaw fails on the cut raw data, the JPEG decoder refuses the file, bare pixels remain.
        const Bitmap image = LoadInputImage(damaged, RawInput(5));
        // Exif tags of the preview that libtiff does not know when FreeImage writes them.
        const MemoryStream tiff(FreeImage_OpenMemory());
        const bool saved = FreeImage_SaveToMemory(FIF_TIFF, preview.get(), tiff.get(), TIFF_DEFAULT);
        const auto [out, err] = captured.finish();

        EXPECT_EQ(SizeOf(image), (Size{1000, 1000, 16}));
        EXPECT_TRUE(saved);
        EXPECT_EQ(out, QByteArray());
        if (*c.expectedInError == '\0') {
            EXPECT_EQ(err, QByteArray());
        } else {
            EXPECT_TRUE(err.contains(c.expectedInError)) << err.toStdString();
            EXPECT_TRUE(err.contains("TIFFFieldWithTag")) << err.toStdString();
            EXPECT_TRUE(err.contains("Not a JPEG file")) << err.toStdString();
        }
    }
    InstallLibraryMessageHandlers(false);
}

} // namespace
