#include "engine/output_depth.h"

#include "core/format_registry.h"

#include <algorithm>
#include <vector>

namespace {

// The depths a picture can be brought to.
constexpr int32_t kWritableDepths[] = {1, 4, 8, 16, 24, 32, 48, 96};

// Whether the row of `extension` says so; false for an extension that is no output format.
bool WritesEightBitGrey(const QString& extension)
{
    const OutputFormatRow* row = FindOutputFormatRow(extension);
    return row && row->eightBit == EightBitLayout::Grey;
}

bool WritesSixteenBit555(const QString& extension)
{
    const OutputFormatRow* row = FindOutputFormatRow(extension);
    return row && row->sixteenBit == SixteenBitLayout::Rgb555;
}

// The FreeImage type that holds a depth: 48 and 96 bits are RGB16 and RGBF pictures, the
// rest standard bitmaps (a 16-bit grey FIT_UINT16 picture is not a 16-bit bitmap).
FREE_IMAGE_TYPE TypeOfDepth(int32_t bpp)
{
    if (bpp == 48)
        return FIT_RGB16;
    if (bpp == 96)
        return FIT_RGBF;
    return FIT_BITMAP;
}

bool HasDepth(FIBITMAP* image, int32_t bpp)
{
    return static_cast<int32_t>(FreeImage_GetBPP(image)) == bpp
        && FreeImage_GetImageType(image) == TypeOfDepth(bpp);
}

// A standard bitmap made from a picture of another FreeImage type, whose conversions the
// library refuses for most depths. Floating-point colour is tone-mapped.
Bitmap ToStandardBitmap(Bitmap image)
{
    switch (FreeImage_GetImageType(image.get())) {
    case FIT_BITMAP:
        return image;
    case FIT_RGB16:
        return Bitmap(FreeImage_ConvertTo24Bits(image.get()));
    case FIT_RGBA16:
        return Bitmap(FreeImage_ConvertTo32Bits(image.get()));
    case FIT_RGBF:
    case FIT_RGBAF:
        return Bitmap(FreeImage_ToneMapping(image.get(), FITMO_DRAGO03, 0, 0));
    default:
        return Bitmap(FreeImage_ConvertToStandardType(image.get(), TRUE));
    }
}

Bitmap ConvertTo16Bits(FIBITMAP* image, const QString& extension)
{
    if (WritesSixteenBit555(extension))
        return Bitmap(FreeImage_ConvertTo16Bits555(image));
    return Bitmap(FreeImage_ConvertTo16Bits565(image));
}

Bitmap QuantizeTo8Bits(FIBITMAP* image)
{
    return Bitmap(FreeImage_ColorQuantizeEx(image, FIQ_WUQUANT, 256, 0, nullptr));
}

// One conversion by the library, without retries; no image when it refuses.
Bitmap Convert(FIBITMAP* image, const QString& extension, int32_t bpp)
{
    switch (bpp) {
    case 96:
        return Bitmap(FreeImage_ConvertToRGBF(image));
    case 48:
        return Bitmap(FreeImage_ConvertToRGB16(image));
    case 32:
        return Bitmap(FreeImage_ConvertTo32Bits(image));
    case 24:
        return Bitmap(FreeImage_ConvertTo24Bits(image));
    case 16:
        if (FreeImage_GetBPP(image) > 32) {
            const Bitmap rgb(FreeImage_ConvertTo24Bits(image));
            return rgb ? ConvertTo16Bits(rgb.get(), extension) : Bitmap();
        }
        return ConvertTo16Bits(image, extension);
    case 8:
        if (WritesEightBitGrey(extension))
            return Bitmap(FreeImage_ConvertTo8Bits(image));
        // Wu quantisation works on 24-bit pictures only.
        if (HasDepth(image, 24))
            return QuantizeTo8Bits(image);
        if (const Bitmap rgb{FreeImage_ConvertTo24Bits(image)})
            return QuantizeTo8Bits(rgb.get());
        return {};
    case 4:
        return Bitmap(FreeImage_ConvertTo4Bits(image));
    case 1:
        return Bitmap(FreeImage_Dither(image, FID_FS));
    default:
        return {};
    }
}

} // namespace

int32_t ChooseAutoBpp(const QString& extension, int32_t sourceBpp)
{
    const std::vector<int> depths = BppListOf(extension);
    if (depths.empty())
        return 0;
    for (const int depth : depths) {
        if (depth >= sourceBpp)
            return depth;
    }
    return depths.back();
}

Bitmap ConvertToDepth(Bitmap image, const QString& extension, int32_t bpp)
{
    if (!image
        || std::find(std::begin(kWritableDepths), std::end(kWritableDepths), bpp)
            == std::end(kWritableDepths))
        return {};
    if (HasDepth(image.get(), bpp))
        return image;
    Bitmap converted = Convert(image.get(), extension, bpp);
    if (converted || FreeImage_GetImageType(image.get()) == FIT_BITMAP)
        return converted;
    // 48-bit, 16-bit grey and floating-point pictures reach most depths only by way of
    // a standard bitmap: a 48-bit raw file written as grey JPEG, for one.
    image = ToStandardBitmap(std::move(image));
    if (!image)
        return {};
    if (HasDepth(image.get(), bpp))
        return image;
    return Convert(image.get(), extension, bpp);
}

OutputDepth ConvertToOutputDepth(
    Bitmap image, const QString& extension, int32_t outputBpp, bool autoBpp, int32_t sourceBpp)
{
    OutputDepth result;
    result.bpp = autoBpp ? ChooseAutoBpp(extension, sourceBpp) : outputBpp;
    result.image = ConvertToDepth(std::move(image), extension, result.bpp);
    return result;
}
