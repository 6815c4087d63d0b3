/*
 * Draws every command pictogram and the logo with QPainter at run time. Each pictogram is a
 * function that draws on a 16 x 16 grid, built from a few shared shapes such as a page, a folder,
 * a badge, an arrow, lines and a disc. kIconRows maps command names to these functions, and
 * CommandImage scales the grid to the edge asked for. CommandIcon collects one pixmap per toolbar
 * edge into a QIcon, and ToolbarIconEdge picks an edge from a size index. The logo is drawn the
 * same way on a 96 x 96 grid.
 */
#include "gui/command_icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <iterator>
#include <numbers>
#include <string_view>

namespace {

// The pictogram palette.
const QColor kInk(0x33, 0x3d, 0x4a);
const QColor kPaper(0xfb, 0xfb, 0xf8);
const QColor kFolder(0xe8, 0xb6, 0x3e);
const QColor kBlue(0x2f, 0x74, 0xc0);
const QColor kGreen(0x2e, 0x9d, 0x4f);
const QColor kRed(0xd0, 0x3b, 0x2f);

using Draw = void (*)(QPainter&);

// Every stroke uses round caps and joins. The default pen is the ink colour at a width of one grid
// unit, which scales with the image.
QPen InkPen(const QColor& colour = kInk, qreal width = 1.0)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A page with a folded top-right corner, inside (2, 1)-(12, 15).
void Page(QPainter& p, qreal x = 2.5, qreal y = 1.5, qreal w = 10, qreal h = 13)
{
    // With the defaults the corners are (2.5, 1.5), (9.5, 1.5), (12.5, 4.5), (12.5, 14.5) and
    // (2.5, 14.5). The two extra lines draw the fold's crease at x 9.5 and y 4.5.
    QPainterPath page;
    page.moveTo(x, y);
    page.lineTo(x + w - 3, y);
    page.lineTo(x + w, y + 3);
    page.lineTo(x + w, y + h);
    page.lineTo(x, y + h);
    page.closeSubpath();
    p.setPen(InkPen());
    p.setBrush(kPaper);
    p.drawPath(page);
    p.drawLine(QPointF(x + w - 3, y), QPointF(x + w - 3, y + 3));
    p.drawLine(QPointF(x + w - 3, y + 3), QPointF(x + w, y + 3));
}

// A folder with its tab, inside (1, 3)-(15, 14).
void Folder(QPainter& p)
{
    QPainterPath folder;
    folder.moveTo(1.5, 3.5);
    folder.lineTo(6, 3.5);
    folder.lineTo(7.5, 5);
    folder.lineTo(14.5, 5);
    folder.lineTo(14.5, 13.5);
    folder.lineTo(1.5, 13.5);
    folder.closeSubpath();
    // darker(150) gives the folder colour at two thirds of its brightness for the outline.
    p.setPen(InkPen(kFolder.darker(150)));
    p.setBrush(kFolder);
    p.drawPath(folder);
}

// A badge: a filled circle of `colour` around (cx, cy).
void Badge(QPainter& p, qreal cx, qreal cy, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The radius is 4 grid units, so the badge is 8 units across.
    p.drawEllipse(QPointF(cx, cy), 4, 4);
}

void Plus(QPainter& p, qreal cx, qreal cy)
{
    Badge(p, cx, cy, kGreen);
    // White bars 4 units long cross at the badge's centre.
    p.setPen(InkPen(Qt::white, 1.4));
    p.drawLine(QPointF(cx - 2, cy), QPointF(cx + 2, cy));
    p.drawLine(QPointF(cx, cy - 2), QPointF(cx, cy + 2));
}

// An arrow from `from` to `to` with an open head.
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour, qreal width = 1.6)
{
    p.setPen(InkPen(colour, width));
    p.drawLine(from, to);
    // The two head strokes point back along the shaft, at the shaft angle plus pi, turned 0.6
    // radians to either side, each 3 units long. For example, from (4, 9.5) to (11, 9.5) the angle
    // is 0, so the strokes end near (8.5, 7.8) and (8.5, 11.2).
    const qreal angle = std::atan2(to.y() - from.y(), to.x() - from.x());
    for (const qreal side : {-0.6, 0.6}) {
        const qreal a = angle + std::numbers::pi + side;
        p.drawLine(to, to + QPointF(3 * std::cos(a), 3 * std::sin(a)));
    }
}

// Three text lines on a page.
void Lines(QPainter& p, qreal x, qreal y, int count)
{
    p.setPen(InkPen(kBlue, 1.0));
    // Draws `count` strokes, each 5 units long and 2.5 units apart, starting at (x, y).
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(x, y + 2.5 * i), QPointF(x + 5, y + 2.5 * i));
}

// A filled circle of `colour` for a sign drawn in white.
void Disc(QPainter& p, const QColor& colour)
{
    p.setPen(InkPen(colour.darker(130)));
    p.setBrush(colour);
    // A radius of 6.5 around the grid centre (8, 8) leaves a margin of 1.5 on every side.
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
}

void DrawNew(QPainter& p)
{
    Page(p);
    p.setPen(InkPen(kFolder.darker(120), 1.2));
    p.drawLine(QPointF(13, 10), QPointF(15, 10)); // a spark of something new
    p.drawLine(QPointF(14, 9), QPointF(14, 11));
}

void DrawInFiles(QPainter& p)
{
    Page(p, 1.5, 1.5, 9, 12);
    Lines(p, 3.5, 6, 2);
    Plus(p, 11.5, 11.5);
}

void DrawInFolder(QPainter& p)
{
    Folder(p);
    Plus(p, 11.5, 11.5);
}

void DrawOutFolder(QPainter& p)
{
    Folder(p);
    // The white arrow runs across the folder body from x 4 to x 11.
    Arrow(p, QPointF(4, 9.5), QPointF(11, 9.5), Qt::white);
}

void DrawOutFormat(QPainter& p)
{
    // Three sliders with their knobs.
    p.setPen(InkPen(kInk, 1.2));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(2, 3.5 + 4.5 * i), QPointF(14, 3.5 + 4.5 * i));
    p.setBrush(kBlue);
    p.setPen(InkPen(kBlue.darker(140)));
    // These are the knob x positions, one per slider; each 3 x 3 square is centred on its slider's
    // line, 3.5 + 4.5 i.
    const qreal knobs[] = {5, 10.5, 7};
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(knobs[i] - 1.5, 2 + 4.5 * i, 3, 3));
}

void DrawImportFiles(QPainter& p)
{
    Page(p, 5.5, 1.5, 9, 13);
    Lines(p, 7.5, 6, 3);
    Arrow(p, QPointF(0.8, 8), QPointF(6.5, 8), kGreen);
}

void DrawExportFiles(QPainter& p)
{
    Page(p, 1.5, 1.5, 9, 13);
    Lines(p, 3.5, 6, 3);
    Arrow(p, QPointF(9, 8), QPointF(15, 8), kBlue);
}

void DrawExit(QPainter& p)
{
    // A door ajar and an arrow leaving through it.
    p.setPen(InkPen());
    p.setBrush(kPaper);
    p.drawRect(QRectF(2.5, 1.5, 7, 13));
    p.setBrush(kFolder.darker(110));
    QPolygonF door;
    door << QPointF(2.5, 1.5) << QPointF(6.5, 3) << QPointF(6.5, 15.5) << QPointF(2.5, 14.5);
    p.drawPolygon(door);
    Arrow(p, QPointF(8, 8), QPointF(15, 8), kRed);
}

void DrawCopy(QPainter& p)
{
    Page(p, 1.5, 1.5, 8, 10);
    // The second page is offset by (5, 3) and drawn after the first, so it covers part of the
    // first.
    Page(p, 6.5, 4.5, 8, 10);
}

void DrawDelete(QPainter& p)
{
    p.setPen(InkPen(kRed, 2.4));
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

void DrawSelectAll(QPainter& p)
{
    QPen dashed = InkPen(kBlue, 1.0);
    dashed.setDashPattern({1.5, 1.5});
    p.setPen(dashed);
    // Alpha 50 of 255 gives a pale, translucent fill in the pictogram blue.
    p.setBrush(QColor(kBlue.red(), kBlue.green(), kBlue.blue(), 50));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    Lines(p, 4, 5, 3);
}

void DrawConvert(QPainter& p)
{
    // A raw frame turning into a finished picture.
    p.setPen(InkPen());
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 4.5, 5, 7));
    p.setBrush(kBlue);
    p.drawRect(QRectF(9.5, 4.5, 5, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    QPolygonF play;
    play << QPointF(6.5, 5) << QPointF(10, 8) << QPointF(6.5, 11);
    p.drawPolygon(play);
}

void DrawPreferences(QPainter& p)
{
    // A cog: eight teeth around a ring.
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    // Each tooth is drawn in a frame turned 45 degrees about the centre; save and restore undo the
    // translate and rotate, so the next tooth starts from the unrotated grid. The teeth reach from
    // 4.2 to 7.2 units out, and the ring of radius 5.2 covers their inner ends.
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.translate(8, 8);
        p.rotate(45.0 * i);
        p.drawRect(QRectF(-1.3, -7.2, 2.6, 3));
        p.restore();
    }
    p.drawEllipse(QPointF(8, 8), 5.2, 5.2);
    p.setBrush(kPaper);
    // A paper-coloured hole of radius 2.2 is painted over the ring.
    p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
}

void DrawHelp(QPainter& p)
{
    // A question mark drawn as a path, the same with every font.
    Disc(p, kBlue);
    QPainterPath hook;
    hook.moveTo(5.8, 6.2);
    // Two cubic curves form the hook from (5.8, 6.2) down to (8, 9.6). The dot below it is a
    // separate circle at (8, 12).
    hook.cubicTo(5.8, 3.2, 10.4, 3.2, 10.3, 6.0);
    hook.cubicTo(10.2, 7.8, 8.0, 7.8, 8.0, 9.6);
    p.setPen(InkPen(Qt::white, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 12), 1.0, 1.0);
}

void DrawEmail(QPainter& p)
{
    p.setPen(InkPen());
    p.setBrush(kPaper);
    p.drawRect(QRectF(1.5, 3.5, 13, 9));
    // The flap is a V from the two top corners down to (8, 9).
    p.drawPolyline(QPolygonF({QPointF(1.5, 3.5), QPointF(8, 9), QPointF(14.5, 3.5)}));
}

void DrawWeb(QPainter& p)
{
    p.setPen(InkPen(kBlue.darker(130)));
    p.setBrush(QColor(0xcf, 0xe3, 0xf7));
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.setBrush(Qt::NoBrush);
    // A narrower ellipse with a half-width of 2.8 and the two axis lines are drawn over the filled
    // globe.
    p.drawEllipse(QPointF(8, 8), 2.8, 6.5);
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
}

void DrawUpdates(QPainter& p)
{
    p.setPen(InkPen());
    // The polyline leaves the top of the tray open, and the arrow points down into it with its
    // head at y 11.
    p.drawPolyline(QPolygonF({QPointF(1.5, 10), QPointF(1.5, 14.5), QPointF(14.5, 14.5), QPointF(14.5, 10)}));
    Arrow(p, QPointF(8, 1.5), QPointF(8, 11), kGreen, 2.0);
}

void DrawAbout(QPainter& p)
{
    Disc(p, kGreen);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 4.8), 1.1, 1.1);
    // A white dot and bar form an i on the green disc.
    p.drawRect(QRectF(7.1, 6.8, 1.8, 5.6));
}

// Pairs one command name with the function that draws its pictogram.
struct IconRow
{
    std::string_view name;
    Draw draw;
};
// clang-format off
constexpr IconRow kIconRows[] = {
    // command name    pictogram
    { "New",           DrawNew },
    { "InFiles",       DrawInFiles },
    { "InFolder",      DrawInFolder },
    { "OutFolder",     DrawOutFolder },
    { "OutFormat",     DrawOutFormat },
    { "ImportFiles",   DrawImportFiles },
    { "ExportFiles",   DrawExportFiles },
    { "Exit",          DrawExit },
    { "Copy",          DrawCopy },
    { "Delete",        DrawDelete },
    { "SelectAll",     DrawSelectAll },
    { "Convert",       DrawConvert },
    { "Preferences",   DrawPreferences },
    { "Help",          DrawHelp },
    { "Email",         DrawEmail },
    { "Web",           DrawWeb },
    { "Updates",       DrawUpdates },
    { "About",         DrawAbout },
};
// clang-format on

constexpr int kToolbarEdges[] = {16, 24, 32, 48, 64};

} // namespace

QImage CommandImage(const QString& name, int edge)
{
    QImage image(edge, edge, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (const IconRow& row : kIconRows) {
        // Names are compared exactly, letter case included. An unknown name creates no painter and
        // returns the fully transparent image.
        if (name != QLatin1String(row.name.data(), qsizetype(row.name.size())))
            continue;
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scaling by edge / 16 maps the grid onto the image: an edge of 24 gives 1.5, so grid
        // point (8, 8) lands at (12, 12).
        painter.scale(edge / 16.0, edge / 16.0);
        row.draw(painter);
        // Only the first row with the name is drawn.
        break;
    }
    return image;
}

QStringList CommandNames()
{
    QStringList names;
    for (const IconRow& row : kIconRows)
        names.append(QLatin1String(row.name.data(), qsizetype(row.name.size())));
    return names;
}

QIcon CommandIcon(const QString& name)
{
    QIcon icon;
    // One pixmap per entry of kToolbarEdges, five in all from 16 to 64, lets QIcon pick the
    // closest stored size.
    for (const int edge : kToolbarEdges)
        icon.addPixmap(QPixmap::fromImage(CommandImage(name, edge)));
    return icon;
}

QImage LogoImage(int edge)
{
    // Drawn on a grid of 96 x 96, scaled to the edge asked for.
    constexpr int kEdge = 96;
    QImage image(edge, edge, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // An edge of 96 draws at 1:1, and an edge of 48 halves every coordinate.
    p.scale(qreal(edge) / kEdge, qreal(edge) / kEdge);

    // A rounded tile in the blue of the pictograms.
    QLinearGradient sky(0, 0, 0, kEdge);
    sky.setColorAt(0, kBlue.lighter(130));
    sky.setColorAt(1, kBlue.darker(130));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    // The tile leaves a 4-unit margin inside the 96-unit grid and has a corner radius of 18.
    p.drawRoundedRect(QRectF(4, 4, 88, 88), 18, 18);

    // A photo frame with a hill and a sun.
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(16, 22, 64, 52), 4, 4);
    p.setBrush(QColor(0xcf, 0xe3, 0xf7));
    p.drawRect(QRectF(21, 27, 54, 42));
    p.setBrush(kGreen);
    QPainterPath hill;
    hill.moveTo(21, 69);
    // The hill's top edge is one curve across the frame's inner rectangle (x 21 to 75), closed
    // along its bottom at y 69.
    hill.cubicTo(35, 48, 50, 52, 75, 62);
    hill.lineTo(75, 69);
    hill.closeSubpath();
    p.drawPath(hill);
    p.setBrush(kFolder);
    p.drawEllipse(QPointF(64, 38), 6, 6);

    // An aperture of six blades over the frame's lower left corner.
    const QPointF centre(30, 68);
    p.setBrush(kInk);
    p.drawEllipse(centre, 17, 17);
    p.setBrush(QColor(0x5a, 0x67, 0x78));
    for (int i = 0; i < 6; ++i) {
        p.save();
        p.translate(centre);
        // Six copies of one blade, each turned a further 60 degrees about the centre, overlap into
        // the aperture; the dark disc of radius 4.5 drawn after them fills the middle.
        p.rotate(60.0 * i);
        QPolygonF blade;
        blade << QPointF(0, -14) << QPointF(12, -7) << QPointF(4, -2) << QPointF(-3, -5);
        p.drawPolygon(blade);
        p.restore();
    }
    p.setBrush(kBlue.darker(160));
    p.drawEllipse(centre, 4.5, 4.5);
    return image;
}

int ToolbarIconEdge(int uiSize)
{
    // An index from 0 to 4 picks from kToolbarEdges, so 2 gives 32. Any other value, negative or
    // too large, gives 16.
    return uiSize >= 0 && uiSize < int(std::size(kToolbarEdges)) ? kToolbarEdges[uiSize] : 16;
}
