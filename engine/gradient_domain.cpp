#include "engine/gradient_domain.h"

#include "engine/float_plane.h"
#include "engine/poisson_solver.h"
#include "engine/tone_mapping_spans.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// Every plane below is kept in the picture's scan-line order (row 0 is the library's first
// scan line), as the library's operator works on it: its filters and its solver's grid are
// not symmetric top to bottom. The float operations keep the library's order, so that the
// result does not depend on the number of threads, and the logarithms, exponentials and
// powers are the C library's float functions one value at a time, as the library calls
// them: with those the picture is the library's to the byte (the vector functions, which
// the other operators use, would put about one channel in 370 a level off, for 8 % less
// time).

namespace {

using namespace tonemap;

// Added to the scaled luminance before its logarithm, and taken off after the exponential.
constexpr float kLogOffset = 1e-4F;
// What the stretch to 0..1 gives the darkest values instead of 0.
constexpr float kStretchFloor = 1e-06F;
// The coarsest level of the pyramid keeps at least this many pixels on its shorter side.
constexpr int kCoarsestSide = 32;
// Alpha: the gradient that is neither attenuated nor magnified, as a share of the level's
// mean gradient.
constexpr float kAlpha = 0.1F;
// V-cycles on each grid of the Poisson solver.
constexpr int kSolverCycles = 3;

struct Range
{
    float min = 1e20F;
    float max = -1e20F;

    void take(float v)
    {
        max = max < v ? v : max;
        min = min < v ? min : v;
    }
    void take(const Range& other)
    {
        min = std::min(min, other.min);
        max = std::max(max, other.max);
    }
    // n values (numbers, never NaN), four at a time where the processor has them.
    void take(int n, const float* v)
    {
        int i = 0;
#if defined(__SSE2__)
        if (n >= 4) {
            __m128 low = _mm_set1_ps(min), high = _mm_set1_ps(max);
            for (; i + 4 <= n; i += 4) {
                const __m128 x = _mm_loadu_ps(v + i);
                low = _mm_min_ps(low, x);
                high = _mm_max_ps(high, x);
            }
            alignas(16) float lows[4], highs[4];
            _mm_store_ps(lows, low);
            _mm_store_ps(highs, high);
            for (int k = 0; k < 4; ++k) {
                take(lows[k]);
                take(highs[k]);
            }
        }
#endif
        for (; i < n; ++i)
            take(v[i]);
    }
};

// The luminance of linear RGB (BT.709 weights), not below 0.
void LuminanceSpan(int n, const float* r, const float* g, const float* b, float* lum)
{
    for (int i = 0; i < n; ++i) {
        const float v = 0.2126F * r[i] + 0.7152F * g[i] + 0.0722F * b[i];
        lum[i] = v > 0.0F ? v : 0.0F;
    }
}

// Calls fn(block's range, y0, y1) for blocks of rows of a plane and returns the ranges the
// blocks gathered, together.
template <typename Fn>
Range GatherRange(int rows, int width, int threads, Fn&& fn)
{
    std::vector<Range> ranges(size_t(rows) + 1);
    ForRowBlocks(rows, width, threads, [&](int y0, int y1) { fn(ranges[size_t(y0)], y0, y1); });
    Range all;
    for (const Range& r : ranges)
        all.take(r);
    return all;
}

// ---- Resampling as the library's bilinear rescale of float pictures ----

// Which source values make one destination value, and their weights.
struct Contributions
{
    std::vector<int> left;
    std::vector<int> count;
    std::vector<double> weights; // `window` per destination value
    int window = 0;

    Contributions(int dstSize, int srcSize)
    {
        const double scale = double(dstSize) / double(srcSize);
        // The bilinear (tent) filter has a radius of 1, widened when minifying.
        const double radius = scale < 1.0 ? 1.0 / scale : 1.0;
        const double filterScale = scale < 1.0 ? scale : 1.0;
        window = 2 * int(std::ceil(radius)) + 1;
        left.resize(size_t(dstSize));
        count.resize(size_t(dstSize));
        weights.assign(size_t(dstSize) * size_t(window), 0.0);
        const double offset = 0.5 / scale;
        for (int u = 0; u < dstSize; ++u) {
            const double centre = double(u) / scale + offset;
            const int first = std::max(0, int(centre - radius + 0.5));
            const int end = std::min(int(centre + radius + 0.5), srcSize);
            double* w = weights.data() + size_t(u) * size_t(window);
            double total = 0.0;
            for (int i = first; i < end; ++i) {
                const double d = std::fabs(filterScale * (double(i) + 0.5 - centre));
                w[i - first] = filterScale * (d < 1.0 ? 1.0 - d : 0.0);
                total += w[i - first];
            }
            if (total > 0.0 && total != 1.0)
                for (int i = first; i < end; ++i)
                    w[i - first] /= total;
            int n = end - first;
            // Zero weights at the right are left out.
            while (n > 0 && w[n - 1] == 0.0)
                --n;
            left[size_t(u)] = first;
            count[size_t(u)] = n;
        }
    }
};

// One row resampled by the weights of `c`.
void ResampleRow(const Contributions& c, const float* in, int dstWidth, float* out)
{
    for (int x = 0; x < dstWidth; ++x) {
        const float* p = in + c.left[size_t(x)];
        const double* w = c.weights.data() + size_t(x) * size_t(c.window);
        double value = 0.0;
        for (int i = 0; i < c.count[size_t(x)]; ++i)
            value += w[i] * double(p[i]);
        out[x] = float(value);
    }
}

// Each row of `src` resampled to dstWidth values, handed to fn(y, row).
template <typename Fn>
void ResampleRows(const FloatPlane& src, int dstWidth, int threads, Fn&& fn)
{
    const Contributions c(dstWidth, src.width);
    ForRowBlocks(src.height, src.width, threads, [&](int y0, int y1) {
        std::vector<float> out(static_cast<size_t>(dstWidth));
        for (int y = y0; y < y1; ++y) {
            ResampleRow(c, src.row(y), dstWidth, out.data());
            fn(y, static_cast<const float*>(out.data()));
        }
    });
}

FloatPlane ResizeColumns(const FloatPlane& src, int dstHeight, int threads)
{
    FloatPlane dst(src.width, dstHeight);
    const Contributions c(dstHeight, src.height);
    ForRowBlocks(dstHeight, src.width, threads, [&](int y0, int y1) {
        std::vector<double> sum(size_t(src.width));
        for (int y = y0; y < y1; ++y) {
            std::fill(sum.begin(), sum.end(), 0.0);
            const double* w = c.weights.data() + size_t(y) * size_t(c.window);
            for (int i = 0; i < c.count[size_t(y)]; ++i) {
                const float* in = src.row(c.left[size_t(y)] + i);
                const double weight = w[i];
                for (int x = 0; x < src.width; ++x)
                    sum[size_t(x)] += weight * double(in[x]);
            }
            float* out = dst.row(y);
            for (int x = 0; x < src.width; ++x)
                out[x] = float(sum[size_t(x)]);
        }
    });
    return dst;
}

// ---- The Gaussian pyramid ----

// The 5-tap binomial filter (1 4 6 4 1) / 16 along a line of n >= 4 values, the ends
// mirrored as the library has them.
template <typename At>
float Binomial5(int n, int i, At&& at)
{
    if (i >= 2 && i < n - 2)
        return (at(i - 2) + at(i + 2) + 4 * (at(i - 1) + at(i + 1)) + 6 * at(i)) / 16;
    if (i == 0)
        return (2 * at(2) + 8 * at(1) + 6 * at(0)) / 16;
    if (i == 1)
        return (at(3) + 4 * (at(0) + at(2)) + 7 * at(1)) / 16;
    if (i == n - 2)
        return (at(n - 4) + 5 * at(n - 1) + 4 * at(n - 3) + 6 * at(n - 2)) / 16;
    return (at(n - 3) + 5 * at(n - 2) + 10 * at(n - 1)) / 16;
}

// The next level of the pyramid: the level blurred by the 5 x 5 binomial filter, then
// halved. The blur across and down and the halving of the rows go row by row in blocks of
// rows, each with the two rows on either side blurred across again.
FloatPlane NextLevel(const FloatPlane& level, int threads)
{
    const int w = level.width, h = level.height;
    const Contributions halve(w / 2, w);
    FloatPlane halvedRows(w / 2, h);
    ForEachBlock(h, std::max(1, std::min(4 * threads, h / 16)), threads, [&](int y0, int y1) {
        const int base = std::max(0, y0 - 2), end = std::min(h, y1 + 2);
        std::vector<float> across(size_t(end - base) * size_t(w));
        std::vector<float> blurred(static_cast<size_t>(w));
        const auto acrossRow = [&](int y) { return across.data() + size_t(y - base) * size_t(w); };
        for (int y = base; y < end; ++y) {
            const float* in = level.row(y);
            float* out = acrossRow(y);
            for (int x = 2; x < w - 2; ++x)
                out[x] = (in[x - 2] + in[x + 2] + 4 * (in[x - 1] + in[x + 1]) + 6 * in[x]) / 16;
            for (int x : {0, 1, w - 2, w - 1})
                out[x] = Binomial5(w, x, [in](int i) { return in[i]; });
        }
        for (int y = y0; y < y1; ++y) {
            float* out = blurred.data();
            if (y >= 2 && y < h - 2) {
                const float *a = acrossRow(y - 2), *b = acrossRow(y - 1), *c = acrossRow(y);
                const float *d = acrossRow(y + 1), *e = acrossRow(y + 2);
                for (int x = 0; x < w; ++x)
                    out[x] = (a[x] + e[x] + 4 * (b[x] + d[x]) + 6 * c[x]) / 16;
            } else {
                for (int x = 0; x < w; ++x)
                    out[x] = Binomial5(h, y, [&](int i) { return acrossRow(i)[x]; });
            }
            ResampleRow(halve, out, w / 2, halvedRows.row(y));
        }
    });
    return ResizeColumns(halvedRows, h / 2, threads);
}

// The gradient magnitude of level k by central differences (over 2^(k+1) pixels), in place
// of `g`, and its mean, summed in the library's order.
float GradientLevel(const FloatPlane& level, int k, FloatPlane& g, int threads)
{
    const int w = level.width, h = level.height;
    g = FloatPlane(w, h);
    const float divider = float(1 << (k + 1));
    ForRowBlocks(h, w, threads, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* row = level.row(y);
            const float* below = level.row(y == 0 ? 0 : y - 1);
            const float* above = level.row(y + 1 == h ? y : y + 1);
            float* out = g.row(y);
            const auto at = [&](int x, int west, int east) {
                const float gx = (row[east] - row[west]) / divider;
                const float gy = (above[x] - below[x]) / divider;
                out[x] = gx * gx + gy * gy;
            };
            // The ends of the row take their own value in place of the missing neighbour.
            for (int x = 1; x < w - 1; ++x)
                at(x, x - 1, x + 1);
            at(0, 0, std::min(1, w - 1));
            if (w > 1)
                at(w - 1, w - 2, w - 1);
            SqrtSpan(w, out, out);
        }
    });
    // One float sum from the first value to the last, as the library adds them.
    float sum = 0.0F;
    for (const float v : g)
        sum += v;
    return sum / float(unsigned(w) * unsigned(h));
}

// The attenuation of level k's gradients, min(1, (|grad| / a)^(beta - 1)), in place.
void Attenuate(FloatPlane& g, float meanGradient, int k, float beta, int threads)
{
    float a = kAlpha * meanGradient * float(1 << k);
    if (a == 0.0F)
        a = 1e-4F;
    const float power = beta - 1;
    ForRowBlocks(g.height, g.width, threads, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* row = g.row(y);
            for (int x0 = 0; x0 < g.width; x0 += kSpan) {
                const int n = std::min(kSpan, g.width - x0);
                float* v = row + x0;
                for (int i = 0; i < n; ++i)
                    v[i] = v[i] / a;
                for (int i = 0; i < n; ++i)
                    v[i] = std::pow(v[i], power);
                for (int i = 0; i < n; ++i)
                    v[i] = v[i] > 1 ? 1 : v[i];
            }
        }
    });
}

// The attenuation of the picture's gradients: each level's, times the coarser levels'
// brought up to its size.
FloatPlane Attenuation(FloatPlane& logLum, float beta, int threads)
{
    int levels = 0;
    for (int side = std::min(logLum.width, logLum.height); side >= kCoarsestSide; side /= 2)
        ++levels;
    // A picture too small for the pyramid is its only level.
    levels = std::max(levels, 1);

    std::vector<FloatPlane> pyramid(static_cast<size_t>(levels));
    for (int k = 1; k < levels; ++k)
        pyramid[size_t(k)] = NextLevel(k == 1 ? logLum : pyramid[size_t(k) - 1], threads);

    FloatPlane coarser;
    for (int k = levels - 1; k >= 0; --k) {
        const FloatPlane& level = k == 0 ? logLum : pyramid[size_t(k)];
        FloatPlane phi;
        const float mean = GradientLevel(level, k, phi, threads);
        pyramid[size_t(k)] = FloatPlane();
        Attenuate(phi, mean, k, beta, threads);
        if (k < levels - 1) {
            // The coarser attenuation brought up to this level, as the library's rescale does
            // it (columns first, as it grows wider), row by row into the product.
            const FloatPlane taller = ResizeColumns(coarser, phi.height, threads);
            ResampleRows(taller, phi.width, threads, [&](int y, const float* up) {
                float* row = phi.row(y);
                for (int x = 0; x < phi.width; ++x)
                    row[x] *= up[x];
            });
        }
        coarser = std::move(phi);
    }
    return coarser;
}

// The longest side that gets the library's square grid (of 16,385 x 16,385 points, 1 GiB a
// plane).
constexpr int kLongestSquareSide = 16384;

// Where a picture lies in the plane its Poisson equation is solved on. Where the library
// solves, its layout: the square of side 2^j + 1 with 2^j not below the longer side, with a
// border of 0 (the top row and the first column; when the longer side is 2^j, the picture's
// last column or first row falls on the border too). A picture under 32 pixels on its
// shorter side (which the library refuses) is solved on itself with reflecting borders: a
// border of 0 beside so thin a picture would flatten its whole luminance. A picture longer
// than kLongestSquareSide (for which the library's square would take 4 GiB a plane or more,
// and above 32,768 its solver gives up) is solved on the smallest grid of sides 2^j + 1
// that holds it inside a border of 0.
struct SolverLayout
{
    int width = 0;
    int height = 0;
    int rowOffset = 0;
    int columnOffset = 0;
    bool reflecting = false;

    SolverLayout(int w, int h)
    {
        if (std::min(w, h) < kCoarsestSide) {
            width = w;
            height = h;
            reflecting = true;
            return;
        }
        if (std::max(w, h) <= kLongestSquareSide) {
            width = height = PoissonGridSide(std::max(w, h));
        } else {
            width = PoissonGridSide(w + 1);
            height = PoissonGridSide(h + 1);
        }
        rowOffset = height - h - 1;
        columnOffset = 1;
    }
};

// The divergence of the attenuated forward differences of H, placed as `layout` has it
// (0 elsewhere).
FloatPlane Divergence(const FloatPlane& H, const FloatPlane& phi, const SolverLayout& layout, int threads)
{
    const int w = H.width, h = H.height;
    FloatPlane grid(layout.width, layout.height);
    const int rowOffset = layout.rowOffset;
    const int columnOffset = layout.columnOffset;
    ForRowBlocks(grid.height, grid.width, threads, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* row = grid.row(y);
            if (y < rowOffset || y >= rowOffset + h) {
                std::fill_n(row, grid.width, 0.0F);
                continue;
            }
            std::fill_n(row, columnOffset, 0.0F);
            std::fill(row + columnOffset + w, row + grid.width, 0.0F);
        }
    });
    ForRowBlocks(h, w, threads, [&](int y0, int y1) {
        std::vector<float> gxRow(static_cast<size_t>(w)), gyRow(gxRow), gyBelow(gxRow);
        // The vertical difference of row y, attenuated.
        const auto verticalOf = [&](int y, float* out) {
            const float* row = H.row(y);
            const float* above = H.row(y + 1 == h ? y : y + 1);
            const float* p = phi.row(y);
            for (int x = 0; x < w; ++x)
                out[x] = (above[x] - row[x]) * p[x];
        };
        for (int y = y0; y < y1; ++y) {
            const float* row = H.row(y);
            const float* p = phi.row(y);
            for (int x = 0; x + 1 < w; ++x)
                gxRow[size_t(x)] = (row[x + 1] - row[x]) * p[x];
            gxRow[size_t(w) - 1] = (row[w - 1] - row[w - 1]) * p[w - 1];
            // The row below's vertical differences: those of the last row, or worked out at
            // the block's first row.
            if (y == y0 && y > 0)
                verticalOf(y - 1, gyBelow.data());
            else
                std::swap(gyBelow, gyRow);
            verticalOf(y, gyRow.data());
            float* out = grid.row(y + rowOffset) + columnOffset;
            out[0] = gxRow[0] + gyRow[0];
            for (int x = 1; x < w; ++x)
                out[x] = gxRow[size_t(x)] + gyRow[size_t(x)] - gxRow[size_t(x) - 1];
            if (y > 0)
                for (int x = 0; x < w; ++x)
                    out[x] -= gyBelow[size_t(x)];
        }
    });
    return grid;
}

// A stretch of values to 0..1 from their range (none when the range is a single value).
struct Stretch
{
    float low = 0.0F;
    float width = 0.0F;
    bool apply = false;

    explicit Stretch(const Range& r)
        : low(r.min)
        , width(r.max - r.min)
        , apply(r.max != r.min)
    {
    }

    // n values of `in` stretched into `out`.
    void operator()(int n, const float* in, float* out) const
    {
        if (!apply) {
            std::copy_n(in, n, out);
            return;
        }
        for (int i = 0; i < n; ++i) {
            float v = (in[i] - low) / width;
            v = v <= 0 ? kStretchFloor : v;
            out[i] = v > 1 ? 1 : v;
        }
    }
};

} // namespace

Bitmap GradientDomainMap(FIBITMAP* src, double colourSaturation, double attenuation, int threads)
{
    const SourcePixels pixels(src);
    if (!pixels.supported())
        return {};
    const float beta = float(std::max(0.8, std::min(0.9, attenuation)));
    const float saturation = float(std::max(0.4, std::min(0.6, colourSaturation)));
    const int width = int(FreeImage_GetWidth(src));
    const int height = int(FreeImage_GetHeight(src));
    Bitmap dst = Allocate24(src);
    if (!dst)
        return {};
    try {
        // The luminance's range, then its logarithm scaled to 0..100 (a picture of one
        // luminance has no scale: its logarithm is flat).
        const Range lumRange = GatherRange(height, width, threads, [&](Range& range, int y0, int y1) {
            Span r, g, b, lum;
            for (int y = y0; y < y1; ++y)
                for (int x0 = 0; x0 < width; x0 += kSpan) {
                    const int n = std::min(kSpan, width - x0);
                    pixels.read(y, x0, n, r.data(), g.data(), b.data());
                    LuminanceSpan(n, r.data(), g.data(), b.data(), lum.data());
                    range.take(n, lum.data());
                }
        });
        const float scale = lumRange.max == lumRange.min ? 0.0F : 100.F / (lumRange.max - lumRange.min);
        FloatPlane H(width, height);
        ForRowBlocks(height, width, threads, [&](int y0, int y1) {
            Span r, g, b;
            for (int y = y0; y < y1; ++y)
                for (int x0 = 0; x0 < width; x0 += kSpan) {
                    const int n = std::min(kSpan, width - x0);
                    float* out = H.row(y) + x0;
                    pixels.read(y, x0, n, r.data(), g.data(), b.data());
                    LuminanceSpan(n, r.data(), g.data(), b.data(), out);
                    for (int i = 0; i < n; ++i)
                        out[i] = (out[i] - lumRange.min) * scale + kLogOffset;
                    for (int i = 0; i < n; ++i)
                        out[i] = std::log(out[i]);
                }
        });

        // The attenuated gradients' divergence, integrated again.
        const SolverLayout layout(width, height);
        FloatPlane solution;
        {
            FloatPlane phi = Attenuation(H, beta, threads);
            const FloatPlane divergence = Divergence(H, phi, layout, threads);
            H = FloatPlane();
            phi = FloatPlane();
            solution = layout.reflecting ? SolvePoissonReflecting(divergence)
                                         : SolvePoissonMultigrid(divergence, kSolverCycles, threads);
        }
        const auto solved = [&](int y) { return solution.row(y + layout.rowOffset) + layout.columnOffset; };

        // Stretched to 0..1, raised to the exponential, and stretched again.
        const Stretch first(GatherRange(height, width, threads, [&](Range& range, int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                range.take(width, solved(y));
        }));
        const Stretch second(GatherRange(height, width, threads, [&](Range& range, int y0, int y1) {
            for (int y = y0; y < y1; ++y) {
                float* row = solved(y);
                first(width, row, row);
                for (int x = 0; x < width; ++x)
                    row[x] = std::exp(row[x]);
                for (int x = 0; x < width; ++x)
                    row[x] -= kLogOffset;
                range.take(width, row);
            }
        }));

        // Each channel: (c / L)^s times the new luminance.
        FIBITMAP* out = dst.get();
        // The power 1/2 (the saturation the program asks for) is a square root, which takes
        // a fraction of the time of a power.
        const bool squareRoot = saturation == 0.5F;
        ForRowBlocks(height, width, threads, [&](int y0, int y1) {
            Span r, g, b, lum, mapped, ratio, divisor;
            for (int y = y0; y < y1; ++y)
                for (int x0 = 0; x0 < width; x0 += kSpan) {
                    const int n = std::min(kSpan, width - x0);
                    pixels.read(y, x0, n, r.data(), g.data(), b.data());
                    LuminanceSpan(n, r.data(), g.data(), b.data(), lum.data());
                    const float* solvedRow = solved(y) + x0;
                    second(n, solvedRow, mapped.data());
                    // Black (no luminance) stays black; elsewhere the luminance divides.
                    for (int i = 0; i < n; ++i)
                        divisor[size_t(i)] = lum[size_t(i)] > 0 ? lum[size_t(i)] : 1.0F;
                    for (float* c : {r.data(), g.data(), b.data()}) {
                        for (int i = 0; i < n; ++i)
                            ratio[size_t(i)] = c[i] / divisor[size_t(i)];
                        if (squareRoot)
                            SqrtSpan(n, ratio.data(), ratio.data());
                        else
                            for (int i = 0; i < n; ++i)
                                ratio[size_t(i)] = std::pow(ratio[size_t(i)], saturation);
                        for (int i = 0; i < n; ++i)
                            c[i] = lum[size_t(i)] > 0 ? ratio[size_t(i)] * mapped[size_t(i)] : 0.0F;
                    }
                    WriteSpan(out, y, x0, n, r.data(), g.data(), b.data());
                }
        });
    } catch (const std::bad_alloc&) {
        return {};
    }
    FreeImage_CloneMetadata(dst.get(), src);
    return dst;
}
