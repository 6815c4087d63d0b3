#pragma once

#include <FreeImage.h>
#include <cstdint>
#include <span>

// The Exif Orientation that asks for no turn: the picture is viewed as it is stored (2 to 8
// ask a viewer to flip or turn it).
inline constexpr std::uint16_t kOrientationUpright = 1;

// Overwrites, in place, the Orientation of IFD0 (tag 0x0112, one SHORT) in `block`, an Exif block
// as FreeImage keeps it: "Exif\0\0", then a TIFF header in either byte order. False, with the block
// unchanged, when the block is malformed or IFD0 holds no such entry wholly inside the block.
bool SetExifBlockOrientation(std::span<std::uint8_t> block, std::uint16_t orientation);

// Records that `image` is already upright: Orientation 1 in its parsed Exif tags and in the raw
// Exif block that the JPEG and WebP writers copy. Absent tags stay absent, and a raw block that
// SetExifBlockOrientation cannot patch stays as it is.
void MarkExifUpright(FIBITMAP* image);
