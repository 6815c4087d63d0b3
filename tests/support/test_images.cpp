/*
 * Builds JPEG, noise and bitmap inputs for image tests and reads results back through FreeImage.
 * MakeJpeg encodes a real picture; MakeJpegClaiming and WithExifOrientation then edit its bytes to
 * forge a frame size or add an Orientation tag. MakeSolid and FillPattern make bitmaps, and
 * PixelAt, ExpectPixel and SamePixels compare them, with PixelAt counting rows from the top
 * although FreeImage keeps them bottom first. LoadPicture and the Exif readers inspect written
 * files.
 */
#include "tests/support/test_images.h"

#include <QFile>
#include <QRandomGenerator>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

QByteArray MakeJpeg(int width, int height)
{
    // A failed allocation returns an empty byte array instead of a JPEG.
    const Bitmap image(FreeImage_Allocate(width, height, 24));
    if (!image)
        return {};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // RGBQUAD lists blue first, then green, red and a reserved byte, so for width 16
            // columns 0 to 7 get red 255 and columns 8 to 15 get blue 255.
            RGBQUAD colour = {BYTE(x < width / 2 ? 0 : 255), 0, BYTE(x < width / 2 ? 255 : 0), 0};
            FreeImage_SetPixelColor(image.get(), unsigned(x), unsigned(y), &colour);
        }
    }
    const MemoryStream memory(FreeImage_OpenMemory());
    FreeImage_SaveToMemory(FIF_JPEG, image.get(), memory.get(), JPEG_QUALITYSUPERB);
    BYTE* data = nullptr;
    DWORD size = 0;
    // The QByteArray constructor copies the acquired bytes, so the result does not point into the
    // stream's buffer.
    FreeImage_AcquireMemory(memory.get(), &data, &size);
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

QByteArray MakeJpegClaiming(int width, int height)
{
    QByteArray bomb = MakeJpeg(16, 16);
    // Only a baseline SOF0 marker is looked for; without one the result is empty.
    const qsizetype sof = bomb.indexOf("\xFF\xC0");
    if (sof < 0)
        return {};
    // FF C0, length, precision, then height and width, big-endian.
    bomb[sof + 5] = char(height >> 8);
    bomb[sof + 6] = char(height & 0xFF);
    bomb[sof + 7] = char(width >> 8);
    bomb[sof + 8] = char(width & 0xFF);
    return bomb;
}

QByteArray MakeJpegBomb()
{
    // 65500 x 24065 = 1,576,257,500 pixels claimed, while the data encodes only 16 x 16.
    return MakeJpegClaiming(65500, 24065);
}

QByteArray Noise(qsizetype size, quint32 seed)
{
    // A fixed seed gives the same bytes on every run; bounded(256) yields 0 to 255.
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (char& byte : bytes)
        byte = char(random.bounded(256));
    return bytes;
}

namespace {

void AppendLittle16(QByteArray& bytes, unsigned value)
{
    // Low byte first, matching the "II" byte order declared in the TIFF header.
    bytes += char(value & 0xFF);
    bytes += char((value >> 8) & 0xFF);
}

void AppendLittle32(QByteArray& bytes, unsigned value)
{
    AppendLittle16(bytes, value & 0xFFFF);
    AppendLittle16(bytes, value >> 16);
}

} // namespace

QByteArray WithExifOrientation(const QByteArray& jpeg, unsigned orientation)
{
    // The Exif identifier with its two zero bytes, then "II" and 42 (the "*" and a zero), which
    // open a little-endian TIFF header.
    QByteArray exif("Exif\0\0II*\0", 10);
    AppendLittle32(exif, 8); // the first IFD follows the 8-byte TIFF header
    AppendLittle16(exif, 1); // one entry: tag, type SHORT, count 1, value padded to 4 bytes
    AppendLittle16(exif, 0x0112);
    AppendLittle16(exif, 3);
    AppendLittle32(exif, 1);
    AppendLittle32(exif, orientation);
    AppendLittle32(exif, 0); // no next IFD
    // The length counts its own two bytes but not the FF E1 marker: the body is 10 + 4 + 2 + 12 +
    // 4 = 32 bytes, so 34.
    const qsizetype length = exif.size() + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    // Placed right after the 2-byte SOI marker, so `jpeg` must start with FF D8.
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

void FillPattern(FIBITMAP* image)
{
    for (unsigned y = 0; y < FreeImage_GetHeight(image); ++y) {
        // Byte i of row y gets (i * 37 + y * 101 + 11) mod 256: row 0 starts 11, 48, 85 and row 1
        // starts 112.
        BYTE* line = FreeImage_GetScanLine(image, int(y));
        for (unsigned i = 0; i < FreeImage_GetLine(image); ++i)
            line[i] = BYTE(i * 37 + y * 101 + 11);
    }
}

void PrintTo(const Rgba& colour, std::ostream* out)
{
    *out << colour.red << ' ' << colour.green << ' ' << colour.blue << ' ' << colour.alpha;
}

Bitmap MakeSolid(int width, int height, Rgba colour, unsigned bpp)
{
    // Multiplying by 257 maps 255 to 65535 and 0 to 0.
    if (bpp == 48) {
        Bitmap image(FreeImage_AllocateT(FIT_RGB16, width, height, 48));
        // Testing `image` in the loop condition skips filling when allocation failed, so an empty
        // Bitmap is returned.
        for (int y = 0; image && y < height; ++y) {
            auto* row = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(image.get(), y));
            for (int x = 0; x < width; ++x)
                row[x] = FIRGB16{WORD(colour.red * 257), WORD(colour.green * 257), WORD(colour.blue * 257)};
        }
        return image;
    }
    if (bpp != 24 && bpp != 32)
        return {};
    Bitmap image(FreeImage_Allocate(width, height, int(bpp)));
    for (int y = 0; image && y < height; ++y) {
        BYTE* pixel = FreeImage_GetScanLine(image.get(), y);
        // Steps 3 or 4 bytes per pixel; the FI_RGBA indices place each channel in FreeImage's byte
        // order.
        for (int x = 0; x < width; ++x, pixel += bpp / 8) {
            pixel[FI_RGBA_RED] = BYTE(colour.red);
            pixel[FI_RGBA_GREEN] = BYTE(colour.green);
            pixel[FI_RGBA_BLUE] = BYTE(colour.blue);
            if (bpp == 32)
                pixel[FI_RGBA_ALPHA] = BYTE(colour.alpha);
        }
    }
    return image;
}

Rgba PixelAt(FIBITMAP* image, int x, int y)
{
    // FreeImage keeps the bottom row first.
    const BYTE* row = FreeImage_GetScanLine(image, int(FreeImage_GetHeight(image)) - 1 - y);
    const unsigned step = FreeImage_GetBPP(image) / 8;
    const BYTE* pixel = row + unsigned(x) * step;
    return {pixel[FI_RGBA_RED], pixel[FI_RGBA_GREEN], pixel[FI_RGBA_BLUE],
        step == 4 ? pixel[FI_RGBA_ALPHA] : 255};
}

void ExpectPixel(FIBITMAP* image, int x, int y, Rgba expected, int tolerance)
{
    const Rgba actual = PixelAt(image, x, y);
    // With tolerance 2, 253 matches an expected 255.
    const auto near = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    EXPECT_TRUE(near(actual.red, expected.red) && near(actual.green, expected.green)
        && near(actual.blue, expected.blue) && near(actual.alpha, expected.alpha))
        << "pixel (" << x << ", " << y << ") is " << testing::PrintToString(actual) << ", expected "
        << testing::PrintToString(expected);
}

bool SamePixels(FIBITMAP* a, FIBITMAP* b)
{
    if (!a || !b || FreeImage_GetImageType(a) != FreeImage_GetImageType(b)
        || FreeImage_GetBPP(a) != FreeImage_GetBPP(b) || FreeImage_GetWidth(a) != FreeImage_GetWidth(b)
        || FreeImage_GetHeight(a) != FreeImage_GetHeight(b))
        return false;
    for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y) {
        // Each row compares FreeImage_GetLine bytes, so padding past the pixel bytes is ignored.
        if (std::memcmp(
                FreeImage_GetScanLine(a, int(y)), FreeImage_GetScanLine(b, int(y)), FreeImage_GetLine(a))
            != 0)
            return false;
    }
    return true;
}

void PrintTo(const Picture& picture, std::ostream* out)
{
    *out << picture.width << " x " << picture.height << " at " << picture.bpp;
}

Picture PictureOf(FIBITMAP* image)
{
    if (!image)
        return {};
    return {FreeImage_GetWidth(image), FreeImage_GetHeight(image), FreeImage_GetBPP(image)};
}

Bitmap LoadPicture(const QString& path, bool headerOnly)
{
    const QByteArray name = QFile::encodeName(path);
    // The signature is tried first; the name is used only when the content is not recognised.
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(name.constData(), 0);
    if (format == FIF_UNKNOWN)
        format = FreeImage_GetFIFFromFilename(name.constData());
    if (format == FIF_UNKNOWN)
        return {};
    return Bitmap(FreeImage_Load(format, name.constData(), headerOnly ? FIF_LOAD_NOPIXELS : 0));
}

std::optional<Picture> ReadPicture(const QString& path)
{
    const Bitmap image = LoadPicture(path);
    if (!image)
        return std::nullopt;
    return PictureOf(image.get());
}

std::optional<unsigned> ExifOrientation(FIBITMAP* image)
{
    FITAG* tag = nullptr;
    // Absent tags and any tag that is not a single SHORT give no value.
    if (!image || !FreeImage_GetMetadata(FIMD_EXIF_MAIN, image, "Orientation", &tag) || !tag
        || FreeImage_GetTagType(tag) != FIDT_SHORT || FreeImage_GetTagCount(tag) != 1)
        return std::nullopt;
    return *static_cast<const WORD*>(FreeImage_GetTagValue(tag));
}

QByteArray ExifRawBlock(FIBITMAP* image)
{
    FITAG* tag = nullptr;
    if (!image || !FreeImage_GetMetadata(FIMD_EXIF_RAW, image, "ExifRaw", &tag) || !tag)
        return {};
    return QByteArray(
        static_cast<const char*>(FreeImage_GetTagValue(tag)), qsizetype(FreeImage_GetTagLength(tag)));
}

QString ExifText(FIBITMAP* image, const char* key)
{
    FITAG* tag = nullptr;
    if (!image || !FreeImage_GetMetadata(FIMD_EXIF_MAIN, image, key, &tag) || !tag)
        return {};
    // The value is read as a zero-terminated Latin-1 string; trimming removes padding spaces.
    return QString::fromLatin1(static_cast<const char*>(FreeImage_GetTagValue(tag))).trimmed();
}
