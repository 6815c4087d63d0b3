#include "cli/option_table.h"

#include "cli/value_words.h"
#include "core/numbers.h"
#include "core/settings_fields.h"

#include <QLatin1StringView>
#include <concepts>
#include <variant>

namespace {

using enum ValueKind;

// clang-format off
constexpr OptionRow kOptions[] = {
    // name, value kind, word table, section and key written, joined, switch value, also-set section and key, its value
    { "--DDS-LOAD-AS",           Word,      0, "Input",      "DDS Load As",               false, 0, "",           "",                          0 },
    { "--GIF-FRAME-LOADING",     Word,      2, "Input",      "GIF Frame Loading",         false, 0, "",           "",                          0 },
    { "--ICO-FRAME-LOADING",     Word,      2, "Input",      "ICO Frame Loading",         false, 0, "",           "",                          0 },
    { "--PSD-COLOR-MODE",        Word,      6, "Input",      "PSD Color Mode",            false, 0, "",           "",                          0 },
    { "--RAW-LOAD-AS",           Word,      1, "Input",      "RAW Load As",               false, 0, "",           "",                          0 },
    { "--RAW-HEADER-SIZE",       Number,   -1, "Input",      "RAW Header Size",           false, 0, "",           "",                          0 },
    { "--RAW-WIDTH",             Number,   -1, "Input",      "RAW Image Width",           false, 0, "",           "",                          0 },
    { "--RAW-HEIGHT",            Number,   -1, "Input",      "RAW Image Height",          false, 0, "",           "",                          0 },
    { "--RAW-TONE-MAPPING",      Word,      3, "Input",      "RAW Tone Mapping",          false, 0, "",           "",                          0 },
    { "--TIFF-FRAME-LOADING",    Word,      2, "Input",      "TIFF Frame Loading",        false, 0, "",           "",                          0 },
    { "--BMP-BPP",               Number,   -1, "Output",     "BMP BPP",                   false, 0, "",           "",                          0 },
    { "--DDS-BPP",               Number,   -1, "Output",     "DDS BPP",                   false, 0, "",           "",                          0 },
    { "--EXR-BPP",               Number,   -1, "Output",     "EXR BPP",                   false, 0, "",           "",                          0 },
    { "--GIF-BPP",               Number,   -1, "Output",     "GIF BPP",                   false, 0, "",           "",                          0 },
    { "--HDR-BPP",               Number,   -1, "Output",     "HDR BPP",                   false, 0, "",           "",                          0 },
    { "--ICO-BPP",               Number,   -1, "Output",     "ICO BPP",                   false, 0, "",           "",                          0 },
    { "--J2K-BPP",               Number,   -1, "Output",     "J2K BPP",                   false, 0, "",           "",                          0 },
    { "--JNG-BPP",               Number,   -1, "Output",     "JNG BPP",                   false, 0, "",           "",                          0 },
    { "--JP2-BPP",               Number,   -1, "Output",     "JP2 BPP",                   false, 0, "",           "",                          0 },
    { "--JPG-BPP",               Number,   -1, "Output",     "JPG BPP",                   false, 0, "",           "",                          0 },
    { "--JXR-BPP",               Number,   -1, "Output",     "JXR BPP",                   false, 0, "",           "",                          0 },
    { "--PBM-BPP",               Number,   -1, "Output",     "PBM BPP",                   false, 0, "",           "",                          0 },
    { "--PCX-BPP",               Number,   -1, "Output",     "PCX BPP",                   false, 0, "",           "",                          0 },
    { "--PFM-BPP",               Number,   -1, "Output",     "PFM BPP",                   false, 0, "",           "",                          0 },
    { "--PGM-BPP",               Number,   -1, "Output",     "PGM BPP",                   false, 0, "",           "",                          0 },
    { "--PNG-BPP",               Number,   -1, "Output",     "PNG BPP",                   false, 0, "",           "",                          0 },
    { "--PPM-BPP",               Number,   -1, "Output",     "PPM BPP",                   false, 0, "",           "",                          0 },
    { "--PSD-BPP",               Number,   -1, "Output",     "PSD BPP",                   false, 0, "",           "",                          0 },
    { "--TGA-BPP",               Number,   -1, "Output",     "TGA BPP",                   false, 0, "",           "",                          0 },
    { "--TIFF-BPP",              Number,   -1, "Output",     "TIFF BPP",                  false, 0, "",           "",                          0 },
    { "--WBMP-BPP",              Number,   -1, "Output",     "WBMP BPP",                  false, 0, "",           "",                          0 },
    { "--WEBP-BPP",              Number,   -1, "Output",     "WEBP BPP",                  false, 0, "",           "",                          0 },
    { "--XPM-BPP",               Number,   -1, "Output",     "XPM BPP",                   false, 0, "",           "",                          0 },
    { "--BMP-COMPRESSION",       Word,      4, "Output",     "BMP Compression",           false, 0, "",           "",                          0 },
    { "--EXR-COMPRESSION",       Word,      4, "Output",     "EXR Compression",           false, 0, "",           "",                          0 },
    { "--PNG-COMPRESSION",       Word,      4, "Output",     "PNG Compression",           false, 0, "",           "",                          0 },
    { "--TGA-COMPRESSION",       Word,      4, "Output",     "TGA Compression",           false, 0, "",           "",                          0 },
    { "--TIFF-COMPRESSION",      Word,      4, "Output",     "TIFF Compression",          false, 0, "",           "",                          0 },
    { "--BMP-COLOR-TABLE",       Word,      5, "Output",     "BMP Color Table",           false, 0, "",           "",                          0 },
    { "--JPG-QUALITY",           Number,   -1, "Output",     "JPG Quality",               false, 0, "",           "",                          0 },
    { "--JPG-CHROMA",            Word,      7, "Output",     "JPG Chroma",                false, 0, "",           "",                          0 },
    { "--JPG-SAVE-AS",           Word,      8, "Output",     "JPG Save As",               false, 0, "",           "",                          0 },
    { "--PNG-INTERLACED",        Switch,   -1, "Output",     "PNG Interlaced",            false, 1, "",           "",                          0 },
    { "--TIFF-COLOR-MODE",       Word,      6, "Output",     "TIFF Color Mode",           false, 0, "",           "",                          0 },
    { "--WEBP-QUALITY",          Number,   -1, "Output",     "WEBP Quality",              false, 0, "",           "",                          0 },
    { "--ROTATION-TYPE",         Word,      9, "Transform",  "Image Rotation Type",       false, 0, "",           "",                          0 },
    { "--ROTATION",              Number,   -1, "Transform",  "Image Rotation",            false, 0, "Transform",  "Do Image Rotation",         1 },
    { "--ROTATION-BACK-COLOR",   Text,     -1, "Transform",  "Image Rotation Back Color", true,  0, "",           "",                          0 },
    { "--WIDTH",                 Number,   -1, "Transform",  "Image Width",               false, 0, "Transform",  "Do Image Resize",           1 },
    { "--WIDTH-UNIT",            Word,     10, "Transform",  "Image Width Unit",          false, 0, "",           "",                          0 },
    { "--HEIGHT",                Number,   -1, "Transform",  "Image Height",              false, 0, "Transform",  "Do Image Resize",           1 },
    { "--HEIGHT-UNIT",           Word,     10, "Transform",  "Image Height Unit",         false, 0, "",           "",                          0 },
    { "--KEEP-ASPECT-RATIO",     Switch,   -1, "Transform",  "Keep Aspect Ratio",         false, 1, "",           "",                          0 },
    { "--RESIZE-TYPE",           Word,     11, "Transform",  "Image Resize Type",         false, 0, "",           "",                          0 },
    { "--RESIZE-ALGORITHM",      Word,     12, "Transform",  "Image Resize Algorithm",    false, 0, "",           "",                          0 },
    { "--FLIP-HORIZONTAL",       Switch,   -1, "Transform",  "Do Image Flip Horizontal",  false, 1, "",           "",                          0 },
    { "--FLIP-VERTICAL",         Switch,   -1, "Transform",  "Do Image Flip Vertical",    false, 1, "",           "",                          0 },
    { "--BRIGHTNESS",            Number,   -1, "Adjustment", "Image Brightness",          false, 0, "Adjustment", "Do Image Color Correction", 1 },
    { "--CONTRAST",              Number,   -1, "Adjustment", "Image Contrast",            false, 0, "Adjustment", "Do Image Color Correction", 1 },
    { "--GAMMA",                 Decimal,  -1, "Adjustment", "Image Gamma",               false, 0, "Adjustment", "Do Image Color Correction", 1 },
    { "--INVERT",                Switch,   -1, "Adjustment", "Image Invert",              false, 1, "Adjustment", "Do Image Color Correction", 1 },
    { "--GREYSCALE",             Switch,   -1, "Adjustment", "Do Image Greyscale",        false, 1, "",           "",                          0 },
    { "--THRESHOLD",             Number,   -1, "Adjustment", "Image Threshold",           false, 0, "Adjustment", "Do Image Threshold",        1 },
    { "--DITHER",                Word,     13, "Adjustment", "Image Dither Algorithm",    false, 0, "Adjustment", "Do Image Dither",           1 },
    { "--FR-SOLID-LEFT",         Number,   -1, "Frame",      "Solid Left",                false, 0, "Frame",      "Do Frame",                  1 },
    { "--FR-SOLID-RIGHT",        Number,   -1, "Frame",      "Solid Right",               false, 0, "Frame",      "Do Frame",                  1 },
    { "--FR-SOLID-TOP",          Number,   -1, "Frame",      "Solid Top",                 false, 0, "Frame",      "Do Frame",                  1 },
    { "--FR-SOLID-BOTTOM",       Number,   -1, "Frame",      "Solid Bottom",              false, 0, "Frame",      "Do Frame",                  1 },
    { "--FR-SOLID-LEFT-COLOR",   Text,     -1, "Frame",      "Solid Left Color",          true,  0, "",           "",                          0 },
    { "--FR-SOLID-RIGHT-COLOR",  Text,     -1, "Frame",      "Solid Right Color",         true,  0, "",           "",                          0 },
    { "--FR-SOLID-TOP-COLOR",    Text,     -1, "Frame",      "Solid Top Color",           true,  0, "",           "",                          0 },
    { "--FR-SOLID-BOTTOM-COLOR", Text,     -1, "Frame",      "Solid Bottom Color",        true,  0, "",           "",                          0 },
    { "--FR-SOLID-OPACITY",      Number,   -1, "Frame",      "Solid Opacity",             false, 0, "",           "",                          0 },
    { "--WM-TEXT",               Text,     -1, "Watermark",  "Text",                      true,  0, "Watermark",  "Do Watermark",              1 },
    { "--WM-FONT",               Text,     -1, "Watermark",  "Font",                      true,  0, "",           "",                          0 },
    { "--WM-FONT-SIZE",          Number,   -1, "Watermark",  "Font Size",                 false, 0, "",           "",                          0 },
    { "--WM-FONT-LEADING",       Number,   -1, "Watermark",  "Font Leading",              false, 0, "",           "",                          0 },
    { "--WM-FONT-COLOR",         Text,     -1, "Watermark",  "Font Color",                true,  0, "",           "",                          0 },
    { "--WM-FONT-STYLE",         Word,     16, "Watermark",  "Font Style",                false, 0, "",           "",                          0 },
    { "--WM-FONT-EFFECT",        Word,     17, "Watermark",  "Font Effect",               false, 0, "",           "",                          0 },
    { "--WM-TEXT-ANTIALIASING",  Switch,   -1, "Watermark",  "Text Antialiasing",         false, 1, "",           "",                          0 },
    { "--WM-TEXT-ALIGNMENT",     Word,     18, "Watermark",  "Text Alignment",            false, 0, "",           "",                          0 },
    { "--WM-TEXT-PADDING",       Number,   -1, "Watermark",  "Text Padding",              false, 0, "",           "",                          0 },
    { "--WM-TEXT-OPACITY",       Number,   -1, "Watermark",  "Text Opacity",              false, 0, "",           "",                          0 },
    { "--WM-BACK-COLOR",         Text,     -1, "Watermark",  "Back Color",                true,  0, "",           "",                          0 },
    { "--WM-BACK-OPACITY",       Number,   -1, "Watermark",  "Back Opacity",              false, 0, "",           "",                          0 },
    { "--WM-TEXT-BOUNDARY",      Word,     19, "Watermark",  "Text Boundary",             false, 0, "",           "",                          0 },
    { "--WM-TEXT-POSITION",      Word,     20, "Watermark",  "Text Position",             false, 0, "",           "",                          0 },
    { "--WM-TEXT-X-OFFSET",      Number,   -1, "Watermark",  "Text X Offset",             false, 0, "",           "",                          0 },
    { "--WM-TEXT-Y-OFFSET",      Number,   -1, "Watermark",  "Text Y Offset",             false, 0, "",           "",                          0 },
    { "--WM-TEXT-ROTATION",      Number,   -1, "Watermark",  "Text Rotation",             false, 0, "",           "",                          0 },
    { "--WM-TEXT-SIZE",          Word,     21, "Watermark",  "Text Size",                 false, 0, "",           "",                          0 },
    { "--WM-IMAGE",              Text,     -1, "Watermark",  "Image",                     true,  0, "Watermark",  "Do Watermark",              2 },
    { "--WM-IMAGE-GREYSCALE",    Switch,   -1, "Watermark",  "Image Greyscale",           false, 1, "",           "",                          0 },
    { "--WM-IMAGE-OPACITY",      Number,   -1, "Watermark",  "Image Opacity",             false, 0, "",           "",                          0 },
    { "--WM-IMAGE-BOUNDARY",     Word,     19, "Watermark",  "Image Boundary",            false, 0, "",           "",                          0 },
    { "--WM-IMAGE-POSITION",     Word,     20, "Watermark",  "Image Position",            false, 0, "",           "",                          0 },
    { "--WM-IMAGE-X-OFFSET",     Number,   -1, "Watermark",  "Image X Offset",            false, 0, "",           "",                          0 },
    { "--WM-IMAGE-Y-OFFSET",     Number,   -1, "Watermark",  "Image Y Offset",            false, 0, "",           "",                          0 },
    { "--WM-IMAGE-ROTATION",     Number,   -1, "Watermark",  "Image Rotation",            false, 0, "",           "",                          0 },
    { "--WM-IMAGE-SIZE",         Word,     21, "Watermark",  "Image Size",                false, 0, "",           "",                          0 },
    { "--FILENAME-MASK",         Text,     -1, "Advanced",   "Filename Mask",             true,  0, "",           "",                          0 },
    { "--FILE-TIMESTAMP",        Word,     22, "Advanced",   "File Timestamp",            false, 0, "",           "",                          0 },
    { "--FILE-TIMESTAMP-CUSTOM", Number,   -1, "Advanced",   "Custom Timestamp",          false, 0, "",           "",                          0 },
    { "--NO-SUBFOLDERS",         Switch,   -1, "Advanced",   "Keep Subfolders",           false, 0, "",           "",                          0 },
};

// Options whose profile key differs from their command-line name. In a profile
// only the profile key is recognised.
struct ProfileName
{
    std::string_view commandLine;
    std::string_view profile;
};

constexpr ProfileName kProfileNames[] = {
    // command line              profile key
    { "--FR-SOLID-OPACITY",      "--WM-SOLID-OPACITY" },
};
// clang-format on

bool SameName(std::string_view tableName, QStringView name)
{
    return QLatin1StringView(tableName.data(), qsizetype(tableName.size())) == name;
}

const OptionRow* FindByName(QStringView upperName)
{
    for (const OptionRow& row : kOptions) {
        if (SameName(row.name, upperName))
            return &row;
    }
    return nullptr;
}

const OptionRow* FindByTableName(std::string_view name)
{
    for (const OptionRow& row : kOptions) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}

// Stores `value` when the field holds the same kind of value; a whole number is
// cut to the field's width.
template <typename Value> void Store(SettingRef field, const Value& value)
{
    std::visit(
        [&value](auto* target) {
            using Target = std::remove_pointer_t<decltype(target)>;
            if constexpr (std::integral<Target> && std::integral<Value>)
                *target = static_cast<Target>(value);
            else if constexpr (std::floating_point<Target> && std::floating_point<Value>)
                *target = static_cast<Target>(value);
            else if constexpr (std::same_as<Target, QString> && std::same_as<Value, QString>)
                *target = value;
        },
        field);
}

} // namespace

std::span<const OptionRow> OptionTable()
{
    return kOptions;
}

const OptionRow* FindOption(QStringView upperName, OptionSource source)
{
    if (source == OptionSource::Profile) {
        for (const ProfileName& renamed : kProfileNames) {
            if (SameName(renamed.commandLine, upperName))
                return nullptr;
            if (SameName(renamed.profile, upperName))
                return FindByTableName(renamed.commandLine);
        }
    }
    return FindByName(upperName);
}

void ApplyOption(const OptionRow& row, const QString& value, Settings& settings)
{
    if (const std::optional<SettingRef> field = SettingFieldRef(settings, row.section, row.key)) {
        switch (row.kind) {
        case Number:
            Store(*field, ParseOptionNumber(value));
            break;
        case Decimal:
            Store(*field, ParseDecimal(value));
            break;
        case Word:
            Store(*field, LookupValueWord(row.wordTable, value));
            break;
        case Text:
            Store(*field, value);
            break;
        case Switch:
            Store(*field, row.switchValue);
            break;
        }
    }
    if (row.alsoSection.empty())
        return;
    if (const std::optional<SettingRef> also = SettingFieldRef(settings, row.alsoSection, row.alsoKey))
        Store(*also, row.alsoValue);
}
