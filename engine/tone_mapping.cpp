#include "engine/tone_mapping.h"

#include "engine/parallel_blocks.h"
#include "engine/tone_mapping_spans.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace {

using namespace tonemap;

// A 3 x 3 matrix applied to a column (a, b, c).
struct Matrix3
{
    double m[3][3];
};

// The sRGB primaries and the D65 white point, in CIE xy.
constexpr double kPrimaryX[3] = {0.640F, 0.300F, 0.150F};
constexpr double kPrimaryY[3] = {0.330F, 0.600F, 0.060F};
constexpr double kWhiteX = 0.3127F;
constexpr double kWhiteY = 0.3290F;

constexpr double Determinant(const Matrix3& a)
{
    return a.m[0][0] * (a.m[1][1] * a.m[2][2] - a.m[1][2] * a.m[2][1])
        - a.m[0][1] * (a.m[1][0] * a.m[2][2] - a.m[1][2] * a.m[2][0])
        + a.m[0][2] * (a.m[1][0] * a.m[2][1] - a.m[1][1] * a.m[2][0]);
}

constexpr Matrix3 Inverse(const Matrix3& a)
{
    const double d = Determinant(a);
    Matrix3 r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The cofactor of a[j][i] over the determinant.
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            r.m[i][j] = (a.m[r0][c0] * a.m[r1][c1] - a.m[r0][c1] * a.m[r1][c0]) / d;
        }
    }
    return r;
}

// Linear RGB to CIE XYZ: the columns are the primaries' XYZ, scaled so that RGB (1, 1, 1)
// is the white point with Y = 1.
constexpr Matrix3 RgbToXyz()
{
    Matrix3 primaries{};
    for (int c = 0; c < 3; ++c) {
        primaries.m[0][c] = kPrimaryX[c] / kPrimaryY[c];
        primaries.m[1][c] = 1.0;
        primaries.m[2][c] = (1.0 - kPrimaryX[c] - kPrimaryY[c]) / kPrimaryY[c];
    }
    const Matrix3 inverse = Inverse(primaries);
    const double white[3] = {kWhiteX / kWhiteY, 1.0, (1.0 - kWhiteX - kWhiteY) / kWhiteY};
    Matrix3 result{};
    for (int c = 0; c < 3; ++c) {
        const double scale = inverse.m[c][0] * white[0] + inverse.m[c][1] * white[1] + inverse.m[c][2] * white[2];
        for (int r = 0; r < 3; ++r)
            result.m[r][c] = primaries.m[r][c] * scale;
    }
    return result;
}

constexpr Matrix3 kRgbToXyzD = RgbToXyz();
constexpr Matrix3 kXyzToRgbD = Inverse(kRgbToXyzD);

struct MatrixF
{
    float m[3][3];
};

constexpr MatrixF ToFloat(const Matrix3& a)
{
    MatrixF r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = float(a.m[i][j]);
    return r;
}

constexpr MatrixF kRgbToXyz = ToFloat(kRgbToXyzD);
constexpr MatrixF kXyzToRgb = ToFloat(kXyzToRgbD);

// The luminance weights of BT.709 (the middle row of the matrix above, as the library writes it).
constexpr float kLumaRed = 0.2126F, kLumaGreen = 0.7152F, kLumaBlue = 0.0722F;
// Added to the luminance before its logarithm (the contrast constant of Tumblin and Rushmeier).
constexpr float kLogOffset = 2.3e-5F;
constexpr float kEpsilon = 1e-06F;

// ---- Adaptive logarithmic mapping ----

// The BT.709-shaped gamma curve of the library's Drago operator: linear near black, a power
// above; none for gamma 1.
struct GammaCurve
{
    explicit GammaCurve(double gamma)
        : identity(gamma == 1.0)
    {
        const float value = float(gamma);
        power = float((0.45 / value) * 2);
        if (value >= 2.1F) {
            start = float(0.018 / ((value - 2) * 7.5));
            slope = float(4.5 * ((value - 2) * 7.5));
        } else if (value <= 1.9F) {
            start = float(0.018 * ((2 - value) * 7.5));
            slope = float(4.5 / ((2 - value) * 7.5));
        }
    }

    // Applies the curve to n values in place.
    void apply(int n, float* v) const
    {
        if (identity)
            return;
        Span raised;
        PowSpan(n, v, power, raised.data());
        for (int i = 0; i < n; ++i)
            v[i] = v[i] <= start ? v[i] * slope : 1.099F * raised[size_t(i)] - 0.099F;
    }

    bool identity;
    float power = 1.0F;
    float start = 0.018F;
    float slope = 4.5F;
};

// log(x + 1) as the library's operator has it: Padé approximations below 2.
void PadeLogSpan(int n, const float* x, float* out)
{
    Span plusOne;
    for (int i = 0; i < n; ++i)
        plusOne[size_t(i)] = x[i] + 1.0F;
    LogSpan(n, plusOne.data(), out);
    for (int i = 0; i < n; ++i) {
        const float v = x[i];
        const float below1 = v * (6.0F + v) / (6.0F + 4.0F * v);
        const float below2 = v * (6.0F + 0.7662F * v) / (5.9897F + 3.7658F * v);
        out[i] = v < 1.0F ? below1 : (v < 2.0F ? below2 : out[i]);
    }
}

// The luminance Y and the chromaticity x, y of linear RGB (all 0 where X + Y + Z is not positive).
void ToYxy(int n, const float* r, const float* g, const float* b, float* lum, float* cx, float* cy)
{
    const MatrixF& m = kRgbToXyz;
    for (int i = 0; i < n; ++i) {
        const float x = m.m[0][0] * r[i] + m.m[0][1] * g[i] + m.m[0][2] * b[i];
        const float y = m.m[1][0] * r[i] + m.m[1][1] * g[i] + m.m[1][2] * b[i];
        const float z = m.m[2][0] * r[i] + m.m[2][1] * g[i] + m.m[2][2] * b[i];
        const float w = x + y + z;
        const bool positive = w > 0.0F;
        const float safe = positive ? w : 1.0F;
        lum[i] = positive ? y : 0.0F;
        cx[i] = positive ? x / safe : 0.0F;
        cy[i] = positive ? y / safe : 0.0F;
    }
}

// The luminance Y of linear RGB, 0 where X + Y + Z is not positive.
void LuminanceOfXyz(int n, const float* r, const float* g, const float* b, float* lum)
{
    const MatrixF& m = kRgbToXyz;
    for (int i = 0; i < n; ++i) {
        const float x = m.m[0][0] * r[i] + m.m[0][1] * g[i] + m.m[0][2] * b[i];
        const float y = m.m[1][0] * r[i] + m.m[1][1] * g[i] + m.m[1][2] * b[i];
        const float z = m.m[2][0] * r[i] + m.m[2][1] * g[i] + m.m[2][2] * b[i];
        lum[i] = x + y + z > 0.0F ? y : 0.0F;
    }
}

// Linear RGB of luminance Y and chromaticity x, y (X = Z = epsilon where a value is too small).
void FromYxy(int n, const float* lum, const float* cx, const float* cy, float* r, float* g, float* b)
{
    const MatrixF& m = kXyzToRgb;
    for (int i = 0; i < n; ++i) {
        const float y = lum[i];
        const bool valid = y > kEpsilon && cx[i] > kEpsilon && cy[i] > kEpsilon;
        const float sx = valid ? cx[i] : 1.0F, sy = valid ? cy[i] : 1.0F;
        const float xv = (sx * y) / sy;
        const float x = valid ? xv : kEpsilon;
        const float z = valid ? (xv / sx) - xv - y : kEpsilon;
        r[i] = m.m[0][0] * x + m.m[0][1] * y + m.m[0][2] * z;
        g[i] = m.m[1][0] * x + m.m[1][1] * y + m.m[1][2] * z;
        b[i] = m.m[2][0] * x + m.m[2][1] * y + m.m[2][2] * z;
    }
}

// The largest and the smallest luminance and the sum of the logarithms of kLogOffset plus
// each luminance.
struct LuminanceSums
{
    float max = -1e20F;
    float min = 1e20F;
    double logSum = 0.0;
};

// One pass over the picture for the sums of each pixel's luminance as `measure` (n, r, g, b,
// lum) gives it, summed per block and then in block order, so that the result does not
// depend on the number of threads.
template <typename Measure>
LuminanceSums SumLuminance(const SourcePixels& pixels, const Blocks& blocks, int threads, Measure measure)
{
    std::vector<LuminanceSums> sums(size_t(blocks.count));
    RunBlocks(blocks.count, threads, [&](int block) {
        Span r, g, b, lum;
        LuminanceSums s;
        blocks.forEachSpan(block, [&](int y, int x0, int n) {
            pixels.read(y, x0, n, r.data(), g.data(), b.data());
            measure(n, r.data(), g.data(), b.data(), lum.data());
            for (int i = 0; i < n; ++i) {
                const float v = lum[size_t(i)];
                s.max = std::max(s.max, v);
                s.min = std::min(s.min, v);
                r[size_t(i)] = kLogOffset + v;
            }
            LogSpan(n, r.data(), g.data());
            for (int i = 0; i < n; ++i)
                s.logSum += double(g[size_t(i)]);
        });
        sums[size_t(block)] = s;
    });
    LuminanceSums total;
    for (const LuminanceSums& s : sums) {
        total.max = std::max(total.max, s.max);
        total.min = std::min(total.min, s.min);
        total.logSum += s.logSum;
    }
    return total;
}

} // namespace

Bitmap AdaptiveLogarithmicMap(FIBITMAP* src, double gamma, int threads)
{
    const SourcePixels pixels(src);
    if (!pixels.supported() || !(gamma > 0.0))
        return {};
    Bitmap dst = Allocate24(src);
    if (!dst)
        return {};
    const Blocks blocks(int(FreeImage_GetWidth(src)), int(FreeImage_GetHeight(src)));

    // The largest luminance and the logarithmic average, of the luminance not below 0.
    const LuminanceSums total = SumLuminance(pixels, blocks, threads, [](int n, float* r, float* g, float* b, float* lum) {
        LuminanceOfXyz(n, r, g, b, lum);
        for (int i = 0; i < n; ++i)
            lum[i] = std::max(0.0F, lum[i]);
    });
    const double pixelCount = double(blocks.width) * double(blocks.height);
    const float averageLum = float(std::exp(total.logSum / pixelCount));

    const GammaCurve curve(gamma);
    if (!(total.max > 0.0F)) {
        // No light at all: the mapping has no scale, and black stays black.
        for (int y = 0; y < blocks.height; ++y)
            std::fill_n(FreeImage_GetScanLine(dst.get(), y), FreeImage_GetLine(dst.get()), BYTE(0));
        FreeImage_CloneMetadata(dst.get(), src);
        return dst;
    }
    // The bias 0.85 gives the power log(0.85) / log(0.5) of the adaptive base.
    const float bias = float(std::log(0.85F) / -0.693147F);
    const double maxRatio = double(total.max) / double(averageLum);
    const float scale = float(1.0 / std::log10(maxRatio + 1.0));
    const float toMaxRatio = float(1.0 / maxRatio);

    FIBITMAP* out = dst.get();
    RunBlocks(blocks.count, threads, [&](int block) {
        Span r, g, b, lum, cx, cy, ratio, base, adaptive;
        blocks.forEachSpan(block, [&](int y, int x0, int n) {
            pixels.read(y, x0, n, r.data(), g.data(), b.data());
            ToYxy(n, r.data(), g.data(), b.data(), lum.data(), cx.data(), cy.data());
            for (int i = 0; i < n; ++i) {
                ratio[size_t(i)] = lum[size_t(i)] / averageLum;
                base[size_t(i)] = ratio[size_t(i)] * toMaxRatio;
            }
            // The base of the logarithm goes from 2 to 10 with the luminance, bent by the bias.
            PowSpan(n, base.data(), bias, base.data());
            for (int i = 0; i < n; ++i)
                base[size_t(i)] = 2.0F + base[size_t(i)] * 8.0F;
            LogSpan(n, base.data(), adaptive.data());
            PadeLogSpan(n, ratio.data(), lum.data());
            for (int i = 0; i < n; ++i)
                lum[size_t(i)] = lum[size_t(i)] / adaptive[size_t(i)] * scale;
            FromYxy(n, lum.data(), cx.data(), cy.data(), r.data(), g.data(), b.data());
            curve.apply(n, r.data());
            curve.apply(n, g.data());
            curve.apply(n, b.data());
            WriteSpan(out, y, x0, n, r.data(), g.data(), b.data());
        });
    });
    FreeImage_CloneMetadata(dst.get(), src);
    return dst;
}

namespace {

struct ColourRange
{
    float max = -1e6F;
    float min = 1e6F;
};

// The luminance of linear RGB, not below 0.
void Luminance(int n, const float* r, const float* g, const float* b, float* lum)
{
    for (int i = 0; i < n; ++i) {
        const float v = kLumaRed * r[i] + kLumaGreen * g[i] + kLumaBlue * b[i];
        lum[i] = v > 0.0F ? v : 0.0F;
    }
}

// c / (c + adaptation) for each value of one channel.
void Reduce(int n, float* c, const float* adaptation)
{
    for (int i = 0; i < n; ++i)
        c[i] = c[i] / (c[i] + adaptation[i]);
}

} // namespace

Bitmap DynamicRangeReduction(FIBITMAP* src, int threads)
{
    const SourcePixels pixels(src);
    if (!pixels.supported())
        return {};
    Bitmap dst = Allocate24(src);
    if (!dst)
        return {};
    const Blocks blocks(int(FreeImage_GetWidth(src)), int(FreeImage_GetHeight(src)));
    const size_t pixelCount = size_t(blocks.width) * size_t(blocks.height);
    std::vector<float> adaptation;
    try {
        adaptation.resize(pixelCount);
    } catch (const std::bad_alloc&) {
        return {};
    }
    const auto adaptationAt = [&](int y, int x0) { return adaptation.data() + size_t(y) * blocks.width + x0; };

    const LuminanceSums total = SumLuminance(pixels, blocks, threads, Luminance);
    // The key: where the log average lies between the darkest and the brightest luminance
    // (the library's formula, with its fallback when that comes out negative); it sets the
    // contrast m = 0.3 + 0.7 k^1.4.
    const float worldLum = float(std::exp(total.logSum / double(pixelCount)));
    const double logMax = std::log(double(total.max));
    const double logRange = logMax - std::log(double(total.min));
    float key = float((logMax - worldLum) / logRange);
    float contrast = 0.0F;
    if (key < 0.0F) {
        key = float((logMax - std::log(double(worldLum))) / logRange);
        if (key < 0.0F)
            contrast = 0.3F;
    }
    if (contrast == 0.0F)
        contrast = std::isnan(key) ? 0.3F : float(0.3 + 0.7 * std::pow(key, 1.4F));

    std::vector<ColourRange> ranges(size_t(blocks.count));
    RunBlocks(blocks.count, threads, [&](int block) {
        Span r, g, b, lum;
        ColourRange range;
        blocks.forEachSpan(block, [&](int y, int x0, int n) {
            pixels.read(y, x0, n, r.data(), g.data(), b.data());
            Luminance(n, r.data(), g.data(), b.data(), lum.data());
            float* a = adaptationAt(y, x0);
            PowSpan(n, lum.data(), contrast, a);
            for (float* c : {r.data(), g.data(), b.data()}) {
                Reduce(n, c, a);
                // A black pixel (0 / 0) takes no part in the range.
                for (int i = 0; i < n; ++i) {
                    range.max = c[i] > range.max ? c[i] : range.max;
                    range.min = c[i] < range.min ? c[i] : range.min;
                }
            }
        });
        ranges[size_t(block)] = range;
    });
    ColourRange range;
    for (const ColourRange& part : ranges) {
        range.max = std::max(range.max, part.max);
        range.min = std::min(range.min, part.min);
    }
    // Stretched to the full range, unless every value is the same.
    const bool stretch = range.max != range.min;
    const float low = stretch ? range.min : 0.0F;
    const float width = stretch ? range.max - range.min : 1.0F;

    FIBITMAP* out = dst.get();
    RunBlocks(blocks.count, threads, [&](int block) {
        Span r, g, b;
        blocks.forEachSpan(block, [&](int y, int x0, int n) {
            pixels.read(y, x0, n, r.data(), g.data(), b.data());
            const float* a = adaptationAt(y, x0);
            for (float* c : {r.data(), g.data(), b.data()}) {
                Reduce(n, c, a);
                for (int i = 0; i < n; ++i)
                    c[i] = (c[i] - low) / width;
            }
            WriteSpan(out, y, x0, n, r.data(), g.data(), b.data());
        });
    });
    FreeImage_CloneMetadata(dst.get(), src);
    return dst;
}
