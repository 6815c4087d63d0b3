/*
 * Puts a text or picture watermark on an image. The image is made 24-bit, then an overlay is
 * built: text lines drawn into a box sized from their measurements, or a loaded picture. The
 * overlay is then turned, cut to fit its room and blended at one of nine positions.
 * WatermarkRoomOf gives the room that both FitWatermark and PlaceWatermark use, so the order is
 * rotate, fit, then place on the overlay's final size.
 */
#include "core/colour.h"
#include "engine/decoration_steps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// How a watermark is placed along one direction of its room: at the offset from the start,
// centred (the offset does not apply), or at the offset from the end.
enum class Along : uint8_t
{
    Start,
    Centre,
    End
};
struct Placement
{
    Along x;
    Along y;
};
// clang-format off
constexpr Placement kPlacements[] = {
    // x              y                  position
    { Along::Start,  Along::Start  },  // 0 Top-Left
    { Along::Centre, Along::Start  },  // 1 Top-Center
    { Along::End,    Along::Start  },  // 2 Top-Right
    { Along::Start,  Along::Centre },  // 3 Middle-Left
    { Along::Centre, Along::Centre },  // 4 Middle-Center
    { Along::End,    Along::Centre },  // 5 Middle-Right
    { Along::Start,  Along::End    },  // 6 Bottom-Left
    { Along::Centre, Along::End    },  // 7 Bottom-Center
    { Along::End,    Along::End    },  // 8 Bottom-Right
};
// clang-format on

// Integer division truncates toward zero, also for a watermark larger than its room.
int64_t Coordinate(Along along, int64_t room, int64_t size, int64_t offset)
{
    // Room 100, size 30, offset 5: Start gives 5, Centre 35, End 65; a size of 15 in a room of 10
    // centres at -2.
    switch (along) {
    case Along::Start:
        return offset;
    case Along::Centre:
        return (room - size) / 2;
    case Along::End:
        return room - size - offset;
    }
    // Reached only for a value outside the three enumerators.
    return 0;
}

// True when every picture FreeImage_Rotate makes on the way to turning a w x h picture by
// `angle` degrees is an allowed surface. The library turns by a multiple of 90 degrees first
// and shears by the rest, between -45 and 45 degrees, through two larger pictures.
bool RotationFits(int64_t w, int64_t h, int32_t angle)
{
    // FreeImage stores the bottom row first, so it turns the other way round.
    int32_t rest = (360 - angle % 360) % 360;
    // Angle 100 gives rest 260, a 270-degree turn that swaps the sides, leaving -10 to shear;
    // angle 30 gives rest 330, left as is, whose absolute sine, cosine and half-angle tangent
    // equal those of -30.
    if (rest > 45 && rest <= 135) {
        std::swap(w, h);
        rest -= 90;
    } else if (rest > 135 && rest <= 225) {
        rest -= 180;
    } else if (rest > 225 && rest <= 315) {
        std::swap(w, h);
        rest -= 270;
    }
    // The quarter-turned picture must be allowed even when no shear follows.
    if (!SurfaceAllowed(w, h))
        return false;
    if (rest == 0)
        return true;
    const double radians = rest * std::numbers::pi / 180.0;
    const double sine = std::fabs(std::sin(radians));
    const double cosine = std::cos(radians);
    // For w 100, h 50, rest 30: width1 is 100 + round(50 x 0.268) = 113, height2 is round(50 +
    // 43.3) + 1 = 94, width3 is round(25 + 86.6) + 1 = 113.
    const int64_t width1
        = w + static_cast<int64_t>(static_cast<double>(h) * std::fabs(std::tan(radians / 2)) + 0.5);
    const int64_t height2
        = static_cast<int64_t>(static_cast<double>(w) * sine + static_cast<double>(h) * cosine + 0.5) + 1;
    const int64_t width3
        = static_cast<int64_t>(static_cast<double>(h) * sine + static_cast<double>(w) * cosine + 0.5) + 1;
    return SurfaceAllowed(width1, h) && SurfaceAllowed(width1, height2) && SurfaceAllowed(width3, height2);
}

Bitmap TextOverlay(const WatermarkSettings& watermark, const NamingValues& naming)
{
    // Without a loaded font there is no overlay, and WatermarkStep keeps the image as it is.
    if (!HasTextFont())
        return {};
    const bool antialias = watermark.textAntialiasing != 0;
    const QStringList lines = WatermarkLines(ExpandWatermarkText(watermark.text, naming));
    const std::optional<TextMeasure> measure = MeasureTextLines(lines, antialias);
    if (!measure)
        return {};
    // The box includes padding, so an allowed text box can still be refused here after padding.
    const TextBox box = TextBoxOf(*measure, watermark.fontLeading, watermark.textPadding);
    if (!SurfaceAllowed(box.width, box.height))
        return {};

    TextPaint paint;
    paint.width = box.width;
    paint.height = box.height;
    paint.textColour = HexToColor(watermark.fontColor);
    paint.backColour = HexToColor(watermark.backColor);
    paint.textOpacity = watermark.textOpacity;
    paint.backOpacity = watermark.backOpacity;
    paint.antialias = antialias;
    const int64_t padding = watermark.textPadding;
    // A single line stays at (padding, padding). Each further line is aligned by its measured
    // width, rounded from the vector width when antialiased, and steps down by box.step.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        TextLine line{lines[i], padding, padding};
        if (lines.size() > 1) {
            int64_t width = 0;
            if (measure->measured)
                width = antialias ? std::llround(measure->vectorWidths[i]) : measure->widths[i];
            line.x = AlignLine(width, box.width, watermark.textAlignment, watermark.textPadding);
            line.y = padding + box.step * i;
        }
        // Lines wholly outside the box draw nothing.
        if (line.y >= box.height || line.y + measure->lineHeight <= 0)
            continue;
        paint.lines.push_back(line);
    }
    return DrawTextOverlay(paint);
}

} // namespace

QStringList WatermarkLines(const QString& text)
{
    // Empty parts are kept, so "a%EOL%%eol%b" yields three lines, the middle one empty.
    return text.split(QStringLiteral("%eol%"), Qt::KeepEmptyParts, Qt::CaseInsensitive);
}

TextBox TextBoxOf(const TextMeasure& measure, int32_t leading, int32_t padding)
{
    TextBox box;
    // Unmeasured text gets a 10 x 10 placeholder box.
    if (!measure.measured) {
        box.width = 10;
        box.height = 10;
        box.step = 10 + static_cast<int64_t>(leading);
    } else if (measure.widths.size() > 1) {
        const int64_t breaks = static_cast<int64_t>(measure.widths.size()) - 1;
        const int64_t lineHeight = std::max<int64_t>(measure.lineHeight, 10);
        box.width = std::max<int64_t>(*std::max_element(measure.widths.begin(), measure.widths.end()), 10);
        box.step = lineHeight + leading;
        box.height = lineHeight + box.step * breaks;
    } else {
        // A single line gets no minimum of 10, and no widths give width 0.
        box.width = measure.widths.empty() ? 0 : measure.widths.front();
        box.height = measure.lineHeight;
        box.step = measure.lineHeight + leading;
    }
    box.width += 2 * static_cast<int64_t>(padding);
    box.height += 2 * static_cast<int64_t>(padding);
    return box;
}

int64_t AlignLine(int64_t lineWidth, int64_t boxWidth, int alignment, int32_t padding)
{
    // Centring ignores padding and rounds halves away from zero: room 5 gives 3, room -5 gives -3.
    // Alignment 2 keeps padding from the right; any other value is left-aligned at padding.
    switch (alignment) {
    case 1: {
        const int64_t room = boxWidth - lineWidth;
        return room >= 0 ? (room + 1) / 2 : -((1 - room) / 2);
    }
    case 2:
        return boxWidth - lineWidth - padding;
    default:
        return padding;
    }
}

WatermarkRoom WatermarkRoomOf(const Settings& settings, int width, int height)
{
    const WatermarkSettings& watermark = settings.watermark;
    // doWatermark 2 selects the picture settings; every other value selects the text ones.
    const bool picture = watermark.doWatermark == 2;
    WatermarkRoom room;
    room.width = width;
    room.height = height;
    room.xOffset = picture ? watermark.imageXOffset : watermark.textXOffset;
    room.yOffset = picture ? watermark.imageYOffset : watermark.textYOffset;
    room.position = picture ? watermark.imagePosition : watermark.textPosition;
    const int boundary = picture ? watermark.imageBoundary : watermark.textBoundary;
    // With the frame on and boundary 1, the room is the inside of the solid frame, counted in 64
    // bits, and may end up zero or negative.
    if (settings.frame.doFrame != 0 && boundary == 1) {
        const FrameSettings& frame = settings.frame;
        room.left = frame.solidLeft;
        room.top = frame.solidTop;
        room.width -= static_cast<int64_t>(frame.solidLeft) + frame.solidRight;
        room.height -= static_cast<int64_t>(frame.solidTop) + frame.solidBottom;
    }
    return room;
}

Bitmap RotateWatermark(Bitmap overlay, int32_t angle)
{
    if (!overlay || angle <= 0 || angle >= 360)
        return overlay;
    // A rotation whose intermediate pictures are not allowed yields no overlay, not an unrotated
    // one.
    if (!RotationFits(FreeImage_GetWidth(overlay.get()), FreeImage_GetHeight(overlay.get()), angle))
        return {};
    return Bitmap(FreeImage_Rotate(overlay.get(), angle, nullptr));
}

Bitmap FitWatermark(Bitmap overlay, const WatermarkRoom& room)
{
    if (!overlay)
        return overlay;
    int64_t w = FreeImage_GetWidth(overlay.get());
    int64_t h = FreeImage_GetHeight(overlay.get());
    bool cut = false;
    // The check adds the offset whatever the position, so a centred overlay is also cut by it:
    // width 300 in a room of 250 with x offset 10 keeps 240.
    if (w + room.xOffset > room.width) {
        w = room.width - room.xOffset;
        cut = true;
    }
    if (h + room.yOffset > room.height) {
        h = room.height - room.yOffset;
        cut = true;
    }
    if (!cut)
        return overlay;
    if (w <= 0 || h <= 0)
        return {};
    // The kept part starts at the overlay's (0, 0) corner.
    return Bitmap(FreeImage_Copy(overlay.get(), 0, 0, static_cast<int>(w), static_cast<int>(h)));
}

WatermarkPoint PlaceWatermark(const WatermarkRoom& room, int64_t w, int64_t h)
{
    WatermarkPoint point{room.left, room.top};
    // A position outside 0..8 puts the overlay at the room's top-left corner.
    if (room.position < 0 || room.position >= static_cast<int>(std::size(kPlacements)))
        return point;
    const Placement& placement = kPlacements[room.position];
    // room.left and room.top shift the result from room coordinates to image coordinates.
    point.x += Coordinate(placement.x, room.width, w, room.xOffset);
    point.y += Coordinate(placement.y, room.height, h, room.yOffset);
    return point;
}

Bitmap WatermarkStep(
    Bitmap image, int width, int height, const Settings& settings, const NamingValues& naming)
{
    const WatermarkSettings& watermark = settings.watermark;
    if (watermark.doWatermark == 0 || !image)
        return image;
    // The conversion happens before any overlay is built; a failed conversion returns no image.
    image = ToRgb24(std::move(image));
    if (!image)
        return image;
    Bitmap overlay;
    if (watermark.doWatermark == 1)
        overlay = TextOverlay(watermark, naming);
    else if (watermark.doWatermark == 2)
        overlay = LoadPictureOverlay(watermark.image, watermark.imageOpacity, watermark.imageGreyscale != 0);
    // A missing text or picture overlay leaves the image unwatermarked rather than failing the
    // file.
    if (!overlay)
        return image;

    const bool picture = watermark.doWatermark == 2;
    overlay = RotateWatermark(std::move(overlay), picture ? watermark.imageRotation : watermark.textRotation);
    if (!overlay)
        return image;
    const WatermarkRoom room = WatermarkRoomOf(settings, width, height);
    // Fitting uses the rotated overlay's size, and placing uses the size after the cut.
    overlay = FitWatermark(std::move(overlay), room);
    // With no room left the cut yields nothing and the file cannot be finished.
    if (!overlay)
        return {};
    const WatermarkPoint at
        = PlaceWatermark(room, FreeImage_GetWidth(overlay.get()), FreeImage_GetHeight(overlay.get()));
    // A place that reaches outside the picture is refused, as the library refuses to paste
    // there, and leaves the picture without visible watermark.
    BlendOver(image.get(), overlay.get(), at.x, at.y);
    return image;
}
