#pragma once

#include "core/settings.h"
#include "engine/bitmap.h"

#include <QString>

// The geometric steps of the pipeline. Each takes the image and returns the one to
// go on with (a replaced image is released); no image in, no image out.

// Rotation by Transform/Image Rotation when switched on.
Bitmap RotateStep(Bitmap image, const TransformSettings& transform);

// Resize of a picture of (width, height) to the Transform targets when switched on.
Bitmap ResizeStep(Bitmap image, int width, int height, const TransformSettings& transform);

// Icon output holds at most 128 x 128: a larger picture is rescaled to exactly
// 128 x 128 (bicubic), whatever its aspect ratio.
Bitmap IconLimitStep(Bitmap image);

// Horizontal, then vertical flip when switched on; in place.
Bitmap FlipStep(Bitmap image, const TransformSettings& transform);
