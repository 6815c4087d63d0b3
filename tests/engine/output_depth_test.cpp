/*
 * Tests how FreeImage bitmaps get their output bit depth: ChooseAutoBpp picks a depth for an
 * extension, ConvertToDepth converts a bitmap to that depth, and ConvertToOutputDepth combines the
 * two. The helpers build tiny 2 x 1 pictures at several depths and FreeImage types. Each test
 * converts one and checks the bits per pixel, image type, colour type, palette or 16-bit masks of
 * the result. A Bitmap is moved into ConvertToDepth, so every case builds a fresh source.
 */
#include "engine/output_depth.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

// A 2 x 1 picture: red on the left, blue on the right.
Bitmap MakeRedBlue(unsigned bpp = 24)
{
    // Only the red byte of the left pixel and the blue byte of the right pixel are set. The
    // FI_RGBA_* offsets place each byte where FreeImage expects that channel on this platform.
    Bitmap image(FreeImage_Allocate(2, 1, static_cast<int>(bpp)));
    BYTE* row = FreeImage_GetScanLine(image.get(), 0);
    // Bytes per pixel: 3 at 24 bpp and 4 at 32 bpp, so the right pixel's channels start at
    // row[step].
    const unsigned step = bpp / 8;
    row[FI_RGBA_RED] = 255;
    row[step + FI_RGBA_BLUE] = 255;
    // Only a 32-bit picture has an alpha byte, and both pixels are made fully opaque.
    if (bpp == 32) {
        row[FI_RGBA_ALPHA] = 255;
        row[step + FI_RGBA_ALPHA] = 255;
    }
    return image;
}

// Builds a 2 x 1 picture of a wide FreeImage type, with bpp forwarded to FreeImage_AllocateT. For
// FIT_RGB16 and FIT_RGBF the left pixel is full red and the right pixel full blue, at 65535 or
// 1.0. Any other type, such as FIT_UINT16, is returned with its pixels untouched.
Bitmap MakeOfType(FREE_IMAGE_TYPE type, int bpp = 8)
{
    Bitmap image(FreeImage_AllocateT(type, 2, 1, bpp));
    if (type == FIT_RGB16) {
        auto* row = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(image.get(), 0));
        row[0].red = 65535;
        row[1].blue = 65535;
    } else if (type == FIT_RGBF) {
        auto* row = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(image.get(), 0));
        row[0].red = 1.0f;
        row[1].blue = 1.0f;
    }
    return image;
}

// Compares all three channel masks, which is what tells a 5-5-5 picture from a 5-6-5 one when both
// are 16 bpp.
bool HasMasks(FIBITMAP* image, unsigned red, unsigned green, unsigned blue)
{
    return FreeImage_GetRedMask(image) == red && FreeImage_GetGreenMask(image) == green
        && FreeImage_GetBlueMask(image) == blue;
}

} // namespace

// Each row is an extension, a loaded depth and the expected depth. For example, tga from 1 gives
// 8, the first tga depth not below 1. jpg from 48 gives 24, its last depth, since none reaches 48.
// An unknown extension such as xyz gives 0.
TEST(ChooseAutoBpp, FirstPermittedDepthNotBelowTheSourceElseTheLast)
{
    struct Case
    {
        const char* extension;
        int32_t source;
        int32_t expected;
    };
    // clang-format off
    const Case cases[] = {
        // extension  source  expected
        { "jpg",      48,     24 },
        { "png",      24,     24 },
        { "png",      8,      8 },
        { "tga",      24,     24 },
        { "exr",      48,     96 },
        { "jpg",      8,      8 },
        { "tga",      1,      8 },
        { "tiff",     96,     96 },
        { "xyz",      24,     0 },
    };
    // clang-format on
    for (const Case& c : cases) {
        // All cases share one assertion, so the trace names the extension and source depth of a
        // failing row.
        SCOPED_TRACE(std::string(c.extension) + " from " + std::to_string(c.source));
        EXPECT_EQ(ChooseAutoBpp(QString::fromLatin1(c.extension), c.source), c.expected);
    }
}

// Converts the 24-bit red/blue picture for each extension and depth, then checks that the depth,
// FreeImage type and width of 2 come out as listed. At 8 bits, jpg, j2k, jp2 and jxr expect grey
// (FIC_MINISBLACK), while png and gif expect a palette.
TEST(ConvertToDepth, EachDepthHasItsTypeAndLayout)
{
    struct Case
    {
        const char* extension;
        int32_t bpp;
        FREE_IMAGE_TYPE type;
        FREE_IMAGE_COLOR_TYPE colour; // FIC_CMYK where the colour type is not looked at
    };
    // clang-format off
    const Case cases[] = {
        // extension  bpp  type        colour type
        { "exr",      96,  FIT_RGBF,   FIC_CMYK },
        { "png",      48,  FIT_RGB16,  FIC_CMYK },
        { "png",      32,  FIT_BITMAP, FIC_CMYK },
        { "bmp",      24,  FIT_BITMAP, FIC_RGB },
        { "jpg",      8,   FIT_BITMAP, FIC_MINISBLACK },
        { "j2k",      8,   FIT_BITMAP, FIC_MINISBLACK },
        { "jp2",      8,   FIT_BITMAP, FIC_MINISBLACK },
        { "jxr",      8,   FIT_BITMAP, FIC_MINISBLACK },
        { "png",      8,   FIT_BITMAP, FIC_PALETTE },
        { "gif",      8,   FIT_BITMAP, FIC_PALETTE },
        { "bmp",      4,   FIT_BITMAP, FIC_CMYK },
        { "pbm",      1,   FIT_BITMAP, FIC_CMYK },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.extension) + " at " + std::to_string(c.bpp));
        const Bitmap image = ConvertToDepth(MakeRedBlue(), QString::fromLatin1(c.extension), c.bpp);
        ASSERT_TRUE(image);
        EXPECT_EQ(static_cast<int32_t>(FreeImage_GetBPP(image.get())), c.bpp);
        EXPECT_EQ(FreeImage_GetImageType(image.get()), c.type);
        EXPECT_EQ(FreeImage_GetWidth(image.get()), 2u);
        if (c.colour != FIC_CMYK) {
            EXPECT_EQ(FreeImage_GetColorType(image.get()), c.colour);
        }
    }
}

// A png at 8 bits must keep red and blue apart in its palette, while a jpg at 8 bits gets grey
// levels. The 200 and 50 bounds let the quantizer choose a nearby colour instead of exact 255 and
// 0.
TEST(ConvertToDepth, EightBitPaletteKeepsTheColoursWhereGreyDoesNot)
{
    const Bitmap palette = ConvertToDepth(MakeRedBlue(), QStringLiteral("png"), 8);
    ASSERT_TRUE(palette);
    // An 8-bit pixel is an index into the palette, so colours[row[0]] is the colour of the left
    // pixel.
    const RGBQUAD* colours = FreeImage_GetPalette(palette.get());
    const BYTE* row = FreeImage_GetScanLine(palette.get(), 0);
    EXPECT_GT(colours[row[0]].rgbRed, 200);
    EXPECT_LT(colours[row[0]].rgbBlue, 50);
    EXPECT_GT(colours[row[1]].rgbBlue, 200);
    EXPECT_LT(colours[row[1]].rgbRed, 50);

    const Bitmap grey = ConvertToDepth(MakeRedBlue(), QStringLiteral("jpg"), 8);
    ASSERT_TRUE(grey);
    const RGBQUAD* levels = FreeImage_GetPalette(grey.get());
    const BYTE* greyRow = FreeImage_GetScanLine(grey.get(), 0);
    // A grey level has equal channels, so red equals blue even though the source pixel was pure
    // red.
    EXPECT_EQ(levels[greyRow[0]].rgbRed, levels[greyRow[0]].rgbBlue);
}

// For 16-bit output, ico and tga expect 5-5-5 masks and bmp and jxr expect 5-6-5. Both a 32-bit
// source and a 48-bit FIT_RGB16 source are tried.
TEST(ConvertToDepth, SixteenBitsAre555ForIcoAndTgaAnd565Otherwise)
{
    struct Case
    {
        const char* extension;
        bool fiveSixFive;
    };
    const Case cases[] = {{"ico", false}, {"tga", false}, {"bmp", true}, {"jxr", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        // From 32 bits and from a 48-bit picture, which goes through 24 bits first.
        Bitmap sources[] = {MakeRedBlue(32), MakeOfType(FIT_RGB16)};
        // Each source is moved into the call, which is why the array is rebuilt on every pass of
        // the outer loop.
        for (Bitmap& source : sources) {
            const Bitmap image = ConvertToDepth(std::move(source), QString::fromLatin1(c.extension), 16);
            ASSERT_TRUE(image);
            EXPECT_EQ(FreeImage_GetBPP(image.get()), 16u);
            if (c.fiveSixFive)
                EXPECT_TRUE(
                    HasMasks(image.get(), FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK));
            else
                EXPECT_TRUE(
                    HasMasks(image.get(), FI16_555_RED_MASK, FI16_555_GREEN_MASK, FI16_555_BLUE_MASK));
        }
    }
}

// For a 1-bit wbmp, palette entry 0 must be black and entry 1 white, judged by their red channel.
TEST(ConvertToDepth, OneBitIsADitheredBlackAndWhitePicture)
{
    const Bitmap image = ConvertToDepth(MakeRedBlue(), QStringLiteral("wbmp"), 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(FreeImage_GetBPP(image.get()), 1u);
    const RGBQUAD* palette = FreeImage_GetPalette(image.get());
    EXPECT_EQ(palette[0].rgbRed, 0);
    EXPECT_EQ(palette[1].rgbRed, 255);
}

// When the source is already at the requested 24 bits, the very same FIBITMAP pointer comes back,
// so no new bitmap is made.
TEST(ConvertToDepth, AnImageAlreadyAtTheDepthIsReturnedAsItIs)
{
    Bitmap image = MakeRedBlue();
    FIBITMAP* const original = image.get();
    const Bitmap same = ConvertToDepth(std::move(image), QStringLiteral("jpg"), 24);
    EXPECT_EQ(same.get(), original);
}

// Depths outside the supported set, including 0 and negatives, give an empty Bitmap, and so does
// an empty source at a valid depth.
TEST(ConvertToDepth, UnsupportedDepthsAndMissingImagesGiveNone)
{
    for (const int32_t bpp : {0, 2, 12, 64, 128, -1}) {
        SCOPED_TRACE(bpp);
        EXPECT_FALSE(ConvertToDepth(MakeRedBlue(), QStringLiteral("png"), bpp));
    }
    EXPECT_FALSE(ConvertToDepth(Bitmap(), QStringLiteral("png"), 24));
}

// The library refuses most conversions from 48-bit, 16-bit grey and floating-point
// pictures; they go by way of a standard bitmap.
TEST(ConvertToDepth, WidePicturesReachEveryStandardDepth)
{
    struct Case
    {
        FREE_IMAGE_TYPE source;
        int sourceBpp;
        const char* extension;
        int32_t bpp;
    };
    // clang-format off
    const Case cases[] = {
        // source      bits  extension  bpp
        { FIT_RGB16,   48,   "jpg",     8 },
        { FIT_RGB16,   48,   "png",     8 },
        { FIT_RGB16,   48,   "pbm",     1 },
        { FIT_RGB16,   48,   "jpg",     24 },
        { FIT_UINT16,  16,   "bmp",     16 },
        { FIT_UINT16,  16,   "png",     24 },
        { FIT_RGBF,    96,   "jpg",     24 },
        { FIT_RGBF,    96,   "png",     48 },
        { FIT_RGBF,    96,   "gif",     8 },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " to " + c.extension + " at " + std::to_string(c.bpp));
        const Bitmap image
            = ConvertToDepth(MakeOfType(c.source, c.sourceBpp), QString::fromLatin1(c.extension), c.bpp);
        ASSERT_TRUE(image);
        EXPECT_EQ(static_cast<int32_t>(FreeImage_GetBPP(image.get())), c.bpp);
        // Only a 48-bit target is expected as FIT_RGB16; every other target must be a standard
        // FIT_BITMAP.
        EXPECT_EQ(FreeImage_GetImageType(image.get()), c.bpp == 48 ? FIT_RGB16 : FIT_BITMAP);
    }
}

// The arguments are the image, extension, fixed depth, auto flag and loaded depth, and the result
// pairs the chosen bpp with the converted image. For example, auto png with a loaded depth of 48
// gives 48 as FIT_RGB16, even though the image passed in is 24-bit. Auto jpg with 48 gives 24, its
// highest depth.
TEST(ConvertToOutputDepth, AutoChoosesFromTheLoadedDepthNotTheCurrentOne)
{
    // A 48-bit file made 24-bit by the steps in between is still written at 48 bits.
    OutputDepth automatic = ConvertToOutputDepth(MakeRedBlue(), QStringLiteral("png"), 0, true, 48);
    EXPECT_EQ(automatic.bpp, 48);
    ASSERT_TRUE(automatic.image);
    EXPECT_EQ(FreeImage_GetImageType(automatic.image.get()), FIT_RGB16);

    OutputDepth jpg = ConvertToOutputDepth(MakeOfType(FIT_RGB16), QStringLiteral("jpg"), 0, true, 48);
    EXPECT_EQ(jpg.bpp, 24);
    ASSERT_TRUE(jpg.image);
    EXPECT_EQ(FreeImage_GetBPP(jpg.image.get()), 24u);

    OutputDepth fixed = ConvertToOutputDepth(MakeRedBlue(), QStringLiteral("png"), 8, false, 48);
    EXPECT_EQ(fixed.bpp, 8);
    ASSERT_TRUE(fixed.image);
    EXPECT_EQ(FreeImage_GetBPP(fixed.image.get()), 8u);

    // With no fixed depth and auto off, no depth is chosen: bpp stays 0 and no image is returned.
    OutputDepth none = ConvertToOutputDepth(MakeRedBlue(), QStringLiteral("png"), 0, false, 24);
    EXPECT_EQ(none.bpp, 0);
    EXPECT_FALSE(none.image);
}
