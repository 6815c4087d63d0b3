#pragma once

#include "core/settings.h"
#include "engine/bitmap.h"

// The colour steps of the pipeline. Each takes the image and returns the one to go
// on with (a replaced image is released); no image in, no image out.

// High-dynamic-range tone mapping of camera raw files loaded as 48-bit.
Bitmap ToneMapStep(Bitmap image, const InputSettings& input);
// Brightness, contrast, gamma and invert.
Bitmap ColorCorrectionStep(Bitmap image, const AdjustmentSettings& adjustment);
Bitmap GreyscaleStep(Bitmap image, const AdjustmentSettings& adjustment);
Bitmap ThresholdStep(Bitmap image, const AdjustmentSettings& adjustment);
Bitmap DitherStep(Bitmap image, const AdjustmentSettings& adjustment);
