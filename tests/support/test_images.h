#pragma once

#include "engine/bitmap.h"

#include <FreeImage.h>
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <ostream>

// The bytes of a JPEG of width x height pixels, the left half red and the right half
// blue: a stand-in for a camera file that every decoder path can read.
QByteArray MakeJpeg(int width, int height);

// A few hundred bytes of JPEG (16 x 16 pixels) whose frame header claims 65500 x 24065
// pixels, about 1.5 gigapixels: a decompression bomb.
QByteArray MakeJpegBomb();

// A few hundred bytes of JPEG (16 x 16 pixels) whose frame header claims width x height pixels.
QByteArray MakeJpegClaiming(int width, int height);

// `jpeg` with an Exif APP1 segment after its SOI marker, whose only tag is Orientation.
QByteArray WithExifOrientation(const QByteArray& jpeg, unsigned orientation);

// `size` bytes of noise from a fixed seed: a file that no decoder understands.
QByteArray Noise(qsizetype size, quint32 seed);

// Fills every pixel byte with a value that differs from place to place, so that a
// turned, flipped or shifted copy differs from the original.
void FillPattern(FIBITMAP* image);

// A colour with its alpha, each 0..255.
struct Rgba
{
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 255;
    bool operator==(const Rgba&) const = default;
};
void PrintTo(const Rgba& colour, std::ostream* out);

// A picture of one colour at 24, 32 (with the colour's alpha) or 48 bits (RGB16, the
// colour scaled to 16 bits); no image for other depths.
Bitmap MakeSolid(int width, int height, Rgba colour, unsigned bpp = 24);

// The pixel of a 24- or 32-bit picture at (x, y) counted from the top-left corner; alpha
// 255 for 24 bits.
Rgba PixelAt(FIBITMAP* image, int x, int y);

// Expects the pixel at (x, y) to be `expected`, each channel within `tolerance`.
void ExpectPixel(FIBITMAP* image, int x, int y, Rgba expected, int tolerance = 0);

// True when both pictures exist and have the same type, depth, size and pixel bytes.
bool SamePixels(FIBITMAP* a, FIBITMAP* b);

// The size and depth of a picture.
struct Picture
{
    unsigned width = 0;
    unsigned height = 0;
    unsigned bpp = 0;
    bool operator==(const Picture&) const = default;
};
void PrintTo(const Picture& picture, std::ostream* out);

// The size and depth of `image`; all zeros for no image.
Picture PictureOf(FIBITMAP* image);

// The picture file at `path` as FreeImage decodes it, by its content (by its name for
// WBMP, which has no signature); no image when it cannot be read. With `headerOnly` the
// pixels are left out, for reading sizes and metadata.
Bitmap LoadPicture(const QString& path, bool headerOnly = false);

// The size and depth of the picture file at `path`; none when it cannot be read.
std::optional<Picture> ReadPicture(const QString& path);

// The Orientation tag of the main Exif directory, when it is one SHORT.
std::optional<unsigned> ExifOrientation(FIBITMAP* image);

// The Exif block as FreeImage keeps it ("Exif\0\0" and the TIFF data), which the JPEG and
// WebP writers copy; empty when there is none.
QByteArray ExifRawBlock(FIBITMAP* image);

// A tag of the main Exif directory as text, trimmed; empty when absent.
QString ExifText(FIBITMAP* image, const char* key);
