/*
 * Tests FrameStep, which draws a solid border over a picture and gives back a bitmap of the same
 * size. SolidFrame gives each side its own colour (left red, right green, top blue, bottom
 * yellow), so a probed pixel shows which side's band covered it. The cases check the corner split,
 * opacity blending and its clamping, the output bit depth, borders out of range, and that blending
 * the four bands one by one matches compositing one whole overlay from DrawFrameOverlay.
 */
#include "engine/decoration_steps.h"
#include "engine/drawing.h"
#include "tests/support/test_images.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

// Frame settings with doFrame 1 and the given widths per side; opacity defaults to 255, fully
// opaque.
FrameSettings SolidFrame(int left, int right, int top, int bottom, int opacity = 255)
{
    FrameSettings frame;
    frame.doFrame = 1;
    frame.solidLeft = left;
    frame.solidRight = right;
    frame.solidTop = top;
    frame.solidBottom = bottom;
    frame.solidLeftColor = QStringLiteral("FF0000");
    frame.solidRightColor = QStringLiteral("00FF00");
    frame.solidTopColor = QStringLiteral("0000FF");
    frame.solidBottomColor = QStringLiteral("FFFF00");
    frame.solidOpacity = opacity;
    return frame;
}

constexpr Rgba kGrey{128, 128, 128};
constexpr Rgba kLeftRed{255, 0, 0};
constexpr Rgba kTopBlue{0, 0, 255};

// In a corner the top band owns the pixels above the line from the outer corner (0,0) to the inner
// corner (L,T). For L 5 and T 20 that line is y = 4x, so probe (4,2) has 2 < 16 and is blue, while
// (1,15) has 15 > 4 and is red.
TEST(FrameStep, CornersSplitAlongTheDiagonalFromOuterToInnerCorner)
{
    struct Case
    {
        int left;
        int top;
        int x;
        int y;
        Rgba expected;
    };
    // clang-format off
    const Case cases[] = {
        // L   T    probe      colour
        { 10, 10,   8,  1,   kTopBlue },   // above the diagonal (0,0)-(10,10)
        { 10, 10,   1,  8,   kLeftRed },   // below it
        { 10, 10,  15,  5,   kTopBlue },   // the top border beside the corner
        { 10, 10,   5, 15,   kLeftRed },   // the left border below the corner
        { 10, 10,  50, 50,   kGrey },      // inside the frame
        {  5, 20,   4,  2,   kTopBlue },   // above the diagonal (0,0)-(5,20)
        {  5, 20,   1, 15,   kLeftRed },   // below it
        {  5, 20,   7, 10,   kTopBlue },   // the top border right of L
        {  5, 20,   3, 40,   kLeftRed },   // the left border below T
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "L " << c.left << ", T " << c.top);
        // Right and bottom are 0, so only the top-left corner is drawn and its two bands meet
        // nowhere else.
        const Bitmap framed
            = FrameStep(MakeSolid(100, 100, kGrey), 100, 100, SolidFrame(c.left, 0, c.top, 0));
        ASSERT_TRUE(framed);
        EXPECT_EQ(FreeImage_GetBPP(framed.get()), 24u);
        ExpectPixel(framed.get(), c.x, c.y, c.expected);
    }
}

TEST(FrameStep, EachSideHasItsOwnColour)
{
    // On 60 x 40 the bands are x 0..3 left, x 54..59 right, y 0..7 top and y 37..39 bottom; each
    // probe lies in one band only, and (30,20) lies in none.
    const Bitmap framed = FrameStep(MakeSolid(60, 40, kGrey), 60, 40, SolidFrame(4, 6, 8, 3));
    ASSERT_TRUE(framed);
    ExpectPixel(framed.get(), 1, 20, kLeftRed);
    ExpectPixel(framed.get(), 57, 20, Rgba{0, 255, 0});
    ExpectPixel(framed.get(), 30, 2, kTopBlue);
    ExpectPixel(framed.get(), 30, 38, Rgba{255, 255, 0});
    ExpectPixel(framed.get(), 30, 20, kGrey);
}

// Over black the red of the left band equals the opacity clamped to 0..255, so 1000 gives 255 and
// -5 gives 0.
TEST(FrameStep, OpacityLetsThePictureShowThrough)
{
    struct Case
    {
        int opacity;
        int expectedRed;
    };
    // clang-format off
    const Case cases[] = {
        // opacity  red of the left border over black
        { 255,      255 },
        { 128,      128 },
        { 0,        0 },
        { 1000,     255 },   // out of range: as opaque as can be
        { -5,       0 },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        const Bitmap framed
            = FrameStep(MakeSolid(40, 40, Rgba{0, 0, 0}), 40, 40, SolidFrame(10, 10, 10, 10, c.opacity));
        ASSERT_TRUE(framed);
        // A tolerance of 1 covers rounding in the blend, e.g. opacity 128 giving 127 or 128.
        ExpectPixel(framed.get(), 2, 20, Rgba{c.expectedRed, 0, 0}, 1);
        // The centre lies outside all four 10-pixel bands and must stay black whatever the
        // opacity.
        ExpectPixel(framed.get(), 20, 20, Rgba{0, 0, 0});
    }
}

// With doFrame 0 the picture comes back unchanged at its own depth; with any other value it is
// converted to 24 bits, and a border is drawn only for kind 1 with a width above 0.
TEST(FrameStep, PictureLeavesAt24BitsAndUnframedWithoutAFrameToDraw)
{
    struct Case
    {
        const char* name;
        int doFrame;
        int width; // every border
        unsigned bpp;
        unsigned expectedBpp;
        bool expectBorder;
    };
    // clang-format off
    const Case cases[] = {
        // name                   kind  border  in  out  border drawn
        { "frame off",             0,   10,     32, 32,  false },
        { "all widths 0",          1,    0,     32, 24,  false },
        { "unknown frame kind",    2,   10,     32, 24,  false },
        { "48-bit input",          1,   10,     48, 24,  true },
        { "8-bit input",           1,   10,      8, 24,  true },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameSettings frame = SolidFrame(c.width, c.width, c.width, c.width);
        frame.doFrame = static_cast<int8_t>(c.doFrame);
        // MakeSolid is asked for 24 bits in the 8-bit case, and the result is turned into
        // greyscale; grey 128 stays grey, so the kGrey probes still hold within the tolerance.
        Bitmap source = MakeSolid(30, 30, kGrey, c.bpp == 8 ? 24 : c.bpp);
        if (c.bpp == 8)
            source = Bitmap(FreeImage_ConvertToGreyscale(source.get()));
        const Bitmap framed = FrameStep(std::move(source), 30, 30, frame);
        ASSERT_TRUE(framed);
        EXPECT_EQ(FreeImage_GetBPP(framed.get()), c.expectedBpp);
        EXPECT_EQ(FreeImage_GetWidth(framed.get()), 30u);
        // A 32-bit result is the untouched input, so its pixels are not probed as 24-bit colours.
        if (c.expectedBpp != 24)
            continue;
        ExpectPixel(framed.get(), 2, 15, c.expectBorder ? kLeftRed : kGrey, 1);
        ExpectPixel(framed.get(), 15, 15, kGrey, 1);
    }
}

// Widths larger than the picture, negative ones, and INT_MAX or INT_MIN, whose sums overflow an
// int, must still give a 24-bit picture of the input's size.
TEST(FrameStep, BordersOutOfProportionNeverBreakThePicture)
{
    struct Case
    {
        int left;
        int right;
        int top;
        int bottom;
    };
    // clang-format off
    const Case cases[] = {
        // left      right     top       bottom
        { 80,        80,       10,       10 },        // wider than the picture together
        { 500,       0,        500,      0 },         // each wider than the picture
        { -10,       -10,      -10,      -10 },       // negative
        { INT_MAX,   INT_MAX,  INT_MAX,  INT_MAX },
        { INT_MIN,   INT_MAX,  INT_MIN,  INT_MAX },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << ' ' << c.right << ' ' << c.top << ' ' << c.bottom);
        const Bitmap framed
            = FrameStep(MakeSolid(100, 60, kGrey), 100, 60, SolidFrame(c.left, c.right, c.top, c.bottom));
        ASSERT_TRUE(framed);
        EXPECT_EQ(FreeImage_GetBPP(framed.get()), 24u);
        EXPECT_EQ(FreeImage_GetWidth(framed.get()), 100u);
        EXPECT_EQ(FreeImage_GetHeight(framed.get()), 60u);
    }
}

TEST(FrameStep, NegativeBordersDrawNothingInside)
{
    // Negative widths draw no band, so even the edge pixel at x 0 keeps the picture's grey.
    const Bitmap framed = FrameStep(MakeSolid(50, 50, kGrey), 50, 50, SolidFrame(-10, -10, -10, -10));
    ASSERT_TRUE(framed);
    ExpectPixel(framed.get(), 0, 25, kGrey);
    ExpectPixel(framed.get(), 25, 25, kGrey);
}

} // namespace

TEST(FrameStep, BandsGiveThePixelsOfOneWholeOverlay)
{
    // The step blends the four border bands one by one; the result must be the pixels
    // that blending one overlay of the picture's size gives.
    struct Case
    {
        int left, right, top, bottom, opacity;
    };
    const Case cases[] = {
        {10, 10, 10, 10, 255},
        {7, 0, 13, 3, 128},
        {0, 0, 0, 9, 200},
        {40, 45, 5, 5, 255},
        {3, 11, 30, 35, 90},
        {-5, 12, 8, -3, 255},
        {1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.left << " " << c.right << " " << c.top << " " << c.bottom);
        Bitmap picture = MakeSolid(61, 47, {20, 140, 230});
        // A varied pattern rather than one flat colour, so a band blended onto the wrong pixels
        // shows up as a difference.
        FillPattern(picture.get());
        FrameSettings frame;
        frame.doFrame = 1;
        frame.solidLeft = c.left;
        frame.solidRight = c.right;
        frame.solidTop = c.top;
        frame.solidBottom = c.bottom;
        frame.solidLeftColor = "FF0000";
        frame.solidRightColor = "00FF00";
        frame.solidTopColor = "0000FF";
        frame.solidBottomColor = "FFFF00";
        frame.solidOpacity = c.opacity;

        // The same frame expressed as a FramePaint, with its colours as 0xRRGGBB numbers, to draw
        // the reference overlay.
        FramePaint paint;
        paint.width = 61;
        paint.height = 47;
        paint.left = c.left;
        paint.right = c.right;
        paint.top = c.top;
        paint.bottom = c.bottom;
        paint.leftColour = 0xFF0000;
        paint.rightColour = 0x00FF00;
        paint.topColour = 0x0000FF;
        paint.bottomColour = 0xFFFF00;
        paint.opacity = c.opacity;
        const Bitmap overlay = DrawFrameOverlay(paint);
        ASSERT_TRUE(overlay);
        // The overlay is composited onto the untouched picture to give the expected pixels.
        const Bitmap expected(FreeImage_Composite(overlay.get(), FALSE, nullptr, picture.get()));
        ASSERT_TRUE(expected);

        // The picture is moved into FrameStep only after the reference has been built from it.
        const Bitmap framed = FrameStep(std::move(picture), 61, 47, frame);
        ASSERT_TRUE(framed);
        EXPECT_TRUE(SamePixels(framed.get(), expected.get()));
    }
}
