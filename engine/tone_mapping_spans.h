#pragma once

#include "engine/bitmap.h"

#include <FreeImage.h>
#include <algorithm>
#include <array>

// The parts the project's tone-mapping operators share: spans of a row worked on at once,
// the source's pixels as linear floats, blocks of rows handed to threads, and the 24-bit
// result.

namespace tonemap {

// Pixels of a row worked on at once: short enough for the arrays to stay in the first-level
// cache, long enough for the loops over them to vectorise.
constexpr int kSpan = 256;
// About this many pixels make one block of rows handed to a thread.
constexpr int kBlockPixels = 1 << 16;

using Span = std::array<float, kSpan>;

// Logarithms and powers of n values: several at a time by the C library's vector functions
// where it has them, one at a time elsewhere. `out` may be `in`.
void LogSpan(int n, const float* in, float* out);
void PowSpan(int n, const float* in, float exponent, float* out);
// Square roots of n values not below 0, four at a time where the processor has them (the
// compiler would call the C library's one at a time, for its error reporting).
void SqrtSpan(int n, const float* in, float* out);

// The pixels of a source picture as linear RGB floats 0..1.
class SourcePixels
{
public:
    explicit SourcePixels(FIBITMAP* image)
        : m_image(image)
        , m_type(FreeImage_GetImageType(image))
        , m_bytesPerPixel(FreeImage_GetBPP(image) / 8)
    {
    }

    bool supported() const
    {
        if (!FreeImage_HasPixels(m_image))
            return false;
        if (m_type == FIT_RGB16 || m_type == FIT_RGBA16)
            return true;
        return m_type == FIT_BITMAP && (m_bytesPerPixel == 3 || m_bytesPerPixel == 4)
            && FreeImage_GetColorType(m_image) != FIC_PALETTE;
    }

    // Pixels x0 .. x0 + n - 1 of row y.
    void read(int y, int x0, int n, float* r, float* g, float* b) const
    {
        const BYTE* line = FreeImage_GetScanLine(m_image, y);
        if (m_type == FIT_RGB16)
            readWords<3>(line, x0, n, r, g, b);
        else if (m_type == FIT_RGBA16)
            readWords<4>(line, x0, n, r, g, b);
        else if (m_bytesPerPixel == 3)
            readBytes<3>(line, x0, n, r, g, b);
        else
            readBytes<4>(line, x0, n, r, g, b);
    }

private:
    template <int kStep>
    static void readWords(const BYTE* line, int x0, int n, float* r, float* g, float* b)
    {
        const WORD* p = reinterpret_cast<const WORD*>(line) + size_t(x0) * kStep;
        for (int i = 0; i < n; ++i) {
            r[i] = float(p[i * kStep]);
            g[i] = float(p[i * kStep + 1]);
            b[i] = float(p[i * kStep + 2]);
        }
        scale(n, 65535.0F, r, g, b);
    }

    template <int kStep>
    static void readBytes(const BYTE* line, int x0, int n, float* r, float* g, float* b)
    {
        const BYTE* p = line + size_t(x0) * kStep;
        for (int i = 0; i < n; ++i) {
            r[i] = float(p[i * kStep + FI_RGBA_RED]);
            g[i] = float(p[i * kStep + FI_RGBA_GREEN]);
            b[i] = float(p[i * kStep + FI_RGBA_BLUE]);
        }
        scale(n, 255.0F, r, g, b);
    }

    // The divisions in loops of their own, over whole arrays, so that they vectorise.
    static void scale(int n, float full, float* __restrict r, float* __restrict g, float* __restrict b)
    {
        for (int i = 0; i < n; ++i)
            r[i] /= full;
        for (int i = 0; i < n; ++i)
            g[i] /= full;
        for (int i = 0; i < n; ++i)
            b[i] /= full;
    }

    FIBITMAP* m_image;
    FREE_IMAGE_TYPE m_type;
    unsigned m_bytesPerPixel;
};

// How a picture is cut into blocks of whole rows.
struct Blocks
{
    int width = 0;
    int height = 0;
    int rowsPerBlock = 1;
    int count = 0;

    Blocks(int w, int h)
        : width(w)
        , height(h)
        , rowsPerBlock(std::max(1, kBlockPixels / std::max(1, w)))
        , count((h + rowsPerBlock - 1) / rowsPerBlock)
    {
    }

    // Calls fn(y, x0, n) for every span of the rows of `block`.
    template <typename Fn>
    void forEachSpan(int block, Fn&& fn) const
    {
        const int end = std::min(height, (block + 1) * rowsPerBlock);
        for (int y = block * rowsPerBlock; y < end; ++y)
            for (int x0 = 0; x0 < width; x0 += kSpan)
                fn(y, x0, std::min(kSpan, width - x0));
    }
};

// A channel value 0..1 (more is held to 1, less or no number to 0) as a byte, rounded.
inline BYTE ToByte(float v)
{
    v = v > 0.0F ? v : 0.0F;
    v = v < 1.0F ? v : 1.0F;
    return BYTE(int(255.0F * v + 0.5F));
}

// Writes n pixels of row y from x0 on to a 24-bit picture.
void WriteSpan(FIBITMAP* dst, int y, int x0, int n, const float* r, const float* g, const float* b);

// A 24-bit picture of the source's size (no image when memory runs out).
Bitmap Allocate24(FIBITMAP* src);

} // namespace tonemap
