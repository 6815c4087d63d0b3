/*
 * Supplies per-span helpers for the tone mappers: natural logarithm, power with one shared
 * exponent and square root over n floats, writing float RGB into a 24-bit scan line, and
 * allocating that 24-bit picture. On x86-64 builds with the C library's vector math, logarithms
 * and powers are done eight lanes at a time when the processor has AVX2 and FMA, then four at a
 * time, then one at a time. Other builds use plain loops.
 */
#include "engine/tone_mapping_spans.h"

#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tonemap {

// Logarithms and powers of whole spans: eight or four at a time by the C library's vector
// functions where it has them, one at a time elsewhere.
#if defined(__x86_64__) && defined(PW_HAVE_MVEC)
extern "C" __m128 _ZGVbN4v_logf(__m128 x);
extern "C" __m128 _ZGVbN4vv_powf(__m128 x, __m128 y);
extern "C" __m256 _ZGVdN8v_logf(__m256 x);
extern "C" __m256 _ZGVdN8vv_powf(__m256 x, __m256 y);

// Evaluated once at static initialisation. The 8-wide helpers are compiled for AVX2 and FMA, so
// they are entered only when both features are present.
static const bool kHasAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");

// Eight at a time; returns how many values it did (a multiple of 8).
static __attribute__((target("avx2,fma"))) int LogSpan8(int n, const float* in, float* out)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(out + i, _ZGVdN8v_logf(_mm256_loadu_ps(in + i)));
    return i;
}

static __attribute__((target("avx2,fma"))) int PowSpan8(int n, const float* in, float exponent, float* out)
{
    const __m256 e = _mm256_set1_ps(exponent);
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(out + i, _ZGVdN8vv_powf(_mm256_loadu_ps(in + i), e));
    return i;
}

void LogSpan(int n, const float* in, float* out)
{
    // The 8-wide step returns how far it got, the 4-wide loop continues from there and the scalar
    // loop finishes the rest. With n = 13 and AVX2 this is 8, then 4, then 1.
    int i = kHasAvx2 ? LogSpan8(n, in, out) : 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i, _ZGVbN4v_logf(_mm_loadu_ps(in + i)));
    for (; i < n; ++i)
        out[i] = std::log(in[i]);
}

void PowSpan(int n, const float* in, float exponent, float* out)
{
    int i = kHasAvx2 ? PowSpan8(n, in, exponent, out) : 0;
    // The same exponent is placed in every lane.
    const __m128 e = _mm_set1_ps(exponent);
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i, _ZGVbN4vv_powf(_mm_loadu_ps(in + i), e));
    for (; i < n; ++i)
        out[i] = std::pow(in[i], exponent);
}
#else
void LogSpan(int n, const float* in, float* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = std::log(in[i]);
}

void PowSpan(int n, const float* in, float exponent, float* out)
{
    for (int i = 0; i < n; ++i)
        out[i] = std::pow(in[i], exponent);
}
#endif

void SqrtSpan(int n, const float* in, float* out)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i, _mm_sqrt_ps(_mm_loadu_ps(in + i)));
#endif
    for (; i < n; ++i)
        out[i] = std::sqrt(in[i]);
}

void WriteSpan(FIBITMAP* dst, int y, int x0, int n, const float* r, const float* g, const float* b)
{
    // Each pixel takes three bytes, so x0 is scaled by 3. The FI_RGBA offsets put each channel at
    // the position the library's byte order uses.
    BYTE* p = FreeImage_GetScanLine(dst, y) + size_t(x0) * 3;
    for (int i = 0; i < n; ++i) {
        p[3 * i + FI_RGBA_RED] = ToByte(r[i]);
        p[3 * i + FI_RGBA_GREEN] = ToByte(g[i]);
        p[3 * i + FI_RGBA_BLUE] = ToByte(b[i]);
    }
}

Bitmap Allocate24(FIBITMAP* src)
{
    // The new picture has the source's width and height, 24 bits per pixel and the library's
    // channel masks. Callers test the result before they use it.
    return Bitmap(FreeImage_Allocate(int(FreeImage_GetWidth(src)), int(FreeImage_GetHeight(src)), 24,
        FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
}

} // namespace tonemap
