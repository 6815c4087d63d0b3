#include "engine/transform_steps.h"

#include "core/colour.h"
#include "engine/library_choice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// clang-format off
constexpr LibraryChoice<FREE_IMAGE_FILTER> kResizeFilters[] = {
    // Image Resize Algorithm   FreeImage filter
    { 0,                        FILTER_BOX },        // Box
    { 1,                        FILTER_BILINEAR },   // Bilinear
    { 2,                        FILTER_BSPLINE },    // B-Spline
    { 3,                        FILTER_BICUBIC },    // Bicubic
    { 4,                        FILTER_CATMULLROM }, // Catmull-Rom Spline
    { 5,                        FILTER_LANCZOS3 },   // Lanczos
};
// clang-format on

enum RotationType
{
    kSimpleRotation = 0,
    kAdvancedRotation = 1,
};

// The size FreeImage_Rotate gives a width x height picture turned by `degrees`, or a little
// more: quarter turns are exact, other angles get the bounding box of the turned picture
// plus the library's rounding.
void RotatedSize(double width, double height, int degrees, double& outWidth, double& outHeight)
{
    if (degrees % 90 == 0) {
        const bool quarter = degrees % 180 != 0;
        outWidth = quarter ? height : width;
        outHeight = quarter ? width : height;
        return;
    }
    const double radians = degrees * std::numbers::pi / 180.0;
    const double c = std::fabs(std::cos(radians));
    const double s = std::fabs(std::sin(radians));
    outWidth = width * c + height * s + 2.0;
    outHeight = width * s + height * c + 2.0;
}

// The background of a simple rotation: Image Rotation Back Color with the reserved byte 0.
RGBQUAD RotationBackground(const TransformSettings& transform)
{
    const uint32_t rgb = HexToColor(transform.imageRotationBackColor);
    RGBQUAD colour{};
    colour.rgbRed = BYTE((rgb >> 16) & 0xFF);
    colour.rgbGreen = BYTE((rgb >> 8) & 0xFF);
    colour.rgbBlue = BYTE(rgb & 0xFF);
    colour.rgbReserved = 0;
    return colour;
}

// True when a side computed in floating point may be counted as an integer side.
bool SideInRange(double side)
{
    return side >= 1.0 && side <= double(kMaxPixelArea);
}

} // namespace

bool StepPictureFits(std::int64_t width, std::int64_t height, unsigned bpp)
{
    if (width < 1 || height < 1)
        return false;
    const auto w = std::uint64_t(width);
    const auto h = std::uint64_t(height);
    if (w > kMaxPixelArea || h > kMaxPixelArea || w * h > kMaxPixelArea)
        return false;
    // FreeImage rows are padded to whole 32-bit words.
    const std::uint64_t pitch = (w * std::max(bpp, 1u) + 31) / 32 * 4;
    return pitch * h <= kMaxStepPictureBytes;
}

std::int64_t TargetSize(std::int32_t value, int unit, std::int32_t current)
{
    if (unit == 0)
        return value;
    if (unit != 1)
        return 0;
    // value / 100 x current, exactly: the whole part, then the remainder decides the rounding.
    const std::int64_t scaled = std::int64_t(value) * current;
    std::int64_t whole = scaled / 100;
    const std::int64_t rest = scaled % 100;
    const std::int64_t away = scaled < 0 ? -1 : 1;
    const std::int64_t restSize = rest < 0 ? -rest : rest;
    if (restSize > 50 || (restSize == 50 && whole % 2 != 0))
        whole += away;
    return whole;
}

FREE_IMAGE_FILTER ResizeFilter(int algorithm)
{
    return LibraryValueOf(kResizeFilters, algorithm, FILTER_BICUBIC);
}

Bitmap RotateStep(Bitmap image, const TransformSettings& transform)
{
    if (!image || !transform.doImageRotation)
        return image;
    const int angle = transform.imageRotation;
    if (angle <= 0 || angle >= 360)
        return image;
    const unsigned bpp = FreeImage_GetBPP(image.get());
    if (bpp <= 16 || bpp > 32) {
        image = Bitmap(FreeImage_ConvertTo24Bits(image.get()));
        if (!image)
            return image;
    }
    FIBITMAP* source = image.get();
    const double width = FreeImage_GetWidth(source);
    const double height = FreeImage_GetHeight(source);
    switch (transform.imageRotationType) {
    case kSimpleRotation: {
        double rotatedWidth = 0.0;
        double rotatedHeight = 0.0;
        RotatedSize(width, height, angle, rotatedWidth, rotatedHeight);
        if (!SideInRange(rotatedWidth) || !SideInRange(rotatedHeight)
            || !StepPictureFits(
                std::int64_t(rotatedWidth), std::int64_t(rotatedHeight), FreeImage_GetBPP(source)))
            return {};
        const RGBQUAD background = RotationBackground(transform);
        return Bitmap(FreeImage_Rotate(source, double(angle), &background));
    }
    case kAdvancedRotation:
        return Bitmap(FreeImage_RotateEx(source, double(angle), 0.0, 0.0, width / 2.0, height / 2.0, FALSE));
    default:
        return image;
    }
}

Bitmap ResizeStep(Bitmap image, int width, int height, const TransformSettings& transform)
{
    if (!image || !transform.doImageResize || width <= 0 || height <= 0)
        return image;
    const std::int64_t targetWidth = TargetSize(transform.imageWidth, transform.imageWidthUnit, width);
    const std::int64_t targetHeight = TargetSize(transform.imageHeight, transform.imageHeightUnit, height);
    if (targetWidth <= 0 || targetHeight <= 0)
        return image;
    if (targetWidth == width && targetHeight == height)
        return image;
    // Large Images: a picture smaller than the target both ways is not enlarged.
    if (transform.imageResizeType == 1 && width < targetWidth && height < targetHeight)
        return image;

    double newWidth = double(targetWidth);
    double newHeight = double(targetHeight);
    if (transform.keepAspectRatio) {
        // The ratio is single precision; the dependent side rounds half away from zero.
        if (width >= height) {
            const float ratio = float(width) / float(height);
            newHeight = std::floor(double(targetWidth) / double(ratio) + 0.5);
        } else {
            const float ratio = float(height) / float(width);
            newWidth = std::floor(double(targetHeight) / double(ratio) + 0.5);
        }
    }
    if (!SideInRange(newWidth) || !SideInRange(newHeight))
        return {};
    const auto w = std::int64_t(newWidth);
    const auto h = std::int64_t(newHeight);
    if (!StepPictureFits(w, h, FreeImage_GetBPP(image.get())))
        return {};
    return Bitmap(
        FreeImage_Rescale(image.get(), int(w), int(h), ResizeFilter(transform.imageResizeAlgorithm)));
}

Bitmap IconLimitStep(Bitmap image)
{
    if (!image)
        return image;
    if (FreeImage_GetWidth(image.get()) <= 128 && FreeImage_GetHeight(image.get()) <= 128)
        return image;
    return Bitmap(FreeImage_Rescale(image.get(), 128, 128, FILTER_BICUBIC));
}

Bitmap FlipStep(Bitmap image, const TransformSettings& transform)
{
    if (!image)
        return image;
    if (transform.doImageFlipHorizontal)
        FreeImage_FlipHorizontal(image.get());
    if (transform.doImageFlipVertical)
        FreeImage_FlipVertical(image.get());
    return image;
}
