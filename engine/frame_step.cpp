#include "core/colour.h"
#include "engine/decoration_steps.h"
#include "engine/drawing.h"

#include <algorithm>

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
    // The shapes cover only the border bands, so each band is drawn and blended on its
    // own and the inside of the picture is never touched:
    //
    //   +-------------- top ---------------+
    //   | left |                   | right |
    //   +------------ bottom --------------+
    //
    // Borders wider than the picture are held to it, so the bands never overlap.
    const int64_t topEnd = std::clamp<int64_t>(paint.top, 0, height);
    const int64_t bottomStart = std::clamp<int64_t>(height - paint.bottom, topEnd, height);
    const int64_t leftEnd = std::clamp<int64_t>(paint.left, 0, width);
    const int64_t rightStart = std::clamp<int64_t>(width - paint.right, leftEnd, width);
    const PixelArea bands[] = {
        {0, 0, width, topEnd},
        {0, bottomStart, width, height - bottomStart},
        {0, topEnd, leftEnd, bottomStart - topEnd},
        {rightStart, topEnd, width - rightStart, bottomStart - topEnd},
    };
    for (const PixelArea& band : bands) {
        if (band.width <= 0 || band.height <= 0)
            continue;
        if (const Bitmap overlay = DrawFrameOverlay(paint, band))
            BlendOver(image.get(), overlay.get(), band.left, band.top);
    }
    return image;
}
