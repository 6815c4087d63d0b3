#pragma once

#include "engine/bitmap.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// The engine's 2D drawing: frames, text and pictures painted on 32-bit pictures with
// alpha and handed to FreeImage as 32-bit bitmaps with straight (not premultiplied) alpha.
// Only this unit talks to Qt's GUI layer.

// The largest drawing surface: a side of at most kMaxSurfaceSide pixels and at most
// kMaxSurfacePixels pixels in all. A larger one counts as a surface that cannot be had.
inline constexpr int64_t kMaxSurfaceSide = int64_t(1) << 24;
inline constexpr int64_t kMaxSurfacePixels = int64_t(1) << 28;

// True when a width x height surface is positive on both sides and within the limits.
inline bool SurfaceAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxSurfaceSide && height <= kMaxSurfaceSide
        && width * height <= kMaxSurfacePixels;
}

// The grey of a colour, (77 red + 150 green + 29 blue) / 256: the weights sum to 256.
int GreyOf(int red, int green, int blue);

// The four sides of a frame on a width x height picture: border widths in pixels,
// colours as 0xRRGGBB and the alpha (0..255) the whole frame is laid on with.
struct FramePaint
{
    int64_t width = 0;
    int64_t height = 0;
    int64_t left = 0;
    int64_t right = 0;
    int64_t top = 0;
    int64_t bottom = 0;
    uint32_t leftColour = 0;
    uint32_t rightColour = 0;
    uint32_t topColour = 0;
    uint32_t bottomColour = 0;
    int opacity = 255;
};

// A rectangle of pixels: its top-left corner and its size.
struct PixelArea
{
    int64_t left = 0;
    int64_t top = 0;
    int64_t width = 0;
    int64_t height = 0;
};

// The part `area` of the frame drawn on a transparent picture of the frame's size, as a
// 32-bit bitmap: the same pixels, without a surface of the whole size. Empty when the
// surface cannot be had.
Bitmap DrawFrameOverlay(const FramePaint& frame, const PixelArea& area);

// The whole frame on a transparent picture of its size.
inline Bitmap DrawFrameOverlay(const FramePaint& frame)
{
    return DrawFrameOverlay(frame, {0, 0, frame.width, frame.height});
}

// A font by family, pixel size and style. `resolvedFamily` is the installed family that
// stands in for `family` when no font has that name ("Liberation Sans" for "Arial").
struct FontRequest
{
    QString family;
    QString resolvedFamily;
    int pixelSize = 0; // 0: the platform's default size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

// Makes `font` the text font that MeasureTextLines and DrawTextOverlay draw with, starting
// Qt's GUI layer first when the process has none. False when no text can be drawn.
// Called by the thread that starts the conversion, before any worker draws.
bool SetTextFont(const FontRequest& font);

// Forgets the text font; text is not drawn until the next SetTextFont.
void ClearTextFont();

// True while a text font is set.
bool HasTextFont();

// The measures of the lines of a text in the text font.
struct TextMeasure
{
    bool measured = false; // false when the scratch picture could not be drawn on
    std::vector<int64_t> widths; // per line, in whole pixels
    std::vector<double> vectorWidths; // per line, as the antialiased drawing advances
    int64_t lineHeight = 0; // the height of one line
};

// Measures `lines` with the text font as it is drawn with or without antialiasing; no
// value when no text font is set.
std::optional<TextMeasure> MeasureTextLines(const QStringList& lines, bool antialias);

// One line of text and the top-left corner it is drawn at.
struct TextLine
{
    QString text;
    int64_t x = 0;
    int64_t y = 0;
};

// A text box: its size, its lines, the text and back colours (0xRRGGBB) with their alphas.
struct TextPaint
{
    int64_t width = 0;
    int64_t height = 0;
    std::vector<TextLine> lines;
    uint32_t textColour = 0;
    uint32_t backColour = 0;
    int textOpacity = 255;
    int backOpacity = 255;
    bool antialias = false;
};

// The text box as a 32-bit bitmap. Without antialiasing every pixel is either the text
// colour at the text alpha or the back colour at the back alpha; with it, the text is
// blended at the text alpha over the back at the back alpha. Empty when no text font is
// set or the surface cannot be had.
Bitmap DrawTextOverlay(const TextPaint& text);

// The picture file `path` as decoded by Qt's image readers, as a 32-bit bitmap whose
// alphas are scaled by `opacity` (0..255) and whose colours are grey when asked for.
// Empty when the file is no picture that can be read or is too large.
Bitmap LoadPictureOverlay(const QString& path, int opacity, bool greyscale);
