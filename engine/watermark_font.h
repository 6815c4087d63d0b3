#pragma once

#include "core/settings.h"

// Loads the watermark font of the text watermark (family, size, style, effect)
// into the program's font slot; false when no such font can be had.
bool LoadWatermarkFont(const WatermarkSettings& watermark);

// Releases the loaded watermark font.
void ReleaseWatermarkFont();
