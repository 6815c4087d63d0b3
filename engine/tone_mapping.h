#pragma once

#include "engine/bitmap.h"

#include <FreeImage.h>

// The tone-mapping operators of the 48-bit loads, computed here rather than by the library so
// that they spread over several cores and work in blocks that vectorise. Each follows the
// formulas and parameters of FreeImage 3.18's function of the same operator, and its 24-bit
// picture is that function's to within one level per channel. They take 48-bit (RGB16),
// 64-bit (RGBA16, the alpha left out), 24- and 32-bit pictures; no image for other kinds
// (the caller then uses the library's function) or when memory runs out. The source's
// metadata is copied to the result. The third operator, gradient domain compression, is in
// gradient_domain.h.

// Adaptive logarithmic mapping (Drago et al. 2003), as FreeImage_TmoDrago03 (src, gamma, 0):
// the luminance mapped by a logarithm whose base adapts from 2 to 10 with a bias of 0.85,
// then a BT.709-shaped gamma correction (none when gamma is 1).
Bitmap AdaptiveLogarithmicMap(FIBITMAP* src, double gamma, int threads);

// Dynamic range reduction (Reinhard and Devlin 2005), as FreeImage_TmoReinhard05 (src, 0, 0):
// intensity 0, the contrast taken from the picture's key, full adaptation to the pixel's own
// luminance, no colour correction, the result stretched to the full range.
// A picture of one luminance (a flat field, a single pixel) has no key: where the library
// makes such a picture black, it is mapped with the lowest contrast, 0.3.
Bitmap DynamicRangeReduction(FIBITMAP* src, int threads);
