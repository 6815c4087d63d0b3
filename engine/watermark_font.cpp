#include "engine/watermark_font.h"

// The text watermark is drawn by the image steps; until they are built every
// font counts as loaded and nothing is drawn.
bool LoadWatermarkFont(const WatermarkSettings&)
{
    return true;
}

void ReleaseWatermarkFont() { }
