#pragma once

#include "core/settings.h"
#include "engine/bitmap.h"
#include "engine/image_loading.h"

#include <FreeImage.h>
#include <cstdint>

// The geometric steps of the pipeline. Each takes the image and returns the one to
// go on with (a replaced image is released); no image in, no image out.

// The most bytes a step may ask for one picture: the loader's largest picture, kMaxPixelArea
// pixels of 48 bits. Together with kMaxPixelArea itself it bounds every picture a step makes.
inline constexpr std::uint64_t kMaxStepPictureBytes = kMaxPixelArea * 6;

// True when a picture of width x height pixels at `bpp` bits per pixel may be made: both sides
// at least 1, at most kMaxPixelArea pixels and kMaxStepPictureBytes bytes, counted in 64 bits.
bool StepPictureFits(std::int64_t width, std::int64_t height, unsigned bpp);

// The target of one side: `value` pixels for unit 0; `value` percent of `current` for unit 1,
// rounded to the nearest integer with exact halves to the even neighbour; 0 for other units.
// Counted in 64 bits, so no stored value overflows it.
std::int64_t TargetSize(std::int32_t value, int unit, std::int32_t current);

// The FreeImage filter of `Image Resize Algorithm`; FILTER_BICUBIC for values outside the table.
FREE_IMAGE_FILTER ResizeFilter(int algorithm);

// Rotation by Transform/Image Rotation when switched on and 0 < angle < 360; pictures of
// 16 bits or fewer, or more than 32, are made 24-bit first. No image when the rotation
// fails or its result would not fit StepPictureFits.
Bitmap RotateStep(Bitmap image, const TransformSettings& transform);

// Resize of a picture of (width, height) to the Transform targets when switched on; the
// picture is unchanged when a target is 0 or less or already met. No image when the new size
// is below 1 pixel, does not fit StepPictureFits, or the library refuses it.
Bitmap ResizeStep(Bitmap image, int width, int height, const TransformSettings& transform);

// Icon output holds at most 128 x 128: a larger picture is rescaled to exactly
// 128 x 128 (bicubic), whatever its aspect ratio.
Bitmap IconLimitStep(Bitmap image);

// Horizontal, then vertical flip when switched on; in place.
Bitmap FlipStep(Bitmap image, const TransformSettings& transform);
