#include "engine/colour_steps.h"

// The colour steps are passed through until the image steps are built.
Bitmap ToneMapStep(Bitmap image, const InputSettings&)
{
    return image;
}

Bitmap ColorCorrectionStep(Bitmap image, const AdjustmentSettings&)
{
    return image;
}

Bitmap GreyscaleStep(Bitmap image, const AdjustmentSettings&)
{
    return image;
}

Bitmap ThresholdStep(Bitmap image, const AdjustmentSettings&)
{
    return image;
}

Bitmap DitherStep(Bitmap image, const AdjustmentSettings&)
{
    return image;
}
