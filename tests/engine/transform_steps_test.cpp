/*
 * Tests the transform steps that resize, rotate, flip and icon-limit a picture, together with the
 * size helpers TargetSize and StepPictureFits. Each step takes a Bitmap by move and gives back one
 * of three things: the very same object when it has nothing to do, a new picture, or an empty
 * Bitmap. Tests tell these apart by keeping the raw pointer from before the call. Small helpers
 * build blank or patterned pictures and TransformSettings with only the relevant switches on, and
 * many tests are tables of cases run under SCOPED_TRACE.
 */
#include "engine/transform_steps.h"
#include "tests/support/test_images.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace {

// On little-endian builds FreeImage's RGBQUAD lists blue before red, so this is pure red and the
// next line is pure blue.
const RGBQUAD kRed = {0, 0, 255, 0};
const RGBQUAD kBlue = {255, 0, 0, 0};

// A picture of width x height pixels of `bpp` bits, all pixels 0.
Bitmap BlankPicture(int width, int height, unsigned bpp = 8)
{
    // A 48-bit depth is not an FIT_BITMAP depth, so it is allocated as FIT_RGB16; every other
    // depth goes through FreeImage_Allocate as a standard bitmap.
    if (bpp == 48)
        return Bitmap(FreeImage_AllocateT(FIT_RGB16, width, height));
    return Bitmap(FreeImage_Allocate(width, height, int(bpp)));
}

// Defaulted equality plus the stream operator below let EXPECT_EQ compare sizes and print them on
// failure.
struct Size
{
    unsigned width;
    unsigned height;
    bool operator==(const Size&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Size& size)
{
    return out << size.width << " x " << size.height;
}

Size SizeOf(const Bitmap& image)
{
    return {FreeImage_GetWidth(image.get()), FreeImage_GetHeight(image.get())};
}

RGBQUAD ColourAt(const Bitmap& image, unsigned x, unsigned y)
{
    // The reserved byte is cleared so that a fourth channel in 32-bit pictures cannot make
    // otherwise equal colours differ.
    RGBQUAD colour{};
    FreeImage_GetPixelColor(image.get(), x, y, &colour);
    colour.rgbReserved = 0;
    return colour;
}

bool SameColour(const RGBQUAD& a, const RGBQUAD& b)
{
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

// Unit 0 is pixels and unit 1 is percent, as the TargetSize cases below show; keepAspectRatio is
// stored as 1 or 0.
TransformSettings ResizeTo(int width, int widthUnit, int height, int heightUnit, bool keepAspectRatio = false)
{
    TransformSettings transform;
    transform.doImageResize = 1;
    transform.imageWidth = width;
    transform.imageWidthUnit = int8_t(widthUnit);
    transform.imageHeight = height;
    transform.imageHeightUnit = int8_t(heightUnit);
    transform.keepAspectRatio = keepAspectRatio ? 1 : 0;
    transform.imageResizeAlgorithm = 0; // box: the quickest, the sizes are what matter here
    return transform;
}

TransformSettings RotateBy(int angle, int type = 0)
{
    TransformSettings transform;
    transform.doImageRotation = 1;
    transform.imageRotation = angle;
    transform.imageRotationType = int8_t(type);
    // Black back colour as six hex digits; the corner-fill test overrides it with another value.
    transform.imageRotationBackColor = QStringLiteral("000000");
    return transform;
}

TEST(TransformSteps, TargetSizeRoundsPercentagesHalfToEven)
{
    // The case using this value multiplies two 32-bit maxima, and its expected product is computed
    // in 64 bits so the comparison itself cannot overflow.
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case
    {
        std::int32_t value;
        int unit;
        std::int32_t current;
        std::int64_t expected;
    };
    // clang-format off
    const Case cases[] = {
        // value     unit  current  target
        { 800,       0,    4000,    800 },
        { -5,        0,    4000,    -5 },
        { 50,        1,    101,     50 },       // 50.5 to the even 50
        { 50,        1,    51,      26 },       // 25.5 to the even 26
        { 150,       1,    1,       2 },        // 1.5
        { 250,       1,    1,       2 },        // 2.5
        { 51,        1,    101,     52 },       // 51.51
        { 1,         1,    40,      0 },        // 0.4
        { -50,       1,    101,     -50 },      // -50.5
        { 100000,    1,    4000,    4000000 },
        { kMax,      1,    kMax,    std::int64_t(kMax) * kMax / 100 }, // ...206.09
        { 50,        2,    100,     0 },        // no such unit
        { 50,        -1,   100,     0 },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " unit " << c.unit << " of " << c.current);
        // Unit 0 passes the value through unchanged, even -5. Unit 1 takes value × current / 100
        // rounded half to even: 50 % of 101 = 50.5 gives 50, 50 % of 51 = 25.5 gives 26, and 1 %
        // of 40 = 0.4 gives 0. Any other unit gives 0.
        EXPECT_EQ(TargetSize(c.value, c.unit, c.current), c.expected);
    }
}

TEST(TransformSteps, ResizeSizes)
{
    // What the step must give: a size, the very same picture, or no image.
    enum Outcome
    {
        Resized,
        Unchanged,
        NoImage,
    };
    struct Case
    {
        const char* name;
        Size picture;
        TransformSettings transform;
        Outcome outcome;
        Size expected;
    };
    // With resize type 1, 640 x 480 is below 800 x 600 both ways and stays unchanged, while 700 x
    // 700 exceeds 600 in height and is resized to 800 x 600.
    TransformSettings large = ResizeTo(800, 0, 600, 0);
    large.imageResizeType = 1;
    // The sizes are set but the switch is cleared, so the step must hand the picture back
    // untouched.
    TransformSettings off = ResizeTo(10, 0, 10, 0);
    off.doImageResize = 0;
    // With the aspect kept, 101 x 51 at 50 % expects 50 x 25, where an independent 50 % height
    // would be 26; 51 × 50 / 101 ≈ 25.2 agrees with 25. A width of 0 from 1 % of 40 leaves the
    // picture unchanged, but an aspect-kept height of 1 × 10 / 1000 rounding to 0 gives no image.
    // Sizes in the billions, or 100000 % of 4000 = 4,000,000 wide, give no image either.
    const Case cases[] = {
        {"50 % of 101 x 51", {101, 51}, ResizeTo(50, 1, 50, 1), Resized, {50, 26}},
        {"50 % of 101 x 51, aspect kept", {101, 51}, ResizeTo(50, 1, 50, 1, true), Resized, {50, 25}},
        {"800 x 800 of a landscape, aspect kept", {4000, 3000}, ResizeTo(800, 0, 800, 0, true), Resized,
            {800, 600}},
        {"800 x 800 of a portrait, aspect kept", {3000, 4000}, ResizeTo(800, 0, 800, 0, true), Resized,
            {600, 800}},
        {"800 x 800 of a landscape", {4000, 3000}, ResizeTo(800, 0, 800, 0), Resized, {800, 800}},
        {"large images, smaller both ways", {640, 480}, large, Unchanged, {}},
        {"large images, reaching one way", {700, 700}, large, Resized, {800, 600}},
        {"1 % of 40 wide", {40, 30}, ResizeTo(1, 1, 50, 1), Unchanged, {}},
        {"the size it has", {40, 30}, ResizeTo(40, 0, 30, 0), Unchanged, {}},
        {"switched off", {40, 30}, off, Unchanged, {}},
        {"negative width", {40, 30}, ResizeTo(-20, 0, 10, 0), Unchanged, {}},
        {"negative percentage", {40, 30}, ResizeTo(50, 1, -50, 1), Unchanged, {}},
        {"unknown unit", {40, 30}, ResizeTo(20, 2, 10, 0), Unchanged, {}},
        {"aspect kept, height rounds to 0", {1000, 1}, ResizeTo(10, 0, 10, 0, true), NoImage, {}},
        {"2000000000 x 2000000000", {40, 30}, ResizeTo(2000000000, 0, 2000000000, 0), NoImage, {}},
        {"100000 % of 4000 x 3000", {4000, 3000}, ResizeTo(100000, 1, 100000, 1, true), NoImage, {}},
        {"2147483647 % both ways", {40, 30}, ResizeTo(2147483647, 1, 2147483647, 1), NoImage, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap image = BlankPicture(int(c.picture.width), int(c.picture.height));
        ASSERT_TRUE(image);
        // Kept only for comparing identities: an unchanged outcome must return this same object,
        // not a copy of it.
        FIBITMAP* const before = image.get();
        const Bitmap result
            = ResizeStep(std::move(image), int(c.picture.width), int(c.picture.height), c.transform);
        switch (c.outcome) {
        case Resized:
            ASSERT_TRUE(result);
            EXPECT_EQ(SizeOf(result), c.expected);
            break;
        case Unchanged:
            EXPECT_EQ(result.get(), before);
            break;
        case NoImage:
            EXPECT_FALSE(result);
            break;
        }
    }
}

TEST(TransformSteps, ResizeUsesTheFilterOfItsAlgorithm)
{
    // A patterned 9 x 7 source, so that different filters leave visibly different pixels when
    // rescaled to 4 x 3.
    const Bitmap source = BlankPicture(9, 7, 24);
    FillPattern(source.get());
    struct Case
    {
        int algorithm;
        FREE_IMAGE_FILTER filter;
    };
    // clang-format off
    const Case cases[] = {
        // algorithm  filter
        { 0,          FILTER_BOX },
        { 1,          FILTER_BILINEAR },
        { 2,          FILTER_BSPLINE },
        { 3,          FILTER_BICUBIC },
        { 4,          FILTER_CATMULLROM },
        { 5,          FILTER_LANCZOS3 },
        { 6,          FILTER_BICUBIC },
        { -1,         FILTER_BICUBIC },
    };
    // clang-format on
    const Bitmap bilinear(FreeImage_Rescale(source.get(), 4, 3, FILTER_BILINEAR));
    const Bitmap bicubic(FreeImage_Rescale(source.get(), 4, 3, FILTER_BICUBIC));
    // If these two agreed, matching a single expected rescale could not tell which filter the step
    // chose.
    ASSERT_FALSE(SamePixels(bilinear.get(), bicubic.get())); // the fixture tells filters apart
    for (const Case& c : cases) {
        SCOPED_TRACE(c.algorithm);
        TransformSettings transform = ResizeTo(4, 0, 3, 0);
        transform.imageResizeAlgorithm = int8_t(c.algorithm);
        // Resizes a clone so the source stays intact for building each expected picture with
        // FreeImage_Rescale.
        const Bitmap result = ResizeStep(Bitmap(FreeImage_Clone(source.get())), 9, 7, transform);
        const Bitmap expected(FreeImage_Rescale(source.get(), 4, 3, c.filter));
        ASSERT_TRUE(result);
        EXPECT_TRUE(SamePixels(result.get(), expected.get()));
    }
}

TEST(TransformSteps, RotationAnglesTypesAndDepths)
{
    struct Case
    {
        const char* name;
        TransformSettings transform;
        unsigned bpp;
        bool rotated; // false: the very same picture comes back
        Size expected;
        unsigned expectedBpp;
    };
    TransformSettings off = RotateBy(90);
    off.doImageRotation = 0;
    // The 400 x 300 source becomes 300 x 400 for 90 and 270 degrees and keeps its size for 180.
    // The 8, 1 and 48-bit inputs come back 24-bit, while 24 and 32 keep their depth. Angles of 0,
    // 360, -90 and 450 return the same object, as does a cleared switch.
    const Case cases[] = {
        {"90 degrees", RotateBy(90), 24, true, {300, 400}, 24},
        {"270 degrees", RotateBy(270), 32, true, {300, 400}, 32},
        {"180 degrees", RotateBy(180), 24, true, {400, 300}, 24},
        {"8-bit picture", RotateBy(90), 8, true, {300, 400}, 24},
        {"1-bit picture", RotateBy(90), 1, true, {300, 400}, 24},
        {"48-bit picture", RotateBy(90), 48, true, {300, 400}, 24},
        {"advanced: the size stays", RotateBy(30, 1), 24, true, {400, 300}, 24},
        {"unknown type: converted only", RotateBy(30, 7), 8, true, {400, 300}, 24},
        {"0 degrees", RotateBy(0), 8, false, {}, 0},
        {"360 degrees", RotateBy(360), 8, false, {}, 0},
        {"-90 degrees", RotateBy(-90), 8, false, {}, 0},
        {"450 degrees", RotateBy(450), 8, false, {}, 0},
        {"switched off", off, 8, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap image = BlankPicture(400, 300, c.bpp);
        ASSERT_TRUE(image);
        FIBITMAP* const before = image.get();
        const Bitmap result = RotateStep(std::move(image), c.transform);
        ASSERT_TRUE(result);
        if (!c.rotated) {
            EXPECT_EQ(result.get(), before);
            continue;
        }
        EXPECT_EQ(SizeOf(result), c.expected);
        EXPECT_EQ(FreeImage_GetBPP(result.get()), c.expectedBpp);
        // Even the FIT_RGB16 input must come out as a standard bitmap.
        EXPECT_EQ(FreeImage_GetImageType(result.get()), FIT_BITMAP);
    }
}

TEST(TransformSteps, QuarterTurnsThereAndBackGiveTheOriginal)
{
    const Bitmap original = BlankPicture(3, 2, 24);
    FillPattern(original.get());
    Bitmap image = RotateStep(Bitmap(FreeImage_Clone(original.get())), RotateBy(90));
    ASSERT_TRUE(image);
    // The pattern is not symmetric, so a quarter turn alone must change it; otherwise the round
    // trip below would prove nothing.
    EXPECT_FALSE(SamePixels(image.get(), original.get()));
    image = RotateStep(std::move(image), RotateBy(270));
    ASSERT_TRUE(image);
    EXPECT_TRUE(SamePixels(image.get(), original.get()));
}

TEST(TransformSteps, SimpleRotationFillsTheCornersWithTheBackColour)
{
    Bitmap image = BlankPicture(20, 20, 24);
    TransformSettings transform = RotateBy(45);
    // Parsed as red FF, green 80, blue 40, which is the background value below written in
    // RGBQUAD's blue-first order.
    transform.imageRotationBackColor = QStringLiteral("FF8040");
    const Bitmap result = RotateStep(std::move(image), transform);
    ASSERT_TRUE(result);
    // A 45-degree simple rotation enlarges the canvas, so corner (0, 0) falls outside the turned
    // square and must take the back colour, while the centre stays the picture's black.
    EXPECT_GT(FreeImage_GetWidth(result.get()), 20u);
    const RGBQUAD background = {0x40, 0x80, 0xFF, 0};
    EXPECT_TRUE(SameColour(ColourAt(result, 0, 0), background));
    const unsigned middle = FreeImage_GetWidth(result.get()) / 2;
    EXPECT_TRUE(SameColour(ColourAt(result, middle, middle), RGBQUAD{}));
}

TEST(TransformSteps, PictureLimits)
{
    const auto maxArea = std::int64_t(kMaxPixelArea);
    struct Case
    {
        std::int64_t width;
        std::int64_t height;
        unsigned bpp;
        bool fits;
    };
    // clang-format off
    const Case cases[] = {
        // width                                  height             bpp  fits
        { 800,                                    600,               24,  true },
        { maxArea,                                1,                 48,  true },
        { maxArea + 1,                            1,                 8,   false },
        { 25000,                                  20001,             24,  false },
        { 2000000000,                             2000000000,        24,  false },
        { std::numeric_limits<std::int64_t>::max(), 3,               24,  false },
        { maxArea,                                1,                 128, false },   // 8 GB
        { 0,                                      10,                24,  false },
        { 10,                                     -1,                24,  false },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.bpp);
        EXPECT_EQ(StepPictureFits(c.width, c.height, c.bpp), c.fits);
    }
}

TEST(TransformSteps, IconLimit)
{
    struct Case
    {
        Size picture;
        std::optional<Size> expected; // empty: the very same picture comes back
    };
    // Any picture larger than 128 on either side expects exactly 128 x 128, even 1000 x 500, so no
    // aspect ratio is kept. Pictures of 128 x 128 or smaller return the same object.
    const Case cases[] = {
        {{1000, 500}, Size{128, 128}},
        {{256, 64}, Size{128, 128}},
        {{100, 200}, Size{128, 128}},
        {{128, 128}, std::nullopt},
        {{20, 10}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture);
        Bitmap image = BlankPicture(int(c.picture.width), int(c.picture.height), 24);
        FIBITMAP* const before = image.get();
        const Bitmap result = IconLimitStep(std::move(image));
        ASSERT_TRUE(result);
        if (c.expected)
            EXPECT_EQ(SizeOf(result), *c.expected);
        else
            EXPECT_EQ(result.get(), before);
    }
}

TEST(TransformSteps, FlipsMirrorThePicture)
{
    TransformSettings horizontal;
    horizontal.doImageFlipHorizontal = 1;
    Bitmap row = BlankPicture(2, 1, 24);
    FreeImage_SetPixelColor(row.get(), 0, 0, const_cast<RGBQUAD*>(&kRed));
    FreeImage_SetPixelColor(row.get(), 1, 0, const_cast<RGBQUAD*>(&kBlue));
    FIBITMAP* const before = row.get();
    row = FlipStep(std::move(row), horizontal);
    // A horizontal flip works in place and returns the very object it was given.
    ASSERT_EQ(row.get(), before); // in place
    EXPECT_TRUE(SameColour(ColourAt(row, 0, 0), kBlue));
    EXPECT_TRUE(SameColour(ColourAt(row, 1, 0), kRed));

    TransformSettings vertical;
    vertical.doImageFlipVertical = 1;
    Bitmap column = BlankPicture(1, 2, 24);
    FreeImage_SetPixelColor(column.get(), 0, 0, const_cast<RGBQUAD*>(&kRed));
    FreeImage_SetPixelColor(column.get(), 0, 1, const_cast<RGBQUAD*>(&kBlue));
    column = FlipStep(std::move(column), vertical);
    EXPECT_TRUE(SameColour(ColourAt(column, 0, 0), kBlue));
    EXPECT_TRUE(SameColour(ColourAt(column, 0, 1), kRed));
}

TEST(TransformSteps, BothFlipsTurnThePictureHalfRound)
{
    const Bitmap original = BlankPicture(3, 2, 24);
    FillPattern(original.get());
    TransformSettings both;
    both.doImageFlipHorizontal = 1;
    both.doImageFlipVertical = 1;
    const Bitmap flipped = FlipStep(Bitmap(FreeImage_Clone(original.get())), both);
    ASSERT_TRUE(flipped);
    for (unsigned y = 0; y < 2; ++y) {
        for (unsigned x = 0; x < 3; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            // Both flips together act as a half turn: pixel (x, y) of the 3 x 2 result equals
            // pixel (2 - x, 1 - y) of the original.
            EXPECT_TRUE(SameColour(ColourAt(flipped, x, y), ColourAt(original, 2 - x, 1 - y)));
        }
    }
}

TEST(TransformSteps, FlippingTwiceGivesTheOriginalAtEveryDepth)
{
    struct Case
    {
        FREE_IMAGE_TYPE type;
        unsigned bpp;
    };
    // clang-format off
    const Case cases[] = {
        // type        bpp
        { FIT_BITMAP,  1 },
        { FIT_BITMAP,  4 },
        { FIT_BITMAP,  8 },
        { FIT_BITMAP,  16 },
        { FIT_BITMAP,  24 },
        { FIT_BITMAP,  32 },
        { FIT_UINT16,  16 },
        { FIT_RGB16,   48 },
        { FIT_RGBA16,  64 },
        { FIT_FLOAT,   32 },
        { FIT_RGBF,    96 },
        { FIT_RGBAF,   128 },
    };
    // clang-format on
    TransformSettings both;
    both.doImageFlipHorizontal = 1;
    both.doImageFlipVertical = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type) << ", " << c.bpp << " bits");
        // Eight pixels a row fill whole bytes even at 1 and 4 bits.
        const Bitmap original(FreeImage_AllocateT(c.type, 8, 3, int(c.bpp)));
        ASSERT_TRUE(original);
        FillPattern(original.get());
        Bitmap image = FlipStep(Bitmap(FreeImage_Clone(original.get())), both);
        // The first double flip must change the pattern, so the equality after the second one
        // shows that the flips undo each other at this depth.
        EXPECT_FALSE(SamePixels(image.get(), original.get()));
        image = FlipStep(std::move(image), both);
        EXPECT_TRUE(SamePixels(image.get(), original.get()));
    }
}

TEST(TransformSteps, NoImageInNoImageOut)
{
    TransformSettings all = ResizeTo(10, 0, 10, 0);
    all.doImageRotation = 1;
    all.imageRotation = 90;
    all.doImageFlipHorizontal = 1;
    all.doImageFlipVertical = 1;
    // Every step is given an empty Bitmap with all its switches on and must return an empty one.
    EXPECT_FALSE(RotateStep(Bitmap(), all));
    EXPECT_FALSE(ResizeStep(Bitmap(), 40, 30, all));
    EXPECT_FALSE(IconLimitStep(Bitmap()));
    EXPECT_FALSE(FlipStep(Bitmap(), all));
}

} // namespace
