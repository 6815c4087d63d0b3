#pragma once

#include "core/settings.h"
#include "engine/bitmap.h"
#include "engine/output_naming.h"

// The solid frame around a picture of (width, height).
Bitmap FrameStep(Bitmap image, int width, int height, const FrameSettings& frame);

// The text or picture watermark on a picture of (width, height); the text's tokens
// are expanded with `naming`.
Bitmap WatermarkStep(
    Bitmap image, int width, int height, const Settings& settings, const NamingValues& naming);
