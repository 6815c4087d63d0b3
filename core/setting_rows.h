/*
 * A constexpr table with one row per configuration setting, plus lookups over it. Each row ties a
 * section and key of the configuration file to a member of a Settings record through a function
 * pointer that PW_FIELD builds. It also holds the field's default text, an optional owning family
 * or format, its choice words, its slider range, its console option and its place in the debug
 * report. SettingRowOf finds a row at compile time with exact spelling. FindSettingRow,
 * SettingFieldRef and RowsOwnedBy scan the same array at run time, ignoring letter case in section
 * and key. Option, Switch and Renamed fill the option column so each row stays one line.
 */
#pragma once

#include "core/settings.h"
#include "core/value_words.h"
#include "core/vendor.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

// A reference to one field of a Settings record, typed as the field is stored.
using SettingRef = std::variant<int64_t*, int32_t*, int8_t*, float*, QString*>;

// The values a number may take where the interface offers a fixed span (a slider's
// ends); min == max when there is none. Nothing refuses a value outside it on load.
struct SettingRange
{
    // Lower end of the span, inclusive. Rows without a slider keep {0, 0}.
    int32_t min = 0;
    // Upper end of the span, inclusive; for instance 100 for JPG Quality and 360 for the rotation
    // rows.
    int32_t max = 0;

    // True only when min is below max: {1, 100} gives true, {0, 0} gives false. A pair with min
    // above max also counts as no range.
    constexpr bool exists() const { return min < max; }
    // Both ends count: with {1, 255}, 1 and 255 are inside and 0 is outside. It does not consult
    // exists(), so on {0, 0} only the value 0 is inside. The int64_t parameter lets 64-bit fields
    // be compared without narrowing.
    constexpr bool contains(int64_t value) const { return value >= min && value <= max; }
};

// The console option that writes a setting, as named on the command line and in the
// [CLI] group of a profile.
struct SettingOption
{
    // A default-constructed SettingOption, written {} in the table, leaves this empty. Such rows,
    // like "Do Image Resize", can only change from the console through another row's alsoKey.
    std::string_view name; // upper case with the two leading dashes, e.g. "--JPG-QUALITY"; empty: none
    // Only Renamed sets this. In the table only "Solid Opacity" uses it: the command line says
    // --FR-SOLID-OPACITY, while a profile says --WM-SOLID-OPACITY.
    std::string_view profileName; // the profile key when it differs from `name`
    // Set only by Switch. Option and Renamed leave it false.
    bool isSwitch = false; // takes no value and stores `switchValue`
    // The value a switch stores is not always 1: --NO-SUBFOLDERS stores 0 into Keep Subfolders,
    // whose default is 1. Rows that are not switches carry 0 here.
    int switchValue = 0;
    // Lets one option turn on the feature its value belongs to. --ROTATION also sets "Do Image
    // Rotation", and --WM-TEXT and --WM-IMAGE both set "Do Watermark". The key is looked up in the
    // same section as the row.
    std::string_view alsoKey; // the switch of the same section it also sets, or empty
    // The value put into alsoKey's field. --WM-TEXT stores 1 and --WM-IMAGE stores 2 into "Do
    // Watermark", so one flag can tell the two watermark kinds apart. It is 0 when alsoKey is
    // empty.
    int alsoValue = 0;
};

// Where a setting stands in the debug report of a console run. The lines of a group
// follow the order of the rows.
enum class DebugGroup
{
    // The feature flags themselves (Do Image Rotation, Do Frame, Do Watermark and the like) are in
    // this group.
    None, // not in a group: printed on its own or, when owned, with its format or family
    // Image Rotation Type, Image Rotation and Image Rotation Back Color.
    Rotation,
    // Keep Aspect Ratio, Image Resize Type and Image Resize Algorithm. The width and height rows
    // and their units are not in this group.
    ResizeOptions,
    // The horizontal and vertical flip switches.
    Flip,
    // The four solid frame widths, their four colours and the frame opacity.
    FrameDetail,
    // The text watermark rows from Text to Text Size. The colour lists, Fonts and Text Scale,
    // which have no option, stay in None. Text Y Offset has no label and so continues the "offset
    // (x/y)" line.
    TextWatermark,
    // The image watermark rows from Image to Image Size; Image Scale stays in None. Image Y Offset
    // continues the line of Image X Offset.
    ImageWatermark,
    // Filename Mask, File Timestamp, Custom Timestamp and Keep Subfolders. The out-folder history
    // rows are not in this group.
    Naming,
};

// One setting: where its key lives in the configuration file, which field holds it,
// its default as text (read as the field's type; environment-dependent defaults are
// filled in by ResetSettings), the input family or output format that owns it, the
// words of its choices, its range, its console option and its debug line. A row of a
// group without a label continues the line before it ("x/y").
struct SettingRow
{
    // The table keeps each section's rows together and the sections in file order. FindSettingRow
    // and RowsOwnedBy compare this without regard to case, while SettingRowOf compares it exactly.
    std::string_view section;
    // A key is unique only within its section: "Format" is in both Input and Output, and "Image
    // Rotation" is in both Transform and Watermark. Every lookup therefore matches section and key
    // together.
    std::string_view key;
    // Given a Settings record, returns a pointer to one of its members. The variant alternative
    // follows that member's declared type. Because PW_FIELD makes capture-less lambdas, they
    // convert to plain function pointers and the whole table can stay constexpr. The pointer is
    // only valid while that record lives.
    SettingRef (*field)(Settings&);
    // Views into string literals and constants such as kColourList or vendor::kNotice, so the
    // table holds no owned strings. Input and Output Format have an empty default here.
    std::string_view defaultValue;
    // Compared with == and not case-folded, so callers must pass it in lower case too. The same
    // extension can own rows in both sections ("dds", "gif", "ico", "tiff", "psd"), which is why
    // RowsOwnedBy also takes the section. Empty for rows no family or format owns.
    std::string_view owner; // lower-case extension of a family (Input) or format (Output)
    // Empty, written {}, for fields that take a plain number or text. Rows with the same list
    // share one constant: kCompressionWords serves BMP, EXR, PNG, TGA and TIFF compression.
    ValueWords choices;
    // Most rows have {0, 0}. Examples of real spans are -100..100 for brightness and contrast,
    // 0..360 for the rotation rows, 1..255 for opacities and 1..200 for the watermark scales.
    SettingRange range;
    // Options that take a value are built with Option, switches with Switch, and options whose
    // profile key differs with Renamed. An empty {} means the console cannot set the row directly.
    SettingOption option;
    // Only rows that have a label or continue a grouped line show in the report. "Do Frame" and
    // "Do Watermark" are None yet carry labels of their own.
    DebugGroup debugGroup;
    // Can differ from the key: "JPG Chroma" is reported as "JPG Chroma Subsampling", and "Image
    // Width" as "Width".
    std::string_view debugLabel; // without the ": " the report puts after it
};

namespace setting_rows_detail {

// The default colour list of the text and background colour boxes.
inline constexpr std::string_view kColourList
    = "000000,FFFFFF,FF0000,FF8000,FFFF00,008000,00FFFF,0000FF,8000FF";

// Builds an option that takes a value. Its alsoKey and alsoValue default to empty and 0, so most
// rows pass only the name. Option("--ROTATION", "Do Image Rotation", 1) gives {"--ROTATION", {},
// false, 0, "Do Image Rotation", 1}.
constexpr SettingOption Option(std::string_view name, std::string_view alsoKey = {}, int alsoValue = 0)
{
    // Aggregate initialisation by position follows the member order of SettingOption (name,
    // profileName, isSwitch, switchValue, alsoKey, alsoValue). Reordering those members changes
    // what every row in the table means.
    return {name, {}, false, 0, alsoKey, alsoValue};
}

// Builds a switch that stores `value` when given. Switch("--INVERT", 1, "Do Image Color
// Correction", 1) sets both Invert and the correction flag to 1.
constexpr SettingOption Switch(
    std::string_view name, int value, std::string_view alsoKey = {}, int alsoValue = 0)
{
    // Same positional order as in Option, with isSwitch true.
    return {name, {}, true, value, alsoKey, alsoValue};
}

// A value option whose profile key differs from its command-line name. It cannot carry an alsoKey.
constexpr SettingOption Renamed(std::string_view name, std::string_view profileName)
{
    // Positional as above: profileName second, no switch and no alsoKey.
    return {name, profileName, false, 0, {}, 0};
}

using enum DebugGroup;

// Here `section` is the member of Settings (general, window, output and so on), not the section
// text of the row. The macro is undefined after the table, so it does not reach files that include
// this header.
#define PW_FIELD(section, name) [](Settings& s) -> SettingRef { return &s.section.name; }

// clang-format off
// Section by section, in the order of the configuration file.
inline constexpr SettingRow kSettingRows[] = {
    // section       key                          field                                         default                 owner   choices                range          option                                                  debug          label
    { "General",    "CFG",                       PW_FIELD(general, cfg),                       "19",                   "",     {},                    { 0, 0 },      {},                                                     None,          "" },
    { "General",    "Language",                  PW_FIELD(general, language),                  "en",                   "",     {},                    { 0, 0 },      {},                                                     None,          "" },
    { "General",    "Update Range",              PW_FIELD(general, updateRange),               "2",                    "",     {},                    { 0, 0 },      {},                                                     None,          "" },
    { "General",    "Update Date",               PW_FIELD(general, updateDate),                "0",                    "",     {},                    { 0, 0 },      {},                                                     None,          "" },  // now
    { "General",    "Save Window Position",      PW_FIELD(general, saveWindowPosition),        "1",                    "",     {},                    { 0, 0 },      {},                                                     None,          "" },
    { "Window",     "IsMaximized",               PW_FIELD(window, isMaximized),                "0",                    "",     {},                    { 0, 0 },      {},                                                     None,          "" },
    { "Window",     "Width",                     PW_FIELD(window, width),                      "520",                  "",     {},                    { 0, 0 },      {},                                                     None,          "" },
    { "Window",     "Height",                    PW_FIELD(window, height),                     "320",                  "",     {},                    { 0, 0 },      {},                                                     None,          "" },
    { "Window",     "X",                         PW_FIELD(window, x),                          "100",                  "",     {},                    { 0, 0 },      {},                                                     None,          "" },  // centred
    { "Window",     "Y",                         PW_FIELD(window, y),                          "100",                  "",     {},                    { 0, 0 },      {},                                                     None,          "" },  // centred
    { "Interface",  "UI Theme",                  PW_FIELD(interface, uiTheme),                 "standard",             "",     {},                    { 0, 0 },      {},                                                     None,          "" },
    { "Interface",  "UI Size",                   PW_FIELD(interface, uiSize),                  "2",                    "",     {},                    { 0, 0 },      {},                                                     None,          "" },
    { "Input",      "Format",                    PW_FIELD(input, format),                      "",                     "",     {},                    { 0, 0 },      {},                                                     None,          "" },  // first family
    { "Input",      "DDS Load As",               PW_FIELD(input, ddsLoadAs),                   "0",                    "dds",  kDdsLoadWords,         { 0, 0 },      Option("--DDS-LOAD-AS"),                                None,          "DDS Load As" },
    { "Input",      "GIF Frame Loading",         PW_FIELD(input, gifFrameLoading),             "0",                    "gif",  kFrameLoadingWords,    { 0, 0 },      Option("--GIF-FRAME-LOADING"),                          None,          "GIF Frame Loading" },
    { "Input",      "ICO Frame Loading",         PW_FIELD(input, icoFrameLoading),             "0",                    "ico",  kFrameLoadingWords,    { 0, 0 },      Option("--ICO-FRAME-LOADING"),                          None,          "ICO Frame Loading" },
    { "Input",      "TIFF Frame Loading",        PW_FIELD(input, tiffFrameLoading),            "0",                    "tiff", kFrameLoadingWords,    { 0, 0 },      Option("--TIFF-FRAME-LOADING"),                         None,          "TIFF Frame Loading" },
    { "Input",      "PSD Color Mode",            PW_FIELD(input, psdColorMode),                "0",                    "psd",  kColorModeWords,       { 0, 0 },      Option("--PSD-COLOR-MODE"),                             None,          "PSD Color Mode" },
    { "Input",      "RAW Load As",               PW_FIELD(input, rawLoadAs),                   "0",                    "raw",  kRawLoadWords,         { 0, 0 },      Option("--RAW-LOAD-AS"),                                None,          "RAW Load As" },
    { "Input",      "RAW Header Size",           PW_FIELD(input, rawHeaderSize),               "0",                    "raw",  {},                    { 0, 0 },      Option("--RAW-HEADER-SIZE"),                            None,          "RAW Header Size" },
    { "Input",      "RAW Image Width",           PW_FIELD(input, rawImageWidth),               "0",                    "raw",  {},                    { 0, 0 },      Option("--RAW-WIDTH"),                                  None,          "RAW Image Width" },
    { "Input",      "RAW Image Height",          PW_FIELD(input, rawImageHeight),              "0",                    "raw",  {},                    { 0, 0 },      Option("--RAW-HEIGHT"),                                 None,          "RAW Image Height" },
    { "Input",      "RAW Tone Mapping",          PW_FIELD(input, rawToneMapping),              "2",                    "raw",  kRawToneMappingWords,  { 0, 0 },      Option("--RAW-TONE-MAPPING"),                           None,          "RAW Tone Mapping" },
    { "Output",     "Format",                    PW_FIELD(output, format),                     "",                     "",     {},                    { 0, 0 },      {},                                                     None,          "" },  // first format
    { "Output",     "BMP BPP",                   PW_FIELD(output, bmpBpp),                     "0",                    "bmp",  {},                    { 0, 0 },      Option("--BMP-BPP"),                                    None,          "BMP BPP" },
    { "Output",     "BMP Compression",           PW_FIELD(output, bmpCompression),             "0",                    "bmp",  kCompressionWords,     { 0, 0 },      Option("--BMP-COMPRESSION"),                            None,          "BMP Compression" },
    { "Output",     "BMP Color Table",           PW_FIELD(output, bmpColorTable),              "0",                    "bmp",  kBmpColorTableWords,   { 0, 0 },      Option("--BMP-COLOR-TABLE"),                            None,          "BMP Color Table" },
    { "Output",     "DDS BPP",                   PW_FIELD(output, ddsBpp),                     "0",                    "dds",  {},                    { 0, 0 },      Option("--DDS-BPP"),                                    None,          "DDS BPP" },
    { "Output",     "EXR BPP",                   PW_FIELD(output, exrBpp),                     "0",                    "exr",  {},                    { 0, 0 },      Option("--EXR-BPP"),                                    None,          "EXR BPP" },
    { "Output",     "EXR Compression",           PW_FIELD(output, exrCompression),             "0",                    "exr",  kCompressionWords,     { 0, 0 },      Option("--EXR-COMPRESSION"),                            None,          "EXR Compression" },
    { "Output",     "GIF BPP",                   PW_FIELD(output, gifBpp),                     "0",                    "gif",  {},                    { 0, 0 },      Option("--GIF-BPP"),                                    None,          "GIF BPP" },
    { "Output",     "HDR BPP",                   PW_FIELD(output, hdrBpp),                     "0",                    "hdr",  {},                    { 0, 0 },      Option("--HDR-BPP"),                                    None,          "HDR BPP" },
    { "Output",     "ICO BPP",                   PW_FIELD(output, icoBpp),                     "0",                    "ico",  {},                    { 0, 0 },      Option("--ICO-BPP"),                                    None,          "ICO BPP" },
    { "Output",     "J2K BPP",                   PW_FIELD(output, j2kBpp),                     "0",                    "j2k",  {},                    { 0, 0 },      Option("--J2K-BPP"),                                    None,          "J2K BPP" },
    { "Output",     "JNG BPP",                   PW_FIELD(output, jngBpp),                     "0",                    "jng",  {},                    { 0, 0 },      Option("--JNG-BPP"),                                    None,          "JNG BPP" },
    { "Output",     "JP2 BPP",                   PW_FIELD(output, jp2Bpp),                     "0",                    "jp2",  {},                    { 0, 0 },      Option("--JP2-BPP"),                                    None,          "JP2 BPP" },
    { "Output",     "JPG BPP",                   PW_FIELD(output, jpgBpp),                     "0",                    "jpg",  {},                    { 0, 0 },      Option("--JPG-BPP"),                                    None,          "JPG BPP" },
    { "Output",     "JPG Quality",               PW_FIELD(output, jpgQuality),                 "95",                   "jpg",  {},                    { 1, 100 },    Option("--JPG-QUALITY"),                                None,          "JPG Quality" },
    { "Output",     "JPG Chroma",                PW_FIELD(output, jpgChroma),                  "0",                    "jpg",  kJpegChromaWords,      { 0, 0 },      Option("--JPG-CHROMA"),                                 None,          "JPG Chroma Subsampling" },
    { "Output",     "JPG Save As",               PW_FIELD(output, jpgSaveAs),                  "0",                    "jpg",  kJpegSaveWords,        { 0, 0 },      Option("--JPG-SAVE-AS"),                                None,          "JPG Save As" },
    { "Output",     "JXR BPP",                   PW_FIELD(output, jxrBpp),                     "0",                    "jxr",  {},                    { 0, 0 },      Option("--JXR-BPP"),                                    None,          "JXR BPP" },
    { "Output",     "PBM BPP",                   PW_FIELD(output, pbmBpp),                     "0",                    "pbm",  {},                    { 0, 0 },      Option("--PBM-BPP"),                                    None,          "PBM BPP" },
    { "Output",     "PCX BPP",                   PW_FIELD(output, pcxBpp),                     "0",                    "pcx",  {},                    { 0, 0 },      Option("--PCX-BPP"),                                    None,          "PCX BPP" },
    { "Output",     "PFM BPP",                   PW_FIELD(output, pfmBpp),                     "0",                    "pfm",  {},                    { 0, 0 },      Option("--PFM-BPP"),                                    None,          "PFM BPP" },
    { "Output",     "PGM BPP",                   PW_FIELD(output, pgmBpp),                     "0",                    "pgm",  {},                    { 0, 0 },      Option("--PGM-BPP"),                                    None,          "PGM BPP" },
    { "Output",     "PNG BPP",                   PW_FIELD(output, pngBpp),                     "0",                    "png",  {},                    { 0, 0 },      Option("--PNG-BPP"),                                    None,          "PNG BPP" },
    { "Output",     "PNG Compression",           PW_FIELD(output, pngCompression),             "0",                    "png",  kCompressionWords,     { 0, 0 },      Option("--PNG-COMPRESSION"),                            None,          "PNG Compression" },
    { "Output",     "PNG Interlaced",            PW_FIELD(output, pngInterlaced),              "0",                    "png",  {},                    { 0, 0 },      Switch("--PNG-INTERLACED", 1),                          None,          "PNG Interlaced" },
    { "Output",     "PPM BPP",                   PW_FIELD(output, ppmBpp),                     "0",                    "ppm",  {},                    { 0, 0 },      Option("--PPM-BPP"),                                    None,          "PPM BPP" },
    { "Output",     "PSD BPP",                   PW_FIELD(output, psdBpp),                     "0",                    "psd",  {},                    { 0, 0 },      Option("--PSD-BPP"),                                    None,          "PSD BPP" },
    { "Output",     "TGA BPP",                   PW_FIELD(output, tgaBpp),                     "0",                    "tga",  {},                    { 0, 0 },      Option("--TGA-BPP"),                                    None,          "TGA BPP" },
    { "Output",     "TGA Compression",           PW_FIELD(output, tgaCompression),             "0",                    "tga",  kCompressionWords,     { 0, 0 },      Option("--TGA-COMPRESSION"),                            None,          "TGA Compression" },
    { "Output",     "TIFF BPP",                  PW_FIELD(output, tiffBpp),                    "0",                    "tiff", {},                    { 0, 0 },      Option("--TIFF-BPP"),                                   None,          "TIFF BPP" },
    { "Output",     "TIFF Compression",          PW_FIELD(output, tiffCompression),            "0",                    "tiff", kCompressionWords,     { 0, 0 },      Option("--TIFF-COMPRESSION"),                           None,          "TIFF Compression" },
    { "Output",     "TIFF Color Mode",           PW_FIELD(output, tiffColorMode),              "0",                    "tiff", kColorModeWords,       { 0, 0 },      Option("--TIFF-COLOR-MODE"),                            None,          "TIFF Color Mode" },
    { "Output",     "WBMP BPP",                  PW_FIELD(output, wbmpBpp),                    "0",                    "wbmp", {},                    { 0, 0 },      Option("--WBMP-BPP"),                                   None,          "WBMP BPP" },
    { "Output",     "WEBP BPP",                  PW_FIELD(output, webpBpp),                    "0",                    "webp", {},                    { 0, 0 },      Option("--WEBP-BPP"),                                   None,          "WEBP BPP" },
    { "Output",     "WEBP Quality",              PW_FIELD(output, webpQuality),                "100",                  "webp", {},                    { 1, 100 },    Option("--WEBP-QUALITY"),                               None,          "WEBP Quality" },
    { "Output",     "XPM BPP",                   PW_FIELD(output, xpmBpp),                     "0",                    "xpm",  {},                    { 0, 0 },      Option("--XPM-BPP"),                                    None,          "XPM BPP" },
    { "Transform",  "Do Image Rotation",         PW_FIELD(transform, doImageRotation),         "0",                    "",     {},                    { 0, 0 },      {},                                                     None,          "" },
    { "Transform",  "Image Rotation Type",       PW_FIELD(transform, imageRotationType),       "0",                    "",     kRotationTypeWords,    { 0, 0 },      Option("--ROTATION-TYPE"),                              Rotation,      "Image Rotation Type" },
    { "Transform",  "Image Rotation",            PW_FIELD(transform, imageRotation),           "0",                    "",     {},                    { 0, 360 },    Option("--ROTATION", "Do Image Rotation", 1),           Rotation,      "Image Rotation" },
    { "Transform",  "Image Rotation Back Color", PW_FIELD(transform, imageRotationBackColor),  "000000",               "",     {},                    { 0, 0 },      Option("--ROTATION-BACK-COLOR"),                        Rotation,      "Image Rotation Back Color" },
    { "Transform",  "Do Image Resize",           PW_FIELD(transform, doImageResize),           "0",                    "",     {},                    { 0, 0 },      {},                                                     None,          "" },
    { "Transform",  "Image Width",               PW_FIELD(transform, imageWidth),              "0",                    "",     {},                    { 0, 0 },      Option("--WIDTH", "Do Image Resize", 1),                None,          "Width" },
    { "Transform",  "Image Width Unit",          PW_FIELD(transform, imageWidthUnit),          "0",                    "",     kSizeUnitWords,        { 0, 0 },      Option("--WIDTH-UNIT"),                                 None,          "" },
    { "Transform",  "Image Height",              PW_FIELD(transform, imageHeight),             "0",                    "",     {},                    { 0, 0 },      Option("--HEIGHT", "Do Image Resize", 1),               None,          "Height" },
    { "Transform",  "Image Height Unit",         PW_FIELD(transform, imageHeightUnit),         "0",                    "",     kSizeUnitWords,        { 0, 0 },      Option("--HEIGHT-UNIT"),                                None,          "" },
    { "Transform",  "Keep Aspect Ratio",         PW_FIELD(transform, keepAspectRatio),         "1",                    "",     {},                    { 0, 0 },      Switch("--KEEP-ASPECT-RATIO", 1),                       ResizeOptions, "Keep Aspect Ratio" },  // 0 in the console
    { "Transform",  "Image Resize Type",         PW_FIELD(transform, imageResizeType),         "0",                    "",     kResizeTypeWords,      { 0, 0 },      Option("--RESIZE-TYPE"),                                ResizeOptions, "Image Resize Type" },
    { "Transform",  "Image Resize Algorithm",    PW_FIELD(transform, imageResizeAlgorithm),    "3",                    "",     kResizeAlgorithmWords, { 0, 0 },      Option("--RESIZE-ALGORITHM"),                           ResizeOptions, "Image Resize Algorithm" },
    { "Transform",  "Do Image Flip Horizontal",  PW_FIELD(transform, doImageFlipHorizontal),   "0",                    "",     {},                    { 0, 0 },      Switch("--FLIP-HORIZONTAL", 1),                         Flip,          "Flip Horizontal" },
    { "Transform",  "Do Image Flip Vertical",    PW_FIELD(transform, doImageFlipVertical),     "0",                    "",     {},                    { 0, 0 },      Switch("--FLIP-VERTICAL", 1),                           Flip,          "Flip Vertical" },
    { "Adjustment", "Do Image Color Correction", PW_FIELD(adjustment, doImageColorCorrection), "0",                    "",     {},                    { 0, 0 },      {},                                                     None,          "" },
    { "Adjustment", "Image Brightness",          PW_FIELD(adjustment, imageBrightness),        "0",                    "",     {},                    { -100, 100 }, Option("--BRIGHTNESS", "Do Image Color Correction", 1), None,          "Brightness" },
    { "Adjustment", "Image Contrast",            PW_FIELD(adjustment, imageContrast),          "0",                    "",     {},                    { -100, 100 }, Option("--CONTRAST", "Do Image Color Correction", 1),   None,          "Contrast" },
    { "Adjustment", "Image Gamma",               PW_FIELD(adjustment, imageGamma),             "1.0",                  "",     {},                    { 0, 0 },      Option("--GAMMA", "Do Image Color Correction", 1),      None,          "Gamma" },
    { "Adjustment", "Image Invert",              PW_FIELD(adjustment, imageInvert),            "0",                    "",     {},                    { 0, 0 },      Switch("--INVERT", 1, "Do Image Color Correction", 1),  None,          "Invert" },
    { "Adjustment", "Do Image Greyscale",        PW_FIELD(adjustment, doImageGreyscale),       "0",                    "",     {},                    { 0, 0 },      Switch("--GREYSCALE", 1),                               None,          "Greyscale" },
    { "Adjustment", "Do Image Threshold",        PW_FIELD(adjustment, doImageThreshold),       "0",                    "",     {},                    { 0, 0 },      {},                                                     None,          "" },
    { "Adjustment", "Image Threshold",           PW_FIELD(adjustment, imageThreshold),         "0",                    "",     {},                    { 0, 255 },    Option("--THRESHOLD", "Do Image Threshold", 1),         None,          "Image Threshold" },
    { "Adjustment", "Do Image Dither",           PW_FIELD(adjustment, doImageDither),          "0",                    "",     {},                    { 0, 0 },      {},                                                     None,          "" },
    { "Adjustment", "Image Dither Algorithm",    PW_FIELD(adjustment, imageDitherAlgorithm),   "0",                    "",     kDitherAlgorithmWords, { 0, 0 },      Option("--DITHER", "Do Image Dither", 1),               None,          "Image Dithering Algorithm" },
    { "Frame",      "Do Frame",                  PW_FIELD(frame, doFrame),                     "0",                    "",     kFrameWords,           { 0, 0 },      {},                                                     None,          "Frame" },
    { "Frame",      "Solid Left",                PW_FIELD(frame, solidLeft),                   "0",                    "",     {},                    { 0, 0 },      Option("--FR-SOLID-LEFT", "Do Frame", 1),               FrameDetail,   "Frame left" },
    { "Frame",      "Solid Right",               PW_FIELD(frame, solidRight),                  "0",                    "",     {},                    { 0, 0 },      Option("--FR-SOLID-RIGHT", "Do Frame", 1),              FrameDetail,   "Frame right" },
    { "Frame",      "Solid Top",                 PW_FIELD(frame, solidTop),                    "0",                    "",     {},                    { 0, 0 },      Option("--FR-SOLID-TOP", "Do Frame", 1),                FrameDetail,   "Frame top" },
    { "Frame",      "Solid Bottom",              PW_FIELD(frame, solidBottom),                 "0",                    "",     {},                    { 0, 0 },      Option("--FR-SOLID-BOTTOM", "Do Frame", 1),             FrameDetail,   "Frame bottom" },
    { "Frame",      "Solid Left Color",          PW_FIELD(frame, solidLeftColor),              "000000",               "",     {},                    { 0, 0 },      Option("--FR-SOLID-LEFT-COLOR"),                        FrameDetail,   "Frame left color" },
    { "Frame",      "Solid Right Color",         PW_FIELD(frame, solidRightColor),             "000000",               "",     {},                    { 0, 0 },      Option("--FR-SOLID-RIGHT-COLOR"),                       FrameDetail,   "Frame right color" },
    { "Frame",      "Solid Top Color",           PW_FIELD(frame, solidTopColor),               "000000",               "",     {},                    { 0, 0 },      Option("--FR-SOLID-TOP-COLOR"),                         FrameDetail,   "Frame top color" },
    { "Frame",      "Solid Bottom Color",        PW_FIELD(frame, solidBottomColor),            "000000",               "",     {},                    { 0, 0 },      Option("--FR-SOLID-BOTTOM-COLOR"),                      FrameDetail,   "Frame bottom color" },
    { "Frame",      "Solid Opacity",             PW_FIELD(frame, solidOpacity),                "255",                  "",     {},                    { 1, 255 },    Renamed("--FR-SOLID-OPACITY", "--WM-SOLID-OPACITY"),    FrameDetail,   "Frame opacity" },
    { "Watermark",  "Do Watermark",              PW_FIELD(watermark, doWatermark),             "0",                    "",     kWatermarkWords,       { 0, 0 },      {},                                                     None,          "Watermark" },
    { "Watermark",  "Text",                      PW_FIELD(watermark, text),                    vendor::kNotice,        "",     {},                    { 0, 0 },      Option("--WM-TEXT", "Do Watermark", 1),                 TextWatermark, "Watermark text" },
    { "Watermark",  "Fonts",                     PW_FIELD(watermark, fonts),                   "Arial,Tahoma,Verdana", "",     {},                    { 0, 0 },      {},                                                     None,          "" },
    { "Watermark",  "Font",                      PW_FIELD(watermark, font),                    "Arial",                "",     {},                    { 0, 0 },      Option("--WM-FONT"),                                    TextWatermark, "Watermark font" },
    { "Watermark",  "Font Size",                 PW_FIELD(watermark, fontSize),                "14",                   "",     {},                    { 0, 0 },      Option("--WM-FONT-SIZE"),                               TextWatermark, "Watermark font size" },
    { "Watermark",  "Font Leading",              PW_FIELD(watermark, fontLeading),             "0",                    "",     {},                    { 0, 0 },      Option("--WM-FONT-LEADING"),                            TextWatermark, "Watermark font leading" },
    { "Watermark",  "Font Colors",               PW_FIELD(watermark, fontColors),              kColourList,            "",     {},                    { 0, 0 },      {},                                                     None,          "" },
    { "Watermark",  "Font Color",                PW_FIELD(watermark, fontColor),               "FFFFFF",               "",     {},                    { 0, 0 },      Option("--WM-FONT-COLOR"),                              TextWatermark, "Watermark font color" },
    { "Watermark",  "Font Style",                PW_FIELD(watermark, fontStyle),               "0",                    "",     kFontStyleWords,       { 0, 0 },      Option("--WM-FONT-STYLE"),                              TextWatermark, "Watermark font style" },
    { "Watermark",  "Font Effect",               PW_FIELD(watermark, fontEffect),              "0",                    "",     kFontEffectWords,      { 0, 0 },      Option("--WM-FONT-EFFECT"),                             TextWatermark, "Watermark font effect" },
    { "Watermark",  "Text Antialiasing",         PW_FIELD(watermark, textAntialiasing),        "0",                    "",     {},                    { 0, 0 },      Switch("--WM-TEXT-ANTIALIASING", 1),                    TextWatermark, "Watermark text antialiasing" },
    { "Watermark",  "Text Alignment",            PW_FIELD(watermark, textAlignment),           "0",                    "",     kTextAlignmentWords,   { 0, 0 },      Option("--WM-TEXT-ALIGNMENT"),                          TextWatermark, "Watermark text alignment" },
    { "Watermark",  "Text Padding",              PW_FIELD(watermark, textPadding),             "0",                    "",     {},                    { 0, 0 },      Option("--WM-TEXT-PADDING"),                            TextWatermark, "Watermark text padding" },
    { "Watermark",  "Text Opacity",              PW_FIELD(watermark, textOpacity),             "255",                  "",     {},                    { 1, 255 },    Option("--WM-TEXT-OPACITY"),                            TextWatermark, "Watermark text opacity" },
    { "Watermark",  "Back Colors",               PW_FIELD(watermark, backColors),              kColourList,            "",     {},                    { 0, 0 },      {},                                                     None,          "" },
    { "Watermark",  "Back Color",                PW_FIELD(watermark, backColor),               "000000",               "",     {},                    { 0, 0 },      Option("--WM-BACK-COLOR"),                              TextWatermark, "Watermark background color" },
    { "Watermark",  "Back Opacity",              PW_FIELD(watermark, backOpacity),             "1",                    "",     {},                    { 1, 255 },    Option("--WM-BACK-OPACITY"),                            TextWatermark, "Watermark background opacity" },
    { "Watermark",  "Text Boundary",             PW_FIELD(watermark, textBoundary),            "0",                    "",     kBoundaryWords,        { 0, 0 },      Option("--WM-TEXT-BOUNDARY"),                           TextWatermark, "Watermark boundary" },
    { "Watermark",  "Text Position",             PW_FIELD(watermark, textPosition),            "8",                    "",     kPositionWords,        { 0, 0 },      Option("--WM-TEXT-POSITION"),                           TextWatermark, "Watermark position" },
    { "Watermark",  "Text X Offset",             PW_FIELD(watermark, textXOffset),             "10",                   "",     {},                    { 0, 0 },      Option("--WM-TEXT-X-OFFSET"),                           TextWatermark, "Watermark offset (x/y)" },
    { "Watermark",  "Text Y Offset",             PW_FIELD(watermark, textYOffset),             "10",                   "",     {},                    { 0, 0 },      Option("--WM-TEXT-Y-OFFSET"),                           TextWatermark, "" },
    { "Watermark",  "Text Rotation",             PW_FIELD(watermark, textRotation),            "0",                    "",     {},                    { 0, 360 },    Option("--WM-TEXT-ROTATION"),                           TextWatermark, "Watermark rotation" },
    { "Watermark",  "Text Size",                 PW_FIELD(watermark, textSize),                "0",                    "",     kSizeModeWords,        { 0, 0 },      Option("--WM-TEXT-SIZE"),                               TextWatermark, "Watermark size/mode" },
    { "Watermark",  "Text Scale",                PW_FIELD(watermark, textScale),               "10",                   "",     {},                    { 1, 200 },    {},                                                     None,          "" },
    { "Watermark",  "Image",                     PW_FIELD(watermark, image),                   "",                     "",     {},                    { 0, 0 },      Option("--WM-IMAGE", "Do Watermark", 2),                ImageWatermark, "Watermark image" },
    { "Watermark",  "Image Greyscale",           PW_FIELD(watermark, imageGreyscale),          "0",                    "",     {},                    { 0, 0 },      Switch("--WM-IMAGE-GREYSCALE", 1),                      ImageWatermark, "Watermark greyscale" },
    { "Watermark",  "Image Opacity",             PW_FIELD(watermark, imageOpacity),            "255",                  "",     {},                    { 1, 255 },    Option("--WM-IMAGE-OPACITY"),                           ImageWatermark, "Watermark opacity" },
    { "Watermark",  "Image Boundary",            PW_FIELD(watermark, imageBoundary),           "0",                    "",     kBoundaryWords,        { 0, 0 },      Option("--WM-IMAGE-BOUNDARY"),                          ImageWatermark, "Watermark boundary" },
    { "Watermark",  "Image Position",            PW_FIELD(watermark, imagePosition),           "8",                    "",     kPositionWords,        { 0, 0 },      Option("--WM-IMAGE-POSITION"),                          ImageWatermark, "Watermark position" },
    { "Watermark",  "Image X Offset",            PW_FIELD(watermark, imageXOffset),            "10",                   "",     {},                    { 0, 0 },      Option("--WM-IMAGE-X-OFFSET"),                          ImageWatermark, "Watermark offset (x/y)" },
    { "Watermark",  "Image Y Offset",            PW_FIELD(watermark, imageYOffset),            "10",                   "",     {},                    { 0, 0 },      Option("--WM-IMAGE-Y-OFFSET"),                          ImageWatermark, "" },
    { "Watermark",  "Image Rotation",            PW_FIELD(watermark, imageRotation),           "0",                    "",     {},                    { 0, 360 },    Option("--WM-IMAGE-ROTATION"),                          ImageWatermark, "Watermark rotation" },
    { "Watermark",  "Image Size",                PW_FIELD(watermark, imageSize),               "0",                    "",     kSizeModeWords,        { 0, 0 },      Option("--WM-IMAGE-SIZE"),                              ImageWatermark, "Watermark size/mode" },
    { "Watermark",  "Image Scale",               PW_FIELD(watermark, imageScale),              "10",                   "",     {},                    { 1, 200 },    {},                                                     None,          "" },
    { "Advanced",   "Filename Mask",             PW_FIELD(advanced, filenameMask),             "%filename%.%ext%",     "",     {},                    { 0, 0 },      Option("--FILENAME-MASK"),                              Naming,        "Filename Mask" },
    { "Advanced",   "File Timestamp",            PW_FIELD(advanced, fileTimestamp),            "0",                    "",     kFileTimestampWords,   { 0, 0 },      Option("--FILE-TIMESTAMP"),                             Naming,        "File Timestamp" },
    { "Advanced",   "Custom Timestamp",          PW_FIELD(advanced, customTimestamp),          "0",                    "",     {},                    { 0, 0 },      Option("--FILE-TIMESTAMP-CUSTOM"),                      Naming,        "Custom Timestamp" },  // now
    { "Advanced",   "Out Folders History",       PW_FIELD(advanced, outFoldersHistory),        "1",                    "",     {},                    { 0, 0 },      {},                                                     None,          "" },
    { "Advanced",   "Out Folders Number",        PW_FIELD(advanced, outFoldersNumber),         "5",                    "",     {},                    { 1, 50 },     {},                                                     None,          "" },
    { "Advanced",   "Keep Subfolders",           PW_FIELD(advanced, keepSubfolders),           "1",                    "",     {},                    { 0, 0 },      Switch("--NO-SUBFOLDERS", 0),                           Naming,        "Keep Subfolders" },
    { "File",       "Recent Out Folders",        PW_FIELD(file, recentOutFolders),             "",                     "",     {},                    { 0, 0 },      {},                                                     None,          "" },
};
// clang-format on

#undef PW_FIELD

} // namespace setting_rows_detail

using setting_rows_detail::kSettingRows;

// The row of a section and key known when the program is built; a name that no row has
// does not compile.
consteval const SettingRow& SettingRowOf(std::string_view section, std::string_view key)
{
    // Runs only at compile time and checks rows in table order, first match wins. Unlike
    // FindSettingRow, it compares section and key exactly, with case counting.
    for (const SettingRow& row : kSettingRows) {
        // Both must match, because keys such as "Format" and "Image Rotation" occur in more than
        // one section.
        if (row.section == section && row.key == key)
            return row;
    }
    // A throw in a consteval function cannot be evaluated as a constant, so a call naming no row
    // fails to build instead of failing at run time.
    throw "no such setting";
}

// Every row, in the order of the configuration file.
std::span<const SettingRow> SettingRows();

// The row of a section and key, compared without regard to letter case; nullptr when unknown.
const SettingRow* FindSettingRow(std::string_view section, std::string_view key);

// The field of a section and key in `settings`; no value when the key is unknown.
std::optional<SettingRef> SettingFieldRef(Settings& settings, std::string_view section, std::string_view key);

// The rows a family (section "Input") or format (section "Output") owns, in row order.
std::vector<const SettingRow*> RowsOwnedBy(std::string_view section, std::string_view owner);
