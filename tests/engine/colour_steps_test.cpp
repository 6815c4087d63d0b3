/*
 * Tests the per-picture colour steps one at a time: tone mapping chosen from the RAW load
 * settings, colour correction, greyscale, threshold and dither. Small helpers build FreeImage
 * pictures of a known depth and content. Each step takes a picture by value and hands one back.
 * Each result is checked against the FreeImage call the step should match, against the very input
 * pointer when the step should pass the picture through, or against exact pixel values. Every test
 * makes its own pictures and settings, so the tests share no state.
 */
#include "engine/colour_steps.h"

#include "tests/support/test_images.h"
#include <cstdlib>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

namespace {

// A picture of width x height pixels of `bpp` bits, all pixels 0; 48 bits are RGB16.
Bitmap BlankPicture(int width, int height, unsigned bpp)
{
    // RGB16 needs the typed allocator. The 16-bit case gets explicit 5-6-5 masks so the packed
    // value written in CorrectionAdjustsThePixels decodes as red 8, green 16, blue 8.
    if (bpp == 48)
        return Bitmap(FreeImage_AllocateT(FIT_RGB16, width, height));
    if (bpp == 16)
        return Bitmap(FreeImage_Allocate(
            width, height, 16, FI16_565_RED_MASK, FI16_565_GREEN_MASK, FI16_565_BLUE_MASK));
    return Bitmap(FreeImage_Allocate(width, height, int(bpp)));
}

// A 24-bit picture of one grey level.
Bitmap GreyPicture(int width, int height, BYTE level)
{
    Bitmap image = BlankPicture(width, height, 24);
    for (int y = 0; y < height; ++y)
        std::memset(FreeImage_GetScanLine(image.get(), y), level, FreeImage_GetLine(image.get()));
    return image;
}

// A 48-bit picture whose channels climb across and down, as a high-dynamic-range load gives.
Bitmap Rgb16Gradient(int width, int height)
{
    Bitmap image = BlankPicture(width, height, 48);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(image.get(), y));
        for (int x = 0; x < width; ++x)
            line[x] = {WORD(1000 + 900 * x), WORD(2000 + 700 * y), WORD(30000)};
    }
    return image;
}

// A 24-bit picture whose grey climbs across.
Bitmap GreyGradient(int width, int height)
{
    Bitmap image = BlankPicture(width, height, 24);
    for (int y = 0; y < height; ++y) {
        BYTE* line = FreeImage_GetScanLine(image.get(), y);
        for (int x = 0; x < width; ++x)
            std::memset(line + 3 * x, (x * 255) / (width - 1), 3);
    }
    return image;
}

Bitmap Clone(const Bitmap& image)
{
    // Gives each case its own copy, so a step that takes its input by value cannot alter the
    // original that the expectation is computed from.
    return Bitmap(FreeImage_Clone(image.get()));
}

// The colour the palette gives each pixel of a 1-bit picture, as 0 (black) or 1 (white)
// counts: true when every pixel is white, false when every pixel is black, else nothing.
std::optional<bool> AllWhite(const Bitmap& image)
{
    int white = 0;
    int black = 0;
    // For a 1-bit picture each pixel's index is 0 or 1, and its colour is read through the
    // palette, so the answer does not depend on which index the step picked for white.
    const RGBQUAD* palette = FreeImage_GetPalette(image.get());
    for (unsigned y = 0; y < FreeImage_GetHeight(image.get()); ++y) {
        for (unsigned x = 0; x < FreeImage_GetWidth(image.get()); ++x) {
            BYTE index = 0;
            FreeImage_GetPixelIndex(image.get(), x, y, &index);
            const RGBQUAD& colour = palette[index];
            // A palette colour that is neither pure white nor pure black counts for neither, which
            // leads to the result nothing.
            if (colour.rgbRed == 255 && colour.rgbGreen == 255 && colour.rgbBlue == 255)
                ++white;
            else if (colour.rgbRed == 0 && colour.rgbGreen == 0 && colour.rgbBlue == 0)
                ++black;
        }
    }
    // Both counts are checked against the full pixel count, so a single pixel of the other colour
    // also gives nothing.
    const int all = int(FreeImage_GetWidth(image.get()) * FreeImage_GetHeight(image.get()));
    if (white == all)
        return true;
    if (black == all)
        return false;
    return std::nullopt;
}

// Only the two RAW fields are set; every other InputSettings field keeps its default.
InputSettings LoadedAs(int rawLoadAs, int rawToneMapping)
{
    InputSettings input;
    input.rawLoadAs = rawLoadAs;
    input.rawToneMapping = rawToneMapping;
    return input;
}

// These are the settings under which NeutralCorrectionChangesOnlyTheDepth expects the pixels to
// change only by depth: correction is on, but brightness, contrast, gamma and inversion ask for
// nothing.
AdjustmentSettings Neutral()
{
    AdjustmentSettings adjustment;
    adjustment.doImageColorCorrection = 1;
    adjustment.imageBrightness = 0;
    adjustment.imageContrast = 0;
    adjustment.imageGamma = 1.0f;
    adjustment.imageInvert = 0;
    return adjustment;
}

// True when both 24-bit pictures have one size and no channel differs by more than one
// level: the project's own tone-mapping operators against the library's.
bool WithinOneLevel(FIBITMAP* a, FIBITMAP* b)
{
    // Pictures whose PictureOf results differ, or a depth other than 24 bits, fail at once, so the
    // loop below may read three bytes per pixel from both.
    if (PictureOf(a) != PictureOf(b) || FreeImage_GetBPP(a) != 24)
        return false;
    for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y) {
        const BYTE* pa = FreeImage_GetScanLine(a, int(y));
        const BYTE* pb = FreeImage_GetScanLine(b, int(y));
        // Only the 3 * width bytes of pixel data per line are compared, never the padding that
        // rounds a line up.
        for (unsigned i = 0; i < 3 * FreeImage_GetWidth(a); ++i)
            if (std::abs(int(pa[i]) - int(pb[i])) > 1)
                return false;
    }
    return true;
}

// Each table row gives a RAW load setting, a tone-mapping setting and the FreeImage operator the
// step should match. Only loads 4 and 5 are mapped, and mappings 1 to 4 pick linear, Drago,
// Reinhard or Fattal. Every other pair returns the picture untouched.
TEST(ColourSteps, ToneMappingOnlyForThe48BitLoads)
{
    using Operator = std::function<FIBITMAP*(FIBITMAP*)>;
    struct Case
    {
        int rawLoadAs;
        int rawToneMapping;
        Operator expected; // empty: the very same picture comes back
    };
    const Operator linear = [](FIBITMAP* b) { return FreeImage_ConvertTo24Bits(b); };
    const Operator drago = [](FIBITMAP* b) { return FreeImage_TmoDrago03(b, 2.2, 0.0); };
    const Operator reinhard = [](FIBITMAP* b) { return FreeImage_TmoReinhard05(b, 0.0, 0.0); };
    const Operator fattal = [](FIBITMAP* b) { return FreeImage_TmoFattal02(b, 0.5, 0.85); };
    // clang-format off
    const Case cases[] = {
        // RAW Load As  RAW Tone Mapping  operator
        { 5,            2,                drago },
        { 4,            2,                drago },
        { 5,            1,                linear },
        { 4,            3,                reinhard },
        { 5,            4,                fattal },
        { 5,            0,                {} },
        { 5,            5,                {} },
        { 5,            -1,               {} },
        { 3,            2,                {} },
        { 0,            2,                {} },
        { 1,            1,                {} },
        { 6,            2,                {} },
    };
    // clang-format on
    // The gradient-domain operator refuses pictures much smaller than this.
    const Bitmap original = Rgb16Gradient(64, 48);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "load as " << c.rawLoadAs << ", mapping " << c.rawToneMapping);
        Bitmap image = Clone(original);
        // Kept to check that a pass-through returns the very same FIBITMAP rather than a new one.
        FIBITMAP* const before = image.get();
        // The clone is moved in, so from here only result and before refer to it.
        const Bitmap result = ToneMapStep(std::move(image), LoadedAs(c.rawLoadAs, c.rawToneMapping));
        ASSERT_TRUE(result);
        if (!c.expected) {
            EXPECT_EQ(result.get(), before);
            EXPECT_EQ(FreeImage_GetBPP(result.get()), 48u);
            continue;
        }
        // The expectation is computed from the untouched original, and the step's result may
        // differ from it by one level per channel.
        const Bitmap expected(c.expected(original.get()));
        ASSERT_TRUE(expected);
        // Every mapped case ends at 24 bits, the only depth WithinOneLevel accepts.
        EXPECT_EQ(FreeImage_GetBPP(result.get()), 24u);
        EXPECT_TRUE(WithinOneLevel(result.get(), expected.get()));
    }
}

TEST(ColourSteps, ToneMappingFollowsTheSettingNotThePicture)
{
    // A file that fell back to the JPEG decoder is a 24-bit picture, and is tone-mapped all the same.
    const Bitmap original = GreyGradient(16, 4);
    // Load as 5 with mapping 2 selects Drago even though the input is 24-bit rather than RGB16.
    const Bitmap result = ToneMapStep(Clone(original), LoadedAs(5, 2));
    const Bitmap expected(FreeImage_TmoDrago03(original.get(), 2.2, 0.0));
    ASSERT_TRUE(result);
    EXPECT_TRUE(WithinOneLevel(result.get(), expected.get()));
    // The pixels must also differ from the input, so a result equal to the original cannot pass on
    // the tolerance alone.
    EXPECT_FALSE(SamePixels(result.get(), original.get()));
}

// Under Neutral settings, 1-, 4-, 16- and 48-bit pictures come back as FreeImage's own 24-bit
// conversion. 8-, 24- and 32-bit pictures come back as the very same picture with the same pixels.
TEST(ColourSteps, NeutralCorrectionChangesOnlyTheDepth)
{
    struct Case
    {
        unsigned bpp;
        bool converted; // to 24 bits, else the very same picture comes back
    };
    // clang-format off
    const Case cases[] = {
        // bpp  made 24-bit
        { 1,    true },
        { 4,    true },
        { 8,    false },
        { 16,   true },
        { 24,   false },
        { 32,   false },
        { 48,   true },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits");
        const Bitmap original = BlankPicture(8, 3, c.bpp);
        FillPattern(original.get());
        Bitmap image = Clone(original);
        FIBITMAP* const before = image.get();
        const Bitmap result = ColorCorrectionStep(std::move(image), Neutral());
        ASSERT_TRUE(result);
        if (c.converted) {
            // The expected picture is converted from the original, not from the clone handed to
            // the step.
            const Bitmap expected(FreeImage_ConvertTo24Bits(original.get()));
            EXPECT_TRUE(SamePixels(result.get(), expected.get()));
        } else {
            EXPECT_EQ(result.get(), before);
            EXPECT_TRUE(SamePixels(result.get(), original.get()));
        }
    }
}

TEST(ColourSteps, CorrectionAdjustsThePixels)
{
    AdjustmentSettings invert = Neutral();
    invert.imageInvert = 1;
    // Inversion takes each byte to 255 minus itself, so 10 becomes 245.
    const Bitmap inverted = ColorCorrectionStep(GreyPicture(2, 1, 10), invert);
    ASSERT_TRUE(inverted);
    EXPECT_EQ(FreeImage_GetScanLine(inverted.get(), 0)[0], 245);

    // A 5-6-5 picture is brightened too, through its 24-bit conversion.
    AdjustmentSettings brighter = Neutral();
    // Brightness 50 on the Neutral base. The same settings serve as the gamma-1 reference further
    // down.
    brighter.imageBrightness = 50;
    Bitmap sixteen = BlankPicture(2, 1, 16);
    reinterpret_cast<WORD*>(FreeImage_GetScanLine(sixteen.get(), 0))[0] = 0x4208; // 8, 16, 8 of 31, 63, 31
    // The plain 24-bit conversion is taken before the picture is moved into the step; it is the
    // baseline the brightened byte must exceed.
    const Bitmap plain(FreeImage_ConvertTo24Bits(sixteen.get()));
    const Bitmap brightened = ColorCorrectionStep(std::move(sixteen), brighter);
    ASSERT_TRUE(brightened);
    // The 16-bit input leaves at 24 bits, the depth it was corrected in.
    EXPECT_EQ(FreeImage_GetBPP(brightened.get()), 24u);
    EXPECT_GT(FreeImage_GetScanLine(brightened.get(), 0)[0], FreeImage_GetScanLine(plain.get(), 0)[0]);

    // A gamma of 0 is no gamma at all: brightness alone is applied, and nothing breaks.
    AdjustmentSettings noGamma = brighter;
    noGamma.imageGamma = 0.0f;
    // Both runs apply brightness 50 to equal pictures and differ only in gamma 0 against gamma 1.
    const Bitmap withoutGamma = ColorCorrectionStep(GreyPicture(2, 1, 10), noGamma);
    const Bitmap brightnessOnly = ColorCorrectionStep(GreyPicture(2, 1, 10), brighter);
    ASSERT_TRUE(withoutGamma);
    EXPECT_TRUE(SamePixels(withoutGamma.get(), brightnessOnly.get()));

    AdjustmentSettings off = invert;
    // The invert request stays set while the switch is off, so an untouched pixel shows that the
    // switch alone decides.
    off.doImageColorCorrection = 0;
    Bitmap image = GreyPicture(2, 1, 10);
    FIBITMAP* const before = image.get();
    const Bitmap same = ColorCorrectionStep(std::move(image), off);
    // Switched off, the step returns the same FIBITMAP with its pixel still 10.
    EXPECT_EQ(same.get(), before);
    EXPECT_EQ(FreeImage_GetScanLine(same.get(), 0)[0], 10);
}

TEST(ColourSteps, GreyscaleThenThreshold)
{
    struct Case
    {
        BYTE grey;
        int level;
        bool white;
    };
    // clang-format off
    const Case cases[] = {
        // grey  level  all white
        { 128,   128,   true },
        { 127,   128,   false },
        { 200,   300,   false },   // above a byte: held at 255
        { 200,   256,   false },
        { 10,    -5,    true },    // below 0: held at 0
    };
    // clang-format on
    AdjustmentSettings adjustment;
    adjustment.doImageGreyscale = 1;
    adjustment.doImageThreshold = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grey " << int(c.grey) << " at " << c.level);
        // The level is an int, so values outside a byte reach the step. The table shows that a
        // pixel at or above the held level turns white: 128 at level 128 is white and 127 is
        // black. 200 against 300 or 256, held at 255, is black. 10 against -5, held at 0, is
        // white.
        adjustment.imageThreshold = c.level;
        Bitmap image = GreyscaleStep(GreyPicture(4, 2, c.grey), adjustment);
        ASSERT_TRUE(image);
        // Greyscale leaves an 8-bit picture, which is the input ThresholdStep gets here.
        EXPECT_EQ(FreeImage_GetBPP(image.get()), 8u);
        image = ThresholdStep(std::move(image), adjustment);
        ASSERT_TRUE(image);
        EXPECT_EQ(FreeImage_GetBPP(image.get()), 1u);
        // The whole picture is one grey, so every pixel must fall on the same side of the level.
        EXPECT_EQ(AllWhite(image), std::optional<bool>(c.white));
    }
}

TEST(ColourSteps, GreyAndBilevelStepsTakeEveryDepth)
{
    AdjustmentSettings adjustment;
    adjustment.doImageGreyscale = 1;
    adjustment.doImageThreshold = 1;
    adjustment.imageThreshold = 128;
    adjustment.doImageDither = 1;
    struct Case
    {
        const char* name;
        std::function<Bitmap(Bitmap)> step;
        unsigned bpp;
    };
    // The lambdas capture adjustment by reference; it is not changed after this point.
    const Case cases[] = {
        {"greyscale", [&](Bitmap b) { return GreyscaleStep(std::move(b), adjustment); }, 8},
        {"threshold", [&](Bitmap b) { return ThresholdStep(std::move(b), adjustment); }, 1},
        {"dither", [&](Bitmap b) { return DitherStep(std::move(b), adjustment); }, 1},
    };
    for (const Case& c : cases) {
        // Every depth BlankPicture can make, including 1 and 4 bits, 5-6-5 and RGB16, must reach
        // the step's fixed output depth.
        for (const unsigned bpp : {1u, 4u, 8u, 16u, 24u, 32u, 48u}) {
            SCOPED_TRACE(testing::Message() << c.name << " of " << bpp << " bits");
            Bitmap image = BlankPicture(8, 3, bpp);
            FillPattern(image.get());
            const Bitmap result = c.step(std::move(image));
            ASSERT_TRUE(result);
            EXPECT_EQ(FreeImage_GetBPP(result.get()), c.bpp);
        }
    }
}

TEST(ColourSteps, DitherUsesTheAlgorithmOfTheTable)
{
    const Bitmap original = GreyGradient(32, 32);
    const Bitmap bayer16(FreeImage_Dither(original.get(), FID_BAYER16x16));
    const Bitmap cluster6(FreeImage_Dither(original.get(), FID_CLUSTER6x6));
    ASSERT_FALSE(SamePixels(bayer16.get(), cluster6.get())); // the fixture tells them apart
    struct Case
    {
        int algorithm;
        FREE_IMAGE_DITHER method;
    };
    // clang-format off
    const Case cases[] = {
        // algorithm  FreeImage algorithm
        { 0,          FID_FS },
        { 1,          FID_BAYER4x4 },
        { 2,          FID_BAYER8x8 },
        { 3,          FID_BAYER16x16 },
        { 4,          FID_CLUSTER6x6 },
        { 5,          FID_CLUSTER8x8 },
        { 6,          FID_CLUSTER16x16 },
        { 7,          FID_FS },
        { -1,         FID_FS },
    };
    // clang-format on
    AdjustmentSettings adjustment;
    adjustment.doImageDither = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.algorithm);
        // The field is an int8_t. The table's -1 and 7 lie outside 0 to 6, and both give
        // Floyd-Steinberg, the same as 0.
        adjustment.imageDitherAlgorithm = int8_t(c.algorithm);
        const Bitmap result = DitherStep(Clone(original), adjustment);
        // Each result must equal the library's own dither of the same original exactly.
        const Bitmap expected(FreeImage_Dither(original.get(), c.method));
        ASSERT_TRUE(result);
        EXPECT_TRUE(SamePixels(result.get(), expected.get()));
    }
    // Algorithm 3 is checked once more against the Bayer 16x16 and cluster 6x6 pictures made
    // before the table, which the fixture has already shown to differ.
    adjustment.imageDitherAlgorithm = 3;
    const Bitmap third = DitherStep(Clone(original), adjustment);
    EXPECT_TRUE(SamePixels(third.get(), bayer16.get()));
    EXPECT_FALSE(SamePixels(third.get(), cluster6.get()));
}

TEST(ColourSteps, DitherWorksOnTheThresholdResult)
{
    AdjustmentSettings adjustment;
    adjustment.doImageThreshold = 1;
    adjustment.imageThreshold = 100;
    adjustment.doImageDither = 1;
    // Algorithm 1 is Bayer 4x4, as in the table of DitherUsesTheAlgorithmOfTheTable.
    adjustment.imageDitherAlgorithm = 1;
    const Bitmap original = GreyGradient(16, 4);
    const Bitmap thresholded = ThresholdStep(Clone(original), adjustment);
    ASSERT_TRUE(thresholded);
    // The 1-bit threshold result is dithered again rather than passed through.
    const Bitmap result = DitherStep(Clone(thresholded), adjustment);
    ASSERT_TRUE(result);
    EXPECT_EQ(FreeImage_GetBPP(result.get()), 1u);
    // The expectation converts the 1-bit picture to 24 bits and dithers that with Bayer 4x4; the
    // step's result must match it pixel for pixel.
    const Bitmap again(FreeImage_ConvertTo24Bits(thresholded.get()));
    const Bitmap expected(FreeImage_Dither(again.get(), FID_BAYER4x4));
    EXPECT_TRUE(SamePixels(result.get(), expected.get()));
}

TEST(ColourSteps, SwitchedOffOrNoImage)
{
    // A default-constructed AdjustmentSettings is expected to leave every step switched off.
    AdjustmentSettings off;
    AdjustmentSettings on = Neutral();
    on.doImageGreyscale = 1;
    on.doImageThreshold = 1;
    on.doImageDither = 1;
    const InputSettings mapped = LoadedAs(5, 2);
    using Step = std::function<Bitmap(Bitmap, const AdjustmentSettings&)>;
    // ToneMapStep takes InputSettings, so it is wrapped to fit the shared signature and ignores
    // the adjustment it is passed.
    const Step steps[] = {
        [&](Bitmap b, const AdjustmentSettings&) { return ToneMapStep(std::move(b), mapped); },
        ColorCorrectionStep,
        GreyscaleStep,
        ThresholdStep,
        DitherStep,
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        // An empty Bitmap in gives an empty one back from every step, even with all switches on.
        EXPECT_FALSE(steps[i](Bitmap(), on));
        // The tone step is skipped for the off case because the adjustment it is given cannot
        // switch it off; its own settings still ask for mapping.
        if (i == 0)
            continue;
        Bitmap image = GreyPicture(2, 1, 10);
        FIBITMAP* const before = image.get();
        // Switched off, each remaining step returns the very picture it was given.
        EXPECT_EQ(steps[i](std::move(image), off).get(), before);
    }
}

} // namespace
