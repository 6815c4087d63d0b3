#include "core/colour.h"
#include "engine/decoration_steps.h"

Bitmap FrameStep(Bitmap image, int width, int height, const FrameSettings& frame)
{
    if (frame.doFrame == 0 || !image)
        return image;
    image = ToRgb24(std::move(image));
    if (frame.doFrame != 1 || !image)
        return image;
    // The overlay is blended over the whole picture, so it must have the picture's size.
    if (FreeImage_GetWidth(image.get()) != static_cast<unsigned>(width)
        || FreeImage_GetHeight(image.get()) != static_cast<unsigned>(height))
        return image;

    FramePaint paint;
    paint.width = width;
    paint.height = height;
    paint.left = frame.solidLeft;
    paint.right = frame.solidRight;
    paint.top = frame.solidTop;
    paint.bottom = frame.solidBottom;
    paint.leftColour = HexToColor(frame.solidLeftColor);
    paint.rightColour = HexToColor(frame.solidRightColor);
    paint.topColour = HexToColor(frame.solidTopColor);
    paint.bottomColour = HexToColor(frame.solidBottomColor);
    paint.opacity = frame.solidOpacity;
    const Bitmap overlay = DrawFrameOverlay(paint);
    if (!overlay)
        return image;
    Bitmap framed(FreeImage_Composite(overlay.get(), FALSE, nullptr, image.get()));
    return framed ? std::move(framed) : std::move(image);
}
