#include "core/settings_fields.h"

#include "core/format_registry.h"
#include "core/local_time.h"
#include "core/numbers.h"
#include "core/vendor.h"

#include <QString>

namespace {

#define PW_FIELD(section, name) [](Settings& s) -> SettingRef { return &s.section.name; }

// The default colour list of the text and background colour boxes.
constexpr std::string_view kColourList = "000000,FFFFFF,FF0000,FF8000,FFFF00,008000,00FFFF,0000FF,8000FF";

// clang-format off
const SettingField kSettingFields[] = {
    // section       key                            field                                        default
    { "General",    "CFG",                          PW_FIELD(general, cfg),                      "19" },
    { "General",    "Language",                     PW_FIELD(general, language),                 "en" },
    { "General",    "Update Range",                 PW_FIELD(general, updateRange),              "2" },
    { "General",    "Update Date",                  PW_FIELD(general, updateDate),               "0" },  // now
    { "General",    "Save Window Position",         PW_FIELD(general, saveWindowPosition),       "1" },
    { "Window",     "IsMaximized",                  PW_FIELD(window, isMaximized),               "0" },
    { "Window",     "Width",                        PW_FIELD(window, width),                     "520" },
    { "Window",     "Height",                       PW_FIELD(window, height),                    "320" },
    { "Window",     "X",                            PW_FIELD(window, x),                         "100" },  // centred
    { "Window",     "Y",                            PW_FIELD(window, y),                         "100" },  // centred
    { "Interface",  "UI Theme",                     PW_FIELD(interface, uiTheme),                "standard" },
    { "Interface",  "UI Size",                      PW_FIELD(interface, uiSize),                 "2" },
    { "Input",      "Format",                       PW_FIELD(input, format),                     "" },  // first family
    { "Input",      "DDS Load As",                  PW_FIELD(input, ddsLoadAs),                  "0" },
    { "Input",      "GIF Frame Loading",            PW_FIELD(input, gifFrameLoading),            "0" },
    { "Input",      "ICO Frame Loading",            PW_FIELD(input, icoFrameLoading),            "0" },
    { "Input",      "TIFF Frame Loading",           PW_FIELD(input, tiffFrameLoading),           "0" },
    { "Input",      "PSD Color Mode",               PW_FIELD(input, psdColorMode),               "0" },
    { "Input",      "RAW Load As",                  PW_FIELD(input, rawLoadAs),                  "0" },
    { "Input",      "RAW Header Size",              PW_FIELD(input, rawHeaderSize),              "0" },
    { "Input",      "RAW Image Width",              PW_FIELD(input, rawImageWidth),              "0" },
    { "Input",      "RAW Image Height",             PW_FIELD(input, rawImageHeight),             "0" },
    { "Input",      "RAW Tone Mapping",             PW_FIELD(input, rawToneMapping),             "2" },
    { "Output",     "Format",                       PW_FIELD(output, format),                    "" },  // first format
    { "Output",     "BMP BPP",                      PW_FIELD(output, bmpBpp),                    "0" },
    { "Output",     "BMP Compression",              PW_FIELD(output, bmpCompression),            "0" },
    { "Output",     "BMP Color Table",              PW_FIELD(output, bmpColorTable),             "0" },
    { "Output",     "DDS BPP",                      PW_FIELD(output, ddsBpp),                    "0" },
    { "Output",     "EXR BPP",                      PW_FIELD(output, exrBpp),                    "0" },
    { "Output",     "EXR Compression",              PW_FIELD(output, exrCompression),            "0" },
    { "Output",     "GIF BPP",                      PW_FIELD(output, gifBpp),                    "0" },
    { "Output",     "HDR BPP",                      PW_FIELD(output, hdrBpp),                    "0" },
    { "Output",     "ICO BPP",                      PW_FIELD(output, icoBpp),                    "0" },
    { "Output",     "J2K BPP",                      PW_FIELD(output, j2kBpp),                    "0" },
    { "Output",     "JNG BPP",                      PW_FIELD(output, jngBpp),                    "0" },
    { "Output",     "JP2 BPP",                      PW_FIELD(output, jp2Bpp),                    "0" },
    { "Output",     "JPG BPP",                      PW_FIELD(output, jpgBpp),                    "0" },
    { "Output",     "JPG Quality",                  PW_FIELD(output, jpgQuality),                "95" },
    { "Output",     "JPG Chroma",                   PW_FIELD(output, jpgChroma),                 "0" },
    { "Output",     "JPG Save As",                  PW_FIELD(output, jpgSaveAs),                 "0" },
    { "Output",     "JXR BPP",                      PW_FIELD(output, jxrBpp),                    "0" },
    { "Output",     "PBM BPP",                      PW_FIELD(output, pbmBpp),                    "0" },
    { "Output",     "PCX BPP",                      PW_FIELD(output, pcxBpp),                    "0" },
    { "Output",     "PFM BPP",                      PW_FIELD(output, pfmBpp),                    "0" },
    { "Output",     "PGM BPP",                      PW_FIELD(output, pgmBpp),                    "0" },
    { "Output",     "PNG BPP",                      PW_FIELD(output, pngBpp),                    "0" },
    { "Output",     "PNG Compression",              PW_FIELD(output, pngCompression),            "0" },
    { "Output",     "PNG Interlaced",               PW_FIELD(output, pngInterlaced),             "0" },
    { "Output",     "PPM BPP",                      PW_FIELD(output, ppmBpp),                    "0" },
    { "Output",     "PSD BPP",                      PW_FIELD(output, psdBpp),                    "0" },
    { "Output",     "TGA BPP",                      PW_FIELD(output, tgaBpp),                    "0" },
    { "Output",     "TGA Compression",              PW_FIELD(output, tgaCompression),            "0" },
    { "Output",     "TIFF BPP",                     PW_FIELD(output, tiffBpp),                   "0" },
    { "Output",     "TIFF Compression",             PW_FIELD(output, tiffCompression),           "0" },
    { "Output",     "TIFF Color Mode",              PW_FIELD(output, tiffColorMode),             "0" },
    { "Output",     "WBMP BPP",                     PW_FIELD(output, wbmpBpp),                   "0" },
    { "Output",     "WEBP BPP",                     PW_FIELD(output, webpBpp),                   "0" },
    { "Output",     "WEBP Quality",                 PW_FIELD(output, webpQuality),               "100" },
    { "Output",     "XPM BPP",                      PW_FIELD(output, xpmBpp),                    "0" },
    { "Transform",  "Do Image Rotation",            PW_FIELD(transform, doImageRotation),        "0" },
    { "Transform",  "Image Rotation Type",          PW_FIELD(transform, imageRotationType),      "0" },
    { "Transform",  "Image Rotation",               PW_FIELD(transform, imageRotation),          "0" },
    { "Transform",  "Image Rotation Back Color",    PW_FIELD(transform, imageRotationBackColor), "000000" },
    { "Transform",  "Do Image Resize",              PW_FIELD(transform, doImageResize),          "0" },
    { "Transform",  "Image Width",                  PW_FIELD(transform, imageWidth),             "0" },
    { "Transform",  "Image Width Unit",             PW_FIELD(transform, imageWidthUnit),         "0" },
    { "Transform",  "Image Height",                 PW_FIELD(transform, imageHeight),            "0" },
    { "Transform",  "Image Height Unit",            PW_FIELD(transform, imageHeightUnit),        "0" },
    { "Transform",  "Keep Aspect Ratio",            PW_FIELD(transform, keepAspectRatio),        "1" },  // 0 in the console
    { "Transform",  "Image Resize Type",            PW_FIELD(transform, imageResizeType),        "0" },
    { "Transform",  "Image Resize Algorithm",       PW_FIELD(transform, imageResizeAlgorithm),   "3" },
    { "Transform",  "Do Image Flip Horizontal",     PW_FIELD(transform, doImageFlipHorizontal),  "0" },
    { "Transform",  "Do Image Flip Vertical",       PW_FIELD(transform, doImageFlipVertical),    "0" },
    { "Adjustment", "Do Image Color Correction",    PW_FIELD(adjustment, doImageColorCorrection), "0" },
    { "Adjustment", "Image Brightness",             PW_FIELD(adjustment, imageBrightness),       "0" },
    { "Adjustment", "Image Contrast",               PW_FIELD(adjustment, imageContrast),         "0" },
    { "Adjustment", "Image Gamma",                  PW_FIELD(adjustment, imageGamma),            "1.0" },
    { "Adjustment", "Image Invert",                 PW_FIELD(adjustment, imageInvert),           "0" },
    { "Adjustment", "Do Image Greyscale",           PW_FIELD(adjustment, doImageGreyscale),      "0" },
    { "Adjustment", "Do Image Threshold",           PW_FIELD(adjustment, doImageThreshold),      "0" },
    { "Adjustment", "Image Threshold",              PW_FIELD(adjustment, imageThreshold),        "0" },
    { "Adjustment", "Do Image Dither",              PW_FIELD(adjustment, doImageDither),         "0" },
    { "Adjustment", "Image Dither Algorithm",       PW_FIELD(adjustment, imageDitherAlgorithm),  "0" },
    { "Frame",      "Do Frame",                     PW_FIELD(frame, doFrame),                    "0" },
    { "Frame",      "Solid Left",                   PW_FIELD(frame, solidLeft),                  "0" },
    { "Frame",      "Solid Right",                  PW_FIELD(frame, solidRight),                 "0" },
    { "Frame",      "Solid Top",                    PW_FIELD(frame, solidTop),                   "0" },
    { "Frame",      "Solid Bottom",                 PW_FIELD(frame, solidBottom),                "0" },
    { "Frame",      "Solid Left Color",             PW_FIELD(frame, solidLeftColor),             "000000" },
    { "Frame",      "Solid Right Color",            PW_FIELD(frame, solidRightColor),            "000000" },
    { "Frame",      "Solid Top Color",              PW_FIELD(frame, solidTopColor),              "000000" },
    { "Frame",      "Solid Bottom Color",           PW_FIELD(frame, solidBottomColor),           "000000" },
    { "Frame",      "Solid Opacity",                PW_FIELD(frame, solidOpacity),               "255" },
    { "Watermark",  "Do Watermark",                 PW_FIELD(watermark, doWatermark),            "0" },
    { "Watermark",  "Text",                         PW_FIELD(watermark, text),                   vendor::kNotice },
    { "Watermark",  "Fonts",                        PW_FIELD(watermark, fonts),                  "Arial,Tahoma,Verdana" },
    { "Watermark",  "Font",                         PW_FIELD(watermark, font),                   "Arial" },
    { "Watermark",  "Font Size",                    PW_FIELD(watermark, fontSize),               "14" },
    { "Watermark",  "Font Leading",                 PW_FIELD(watermark, fontLeading),            "0" },
    { "Watermark",  "Font Colors",                  PW_FIELD(watermark, fontColors),             kColourList },
    { "Watermark",  "Font Color",                   PW_FIELD(watermark, fontColor),              "FFFFFF" },
    { "Watermark",  "Font Style",                   PW_FIELD(watermark, fontStyle),              "0" },
    { "Watermark",  "Font Effect",                  PW_FIELD(watermark, fontEffect),             "0" },
    { "Watermark",  "Text Antialiasing",            PW_FIELD(watermark, textAntialiasing),       "0" },
    { "Watermark",  "Text Alignment",               PW_FIELD(watermark, textAlignment),          "0" },
    { "Watermark",  "Text Padding",                 PW_FIELD(watermark, textPadding),            "0" },
    { "Watermark",  "Text Opacity",                 PW_FIELD(watermark, textOpacity),            "255" },
    { "Watermark",  "Back Colors",                  PW_FIELD(watermark, backColors),             kColourList },
    { "Watermark",  "Back Color",                   PW_FIELD(watermark, backColor),              "000000" },
    { "Watermark",  "Back Opacity",                 PW_FIELD(watermark, backOpacity),            "1" },
    { "Watermark",  "Text Boundary",                PW_FIELD(watermark, textBoundary),           "0" },
    { "Watermark",  "Text Position",                PW_FIELD(watermark, textPosition),           "8" },
    { "Watermark",  "Text X Offset",                PW_FIELD(watermark, textXOffset),            "10" },
    { "Watermark",  "Text Y Offset",                PW_FIELD(watermark, textYOffset),            "10" },
    { "Watermark",  "Text Rotation",                PW_FIELD(watermark, textRotation),           "0" },
    { "Watermark",  "Text Size",                    PW_FIELD(watermark, textSize),               "0" },
    { "Watermark",  "Text Scale",                   PW_FIELD(watermark, textScale),              "10" },
    { "Watermark",  "Image",                        PW_FIELD(watermark, image),                  "" },
    { "Watermark",  "Image Greyscale",              PW_FIELD(watermark, imageGreyscale),         "0" },
    { "Watermark",  "Image Opacity",                PW_FIELD(watermark, imageOpacity),           "255" },
    { "Watermark",  "Image Boundary",               PW_FIELD(watermark, imageBoundary),          "0" },
    { "Watermark",  "Image Position",               PW_FIELD(watermark, imagePosition),          "8" },
    { "Watermark",  "Image X Offset",               PW_FIELD(watermark, imageXOffset),           "10" },
    { "Watermark",  "Image Y Offset",               PW_FIELD(watermark, imageYOffset),           "10" },
    { "Watermark",  "Image Rotation",               PW_FIELD(watermark, imageRotation),          "0" },
    { "Watermark",  "Image Size",                   PW_FIELD(watermark, imageSize),              "0" },
    { "Watermark",  "Image Scale",                  PW_FIELD(watermark, imageScale),             "10" },
    { "Advanced",   "Filename Mask",                PW_FIELD(advanced, filenameMask),            "%filename%.%ext%" },
    { "Advanced",   "File Timestamp",               PW_FIELD(advanced, fileTimestamp),           "0" },
    { "Advanced",   "Custom Timestamp",             PW_FIELD(advanced, customTimestamp),         "0" },  // now
    { "Advanced",   "Out Folders History",          PW_FIELD(advanced, outFoldersHistory),       "1" },
    { "Advanced",   "Out Folders Number",           PW_FIELD(advanced, outFoldersNumber),        "5" },
    { "Advanced",   "Keep Subfolders",              PW_FIELD(advanced, keepSubfolders),          "1" },
    { "File",       "Recent Out Folders",           PW_FIELD(file, recentOutFolders),            "" },
};
// clang-format on

#undef PW_FIELD

bool SameName(std::string_view a, std::string_view b)
{
    return QLatin1StringView(a.data(), qsizetype(a.size()))
               .compare(QLatin1StringView(b.data(), qsizetype(b.size())), Qt::CaseInsensitive)
        == 0;
}

std::function<QSize()>& DesktopSizeProvider()
{
    static std::function<QSize()> provider;
    return provider;
}

// (desktop - window) / 2 when the desktop is larger than the window, otherwise 100.
int32_t CentredOffset(int desktop, int window)
{
    return desktop > window ? (desktop - window) / 2 : 100;
}

} // namespace

Settings& AppSettings()
{
    static Settings settings;
    return settings;
}

std::span<const SettingField> SettingFields()
{
    return kSettingFields;
}

const SettingField* FindSettingField(std::string_view section, std::string_view key)
{
    for (const SettingField& row : kSettingFields) {
        if (SameName(row.section, section) && SameName(row.key, key))
            return &row;
    }
    return nullptr;
}

std::optional<SettingRef> SettingFieldRef(Settings& settings, std::string_view section, std::string_view key)
{
    const SettingField* row = FindSettingField(section, key);
    if (!row)
        return std::nullopt;
    return row->field(settings);
}

void AssignSetting(SettingRef field, const QString& text)
{
    std::visit(
        [&text](auto* target) {
            using T = std::remove_pointer_t<decltype(target)>;
            if constexpr (std::is_same_v<T, QString>)
                *target = text;
            else if constexpr (std::is_same_v<T, float>)
                *target = ParseDecimal(text);
            else
                *target = T(ParseLenientInteger(text));
        },
        field);
}

void SetDesktopSizeProvider(std::function<QSize()> provider)
{
    DesktopSizeProvider() = std::move(provider);
}

QSize PrimaryDesktopSize()
{
    const auto& provider = DesktopSizeProvider();
    return provider ? provider() : QSize(0, 0);
}

QString DefaultWatermarkText()
{
    return QString::fromUtf8(vendor::kNotice);
}

void ResetSettings(Settings& settings, bool consoleMode)
{
    for (const SettingField& row : kSettingFields)
        AssignSetting(row.field(settings),
            QString::fromUtf8(row.defaultValue.data(), qsizetype(row.defaultValue.size())));

    const int32_t now = LocalNowSeconds();
    settings.general.updateDate = now;
    settings.advanced.customTimestamp = now;

    const QSize desktop = PrimaryDesktopSize();
    settings.window.x = CentredOffset(desktop.width(), settings.window.width);
    settings.window.y = CentredOffset(desktop.height(), settings.window.height);

    settings.input.format = InputFamilies().value(0);
    settings.output.format = OutputExtensions().value(0);
    settings.transform.keepAspectRatio = consoleMode ? 0 : 1;
}
