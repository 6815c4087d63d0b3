#pragma once

#include "core/settings.h"
#include "engine/bitmap.h"
#include "engine/claimed_size.h"

#include <FreeImage.h>
#include <QString>
#include <cstdint>

// A stated bare-pixel size may make the picture larger than the file's pixel bytes (the rest
// is black), up to this many times those bytes, or to kBarePaddingAllowance bytes, whichever
// is larger; a size beyond that is refused.
inline constexpr std::int64_t kBarePaddingFactor = 8;
inline constexpr std::int64_t kBarePaddingAllowance = std::int64_t(64) << 20;

// The FreeImage camera-raw load flags for `RAW Load As`; RAW_DEFAULT for values outside 0..5.
int RawLoadFlags(const InputSettings& input);

// The bytes of the file after `RAW Header Size` read as bare pixels, rows top first: mode 1 as
// 8-bit, mode 2 as 16-bit RGB 5-6-5 little-endian. The size is `RAW Image Width` x `RAW Image
// Height`, or the square the bytes fill when either is 0; missing pixels are black. No image when
// the mode is not 1 or 2, the path is not a regular file or cannot be read, nothing follows the
// header, a stated size is negative, or the picture would exceed kMaxPixelArea or the padding limit.
Bitmap ReadBarePixels(const QString& path, int mode, const InputSettings& input);

// FreeImage_Load of `path` as `format`, after a header-only load where the plugin offers one (for
// FIF_RAW, LoadCameraRaw: the same picture from one open of the file): no image when that header
// load fails, when the header claims more than `maxPixels` pixels or more than the file's bytes
// can hold (ClaimIsPlausible; nothing is decoded then), when the path is not a regular file, or
// when the decoder fails.
Bitmap LoadWithPixelLimit(
    FREE_IMAGE_FORMAT format, const QString& path, int flags, std::uint64_t maxPixels = kMaxPixelArea);

// One input file as an image: the bare-pixel read first when `RAW Load As` is 1 or 2, then the
// camera-raw decoder, then the JPEG decoder, then the bytes as 16-bit bare pixels. A decoded picture
// is upright and its Exif Orientation, where it has one, says 1. No image when every attempt fails.
Bitmap LoadInputImage(const QString& path, const InputSettings& input);

// LoadInputImage with the reason when there is no image: `refusal.claimedSize` ("65500 x
// 24065") tells that a reader refused the file for the size it claims; empty when none did.
struct LoadedInput
{
    Bitmap image;
    SizeRefusal refusal;
};
LoadedInput LoadInputFile(const QString& path, const InputSettings& input);
