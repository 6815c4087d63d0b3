#include "engine/decoration_steps.h"

// The frame and the watermark are passed through until the image steps are built.
Bitmap FrameStep(Bitmap image, int, int, const FrameSettings&)
{
    return image;
}

Bitmap WatermarkStep(Bitmap image, int, int, const Settings&, const NamingValues&)
{
    return image;
}
