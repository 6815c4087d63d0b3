/*
 * Tests the watermark step from its pure parts up to whole drawings. Small helpers build reset
 * settings, save pictures and count or follow pixels of a given colour. The placement, fitting and
 * rotation helpers are checked on their own with worked numbers; picture and text watermarks are
 * then drawn onto solid pictures through WatermarkStep. Text drawing needs a font loaded by
 * LoadWatermarkFont and freed by ReleaseWatermarkFont, and the TextWatermark fixture does both
 * around each test. The tests expect a 24-bit picture back whenever a watermark is switched on,
 * drawn or not, and a null bitmap only when the file as a whole fails.
 */
#include "core/settings_fields.h"
#include "engine/decoration_steps.h"
#include "engine/watermark_font.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_images.h"

#include <climits>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Fully opaque colours, so that a pixel can be sorted exactly into picture (black), box (red) or
// text (white) with no tolerance.
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};

// Compares channel by channel, alpha included; each channel may differ by up to `tolerance`, so
// {128, 0, 0, 255} matches {127, 0, 0, 255} with tolerance 1 but not with 0.
bool Same(Rgba a, Rgba b, int tolerance = 0)
{
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance
        && std::abs(a.blue - b.blue) <= tolerance && std::abs(a.alpha - b.alpha) <= tolerance;
}

// How many pixels of `colour` run from (x, y) to the right, or downwards.
int RunLength(FIBITMAP* image, int x, int y, Rgba colour, bool downwards)
{
    int count = 0;
    const int width = static_cast<int>(FreeImage_GetWidth(image));
    const int height = static_cast<int>(FreeImage_GetHeight(image));
    // Stops at the first pixel of another colour or at the picture's edge, so a 60-pixel red box
    // starting at x = 0 gives 60 when followed along row 1.
    while (x < width && y < height && Same(PixelAt(image, x, y), colour)) {
        ++count;
        (downwards ? y : x) += 1;
    }
    return count;
}

// Visits every pixel once; `tolerance` is passed to Same, so mid grey can be counted at 128 ± 1.
int CountPixels(FIBITMAP* image, Rgba colour, int tolerance = 0)
{
    int count = 0;
    for (int y = 0; y < static_cast<int>(FreeImage_GetHeight(image)); ++y)
        for (int x = 0; x < static_cast<int>(FreeImage_GetWidth(image)); ++x)
            count += Same(PixelAt(image, x, y), colour, tolerance) ? 1 : 0;
    return count;
}

Settings DefaultSettings()
{
    // Each test starts from reset settings and changes only the fields it names, so the expected
    // numbers depend on the reset values alone.
    Settings settings;
    ResetSettings(settings, true);
    return settings;
}

// A white text on an opaque red box at the top-left corner, without offsets or padding.
Settings TextSettings(const QString& text)
{
    Settings settings = DefaultSettings();
    WatermarkSettings& w = settings.watermark;
    // Kind 1 is text; PictureSettings uses 2 for a picture, and the bad-settings test expects 3 to
    // draw nothing.
    w.doWatermark = 1;
    w.text = text;
    // Red as a six-digit hex string, which with full back opacity makes box pixels equal kRed
    // exactly.
    w.backColor = QStringLiteral("FF0000");
    w.backOpacity = 255;
    // Position 0 is the top-left corner, as the placement test shows (10, 10) for it with offsets
    // 10.
    w.textPosition = 0;
    // With both offsets at 0 the box starts at (0, 0), which lets the box tests follow it from the
    // picture's first row and column.
    w.textXOffset = 0;
    w.textYOffset = 0;
    return settings;
}

Settings PictureSettings(const QString& path)
{
    Settings settings = DefaultSettings();
    // Only the kind and the file change; position, offsets and opacity stay at their reset values.
    settings.watermark.doWatermark = 2;
    settings.watermark.image = path;
    return settings;
}

QString SavePicture(const TempFolder& folder, const QString& name, const Bitmap& image,
    FREE_IMAGE_FORMAT format, int flags = 0)
{
    const QString path = folder.file(name);
    // A failed save only fails the expectation; the path is still returned, so a later load sees a
    // missing or empty file.
    EXPECT_TRUE(FreeImage_Save(format, image.get(), path.toUtf8().constData(), flags));
    return path;
}

Bitmap MakeOverlay(int width, int height)
{
    // White at alpha 200 rather than opaque, so rotation and cutting can be checked for keeping
    // alpha unchanged.
    return MakeSolid(width, height, Rgba{255, 255, 255, 200}, 32);
}

TEST(WatermarkLines, SplitAtTheLineBreakMarkerInAnyCase)
{
    struct Case
    {
        const char* text;
        QStringList lines;
    };
    // The marker matches in any case but only with both percent signs; a lone marker gives two
    // empty lines and empty text gives one empty line, so there is always one line more than there
    // are markers.
    const Case cases[] = {
        {"A%EOL%B%eol%C", {"A", "B", "C"}},
        {"A%eolB", {"A%eolB"}},
        {"%Eol%", {"", ""}},
        {"one line", {"one line"}},
        {"", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WatermarkLines(QString::fromLatin1(c.text)), c.lines);
    }
}

// The box width is the widest line plus padding on both sides; the height is the line height per
// line, leading between lines and padding on both sides. For three lines of height 16, leading 4
// and padding 5: 3 × 16 + 2 × 4 + 2 × 5 = 66. Lines are raised to 10 × 10 only when there are two
// or more; an unmeasured text counts as 10 × 10 plus padding.
TEST(TextBox, PaddingLeadingAndMinimumsMakeTheBox)
{
    struct Case
    {
        const char* name;
        TextMeasure measure;
        int32_t leading;
        int32_t padding;
        int64_t width;
        int64_t height;
    };
    // clang-format off
    const Case cases[] = {
        // name                            measured widths        line h     leading padding  width height
        { "three lines",                   {true, {30, 50, 40}, {}, 16},  4,      5,       60,   66 },
        { "one line",                      {true, {50}, {}, 16},          4,      5,       60,   26 },
        { "one short line has no minimum", {true, {4}, {}, 6},            0,      0,        4,    6 },
        { "lines are at least 10 x 10",    {true, {4, 3}, {}, 6},         0,      0,       10,   20 },
        { "negative leading",              {true, {20, 20}, {}, 16},    -20,      0,       20,   12 },
        { "unmeasured",                    {false, {}, {}, 0},            4,      5,       20,   20 },
    };
    // clang-format on
    for (const Case& c : cases) {
        // Names the failing case, since the table shares one loop.
        SCOPED_TRACE(c.name);
        const TextBox box = TextBoxOf(c.measure, c.leading, c.padding);
        EXPECT_EQ(box.width, c.width);
        EXPECT_EQ(box.height, c.height);
    }
}

TEST(TextBox, HugeLeadingAndPaddingDoNotOverflow)
{
    const TextMeasure measure{true, {20, 20, 20}, {}, 16};
    // Three lines of 16 with INT_MAX leading and padding: the expected height is summed in 64
    // bits, 3 × 16 + 2 × INT_MAX + 2 × INT_MAX, which no 32-bit sum could hold.
    const TextBox box = TextBoxOf(measure, INT_MAX, INT_MAX);
    EXPECT_EQ(box.height, 16 + 2 * (16 + int64_t(INT_MAX)) + 2 * int64_t(INT_MAX));
    // Such a box is too large to draw on, so the step must refuse it rather than allocate.
    EXPECT_FALSE(SurfaceAllowed(box.width, box.height));
}

// Left gives the padding; right gives box − line − padding, 60 − 40 − 5 = 15; centre gives (box −
// line) / 2 without the padding, rounded away from zero: (61 − 40) / 2 = 10.5 becomes 11 and (60 −
// 63) / 2 = −1.5 becomes −2. An unknown alignment falls back to left.
TEST(AlignLine, LeftCentreAndRight)
{
    struct Case
    {
        int alignment;
        int64_t line;
        int64_t box;
        int32_t padding;
        int64_t x;
    };
    // clang-format off
    const Case cases[] = {
        // alignment  line  box  padding  x
        { 0,          40,   60,  5,       5 },
        { 1,          40,   60,  5,       10 },
        { 1,          40,   61,  5,       11 },   // 10.5 rounds away from zero
        { 1,          63,   60,  0,       -2 },   // -1.5 likewise
        { 2,          40,   60,  5,       15 },
        { 7,          40,   60,  5,       5 },    // unknown: left
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << ", box " << c.box);
        EXPECT_EQ(AlignLine(c.line, c.box, c.alignment, c.padding), c.x);
    }
}

// Positions run 0 to 8 across then down: top-left, top-centre, top-right, middle row, bottom row.
// Bottom-right is 800 − 100 − 10 = 690 and 600 − 20 − 10 = 570. Only a frame together with
// boundary 1 shrinks the area to the inside of the 20-pixel borders: 20 + 760 − 100 − 10 = 670.
TEST(PlaceWatermark, PositionsOffsetsAndTheFrameBoundary)
{
    struct Case
    {
        int doFrame;
        int boundary;
        int position;
        int64_t x;
        int64_t y;
    };
    // clang-format off
    const Case cases[] = {
        // frame boundary position  x     y        a 100 x 20 watermark on 800 x 600, offsets 10
        { 0,    0,       8,         690,  570 },   // Bottom-Right
        { 1,    1,       8,         670,  550 },   // measured inside 20-pixel borders
        { 1,    0,       8,         690,  570 },   // measured against the picture
        { 0,    1,       8,         690,  570 },   // no frame, nothing to measure against
        { 0,    0,       0,         10,   10 },
        { 0,    0,       1,         350,  10 },    // offsets do not apply along a centred direction
        { 0,    0,       2,         690,  10 },
        { 0,    0,       3,         10,   290 },
        { 0,    0,       4,         350,  290 },
        { 0,    0,       5,         690,  290 },
        { 0,    0,       6,         10,   570 },
        { 0,    0,       7,         350,  570 },
        { 1,    1,       4,         350,  290 },   // centred inside the frame: 20 + (760 - 100) / 2
        { 0,    0,       9,         0,    0 },     // unknown position
        { 1,    1,      -1,         20,   20 },    // unknown position: the area's start
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "frame " << c.doFrame << ", boundary " << c.boundary << ", position " << c.position);
        Settings settings = DefaultSettings();
        settings.watermark.doWatermark = 1;
        settings.watermark.textBoundary = static_cast<int8_t>(c.boundary);
        settings.watermark.textPosition = static_cast<int8_t>(c.position);
        settings.frame.doFrame = static_cast<int8_t>(c.doFrame);
        settings.frame.solidLeft = settings.frame.solidRight = 20;
        settings.frame.solidTop = settings.frame.solidBottom = 20;
        // Width and height are those of the watermark after any turning; the room holds the area's
        // size and start.
        const WatermarkPoint at = PlaceWatermark(WatermarkRoomOf(settings, 800, 600), 100, 20);
        EXPECT_EQ(at.x, c.x);
        EXPECT_EQ(at.y, c.y);
    }
}

// A picture watermark reads the image position and offsets and ignores textPosition: 800 − 100 −
// 30 = 670 and 600 − 20 − 40 = 540.
TEST(PlaceWatermark, PictureWatermarkUsesItsOwnSettings)
{
    Settings settings = DefaultSettings();
    settings.watermark.doWatermark = 2;
    settings.watermark.textPosition = 0;
    settings.watermark.imagePosition = 8;
    settings.watermark.imageXOffset = 30;
    settings.watermark.imageYOffset = 40;
    const WatermarkPoint at = PlaceWatermark(WatermarkRoomOf(settings, 800, 600), 100, 20);
    EXPECT_EQ(at.x, 670);
    EXPECT_EQ(at.y, 540);
}

// The overlay is cut to what fits between its offset and the room's far edge: 800 − 10 = 790
// across, 600 − 10 = 590 down. A negative offset widens that span to 810; an offset at or past the
// edge leaves nothing and gives a null bitmap.
TEST(FitWatermark, CutsWhatReachesPastTheRoom)
{
    struct Case
    {
        const char* name;
        int width;
        int height;
        int64_t xOffset;
        int64_t yOffset;
        int expectedWidth; // 0: no overlay
        int expectedHeight;
    };
    // clang-format off
    const Case cases[] = {
        // name                      w     h    x off  y off  cut w  cut h     room 800 x 600
        { "fits",                    100,  20,  10,    10,    100,   20 },
        { "wider than the room",     900,  20,  10,    10,    790,   20 },
        { "higher than the room",    100,  700, 10,    10,    100,   590 },
        { "negative offset",         900,  20,  -10,   0,     810,   20 },
        { "no room left",            100,  20,  800,   0,     0,     0 },
        { "offset beyond the room",  100,  20,  10,    900,   0,     0 },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatermarkRoom room;
        room.width = 800;
        room.height = 600;
        room.xOffset = c.xOffset;
        room.yOffset = c.yOffset;
        // FitWatermark takes the overlay by value; each case makes a fresh one.
        const Bitmap cut = FitWatermark(MakeOverlay(c.width, c.height), room);
        if (c.expectedWidth == 0) {
            EXPECT_FALSE(cut);
            continue;
        }
        ASSERT_TRUE(cut);
        EXPECT_EQ(FreeImage_GetWidth(cut.get()), static_cast<unsigned>(c.expectedWidth));
        EXPECT_EQ(FreeImage_GetHeight(cut.get()), static_cast<unsigned>(c.expectedHeight));
    }
}

TEST(FitWatermark, KeepsItsTopLeftCorner)
{
    Bitmap overlay = MakeOverlay(20, 20);
    // A marker in the top-left corner and one in the bottom-right corner.
    FreeImage_GetScanLine(overlay.get(), 19)[FI_RGBA_GREEN] = 0;
    // Four bytes per pixel, so 19 × 4 is the last pixel of the bottom row; clearing its blue makes
    // it {255, 255, 0, 200}.
    FreeImage_GetScanLine(overlay.get(), 0)[19 * 4 + FI_RGBA_BLUE] = 0;
    WatermarkRoom room;
    room.width = 10;
    room.height = 10;
    const Bitmap cut = FitWatermark(std::move(overlay), room);
    ASSERT_TRUE(cut);
    // The top-left marker survives the cut, and no pixel of the bottom-right marker is left, so
    // the cut keeps the top-left 10 × 10.
    EXPECT_EQ(PixelAt(cut.get(), 0, 0).green, 0);
    EXPECT_EQ(CountPixels(cut.get(), Rgba{255, 255, 0, 200}), 0);
}

// Only 90, 180 and 270 turn a 100 × 20 overlay; 0, 360 and angles outside 0 to 360 such as −90 and
// 450 leave it as it is. The result is 32-bit in every case.
TEST(RotateWatermark, TurnsOnlyBetweenZeroAnd360Degrees)
{
    struct Case
    {
        int32_t angle;
        unsigned width;
        unsigned height;
    };
    // clang-format off
    const Case cases[] = {
        // angle  result of a 100 x 20 overlay
        { 90,     20,  100 },
        { 270,    20,  100 },
        { 180,    100, 20 },
        { 0,      100, 20 },
        { 360,    100, 20 },
        { -90,    100, 20 },
        { 450,    100, 20 },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        const Bitmap turned = RotateWatermark(MakeOverlay(100, 20), c.angle);
        ASSERT_TRUE(turned);
        EXPECT_EQ(FreeImage_GetWidth(turned.get()), c.width);
        EXPECT_EQ(FreeImage_GetHeight(turned.get()), c.height);
        EXPECT_EQ(FreeImage_GetBPP(turned.get()), 32u);
    }
}

TEST(RotateWatermark, UncoveredCornersAreTransparent)
{
    // At 45 degrees the turned overlay grows past its 40 pixels to hold the corners.
    const Bitmap turned = RotateWatermark(MakeOverlay(40, 40), 45);
    ASSERT_TRUE(turned);
    EXPECT_GT(FreeImage_GetWidth(turned.get()), 40u);
    // The corners the turned square does not cover carry alpha 0; the middle keeps about the
    // overlay's 200, with 2 of room for resampling.
    EXPECT_EQ(PixelAt(turned.get(), 0, 0).alpha, 0);
    const int middle = static_cast<int>(FreeImage_GetWidth(turned.get())) / 2;
    EXPECT_NEAR(PixelAt(turned.get(), middle, middle).alpha, 200, 2);
}

TEST(RotateWatermark, RefusesWhatWouldGrowBeyondADrawingSurface)
{
    // A thin 1 x 40000 overlay needs shear pictures of about 16600 x 28300 pixels at 45 degrees.
    EXPECT_FALSE(RotateWatermark(MakeOverlay(1, 40000), 45));
    // A right angle needs no shear pictures, so the same thin overlay is turned and comes out
    // 40000 wide.
    const Bitmap upright = RotateWatermark(MakeOverlay(1, 40000), 90);
    ASSERT_TRUE(upright);
    EXPECT_EQ(FreeImage_GetWidth(upright.get()), 40000u);
}

// A two-pixel picture: red at alpha 200, then opaque green. Opacity scales the picture's own
// alpha: 200 × 128 / 255 ≈ 100 and 255 × 128 / 255 = 128; opacity 0 clears alpha yet leaves the
// colours. The grey cases expect equal red, green and blue with alpha kept.
TEST(PictureWatermark, GreyscaleKeepsAlphaAndOpacityScalesIt)
{
    TempFolder folder;
    Bitmap picture = MakeSolid(2, 1, Rgba{255, 0, 0, 200}, 32);
    // The second pixel of the only row starts four bytes in.
    BYTE* second = FreeImage_GetScanLine(picture.get(), 0) + 4;
    second[FI_RGBA_RED] = 0;
    second[FI_RGBA_GREEN] = 255;
    second[FI_RGBA_ALPHA] = 255;
    const QString path = SavePicture(folder, QStringLiteral("mark.png"), picture, FIF_PNG);

    struct Case
    {
        int opacity;
        bool grey;
        Rgba first;
        Rgba second;
    };
    // clang-format off
    const Case cases[] = {
        // opacity grey   red, alpha 200        green, opaque
        { 255,     true,  {76, 76, 76, 200},    {149, 149, 149, 255} },
        { 128,     true,  {76, 76, 76, 100},    {149, 149, 149, 128} },
        { 255,     false, {255, 0, 0, 200},     {0, 255, 0, 255} },
        { 0,       false, {255, 0, 0, 0},       {0, 255, 0, 0} },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "opacity " << c.opacity << (c.grey ? ", grey" : ""));
        const Bitmap overlay = LoadPictureOverlay(path, c.opacity, c.grey);
        ASSERT_TRUE(overlay);
        ExpectPixel(overlay.get(), 0, 0, c.first);
        ExpectPixel(overlay.get(), 1, 0, c.second);
    }
}

TEST(PictureWatermark, WhatIsNoPictureDrawsNothing)
{
    TempFolder folder;
    // A text file, an empty file, a PNG cut short after its first bytes, a file that does not
    // exist and a folder all count as no picture.
    const QString paths[] = {
        folder.write(QStringLiteral("text.png"), "this is not a picture"),
        folder.write(QStringLiteral("empty.jpg"), ""),
        folder.write(QStringLiteral("truncated.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)),
        folder.file(QStringLiteral("missing.png")),
        folder.path(),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(LoadPictureOverlay(path, 255, false));
        // Even when nothing is loaded the step turns the 32-bit input into 24 bits and leaves
        // every one of its 400 pixels black.
        const Bitmap result = WatermarkStep(MakeSolid(20, 20, kBlack, 32), 20, 20, PictureSettings(path), {});
        ASSERT_TRUE(result);
        EXPECT_EQ(FreeImage_GetBPP(result.get()), 24u);
        EXPECT_EQ(CountPixels(result.get(), kBlack), 400);
    }
}

TEST(PictureWatermark, IsPlacedAndBlendedOverThePicture)
{
    TempFolder folder;
    // The PNG is drawn at full opacity and the JPEG at 128, which over black gives 128; the
    // tolerance of 3 allows for JPEG rounding.
    const QString png = SavePicture(folder, QStringLiteral("white.png"), MakeSolid(10, 10, kWhite), FIF_PNG);
    const QString jpeg = SavePicture(
        folder, QStringLiteral("white.jpg"), MakeSolid(10, 10, kWhite), FIF_JPEG, JPEG_QUALITYSUPERB);
    struct Case
    {
        QString path;
        int opacity;
        int expected;
    };
    const Case cases[] = {{png, 255, 255}, {jpeg, 128, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Settings settings = PictureSettings(c.path);
        settings.watermark.imageOpacity = c.opacity;
        // Bottom-right with offsets 10: the watermark covers (80, 80) to (89, 89).
        const Bitmap result = WatermarkStep(MakeSolid(100, 100, kBlack), 100, 100, settings, {});
        ASSERT_TRUE(result);
        ExpectPixel(result.get(), 80, 80, Rgba{c.expected, c.expected, c.expected, 255}, 3);
        ExpectPixel(result.get(), 89, 89, Rgba{c.expected, c.expected, c.expected, 255}, 3);
        // The pixels just left of, right of and below the covered square stay black.
        ExpectPixel(result.get(), 79, 85, kBlack);
        ExpectPixel(result.get(), 90, 85, kBlack);
        ExpectPixel(result.get(), 85, 90, kBlack);
        // Exactly the 100 covered pixels change and no others.
        EXPECT_EQ(CountPixels(result.get(), kBlack), 100 * 100 - 10 * 10);
    }
}

// Family names are resolved through fontconfig, so an alias loads the font it stands for, and a
// name in another case still loads. An unknown, empty or blank name fails and leaves no font
// loaded.
TEST(WatermarkFont, FamiliesFontconfigCanProvideLoad)
{
    struct Case
    {
        const char* family;
        bool loads;
        const char* drawnWith; // nullptr: not checked
    };
    // clang-format off
    const Case cases[] = {
        // family            loads  drawn with
        { "Arial",           true,  "Liberation Sans" },   // a metric-compatible alias
        { "Tahoma",          true,  "DejaVu Sans" },       // an alias to sans-serif
        { "Verdana",         true,  nullptr },
        { "Liberation Sans", true,  "Liberation Sans" },
        { "DejaVu Sans",     true,  "DejaVu Sans" },
        { "dejavu sans",     true,  nullptr },
        { "NoSuchFontXyz",   false, nullptr },
        { "",                false, nullptr },
        { "   ",             false, nullptr },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        WatermarkSettings watermark = DefaultSettings().watermark;
        watermark.font = QString::fromLatin1(c.family);
        EXPECT_EQ(LoadWatermarkFont(watermark), c.loads);
        EXPECT_EQ(HasTextFont(), c.loads);
        if (c.drawnWith) {
            EXPECT_EQ(ResolveFontFamily(watermark.font).toStdString(), c.drawnWith);
        }
        // Freeing the font must clear HasTextFont, so each case starts without one.
        ReleaseWatermarkFont();
        EXPECT_FALSE(HasTextFont());
    }
}

// Points turn into pixels at 96 per 72 points, rounded: 14 × 96 / 72 = 18.67 gives 19 and 1 gives
// 1.33, so 1. Zero and negative sizes give 0, and anything beyond 8192 pixels is held at 8192.
TEST(WatermarkFont, PointsBecomePixelsUpToTheLargestMeasurableSize)
{
    struct Case
    {
        int32_t points;
        int pixels;
    };
    // clang-format off
    const Case cases[] = {
        // points     pixels at 96 dpi
        { 14,         19 },
        { 12,         16 },
        { 1,          1 },
        { 0,          0 },         // the default size
        { -40,        0 },
        { 100000,     8192 },
        { INT_MAX,    8192 },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        EXPECT_EQ(FontPixelSize(c.points), c.pixels);
    }
}

TEST(WatermarkFont, StyleAndSizeReachTheDrawing)
{
    WatermarkSettings watermark = DefaultSettings().watermark;
    // Loads, measures and frees the font for each call, so each size and style is measured with a
    // freshly loaded font.
    const auto widthWith = [&](int size, int style) {
        watermark.fontSize = size;
        watermark.fontStyle = static_cast<int8_t>(style);
        EXPECT_TRUE(LoadWatermarkFont(watermark));
        const std::optional<TextMeasure> measure = MeasureTextLines({QStringLiteral("Watermark")}, true);
        ReleaseWatermarkFont();
        return measure ? measure->widths.front() : 0;
    };
    const int64_t regular = widthWith(14, 0);
    EXPECT_GT(regular, 0);
    EXPECT_GT(widthWith(14, 1), regular);
    EXPECT_GT(widthWith(28, 0), regular * 3 / 2);
    // After the last release no font is loaded, and measuring gives no result at all.
    EXPECT_FALSE(MeasureTextLines({QStringLiteral("Watermark")}, true));
}

class TextWatermark : public testing::Test
{
protected:
    // Every text test needs the default font; without it the test stops before drawing.
    void SetUp() override { ASSERT_TRUE(LoadWatermarkFont(DefaultSettings().watermark)); }
    void TearDown() override { ReleaseWatermarkFont(); }

    static TextMeasure Measure(const QStringList& lines, bool antialias = false)
    {
        // A failed measurement becomes an empty, unmeasured TextMeasure rather than an empty
        // optional.
        return MeasureTextLines(lines, antialias).value_or(TextMeasure{});
    }
};

TEST_F(TextWatermark, BoxIsTheTextPlusItsPadding)
{
    NamingValues naming;
    // The text %WIDTH% is expected to be drawn as wide as the measured text "123", the value set
    // here.
    naming.finalWidth = 123;
    const TextMeasure single = Measure({QStringLiteral("123")});
    const TextMeasure lines = Measure({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    ASSERT_TRUE(single.measured);
    // Three lines are each raised to at least 10 high, so that minimum is applied here as in the
    // box rule; the single line gets no minimum.
    const int64_t lineHeight = std::max<int64_t>(lines.lineHeight, 10);
    struct Case
    {
        const char* text;
        int leading;
        int64_t width;
        int64_t height;
    };
    const Case cases[] = {
        {"%WIDTH%", 0, single.widths[0] + 10, single.lineHeight + 10},
        {"A%eol%B%EOL%C", 4,
            std::max<int64_t>(*std::max_element(lines.widths.begin(), lines.widths.end()), 10) + 10,
            3 * lineHeight + 2 * 4 + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Settings settings = TextSettings(QString::fromLatin1(c.text));
        settings.watermark.textPadding = 5;
        settings.watermark.fontLeading = c.leading;
        const Bitmap result = WatermarkStep(MakeSolid(300, 200, kBlack), 300, 200, settings, naming);
        ASSERT_TRUE(result);
        // The padding is back colour all round: the first row and column show the box.
        EXPECT_EQ(RunLength(result.get(), 0, 1, kRed, false), c.width);
        EXPECT_EQ(RunLength(result.get(), 1, 0, kRed, true), c.height);
    }
}

// Without antialiasing every pixel is black, red or white, and the red and white together fill the
// measured box, as there is no padding. With antialiasing blended edge pixels make both sums fall
// short, so the test expects each equality to fail there.
TEST_F(TextWatermark, WithoutAntialiasingEveryPixelIsTextOrBack)
{
    for (const bool antialias : {false, true}) {
        SCOPED_TRACE(antialias ? "antialiased" : "not antialiased");
        Settings settings = TextSettings(QStringLiteral("Wow"));
        settings.watermark.textAntialiasing = antialias;
        const TextMeasure measure = Measure({QStringLiteral("Wow")}, antialias);
        const Bitmap result = WatermarkStep(MakeSolid(200, 100, kBlack), 200, 100, settings, {});
        ASSERT_TRUE(result);
        // TextSettings leaves padding at its reset value and the expectation takes the box as the
        // measured line only.
        const int boxPixels = static_cast<int>(measure.widths[0] * measure.lineHeight);
        const int text = CountPixels(result.get(), kWhite);
        const int back = CountPixels(result.get(), kRed);
        EXPECT_GT(text, 0);
        EXPECT_EQ(CountPixels(result.get(), kBlack) + back + text == 200 * 100, !antialias);
        EXPECT_EQ(back + text == boxPixels, !antialias);
    }
}

TEST_F(TextWatermark, TextAndBackOpacities)
{
    // The marker alone makes two empty lines, so the box is back colour only and (1, 1) lies
    // inside its 2-pixel padding.
    Settings settings = TextSettings(QStringLiteral("%eol%"));
    settings.watermark.textPadding = 2;
    settings.watermark.backOpacity = 128;
    const Bitmap half = WatermarkStep(MakeSolid(100, 100, kBlack), 100, 100, settings, {});
    ASSERT_TRUE(half);
    // Opaque red at 128 over black gives red 128.
    ExpectPixel(half.get(), 1, 1, Rgba{128, 0, 0, 255}, 1);

    settings.watermark.backOpacity = 1;
    const Bitmap faint = WatermarkStep(MakeSolid(100, 100, kBlack), 100, 100, settings, {});
    ASSERT_TRUE(faint);
    // Opacity 1 gives red 1, so the smallest opacity still shows and is not rounded away.
    ExpectPixel(faint.get(), 1, 1, Rgba{1, 0, 0, 255}, 1);

    // White text at half strength over black: mid grey, and no white left.
    settings = TextSettings(QStringLiteral("Wow"));
    settings.watermark.textOpacity = 128;
    // Text at opacity 128 blends white over red box pixels and black alike; no pure white may
    // remain.
    const Bitmap text = WatermarkStep(MakeSolid(100, 100, kBlack), 100, 100, settings, {});
    ASSERT_TRUE(text);
    EXPECT_EQ(CountPixels(text.get(), kWhite), 0);
    EXPECT_GT(CountPixels(text.get(), Rgba{128, 128, 128, 255}, 1), 0);
}

TEST_F(TextWatermark, WorkersDrawAtTheSameTime)
{
    // The workers are the first to draw with the font just loaded; the drawing on this
    // thread comes after them.
    const Settings settings = TextSettings(QStringLiteral("Parallel%eol%lines"));
    // The results are sized before any thread starts, so the references the threads hold stay
    // valid; the settings are only read, by all threads at once.
    std::vector<Bitmap> results(4);
    std::vector<std::thread> workers;
    for (Bitmap& result : results)
        workers.emplace_back([&settings, &result] {
            result = WatermarkStep(MakeSolid(120, 60, kBlack), 120, 60, settings, {});
        });
    for (std::thread& worker : workers)
        worker.join();
    // Drawn after the workers have joined, as a reference; each worker's red and white counts must
    // equal it.
    const Bitmap expected = WatermarkStep(MakeSolid(120, 60, kBlack), 120, 60, settings, {});
    ASSERT_TRUE(expected);
    EXPECT_GT(CountPixels(expected.get(), kWhite), 0);
    for (const Bitmap& result : results) {
        ASSERT_TRUE(result);
        EXPECT_EQ(CountPixels(result.get(), kRed), CountPixels(expected.get(), kRed));
        EXPECT_EQ(CountPixels(result.get(), kWhite), CountPixels(expected.get(), kWhite));
    }
}

TEST_F(TextWatermark, BadSettingsGiveTheDocumentedResultOrNoWatermark)
{
    // 5000 lines of text: enough to push the box past a drawable surface when leading is huge or
    // the text is turned by 45 degrees.
    QString manyLines;
    for (int i = 0; i < 5000; ++i)
        manyLines += QStringLiteral("line%eol%");
    // Drawn means some pixel left black; NotDrawn means an untouched 24-bit picture; FileFails
    // means a null bitmap.
    enum Outcome
    {
        Drawn,
        NotDrawn,
        FileFails
    };
    struct Case
    {
        const char* name;
        void (*change)(Settings&);
        Outcome oneLine;
        Outcome manyLines;
    };
    // clang-format off
    const Case cases[] = {
        // name                       change                                                      one line   5000 lines
        { "as set up",                [](Settings&) {},                                           Drawn,     Drawn },
        { "100000 points",            [](Settings& s) { s.watermark.fontSize = 100000; },         NotDrawn,  NotDrawn },
        { "negative offsets",         [](Settings& s) { s.watermark.textXOffset = -10; },         NotDrawn,  NotDrawn },
        { "angle -90",                [](Settings& s) { s.watermark.textRotation = -90; },        Drawn,     Drawn },
        { "angle 720",                [](Settings& s) { s.watermark.textRotation = 720; },        Drawn,     Drawn },
        { "angle 90",                 [](Settings& s) { s.watermark.textRotation = 90; },         Drawn,     Drawn },
        { "angle 45",                 [](Settings& s) { s.watermark.textRotation = 45; },         Drawn,     NotDrawn },
        { "huge padding",             [](Settings& s) { s.watermark.textPadding = INT_MAX; },     NotDrawn,  NotDrawn },
        { "hugely negative padding",  [](Settings& s) { s.watermark.textPadding = INT_MIN; },     NotDrawn,  NotDrawn },
        { "huge leading",             [](Settings& s) { s.watermark.fontLeading = INT_MAX; },     Drawn,     NotDrawn },
        { "hugely negative leading",  [](Settings& s) { s.watermark.fontLeading = INT_MIN; },     Drawn,     NotDrawn },
        { "no room across",           [](Settings& s) { s.watermark.textXOffset = 64; },          FileFails, FileFails },
        { "no room downwards",        [](Settings& s) { s.watermark.textYOffset = INT_MAX; },     FileFails, FileFails },
        { "frame wider than picture", [](Settings& s) { s.frame.doFrame = 1;
                                                        // Borders of 40 on each side of a 64-wide picture
                                                        // leave no inside area when the watermark is
                                                        // measured against the frame.
                                                        s.frame.solidLeft = 40;
                                                        s.frame.solidRight = 40;
                                                        s.watermark.textBoundary = 1; },          FileFails, FileFails },
        { "hugely negative frame",    [](Settings& s) { s.frame.doFrame = 1;
                                                        // Hugely negative borders make an area the step
                                                        // gives up on, without failing the file.
                                                        s.frame.solidLeft = INT_MIN;
                                                        s.frame.solidRight = INT_MIN;
                                                        s.watermark.textBoundary = 1; },          NotDrawn,  NotDrawn },
        { "unknown watermark kind",   [](Settings& s) { s.watermark.doWatermark = 3; },           NotDrawn,  NotDrawn },
    };
    // clang-format on
    for (const bool longText : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (longText ? ", 5000 lines" : ", one line"));
            Settings settings = TextSettings(longText ? manyLines : QStringLiteral("Pixelwright"));
            c.change(settings);
            // The font is loaded from each case's settings, so a changed size reaches the drawing.
            ASSERT_TRUE(LoadWatermarkFont(settings.watermark));
            const Bitmap result = WatermarkStep(MakeSolid(64, 64, kBlack, 32), 64, 64, settings, {});
            const Outcome outcome = longText ? c.manyLines : c.oneLine;
            // Offsets or frames that leave no room fail the whole file, unlike FitWatermark, which
            // only returns no overlay.
            if (outcome == FileFails) {
                EXPECT_FALSE(result);
                continue;
            }
            ASSERT_TRUE(result);
            EXPECT_EQ(FreeImage_GetBPP(result.get()), 24u);
            EXPECT_EQ(FreeImage_GetWidth(result.get()), 64u);
            // A drawn watermark is any pixel that is no longer black; a watermark not drawn leaves
            // all 4096 black.
            EXPECT_EQ(CountPixels(result.get(), kBlack) < 64 * 64, outcome == Drawn);
        }
    }
}

TEST(WatermarkStep, OffLeavesThePictureAsItIs)
{
    Bitmap image = MakeSolid(8, 8, kRed, 32);
    FIBITMAP* const original = image.get();
    // With the watermark off the very same bitmap comes back, still 32-bit, so no conversion
    // happens.
    const Bitmap result = WatermarkStep(std::move(image), 8, 8, DefaultSettings(), {});
    EXPECT_EQ(result.get(), original);
    EXPECT_EQ(FreeImage_GetBPP(result.get()), 32u);
}

TEST(WatermarkStep, TextWithoutALoadedFontDrawsNothing)
{
    // Released first so that no font from an earlier test is left loaded.
    ReleaseWatermarkFont();
    const Bitmap result
        = WatermarkStep(MakeSolid(50, 50, kBlack, 32), 50, 50, TextSettings(QStringLiteral("x")), {});
    ASSERT_TRUE(result);
    EXPECT_EQ(FreeImage_GetBPP(result.get()), 24u);
    // A text watermark without a font still returns the picture in 24 bits, with all of it left
    // black.
    EXPECT_EQ(CountPixels(result.get(), kBlack), 50 * 50);
}

} // namespace
