#pragma once

#include "core/settings.h"
#include "engine/bitmap.h"
#include "engine/drawing.h"
#include "engine/output_naming.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// The picture at 24 bits per pixel, as the frame and the watermark leave it (floating-point
// colour is tone-mapped); no image when the library cannot convert it.
Bitmap ToRgb24(Bitmap image);

// Blends `overlay` over the part of `image` whose top-left corner is (left, top), as
// compositing a canvas of the picture's size holding only the overlay would: pixels
// outside the overlay stay as they are. False, with the picture unchanged, when the
// overlay would reach outside the picture or the library fails.
bool BlendOver(FIBITMAP* image, FIBITMAP* overlay, int64_t left, int64_t top);

// The solid frame around a picture of (width, height): four borders with mitred corners,
// laid over the picture's edges at the frame's opacity. The picture comes back at 24 bits,
// unframed when the frame is off or its drawing surface cannot be had.
Bitmap FrameStep(Bitmap image, int width, int height, const FrameSettings& frame);

// The text or picture watermark on a picture of (width, height); the text's tokens
// are expanded with `naming`. The picture comes back at 24 bits, without watermark when
// there is none to lay on it or it would reach outside the picture, and no image when no
// room is left for the watermark.
Bitmap WatermarkStep(
    Bitmap image, int width, int height, const Settings& settings, const NamingValues& naming);

// The lines of a watermark text: split at every "%eol%", in any letter case.
QStringList WatermarkLines(const QString& text);

// The size of a text watermark's box and the distance from one line's top to the next.
struct TextBox
{
    int64_t width = 0;
    int64_t height = 0;
    int64_t step = 0;
};

// The box of lines measured as `measure`, with `leading` between lines and `padding`
// around them. Several lines are at least 10 pixels wide and high each; a single line is
// as large as its text; an unmeasured text counts as 10 x 10.
TextBox TextBoxOf(const TextMeasure& measure, int32_t leading, int32_t padding);

// The x of a line `lineWidth` wide in a box `boxWidth` wide: at the padding (alignment 0
// and unknown values), centred (1, halves rounded away from zero) or right-aligned (2).
int64_t AlignLine(int64_t lineWidth, int64_t boxWidth, int alignment, int32_t padding);

// Where a watermark may lie: the whole picture, or the part inside the frame when the
// frame is on and the watermark is measured against it; with its offsets and position
// (0 Top-Left .. 8 Bottom-Right).
struct WatermarkRoom
{
    int64_t left = 0;
    int64_t top = 0;
    int64_t width = 0;
    int64_t height = 0;
    int64_t xOffset = 0;
    int64_t yOffset = 0;
    int position = 0;
};

// The room of the watermark type `Do Watermark` names on a picture of (width, height).
WatermarkRoom WatermarkRoomOf(const Settings& settings, int width, int height);

// The overlay turned by `angle` degrees when 0 < angle < 360, enlarged to hold it with
// transparent corners; unchanged otherwise. Empty when the turned picture is too large.
Bitmap RotateWatermark(Bitmap overlay, int32_t angle);

// The overlay cut to its top-left part where it would come closer than the offsets to the
// room's right or bottom side, whatever its position; empty when no room is left.
Bitmap FitWatermark(Bitmap overlay, const WatermarkRoom& room);

// A point of the picture, counted from its top-left corner.
struct WatermarkPoint
{
    int64_t x = 0;
    int64_t y = 0;
};

// The top-left corner of a w x h watermark placed in `room` by its position and offsets;
// offsets do not apply along a centred direction, and an unknown position is the room's start.
WatermarkPoint PlaceWatermark(const WatermarkRoom& room, int64_t w, int64_t h);
