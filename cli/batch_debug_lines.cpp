#include "cli/batch_debug_lines.h"

#include "cli/value_words.h"
#include "core/settings_fields.h"

#include <span>
#include <string_view>

namespace {

// One debug line: its label, the setting it shows, and the value-word table that
// names the setting's number (-1: shown as stored).
struct DebugLine
{
    std::string_view label;
    std::string_view section;
    std::string_view key;
    int wordTable;
};

// clang-format off
constexpr DebugLine kRawLines[] = {
    // label                   section   key                   words
    { "RAW Load As: ",         "Input",  "RAW Load As",        1 },
    { "RAW Header Size: ",     "Input",  "RAW Header Size",    -1 },
    { "RAW Image Width: ",     "Input",  "RAW Image Width",    -1 },
    { "RAW Image Height: ",    "Input",  "RAW Image Height",   -1 },
    { "RAW Tone Mapping: ",    "Input",  "RAW Tone Mapping",   3 },
};
constexpr DebugLine kDdsInputLines[] = { { "DDS Load As: ", "Input", "DDS Load As", 0 } };
constexpr DebugLine kGifInputLines[] = { { "GIF Frame Loading: ", "Input", "GIF Frame Loading", 2 } };
constexpr DebugLine kIcoInputLines[] = { { "ICO Frame Loading: ", "Input", "ICO Frame Loading", 2 } };
constexpr DebugLine kPsdInputLines[] = { { "PSD Color Mode: ", "Input", "PSD Color Mode", 6 } };
constexpr DebugLine kTiffInputLines[] = { { "TIFF Frame Loading: ", "Input", "TIFF Frame Loading", 2 } };

struct FamilyLines
{
    std::string_view family;
    std::span<const DebugLine> lines;
};
constexpr FamilyLines kFamilyLines[] = {
    { "dds", kDdsInputLines }, { "gif", kGifInputLines }, { "ico", kIcoInputLines },
    { "psd", kPsdInputLines }, { "raw", kRawLines },      { "tiff", kTiffInputLines },
};

// The extra lines of the output formats that have options besides their bit depth.
constexpr DebugLine kBmpLines[] = {
    { "BMP Compression: ",         "Output", "BMP Compression",  4 },
    { "BMP Color Table: ",         "Output", "BMP Color Table",  5 },
};
constexpr DebugLine kExrLines[] = { { "EXR Compression: ", "Output", "EXR Compression", 4 } };
constexpr DebugLine kJpgLines[] = {
    { "JPG Quality: ",             "Output", "JPG Quality",      -1 },
    { "JPG Chroma Subsampling: ",  "Output", "JPG Chroma",       7 },
    { "JPG Save As: ",             "Output", "JPG Save As",      8 },
};
constexpr DebugLine kPngLines[] = {
    { "PNG Compression: ",         "Output", "PNG Compression",  4 },
    { "PNG Interlaced: ",          "Output", "PNG Interlaced",   -1 },
};
constexpr DebugLine kTgaLines[] = { { "TGA Compression: ", "Output", "TGA Compression", 4 } };
constexpr DebugLine kTiffLines[] = {
    { "TIFF Compression: ",        "Output", "TIFF Compression", 4 },
    { "TIFF Color Mode: ",         "Output", "TIFF Color Mode",  6 },
};
constexpr DebugLine kWebpLines[] = { { "WEBP Quality: ", "Output", "WEBP Quality", -1 } };
constexpr FamilyLines kOutputLines[] = {
    { "bmp", kBmpLines }, { "exr", kExrLines }, { "jpg", kJpgLines }, { "png", kPngLines },
    { "tga", kTgaLines }, { "tiff", kTiffLines }, { "webp", kWebpLines },
};

constexpr DebugLine kRotationLines[] = {
    { "Image Rotation Type: ",        "Transform", "Image Rotation Type",        9 },
    { "Image Rotation: ",             "Transform", "Image Rotation",             -1 },
    { "Image Rotation Back Color: ",  "Transform", "Image Rotation Back Color",  -1 },
};
constexpr DebugLine kResizeOptionLines[] = {
    { "Keep Aspect Ratio: ",          "Transform", "Keep Aspect Ratio",          -1 },
    { "Image Resize Type: ",          "Transform", "Image Resize Type",          11 },
    { "Image Resize Algorithm: ",     "Transform", "Image Resize Algorithm",     12 },
};
constexpr DebugLine kFlipLines[] = {
    { "Flip Horizontal: ",            "Transform", "Do Image Flip Horizontal",   -1 },
    { "Flip Vertical: ",              "Transform", "Do Image Flip Vertical",     -1 },
};
constexpr DebugLine kFrameLines[] = {
    { "Frame left: ",                 "Frame",     "Solid Left",                 -1 },
    { "Frame right: ",                "Frame",     "Solid Right",                -1 },
    { "Frame top: ",                  "Frame",     "Solid Top",                  -1 },
    { "Frame bottom: ",               "Frame",     "Solid Bottom",               -1 },
    { "Frame left color: ",           "Frame",     "Solid Left Color",           -1 },
    { "Frame right color: ",          "Frame",     "Solid Right Color",          -1 },
    { "Frame top color: ",            "Frame",     "Solid Top Color",            -1 },
    { "Frame bottom color: ",         "Frame",     "Solid Bottom Color",         -1 },
    { "Frame opacity: ",              "Frame",     "Solid Opacity",              -1 },
};
constexpr DebugLine kTextWatermarkHead[] = {
    { "Watermark text: ",             "Watermark", "Text",                       -1 },
    { "Watermark font: ",             "Watermark", "Font",                       -1 },
    { "Watermark font size: ",        "Watermark", "Font Size",                  -1 },
    { "Watermark font leading: ",     "Watermark", "Font Leading",               -1 },
    { "Watermark font color: ",       "Watermark", "Font Color",                 -1 },
    { "Watermark font style: ",       "Watermark", "Font Style",                 16 },
    { "Watermark font effect: ",      "Watermark", "Font Effect",                17 },
    { "Watermark text antialiasing: ", "Watermark", "Text Antialiasing",         -1 },
    { "Watermark text alignment: ",   "Watermark", "Text Alignment",             18 },
    { "Watermark text padding: ",     "Watermark", "Text Padding",               -1 },
    { "Watermark text opacity: ",     "Watermark", "Text Opacity",               -1 },
    { "Watermark background color: ", "Watermark", "Back Color",                 -1 },
    { "Watermark background opacity: ", "Watermark", "Back Opacity",             -1 },
    { "Watermark boundary: ",         "Watermark", "Text Boundary",              19 },
    { "Watermark position: ",         "Watermark", "Text Position",              20 },
};
constexpr DebugLine kTextWatermarkTail[] = {
    { "Watermark rotation: ",         "Watermark", "Text Rotation",              -1 },
    { "Watermark size/mode: ",        "Watermark", "Text Size",                  21 },
};
constexpr DebugLine kImageWatermarkHead[] = {
    { "Watermark image: ",            "Watermark", "Image",                      -1 },
    { "Watermark greyscale: ",        "Watermark", "Image Greyscale",            -1 },
    { "Watermark opacity: ",          "Watermark", "Image Opacity",              -1 },
    { "Watermark boundary: ",         "Watermark", "Image Boundary",             19 },
    { "Watermark position: ",         "Watermark", "Image Position",             20 },
};
constexpr DebugLine kImageWatermarkTail[] = {
    { "Watermark rotation: ",         "Watermark", "Image Rotation",             -1 },
    { "Watermark size/mode: ",        "Watermark", "Image Size",                 21 },
};
constexpr DebugLine kNamingLines[] = {
    { "Filename Mask: ",              "Advanced",  "Filename Mask",              -1 },
    { "File Timestamp: ",             "Advanced",  "File Timestamp",             22 },
};
constexpr DebugLine kCustomTimestampLine = { "Custom Timestamp: ", "Advanced", "Custom Timestamp", -1 };
constexpr DebugLine kKeepSubfoldersLine = { "Keep Subfolders: ", "Advanced", "Keep Subfolders", -1 };
// clang-format on

QString Label(std::string_view label)
{
    return QString::fromLatin1(label.data(), qsizetype(label.size()));
}

// The value of a setting as the debug report shows it.
QString ValueText(const DebugLine& line, const Settings& settings)
{
    const auto field = SettingFieldRef(const_cast<Settings&>(settings), line.section, line.key);
    if (!field)
        return {};
    return std::visit(
        [&line](const auto* value) -> QString {
            using T = std::remove_cv_t<std::remove_pointer_t<decltype(value)>>;
            if constexpr (std::is_same_v<T, QString>)
                return *value;
            else if constexpr (std::is_same_v<T, float>)
                return QString::number(double(*value), 'f', 2);
            else if (line.wordTable >= 0)
                return ValueWordOf(line.wordTable, int(*value));
            else
                return QString::number(int(*value));
        },
        *field);
}

QString Render(const DebugLine& line, const Settings& settings)
{
    return Label(line.label) + ValueText(line, settings);
}

QStringList RenderAll(std::span<const DebugLine> lines, const Settings& settings)
{
    QStringList out;
    for (const DebugLine& line : lines)
        out.append(Render(line, settings));
    return out;
}

QStringList LinesOf(std::span<const FamilyLines> table, const QString& key, const Settings& settings)
{
    for (const FamilyLines& row : table) {
        if (key == Label(row.family))
            return RenderAll(row.lines, settings);
    }
    return {};
}

QString OffsetLine(int32_t x, int32_t y)
{
    return QStringLiteral("Watermark offset (x/y): %1/%2").arg(x).arg(y);
}

} // namespace

QStringList InputFamilyDebugLines(const QString& family, const Settings& settings)
{
    return LinesOf(kFamilyLines, family, settings);
}

QStringList OutputFormatDebugLines(const QString& extension, const Settings& settings)
{
    QStringList lines;
    const QString upper = extension.toUpper();
    const auto bpp
        = SettingFieldRef(const_cast<Settings&>(settings), "Output", (upper + " BPP").toStdString());
    if (bpp && std::holds_alternative<int32_t*>(*bpp))
        lines.append(upper + QStringLiteral(" BPP: ") + QString::number(*std::get<int32_t*>(*bpp)));
    lines += LinesOf(kOutputLines, extension, settings);
    return lines;
}

QStringList RotationDebugLines(const Settings& settings)
{
    return RenderAll(kRotationLines, settings);
}

QString WidthDebugLine(const Settings& settings)
{
    return QStringLiteral("Width: %1 %2")
        .arg(settings.transform.imageWidth)
        .arg(ValueWordOf(10, settings.transform.imageWidthUnit));
}

QString HeightDebugLine(const Settings& settings)
{
    return QStringLiteral("Height: %1 %2")
        .arg(settings.transform.imageHeight)
        .arg(ValueWordOf(10, settings.transform.imageHeightUnit));
}

QStringList ResizeOptionDebugLines(const Settings& settings)
{
    return RenderAll(kResizeOptionLines, settings);
}

QStringList FlipDebugLines(const Settings& settings)
{
    return RenderAll(kFlipLines, settings);
}

QString BrightnessDebugLine(const Settings& settings)
{
    return QStringLiteral("Brightness: ") + QString::number(settings.adjustment.imageBrightness);
}

QString ContrastDebugLine(const Settings& settings)
{
    return QStringLiteral("Contrast: ") + QString::number(settings.adjustment.imageContrast);
}

QString GammaDebugLine(const Settings& settings)
{
    return QStringLiteral("Gamma: ") + QString::number(double(settings.adjustment.imageGamma), 'f', 2);
}

QString InvertDebugLine(const Settings& settings)
{
    return QStringLiteral("Invert: ") + QString::number(settings.adjustment.imageInvert);
}

QString GreyscaleDebugLine(const Settings& settings)
{
    return QStringLiteral("Greyscale: ") + QString::number(settings.adjustment.doImageGreyscale);
}

QString ThresholdDebugLine(const Settings& settings)
{
    return QStringLiteral("Image Threshold: ") + QString::number(settings.adjustment.imageThreshold);
}

QString DitherDebugLine(const Settings& settings)
{
    return QStringLiteral("Image Dithering Algorithm: ")
        + ValueWordOf(13, settings.adjustment.imageDitherAlgorithm);
}

QString FrameDebugLine(const Settings& settings)
{
    return QStringLiteral("Frame: ") + ValueWordOf(14, settings.frame.doFrame);
}

QStringList FrameDetailDebugLines(const Settings& settings)
{
    return RenderAll(kFrameLines, settings);
}

QString WatermarkDebugLine(const Settings& settings)
{
    return QStringLiteral("Watermark: ") + ValueWordOf(15, settings.watermark.doWatermark);
}

QStringList TextWatermarkDebugLines(const Settings& settings)
{
    const WatermarkSettings& w = settings.watermark;
    return RenderAll(kTextWatermarkHead, settings) + QStringList{OffsetLine(w.textXOffset, w.textYOffset)}
    + RenderAll(kTextWatermarkTail, settings);
}

QStringList ImageWatermarkDebugLines(const Settings& settings)
{
    const WatermarkSettings& w = settings.watermark;
    return RenderAll(kImageWatermarkHead, settings) + QStringList{OffsetLine(w.imageXOffset, w.imageYOffset)}
    + RenderAll(kImageWatermarkTail, settings);
}

QStringList NamingDebugLines(const Settings& settings)
{
    QStringList lines = RenderAll(kNamingLines, settings);
    if (settings.advanced.fileTimestamp == 2)
        lines.append(Render(kCustomTimestampLine, settings));
    lines.append(Render(kKeepSubfoldersLine, settings));
    return lines;
}
