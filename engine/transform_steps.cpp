#include "engine/transform_steps.h"

// Rotation, resizing and the flips are passed through until the image steps are built.
Bitmap RotateStep(Bitmap image, const TransformSettings&)
{
    return image;
}

Bitmap ResizeStep(Bitmap image, int, int, const TransformSettings&)
{
    return image;
}

Bitmap IconLimitStep(Bitmap image)
{
    if (!image)
        return image;
    if (FreeImage_GetWidth(image.get()) <= 128 && FreeImage_GetHeight(image.get()) <= 128)
        return image;
    return Bitmap(FreeImage_Rescale(image.get(), 128, 128, FILTER_BICUBIC));
}

Bitmap FlipStep(Bitmap image, const TransformSettings&)
{
    return image;
}
