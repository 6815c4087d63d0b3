#include "engine/tone_mapping.h"

#include "engine/gradient_domain.h"

#include "core/settings.h"
#include "engine/colour_steps.h"
#include "engine/image_loading.h"
#include "tests/support/test_images.h"

#include <QFileInfo>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The project's operators against FreeImage's functions, which stay the reference: every
// channel of every pixel within one level (Gradient Domain: the same bytes), with one
// thread and with several.

namespace {

using PixelFn = std::function<FIRGB16(int x, int y)>;

Bitmap Rgb16(int width, int height, const PixelFn& pixel)
{
    Bitmap image(FreeImage_AllocateT(FIT_RGB16, width, height));
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<FIRGB16*>(FreeImage_GetScanLine(image.get(), y));
        for (int x = 0; x < width; ++x)
            line[x] = pixel(x, y);
    }
    return image;
}

WORD Level(double v)
{
    return WORD(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5);
}

// What the library's operators give for a picture: every one a picture, or none from the
// Gradient Domain operator (whose pyramid needs 32 pixels on the shorter side, and whose
// logarithm needs more than one luminance); one of a single luminance is black under the
// library's DR Reduction. The project's operators give a picture for every one.
enum class Library
{
    Maps,
    NoGradientDomain,
    FlatNoGradientDomain,
};

struct Fixture
{
    std::string name;
    std::function<Bitmap()> make;
    Library library = Library::Maps;
};

// Small high-dynamic-range pictures that reach the corners of the formulas.
std::vector<Fixture> Fixtures()
{
    using enum Library;
    return {
        {"grey ramp", [] { return Rgb16(256, 3, [](int x, int) { const WORD v = WORD(x * 257); return FIRGB16{v, v, v}; }); }, NoGradientDomain},
        {"grey ramp 256 x 40", [] { return Rgb16(256, 40, [](int x, int y) { const WORD v = WORD(x * 257 / (1 + y % 3)); return FIRGB16{v, v, v}; }); }},
        {"colour ramps", [] { return Rgb16(300, 40, [](int x, int y) {
             return FIRGB16{Level(x / 299.0), Level(y / 39.0), Level(std::pow((299 - x) / 299.0, 4))}; }); }},
        {"deep ramp", [] { return Rgb16(500, 2, [](int x, int) {
             // Fourteen stops, as a raw holds them.
             const WORD v = Level(std::pow(2.0, -14.0 * (499 - x) / 499.0)); return FIRGB16{v, WORD(v / 2), WORD(v / 3)}; }); }, NoGradientDomain},
        {"deep ramp, odd sizes", [] { return Rgb16(333, 97, [](int x, int y) {
             const WORD v = Level(std::pow(2.0, -14.0 * (332 - x) / 332.0) * (0.5 + y / 194.0)); return FIRGB16{v, WORD(v / 2), WORD(v / 3)}; }); }},
        {"bright point", [] { return Rgb16(64, 48, [](int x, int y) {
             return x == 20 && y == 30 ? FIRGB16{65535, 65535, 65535} : FIRGB16{300, 400, 200}; }); }},
        {"bright point, tall", [] { return Rgb16(33, 1025, [](int x, int y) {
             return x == 3 && y == 700 ? FIRGB16{65535, 60000, 65535} : FIRGB16{WORD(300 + x), WORD(400 + y), 200}; }); }},
        {"saturated colours", [] { return Rgb16(6, 6, [](int x, int y) {
             const WORD v = WORD(1000 + 12000 * y);
             const FIRGB16 colours[] = {{v, 0, 0}, {0, v, 0}, {0, 0, v}, {v, v, 0}, {0, 0, 0}, {v, 0, v}};
             return colours[x]; }); }, NoGradientDomain},
        {"saturated colours 36 x 36", [] { return Rgb16(36, 36, [](int x, int y) {
             const WORD v = WORD(1000 + 1800 * y);
             const FIRGB16 colours[] = {{v, 0, 0}, {0, v, 0}, {0, 0, v}, {v, v, 0}, {0, 0, 0}, {v, 0, v}};
             return colours[x / 6]; }); }},
        {"flat grey", [] { return Rgb16(40, 30, [](int, int) { return FIRGB16{20000, 20000, 20000}; }); }, FlatNoGradientDomain},
        {"flat colour", [] { return Rgb16(40, 30, [](int, int) { return FIRGB16{30000, 12000, 5000}; }); }, FlatNoGradientDomain},
        {"flat grey 64 x 64", [] { return Rgb16(64, 64, [](int, int) { return FIRGB16{20000, 20000, 20000}; }); }, FlatNoGradientDomain},
        {"black", [] { return Rgb16(9, 7, [](int, int) { return FIRGB16{0, 0, 0}; }); }, FlatNoGradientDomain},
        {"one pixel", [] { return Rgb16(1, 1, [](int, int) { return FIRGB16{40000, 20000, 10000}; }); }, FlatNoGradientDomain},
        {"31 x 31", [] { return Rgb16(31, 31, [](int x, int y) { return FIRGB16{WORD(x * 2000), WORD(y * 2000), 700}; }); }, NoGradientDomain},
        {"32 x 32", [] { return Rgb16(32, 32, [](int x, int y) { return FIRGB16{WORD(x * 2000), WORD(y * 2000), 700}; }); }},
        {"one row of 10000", [] { return Rgb16(10000, 1, [](int x, int) { return FIRGB16{WORD(x * 6), WORD(60000 - x * 5), WORD(x % 977 * 60)}; }); }, NoGradientDomain},
        {"one column of 10000", [] { return Rgb16(1, 10000, [](int, int y) { return FIRGB16{WORD(y * 6), 3000, WORD(y % 333 * 190)}; }); }, NoGradientDomain},
        {"24-bit picture", [] {
             Bitmap image(FreeImage_Allocate(70, 50, 24));
             FillPattern(image.get());
             return image; }},
    };
}

// The largest difference of one channel between two 24-bit pictures of one size; -1 when
// either is missing or they differ in size or depth.
int LargestDifference(FIBITMAP* a, FIBITMAP* b, std::string& where)
{
    if (!a || !b || PictureOf(a) != PictureOf(b) || FreeImage_GetBPP(a) != 24)
        return -1;
    int largest = 0;
    for (unsigned y = 0; y < FreeImage_GetHeight(a); ++y) {
        const BYTE* pa = FreeImage_GetScanLine(a, int(y));
        const BYTE* pb = FreeImage_GetScanLine(b, int(y));
        for (unsigned i = 0; i < 3 * FreeImage_GetWidth(a); ++i) {
            const int d = std::abs(int(pa[i]) - int(pb[i]));
            if (d > largest) {
                largest = d;
                where = "x " + std::to_string(i / 3) + " y " + std::to_string(y) + " channel " + std::to_string(i % 3)
                    + ": " + std::to_string(pa[i]) + " against " + std::to_string(pb[i]);
            }
        }
    }
    return largest;
}

bool AllBlack(FIBITMAP* image)
{
    for (unsigned y = 0; y < FreeImage_GetHeight(image); ++y) {
        const BYTE* p = FreeImage_GetScanLine(image, int(y));
        for (unsigned i = 0; i < FreeImage_GetLine(image); ++i)
            if (p[i] != 0)
                return false;
    }
    return true;
}

struct Operator
{
    const char* name;
    Bitmap (*own)(FIBITMAP* src, int threads);
    FIBITMAP* (*library)(FIBITMAP* src);
};

const Operator kOperators[] = {
    {"Adaptive Logarithmic", [](FIBITMAP* s, int t) { return AdaptiveLogarithmicMap(s, 2.2, t); },
        [](FIBITMAP* s) { return FreeImage_TmoDrago03(s, 2.2, 0.0); }},
    {"DR Reduction", [](FIBITMAP* s, int t) { return DynamicRangeReduction(s, t); },
        [](FIBITMAP* s) { return FreeImage_TmoReinhard05(s, 0.0, 0.0); }},
    {"Gradient Domain", [](FIBITMAP* s, int t) { return GradientDomainMap(s, 0.5, 0.85, t); },
        [](FIBITMAP* s) { return FreeImage_TmoFattal02(s, 0.5, 0.85); }},
};

// The library's Gradient Domain on the pictures it refuses: in an ordinary build it gives no
// picture at once, in a few megabytes, but it leaks its work pictures, and under the thread
// sanitizer's allocator the same calls grew to 24 GB until the system killed the test. The
// sanitizer builds therefore do not ask the library about those pictures.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kAskLibraryAboutRefusals = false;
#else
constexpr bool kAskLibraryAboutRefusals = true;
#endif

// Compares one picture under every operator with 1 and 3 threads; where the library gives
// no picture (or a black one for a flat field under DR Reduction), the project's operator
// still gives one.
void ExpectLikeTheLibrary(FIBITMAP* src, const std::string& name, Library library)
{
    for (const Operator& op : kOperators) {
        SCOPED_TRACE(std::string(op.name) + " on " + name);
        const std::string opName = op.name;
        const bool gradientDomain = opName == "Gradient Domain";
        const bool refused = gradientDomain && library != Library::Maps;
        const Bitmap reference(refused && !kAskLibraryAboutRefusals ? nullptr : op.library(src));
        const Bitmap single = op.own(src, 1);
        const Bitmap threaded = op.own(src, 3);
        ASSERT_TRUE(single && threaded);
        EXPECT_EQ(PictureOf(single.get()), (Picture{FreeImage_GetWidth(src), FreeImage_GetHeight(src), 24}));
        EXPECT_TRUE(SamePixels(single.get(), threaded.get())) << "the number of threads changes the picture";
        if (refused) {
            EXPECT_FALSE(reference) << "the library now maps this picture";
            continue;
        }
        ASSERT_TRUE(reference);
        const bool flat = library == Library::FlatNoGradientDomain;
        if (flat && opName == "DR Reduction" && AllBlack(reference.get()))
            continue;
        std::string where;
        // Gradient Domain computes in the library's order with the same C library functions:
        // its picture is the library's to the byte.
        EXPECT_LE(LargestDifference(single.get(), reference.get(), where), gradientDomain ? 0 : 1) << where;
    }
}
} // namespace

TEST(ToneMapping, EveryChannelWithinOneLevelOfTheLibraryOnSyntheticPictures)
{
    for (const Fixture& fixture : Fixtures()) {
        const Bitmap src = fixture.make();
        ASSERT_TRUE(src) << fixture.name;
        ExpectLikeTheLibrary(src.get(), fixture.name, fixture.library);
    }
}

TEST(ToneMapping, EveryChannelWithinOneLevelOfTheLibraryOnTheSampleRaw)
{
    const QString raw = QStringLiteral("/usr/share/doc/rawtran/IMG_5952.CR2");
    if (!QFileInfo(raw).isFile())
        GTEST_SKIP() << "the sample raw of rawtran-doc is not installed";
    InputSettings input;
    input.rawLoadAs = 4; // 48 bits at half size: the same pixels in a quarter of the time
    const Bitmap src = LoadInputImage(raw, input);
    ASSERT_TRUE(src);
    ASSERT_EQ(FreeImage_GetImageType(src.get()), FIT_RGB16);
    ExpectLikeTheLibrary(src.get(), "the sample raw", Library::Maps);
}

TEST(ToneMapping, PictureOfOneLuminanceKeepsItsColoursUnderDrReduction)
{
    // The library's operator finds no key in a picture of one luminance and makes it black;
    // here it is mapped with the lowest contrast: mid grey (0.3 linear) becomes 0.3 / (0.3 +
    // 0.3^0.3), level 77, and colour stays colour.
    const Bitmap grey = Rgb16(5, 4, [](int, int) { return FIRGB16{20000, 20000, 20000}; });
    const Bitmap colour = Rgb16(1, 1, [](int, int) { return FIRGB16{40000, 20000, 10000}; });
    const Bitmap mappedGrey = DynamicRangeReduction(grey.get(), 2);
    const Bitmap mappedColour = DynamicRangeReduction(colour.get(), 2);
    ASSERT_TRUE(mappedGrey && mappedColour);
    const Rgba g = PixelAt(mappedGrey.get(), 2, 2);
    EXPECT_EQ(g, (Rgba{77, 77, 77, 255}));
    // Three different channels are stretched to the full range: red brightest, blue darkest.
    EXPECT_EQ(PixelAt(mappedColour.get(), 0, 0), (Rgba{255, PixelAt(mappedColour.get(), 0, 0).green, 0, 255}));
}

TEST(ToneMapping, StepUsesTheOperatorsOnTheFortyEightBitLoadsAndKeepsMetadata)
{
    // A 48-bit picture with a comment: each operator gives 24 bits within a level of the
    // library's, with the comment kept; other loads leave the picture alone.
    Bitmap src = Rgb16(120, 80, [](int x, int y) { return FIRGB16{WORD(x * 500), WORD(y * 800), 9000}; });
    FITAG* tag = FreeImage_CreateTag();
    FreeImage_SetTagKey(tag, "Comment");
    FreeImage_SetTagType(tag, FIDT_ASCII);
    FreeImage_SetTagLength(tag, 4);
    FreeImage_SetTagCount(tag, 4);
    FreeImage_SetTagValue(tag, "raw");
    FreeImage_SetMetadata(FIMD_COMMENTS, src.get(), "Comment", tag);
    FreeImage_DeleteTag(tag);

    for (int toneMapping : {2, 3, 4}) {
        SCOPED_TRACE(toneMapping);
        InputSettings input;
        input.rawLoadAs = 5;
        input.rawToneMapping = toneMapping;
        const Bitmap mapped = ToneMapStep(Bitmap(FreeImage_Clone(src.get())), input);
        ASSERT_TRUE(mapped);
        EXPECT_EQ(FreeImage_GetBPP(mapped.get()), 24u);
        EXPECT_EQ(FreeImage_GetMetadataCount(FIMD_COMMENTS, mapped.get()), 1u);
        const Bitmap reference(kOperators[toneMapping - 2].library(src.get()));
        std::string where;
        EXPECT_LE(LargestDifference(mapped.get(), reference.get(), where), 1) << where;

        input.rawLoadAs = 3;
        const Bitmap untouched = ToneMapStep(Bitmap(FreeImage_Clone(src.get())), input);
        EXPECT_TRUE(SamePixels(untouched.get(), src.get()));
    }
    // A picture too small for the library's Gradient Domain operator still maps.
    InputSettings small;
    small.rawLoadAs = 5;
    small.rawToneMapping = 4;
    const Bitmap tiny = Rgb16(16, 12, [](int x, int y) { return FIRGB16{WORD(x * 4000), WORD(y * 5000), 9000}; });
    EXPECT_EQ(PictureOf(ToneMapStep(Bitmap(FreeImage_Clone(tiny.get())), small).get()), (Picture{16, 12, 24}));
    // A picture the operators do not take (a palette) goes to the library's function.
    Bitmap palette(FreeImage_Allocate(8, 8, 8));
    InputSettings input;
    input.rawLoadAs = 5;
    input.rawToneMapping = 2;
    EXPECT_EQ(PictureOf(ToneMapStep(std::move(palette), input).get()), (Picture{8, 8, 24}));
}

TEST(ToneMapping, GradientDomainMapsPicturesOfOneLuminanceAtFullBrightness)
{
    // A flat field has no gradient: the new luminance is everywhere the brightest, so grey
    // becomes white, a colour keeps its hue with its strongest channel at full, and black
    // stays black (the library gives no picture for any of these).
    struct Case
    {
        const char* name;
        int width, height;
        FIRGB16 colour;
        Rgba expected; // -1: only the order of the channels is checked
    };
    const Case cases[] = {
        {"grey", 40, 30, {20000, 20000, 20000}, {255, 255, 255, 255}},
        {"grey, larger than the pyramid's smallest level", 64, 64, {20000, 20000, 20000}, {255, 255, 255, 255}},
        {"black", 9, 7, {0, 0, 0}, {0, 0, 0, 255}},
        {"one grey pixel", 1, 1, {40000, 40000, 40000}, {255, 255, 255, 255}},
        {"colour", 40, 30, {30000, 12000, 5000}, {255, -1, -1, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap src = Rgb16(c.width, c.height, [&](int, int) { return c.colour; });
        const Bitmap mapped = GradientDomainMap(src.get(), 0.5, 0.85, 2);
        ASSERT_TRUE(mapped);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{c.width - 1, c.height - 1}, std::pair{c.width / 2, c.height / 2}}) {
            const Rgba pixel = PixelAt(mapped.get(), x, y);
            if (c.expected.green >= 0) {
                EXPECT_EQ(pixel, c.expected);
                continue;
            }
            EXPECT_EQ(pixel.red, 255);
            EXPECT_GT(pixel.green, pixel.blue);
            EXPECT_GT(pixel.blue, 0);
        }
    }
}

TEST(ToneMapping, GradientDomainKeepsTheOrderOfThinRamps)
{
    // Pictures under 32 pixels on a side, which the library refuses, are integrated on
    // themselves: a ramp stays a ramp, compressed (every pixel at least as bright as the one
    // before it, the last white), whichever way it runs.
    struct Case
    {
        const char* name;
        int width, height;
        bool alongRows;
    };
    const Case cases[] = {
        {"one row of 10000", 10000, 1, true},
        {"256 x 3", 256, 3, true},
        {"31 x 200", 31, 200, false},
        {"one column of 500", 1, 500, false},
        {"31 x 31", 31, 31, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int length = c.alongRows ? c.width : c.height;
        const Bitmap src = Rgb16(c.width, c.height, [&](int x, int y) {
            // Twelve stops from one end to the other.
            const WORD v = Level(std::pow(2.0, -12.0 * (length - 1 - (c.alongRows ? x : y)) / (length - 1)));
            return FIRGB16{v, v, v};
        });
        const Bitmap mapped = GradientDomainMap(src.get(), 0.5, 0.85, 2);
        ASSERT_TRUE(mapped);
        const int across = c.alongRows ? c.height : c.width;
        for (int k = 0; k < across; ++k) {
            int previous = -1;
            for (int i = 0; i < length; ++i) {
                // Scan line i is row height - 1 - i counted from the top.
                const Rgba pixel = c.alongRows ? PixelAt(mapped.get(), i, k) : PixelAt(mapped.get(), k, c.height - 1 - i);
                ASSERT_GE(pixel.green, previous) << "at " << i << " of line " << k;
                previous = pixel.green;
            }
            EXPECT_EQ(previous, 255);
        }
        // The darkest end is dark, the middle of twelve stops well above it.
        const Rgba first = c.alongRows ? PixelAt(mapped.get(), 0, 0) : PixelAt(mapped.get(), 0, c.height - 1);
        const Rgba middle = c.alongRows ? PixelAt(mapped.get(), length / 2, 0) : PixelAt(mapped.get(), 0, c.height - 1 - length / 2);
        EXPECT_LT(first.green, 40);
        EXPECT_GT(middle.green, first.green + 60);
    }
}

TEST(ToneMapping, GradientDomainSolvesAPictureLongerThan16384OnAGridOfItsOwnSize)
{
    // The library would solve this one on a square of 32,769 x 32,769 points (4 GiB a
    // plane, four planes); here it takes a grid of 32,769 x 65 points. Its border of 0, so
    // near the picture's long sides, keeps the local contrast: the step from dark to bright
    // stays a step.
    const Bitmap src = Rgb16(16400, 40, [](int x, int) {
        const WORD v = x < 8200 ? 2000 : 50000;
        return FIRGB16{v, v, v};
    });
    const Bitmap single = GradientDomainMap(src.get(), 0.5, 0.85, 1);
    const Bitmap threaded = GradientDomainMap(src.get(), 0.5, 0.85, 3);
    ASSERT_TRUE(single && threaded);
    EXPECT_EQ(PictureOf(single.get()), (Picture{16400, 40, 24}));
    EXPECT_TRUE(SamePixels(single.get(), threaded.get()));
    EXPECT_LT(PixelAt(single.get(), 8195, 20).green + 20, PixelAt(single.get(), 8205, 20).green);
}
