#pragma once

#include "core/settings.h"
#include "engine/bitmap.h"

#include <FreeImage.h>

// The colour steps of the pipeline. Each takes the image and returns the one to go
// on with (a replaced image is released); no image in, no image out.

// The FreeImage algorithm of `Image Dither Algorithm`; FID_FS for values outside the table.
FREE_IMAGE_DITHER DitherAlgorithm(int algorithm);

// Tone mapping by the operator of `RAW Tone Mapping`, only when `RAW Load As` is 4 or 5 (the
// 48-bit loads), whatever the picture turned out to be. No image when the operator fails.
Bitmap ToneMapStep(Bitmap image, const InputSettings& input);

// Brightness, contrast, gamma and invert when switched on; a picture the library cannot adjust
// in place (below 8 bits, 16 bits or above 32) is made 24-bit first. No image only when that
// conversion fails; the library leaves out a gamma that is not above 0.
Bitmap ColorCorrectionStep(Bitmap image, const AdjustmentSettings& adjustment);

// An 8-bit grey picture when switched on (pictures above 32 bits are made 24-bit first).
// No image when a conversion fails.
Bitmap GreyscaleStep(Bitmap image, const AdjustmentSettings& adjustment);

// A 1-bit picture, white where the brightness reaches `Image Threshold` (held to 0..255), when
// switched on; pictures below 4 or above 32 bits are made 24-bit first. No image on failure.
Bitmap ThresholdStep(Bitmap image, const AdjustmentSettings& adjustment);

// A 1-bit picture dithered with `Image Dither Algorithm` when switched on; pictures below 4
// or above 32 bits are made 24-bit first. No image on failure.
Bitmap DitherStep(Bitmap image, const AdjustmentSettings& adjustment);
