#pragma once

#include "engine/bitmap.h"

#include <QString>
#include <cstdint>

// The first permitted depth of `extension` not below `sourceBpp`, else its last one (48 to
// jpg gives 24); 0 for an extension that is not an output format.
int32_t ChooseAutoBpp(const QString& extension, int32_t sourceBpp);

// An image brought to the depth it is to be written with, and that depth.
struct OutputDepth
{
    Bitmap image; // empty when the conversion failed
    int32_t bpp = 0;
};

// Takes the image and returns it at `bpp` for `extension`, unchanged when it has that depth;
// no image when the conversion fails or `bpp` is not 1, 4, 8, 16, 24, 32, 48 or 96.
Bitmap ConvertToDepth(Bitmap image, const QString& extension, int32_t bpp);

// ConvertToDepth at `outputBpp`, or with `autoBpp` at ChooseAutoBpp of the loaded depth
// `sourceBpp`; the image (empty on failure) and the depth chosen.
OutputDepth ConvertToOutputDepth(
    Bitmap image, const QString& extension, int32_t outputBpp, bool autoBpp, int32_t sourceBpp);
