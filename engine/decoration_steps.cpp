/*
 * Brings pictures of any type to 24-bit RGB and blends an overlay onto one rectangle of a picture
 * in place, for the frame and watermark steps.
 */
#include "engine/decoration_steps.h"

Bitmap ToRgb24(Bitmap image)
{
    if (!image)
        return image;
    const FREE_IMAGE_TYPE type = FreeImage_GetImageType(image.get());
    // A 24-bit picture is handed back as it is, with no copy.
    if (type == FIT_BITMAP && FreeImage_GetBPP(image.get()) == 24)
        return image;
    if (type == FIT_RGBF || type == FIT_RGBAF) {
        // The library converts floating-point colour only by tone mapping.
        const Bitmap mapped(FreeImage_ToneMapping(image.get(), FITMO_DRAGO03, 0, 0));
        return mapped ? Bitmap(FreeImage_ConvertTo24Bits(mapped.get())) : Bitmap();
    }
    // All other types try a direct 24-bit conversion first.
    if (Bitmap rgb{FreeImage_ConvertTo24Bits(image.get())})
        return rgb;
    // Grey pictures of 16 bits or floating point reach 24 bits by way of 8 bits.
    const Bitmap standard(FreeImage_ConvertToStandardType(image.get(), TRUE));
    return standard ? Bitmap(FreeImage_ConvertTo24Bits(standard.get())) : Bitmap();
}

bool BlendOver(FIBITMAP* image, FIBITMAP* overlay, int64_t left, int64_t top)
{
    const int64_t w = FreeImage_GetWidth(overlay);
    const int64_t h = FreeImage_GetHeight(overlay);
    // The bounds are checked in 64 bits so that an offset plus width cannot wrap. For example,
    // left 90 with w 20 is refused on a 100-pixel-wide picture.
    if (left < 0 || top < 0 || left + w > int64_t(FreeImage_GetWidth(image))
        || top + h > int64_t(FreeImage_GetHeight(image)))
        return false;
    const Bitmap below(FreeImage_Copy(image, int(left), int(top), int(left + w), int(top + h)));
    if (!below)
        return false;
    // The cut-out serves as the background, so the overlay's alpha mixes with the pixels beneath
    // it. Pasting at alpha 256 then copies the result over that region.
    const Bitmap blended(FreeImage_Composite(overlay, FALSE, nullptr, below.get()));
    return blended && FreeImage_Paste(image, blended.get(), int(left), int(top), 256);
}
