#include "engine/drawing.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <clocale>
#include <mutex>
#include <string>

namespace {

// The text font, written by the starting thread and read by the workers. Each draw builds
// a QFont of its own from it: copies of one QFont share their glyph caches, which Qt does
// not guard between threads.
std::mutex g_fontLock;
std::optional<FontRequest> g_font;

std::optional<FontRequest> CurrentFont()
{
    const std::lock_guard<std::mutex> lock(g_fontLock);
    return g_font;
}

// Qt's fonts need a QGuiApplication. A console run starts one only when it draws text, on
// the "offscreen" platform, which needs no display; a window run already has its own.
bool EnsureGuiApplication()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        return qobject_cast<QGuiApplication*>(app) != nullptr;
    // Qt keeps references to the arguments for as long as the application lives.
    static int argc = 3;
    static char name[] = "pixwright";
    static char option[] = "-platform";
    static char platform[] = "offscreen";
    static char* argv[] = {name, option, platform, nullptr};
    // Qt sets the C library's locale from the environment; the program keeps the one it had.
    const char* current = std::setlocale(LC_ALL, nullptr);
    const std::string locale = current ? current : "C";
    // It lives until the process ends: Qt's GUI layer is not made to be started twice.
    static QGuiApplication* const app = new QGuiApplication(argc, argv);
    std::setlocale(LC_ALL, locale.c_str());
    return app != nullptr;
}

QFont BuildFont(const FontRequest& request, bool antialias)
{
    QFont font;
    QStringList families{request.family};
    if (!request.resolvedFamily.isEmpty())
        families.append(request.resolvedFamily);
    font.setFamilies(families);
    if (request.pixelSize > 0)
        font.setPixelSize(request.pixelSize);
    font.setBold(request.bold);
    font.setItalic(request.italic);
    font.setUnderline(request.underline);
    font.setStrikeOut(request.strikeOut);
    font.setStyleStrategy(antialias ? QFont::PreferAntialias : QFont::NoAntialias);
    return font;
}

// A fully transparent surface, or a null image when it is not allowed or cannot be had.
QImage NewSurface(int64_t width, int64_t height)
{
    if (!SurfaceAllowed(width, height))
        return {};
    QImage surface(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
    if (!surface.isNull())
        surface.fill(Qt::transparent);
    return surface;
}

int ScaleAlpha(int alpha, int opacity)
{
    return (alpha * opacity + 127) / 255;
}

// Copies a straight-alpha ARGB32 picture into a 32-bit FreeImage bitmap, scaling every
// alpha by `opacity`: the picture laid on a transparent one with that constant alpha.
Bitmap ToFreeImage(const QImage& image, int opacity)
{
    const int width = image.width();
    const int height = image.height();
    Bitmap bitmap(
        FreeImage_Allocate(width, height, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    if (!bitmap)
        return {};
    opacity = std::clamp(opacity, 0, 255);
    for (int y = 0; y < height; ++y) {
        const QRgb* source = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // FreeImage keeps the bottom row first.
        BYTE* target = FreeImage_GetScanLine(bitmap.get(), height - 1 - y);
        for (int x = 0; x < width; ++x, target += 4) {
            const QRgb pixel = source[x];
            target[FI_RGBA_RED] = static_cast<BYTE>(qRed(pixel));
            target[FI_RGBA_GREEN] = static_cast<BYTE>(qGreen(pixel));
            target[FI_RGBA_BLUE] = static_cast<BYTE>(qBlue(pixel));
            target[FI_RGBA_ALPHA] = static_cast<BYTE>(ScaleAlpha(qAlpha(pixel), opacity));
        }
    }
    return bitmap;
}

// A 32-bit bitmap that is `ink` where `mask` is covered and `paper` elsewhere, all four
// channels written as they are.
Bitmap TwoColourBitmap(const QImage& mask, QRgb ink, QRgb paper)
{
    const int width = mask.width();
    const int height = mask.height();
    Bitmap bitmap(
        FreeImage_Allocate(width, height, 32, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK));
    if (!bitmap)
        return {};
    for (int y = 0; y < height; ++y) {
        const QRgb* source = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        BYTE* target = FreeImage_GetScanLine(bitmap.get(), height - 1 - y);
        for (int x = 0; x < width; ++x, target += 4) {
            const QRgb colour = qAlpha(source[x]) >= 128 ? ink : paper;
            target[FI_RGBA_RED] = static_cast<BYTE>(qRed(colour));
            target[FI_RGBA_GREEN] = static_cast<BYTE>(qGreen(colour));
            target[FI_RGBA_BLUE] = static_cast<BYTE>(qBlue(colour));
            target[FI_RGBA_ALPHA] = static_cast<BYTE>(qAlpha(colour));
        }
    }
    return bitmap;
}

QRgb WithAlpha(uint32_t rgb, int alpha)
{
    return qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), std::clamp(alpha, 0, 255));
}

// The frame's eight shapes, filled in this order, each given by four corners. A corner's
// x is one of 0, L, W-R, W and its y one of 0, T, H-B, H. The corner squares (1 to 4) lie
// under the two quadrilaterals (5 to 8) that meet there, which split them along the
// diagonal from the outer to the inner corner:
//
//   (0,0) +---+-------------------+---+ (W,0)
//         | \ |        top        | / |
//       T +---+-------------------+---+
//         |   |                   |   |
//         | l |                   | r |
//         |   |                   |   |
//     H-B +---+-------------------+---+
//         | / |      bottom       | \ |
//   (0,H) +---+-------------------+---+ (W,H)
//             L                  W-R
enum Stop : uint8_t
{
    kOuter0,
    kInner0,
    kInner1,
    kOuter1
};
enum class Side : uint8_t
{
    Top,
    Right,
    Bottom,
    Left
};
struct Corner
{
    Stop x;
    Stop y;
};
struct FrameShape
{
    Side colour;
    Corner corners[4];
};
// clang-format off
constexpr FrameShape kFrameShapes[] = {
    // colour        corners (x, y)
    { Side::Top,    {{kOuter0, kOuter0}, {kInner0, kOuter0}, {kInner0, kInner0}, {kOuter0, kInner0}} }, // (0,0)-(L,T)
    { Side::Right,  {{kInner1, kOuter0}, {kOuter1, kOuter0}, {kOuter1, kInner0}, {kInner1, kInner0}} }, // (W-R,0)-(W,T)
    { Side::Bottom, {{kInner1, kInner1}, {kOuter1, kInner1}, {kOuter1, kOuter1}, {kInner1, kOuter1}} }, // (W-R,H-B)-(W,H)
    { Side::Left,   {{kOuter0, kInner1}, {kInner0, kInner1}, {kInner0, kOuter1}, {kOuter0, kOuter1}} }, // (0,H-B)-(L,H)
    { Side::Top,    {{kOuter0, kOuter0}, {kOuter1, kOuter0}, {kInner1, kInner0}, {kInner0, kInner0}} },
    { Side::Right,  {{kOuter1, kOuter0}, {kOuter1, kOuter1}, {kInner1, kInner1}, {kInner1, kInner0}} },
    { Side::Bottom, {{kOuter1, kOuter1}, {kOuter0, kOuter1}, {kInner0, kInner1}, {kInner1, kInner1}} },
    { Side::Left,   {{kOuter0, kOuter1}, {kOuter0, kOuter0}, {kInner0, kInner0}, {kInner0, kInner1}} },
};
// clang-format on

double StopValue(Stop stop, int64_t size, int64_t startBorder, int64_t endBorder)
{
    switch (stop) {
    case kOuter0:
        return 0.0;
    case kInner0:
        return static_cast<double>(startBorder);
    case kInner1:
        return static_cast<double>(size - endBorder);
    case kOuter1:
        return static_cast<double>(size);
    }
    return 0.0;
}

uint32_t SideColour(const FramePaint& frame, Side side)
{
    switch (side) {
    case Side::Top:
        return frame.topColour;
    case Side::Right:
        return frame.rightColour;
    case Side::Bottom:
        return frame.bottomColour;
    case Side::Left:
        return frame.leftColour;
    }
    return 0;
}

// Text measures are summed by the font engine in 26.6 fixed point, which overflows past
// 2^25 pixels; a line that could reach that is measured in pieces and summed here.
constexpr int64_t kFixedPointLimit = int64_t(1) << 25;
constexpr qsizetype kPieceLength = 64;
// The widest advance of one character in ems that a piece is allowed for.
constexpr int64_t kWidestAdvance = 8;

template <typename Metrics, typename Width>
Width MeasureInPieces(const Metrics& metrics, const QString& line, int64_t lineHeight)
{
    if (static_cast<int64_t>(line.size()) * std::max<int64_t>(lineHeight, 1) * kWidestAdvance
        < kFixedPointLimit)
        return static_cast<Width>(metrics.horizontalAdvance(line));
    Width total = 0;
    qsizetype start = 0;
    while (start < line.size()) {
        qsizetype length = std::min(kPieceLength, line.size() - start);
        // A piece never ends between the two halves of a surrogate pair.
        if (start + length < line.size() && line.at(start + length - 1).isHighSurrogate())
            --length;
        total += static_cast<Width>(metrics.horizontalAdvance(line.mid(start, length)));
        start += length;
    }
    return total;
}

// Lays out and draws a sample line with `font` as the workers do. Qt shapes text with
// harfbuzz, which builds its process-wide tables (the language list, the Unicode functions)
// on first use and publishes them with atomics of its own; done once here, before any worker
// starts, the workers only ever read them.
void ShapeSampleText(const FontRequest& request)
{
    QImage scratch(16, 16, QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull())
        return;
    const QString sample = QStringLiteral("Pixelwright 0123456789");
    for (const bool antialias : {false, true}) {
        const QFont font = BuildFont(request, antialias);
        QFontMetrics(font, &scratch).horizontalAdvance(sample);
        QFontMetricsF(font, &scratch).horizontalAdvance(sample);
        QPainter painter;
        if (painter.begin(&scratch)) {
            painter.setFont(font);
            painter.drawText(QPointF(0, 12), sample);
        }
    }
}

} // namespace

int GreyOf(int red, int green, int blue)
{
    return (77 * red + 150 * green + 29 * blue) / 256;
}

Bitmap DrawFrameOverlay(const FramePaint& frame, const PixelArea& area)
{
    QImage surface = NewSurface(area.width, area.height);
    if (surface.isNull())
        return {};
    {
        QPainter painter;
        if (painter.begin(&surface)) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.translate(-double(area.left), -double(area.top));
            for (const FrameShape& shape : kFrameShapes) {
                QPolygonF polygon;
                for (const Corner& corner : shape.corners)
                    polygon << QPointF(StopValue(corner.x, frame.width, frame.left, frame.right),
                        StopValue(corner.y, frame.height, frame.top, frame.bottom));
                painter.setBrush(QColor::fromRgb(SideColour(frame, shape.colour)));
                painter.drawPolygon(polygon);
            }
        }
    }
    surface.convertTo(QImage::Format_ARGB32);
    if (surface.isNull())
        return {};
    return ToFreeImage(surface, frame.opacity);
}

bool SetTextFont(const FontRequest& font)
{
    if (!EnsureGuiApplication())
        return false;
    if (QFontInfo(BuildFont(font, true)).family().isEmpty())
        return false;
    ShapeSampleText(font);
    const std::lock_guard<std::mutex> lock(g_fontLock);
    g_font = font;
    return true;
}

void ClearTextFont()
{
    const std::lock_guard<std::mutex> lock(g_fontLock);
    g_font.reset();
}

bool HasTextFont()
{
    const std::lock_guard<std::mutex> lock(g_fontLock);
    return g_font.has_value();
}

std::optional<TextMeasure> MeasureTextLines(const QStringList& lines, bool antialias)
{
    const std::optional<FontRequest> request = CurrentFont();
    if (!request)
        return std::nullopt;
    TextMeasure measure;
    const QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    if (scratch.isNull())
        return measure;
    const QFont font = BuildFont(*request, antialias);
    const QFontMetrics metrics(font, &scratch);
    const QFontMetricsF vectorMetrics(font, &scratch);
    measure.measured = true;
    measure.lineHeight = metrics.height();
    for (const QString& line : lines) {
        measure.widths.push_back(MeasureInPieces<QFontMetrics, int64_t>(metrics, line, measure.lineHeight));
        measure.vectorWidths.push_back(
            MeasureInPieces<QFontMetricsF, double>(vectorMetrics, line, measure.lineHeight));
    }
    return measure;
}

Bitmap DrawTextOverlay(const TextPaint& text)
{
    const std::optional<FontRequest> request = CurrentFont();
    if (!request)
        return {};
    QImage textLayer = NewSurface(text.width, text.height);
    if (textLayer.isNull())
        return {};
    {
        const QFont font = BuildFont(*request, text.antialias);
        QPainter painter;
        if (painter.begin(&textLayer)) {
            painter.setRenderHint(QPainter::Antialiasing, text.antialias);
            painter.setRenderHint(QPainter::TextAntialiasing, text.antialias);
            painter.setFont(font);
            painter.setPen(text.antialias ? QColor::fromRgb(text.textColour) : QColor(Qt::white));
            // Lines are placed by their top-left corner; Qt places text by its baseline.
            const int ascent = QFontMetrics(font, &textLayer).ascent();
            for (const TextLine& line : text.lines)
                painter.drawText(
                    QPointF(static_cast<double>(line.x), static_cast<double>(line.y + ascent)), line.text);
        }
    }
    if (!text.antialias)
        return TwoColourBitmap(textLayer, WithAlpha(text.textColour, text.textOpacity),
            WithAlpha(text.backColour, text.backOpacity));

    QImage overlay = NewSurface(text.width, text.height);
    if (overlay.isNull())
        return {};
    const QRgb back = WithAlpha(text.backColour, text.backOpacity);
    overlay.fill(QColor(qRed(back), qGreen(back), qBlue(back), qAlpha(back)));
    {
        QPainter painter;
        if (painter.begin(&overlay)) {
            painter.setOpacity(std::clamp(text.textOpacity, 0, 255) / 255.0);
            painter.drawImage(0, 0, textLayer);
        }
    }
    textLayer = QImage();
    overlay.convertTo(QImage::Format_ARGB32);
    if (overlay.isNull())
        return {};
    return ToFreeImage(overlay, 255);
}

Bitmap LoadPictureOverlay(const QString& path, int opacity, bool greyscale)
{
    QImageReader reader(path);
    // Qt refuses on its own to decode a picture larger than its allocation limit, in MiB.
    reader.setAllocationLimit(static_cast<int>(kMaxSurfacePixels * 4 / (1024 * 1024)));
    if (const QSize size = reader.size(); size.isValid() && !SurfaceAllowed(size.width(), size.height()))
        return {};
    QImage picture;
    if (!reader.read(&picture) || !SurfaceAllowed(picture.width(), picture.height()))
        return {};
    picture.convertTo(QImage::Format_ARGB32);
    if (picture.isNull())
        return {};
    if (greyscale) {
        for (int y = 0; y < picture.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) {
                const int grey = GreyOf(qRed(row[x]), qGreen(row[x]), qBlue(row[x]));
                row[x] = qRgba(grey, grey, grey, qAlpha(row[x]));
            }
        }
    }
    return ToFreeImage(picture, opacity);
}
