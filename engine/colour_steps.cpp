#include "engine/colour_steps.h"

#include "engine/gradient_domain.h"
#include "engine/library_choice.h"
#include "engine/parallel_blocks.h"
#include "engine/tone_mapping.h"

#include <algorithm>

namespace {

using ToneMapper = FIBITMAP* (*)(FIBITMAP* image);

// The operators computed here, on the cores the calling worker owns, with the library's
// function for the pictures they do not take.
FIBITMAP* AdaptiveLogarithmic(FIBITMAP* image)
{
    Bitmap mapped = AdaptiveLogarithmicMap(image, 2.2, CoreShare());
    return mapped ? mapped.release() : FreeImage_TmoDrago03(image, 2.2, 0.0);
}

FIBITMAP* DrReduction(FIBITMAP* image)
{
    Bitmap mapped = DynamicRangeReduction(image, CoreShare());
    return mapped ? mapped.release() : FreeImage_TmoReinhard05(image, 0.0, 0.0);
}

FIBITMAP* GradientDomain(FIBITMAP* image)
{
    Bitmap mapped = GradientDomainMap(image, 0.5, 0.85, CoreShare());
    return mapped ? mapped.release() : FreeImage_TmoFattal02(image, 0.5, 0.85);
}

// clang-format off
constexpr LibraryChoice<ToneMapper> kToneMappers[] = {
    // RAW Tone Mapping   operator
    { 1,                  [](FIBITMAP* b) { return FreeImage_ConvertTo24Bits(b); } },          // Linear
    { 2,                  AdaptiveLogarithmic },                                               // Adaptive Logarithmic (Drago 2003, gamma 2.2)
    { 3,                  DrReduction },                                                       // DR Reduction (Reinhard 2005)
    { 4,                  GradientDomain },                                                    // Gradient Domain (Fattal 2002, saturation 0.5, attenuation 0.85)
};
// clang-format on

// clang-format off
constexpr LibraryChoice<FREE_IMAGE_DITHER> kDitherAlgorithms[] = {
    // Image Dither Algorithm   FreeImage algorithm
    { 0,                        FID_FS },           // Floyd and Steinberg error diffusion
    { 1,                        FID_BAYER4x4 },     // Bayer ordered dot dithering 4x4
    { 2,                        FID_BAYER8x8 },     // Bayer ordered dot dithering 8x8
    { 3,                        FID_BAYER16x16 },   // Bayer ordered dot dithering 16x16
    { 4,                        FID_CLUSTER6x6 },   // Clustered dot dithering 6x6
    { 5,                        FID_CLUSTER8x8 },   // Clustered dot dithering 8x8
    { 6,                        FID_CLUSTER16x16 }, // Clustered dot dithering 16x16
};
// clang-format on

// The two camera-raw loads that give 48-bit pictures: RGB 48-bit (HS) and RGB 48-bit.
constexpr int kHalfSize48BitLoad = 4;
constexpr int k48BitLoad = 5;

// The picture itself, or its 24-bit conversion when `convert` says so (no image on failure).
Bitmap To24BitsIf(Bitmap image, bool convert)
{
    if (!convert)
        return image;
    return Bitmap(FreeImage_ConvertTo24Bits(image.get()));
}

// Threshold and dither take 4- to 32-bit pictures.
bool NeedsBilevelConversion(unsigned bpp)
{
    return bpp < 4 || bpp > 32;
}

} // namespace

FREE_IMAGE_DITHER DitherAlgorithm(int algorithm)
{
    return LibraryValueOf(kDitherAlgorithms, algorithm, FID_FS);
}

Bitmap ToneMapStep(Bitmap image, const InputSettings& input)
{
    if (!image || (input.rawLoadAs != kHalfSize48BitLoad && input.rawLoadAs != k48BitLoad))
        return image;
    const ToneMapper mapper = LibraryValueOf(kToneMappers, input.rawToneMapping, ToneMapper(nullptr));
    return mapper ? Bitmap(mapper(image.get())) : std::move(image);
}

Bitmap ColorCorrectionStep(Bitmap image, const AdjustmentSettings& adjustment)
{
    if (!image || !adjustment.doImageColorCorrection)
        return image;
    // FreeImage_AdjustColors changes only 8-, 24- and 32-bit pictures: a 16-bit one would be
    // passed on untouched, so it is made 24-bit like the depths outside 8..32.
    const unsigned bpp = FreeImage_GetBPP(image.get());
    image = To24BitsIf(std::move(image), bpp < 8 || bpp == 16 || bpp > 32);
    if (!image)
        return image;
    // The library applies brightness and contrast alone when the gamma is not above 0.
    FreeImage_AdjustColors(image.get(), double(adjustment.imageBrightness), double(adjustment.imageContrast),
        double(adjustment.imageGamma), adjustment.imageInvert != 0 ? TRUE : FALSE);
    return image;
}

Bitmap GreyscaleStep(Bitmap image, const AdjustmentSettings& adjustment)
{
    if (!image || !adjustment.doImageGreyscale)
        return image;
    const unsigned bpp = FreeImage_GetBPP(image.get());
    image = To24BitsIf(std::move(image), bpp > 32);
    if (!image)
        return image;
    return Bitmap(FreeImage_ConvertToGreyscale(image.get()));
}

Bitmap ThresholdStep(Bitmap image, const AdjustmentSettings& adjustment)
{
    if (!image || !adjustment.doImageThreshold)
        return image;
    const unsigned bpp = FreeImage_GetBPP(image.get());
    image = To24BitsIf(std::move(image), NeedsBilevelConversion(bpp));
    if (!image)
        return image;
    // Held to a byte's range, so that 256 does not wrap round to 0 and make everything white.
    const BYTE level = BYTE(std::clamp(adjustment.imageThreshold, 0, 255));
    return Bitmap(FreeImage_Threshold(image.get(), level));
}

Bitmap DitherStep(Bitmap image, const AdjustmentSettings& adjustment)
{
    if (!image || !adjustment.doImageDither)
        return image;
    const unsigned bpp = FreeImage_GetBPP(image.get());
    image = To24BitsIf(std::move(image), NeedsBilevelConversion(bpp));
    if (!image)
        return image;
    return Bitmap(FreeImage_Dither(image.get(), DitherAlgorithm(adjustment.imageDitherAlgorithm)));
}
