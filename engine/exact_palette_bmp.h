#pragma once

#include <FreeImage.h>
#include <QByteArray>
#include <cstdint>
#include <optional>

// The bytes of an 8-bit BMP whose colour table ends at the highest index in use (RLE when
// `saveFlags` ask); no bytes for other depths or when FreeImage's BMP is not as expected.
std::optional<QByteArray> EncodeExactPaletteBmp(FIBITMAP* image, int32_t saveFlags);

// The highest palette index of any pixel of an 8-bit `image` plus one (1 for an all-zero
// picture; row padding is no pixel); 0 for other depths.
int32_t CountUsedPaletteEntries(FIBITMAP* image);
