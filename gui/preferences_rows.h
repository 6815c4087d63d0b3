/*
 * Describes every row of the preferences pages as constant data, one RowSpec per row, grouped into
 * one table per page or sub-page under preference_rows_detail. The window code walks these
 * records: it reads the setting named by section and key, shows it in the editor chosen by kind,
 * and on OK writes the editor back to the same setting. A Choice stores the position of its item,
 * so the order of each item array is part of what is stored. kPageNames gives the page order, and
 * page number n shows kPageNames[n] as its title.
 */
#pragma once

#include <span>
#include <string_view>

// The rows of the preferences pages as data. Each row has a label (a key of the group
// "Preferences"), a kind of editor, the setting it edits (section and key of the
// settings rows) and what its kind needs: the items of a choice, the units of a number,
// the ranges of a slider.

enum class RowKind
{
    // Stored positions run from 0 to the item count minus one; a stored value outside that range
    // selects nothing, and nothing is written back until an item is chosen. Inserting an item in
    // the middle shifts the meaning of every stored value after it.
    Choice, // drop-down list of `items`; the setting is the chosen position
    // Stored as 1 when checked and 0 when not; any nonzero stored value shows as checked.
    Switch, // check box
    // The spin box holds the setting, clamped into its range when filled, and the slider shows
    // that value plus offset.
    Slider, // slider and spin box
    // The field shows the setting as decimal digits; with no unitKey the unit list just shows its
    // first item and no unit is stored.
    Number, // digits-only field and a unit list (`items`; `unitKey` stores the unit)
    // Read and written as hex text through HexToColor and ColorToHex.
    Colour, // swatch button and read-only RRGGBB field
    Line, // text field; the setting loses tabs and line breaks
    File, // text field and "..." (the watermark image)
    Font, // the watermark font list and "..."
    // The chosen colour is written to key as hex text, while the list itself is filled from the
    // text of the unitKey setting.
    ColourList, // list of named colours and "..."; `unitKey` is the list setting
    // The stored value is seconds; if the picker is left untouched, the stored seconds are written
    // back as they were, even when the picker had to clamp them for display.
    Date, // date and time picker
    // The spin value is the gamma times 100, so a spin value of 150 stores 1.5, and the slider
    // shows the spin value with no offset.
    Gamma, // the gamma slider and spin box in hundredths
    // The list always shows its first item and commits the text en.
    Language, // the one language
    // Listed from the installed themes that have a display name, and committed by
    // commitPreferences rather than by the row.
    Theme, // the installed themes
    // Family and Format lists show a label and carry the stored name as item data; a stored name
    // not in the list selects the first item.
    Family, // the input families
    Format, // the output formats
    // The format's extension is the first word of the key, lower-cased; the first item (Auto) or
    // no choice stores 0.
    Depth, // "Auto" and the bit depths of a format
    // Shows its first item and, with an empty key, is neither read from nor written to the
    // settings.
    Fixed, // a choice of `items` with no setting (the pcx compression)
};

using Items = std::span<const std::string_view>;

// Fields left out of a row default to empty or zero, so a row with no items, unit key or slider
// range needs only label, kind, section and key; slider rows write {} twice to reach sliderMin by
// position.
struct RowSpec
{
    std::string_view label;
    RowKind kind;
    std::string_view section;
    // Empty only for the pcx row in these tables; labels repeat within a section ("X-Offset",
    // "Rotation Angle"), while section and key differ from row to row.
    std::string_view key;
    // A view of one of the static arrays below, which as inline constexpr arrays outlive every row
    // that points at them.
    Items items = {};
    // For Number rows, the setting that stores the unit's position; for ColourList rows, the
    // setting that holds the list of colours.
    std::string_view unitKey = {};
    // Both bounds stay 0 for rows without a slider.
    int sliderMin = 0;
    int sliderMax = 0;
    // Brightness and contrast use an offset of 100 with a 0 to 200 slider: a spin value of -20
    // puts the slider at 80, and 0 puts it in the middle.
    int offset = 0; // slider position = spin value + offset
};

namespace preference_rows_detail {

inline constexpr std::string_view kUpdateItems[]
    = {"Every day", "Every week", "Every month", "Every 3 months", "Every 6 months", "Never"};
// UI Size stores the position here; commitPreferences compares it with the old size to decide on a
// toolbar rebuild.
inline constexpr std::string_view kSizeItems[] = {"Small", "Medium", "Large", "Extra Large", "Huge"};
inline constexpr std::string_view kDdsLoadItems[] = {"Auto", "BGRA", "RGBA"};
inline constexpr std::string_view kFrameLoadingItems[]
    = {"All Frames", "First Frame", "Middle Frame", "Last Frame", "Random Frame"};
inline constexpr std::string_view kPsdModeItems[] = {"RGB", "CMYK", "LAB"};
inline constexpr std::string_view kRawLoadItems[] = {"Auto", "RGB8", "RGB16", "RGB24", "RGB48HS", "RGB48"};
inline constexpr std::string_view kToneItems[]
    = {"None", "Linear", "Adaptive Logarithmic", "DR Reduction", "Gradient Domain"};
// One-unit lists for Number rows without a unit key: the unit is shown but never stored.
inline constexpr std::string_view kBytes[] = {"Bytes"};
inline constexpr std::string_view kPixels[] = {"Pixels"};
inline constexpr std::string_view kPoints[] = {"Points"};
// Image Width and Image Height store 0 for Pixels or 1 for Percent under their unit keys.
inline constexpr std::string_view kSizeUnits[] = {"Pixels", "Percent"};
// Shared by the BMP and TGA compression rows, so both store 0 for None and 1 for RLE.
inline constexpr std::string_view kNoneRle[] = {"None", "RLE"};
inline constexpr std::string_view kRle[] = {"RLE"};
inline constexpr std::string_view kColorTableItems[] = {"Auto", "Exact"};
inline constexpr std::string_view kExrItems[] = {"None", "ZIP", "PIZ", "PXR24", "B44"};
inline constexpr std::string_view kChromaItems[] = {"None", "Low", "Medium", "High"};
inline constexpr std::string_view kJpegSaveItems[]
    = {"Baseline Standard", "Baseline Simple", "Baseline Optimized", "Progressive"};
inline constexpr std::string_view kPngItems[] = {"None", "ZLIB1", "ZLIB6", "ZLIB9"};
inline constexpr std::string_view kTiffItems[] = {"None", "CCITTFAX3", "CCITTFAX4", "PACKBITS", "DEFLATE",
    "ADOBEDEFLATE", "LZW", "JPEG", "LOGLUV"};
inline constexpr std::string_view kRgbCmyk[] = {"RGB", "CMYK"};
inline constexpr std::string_view kRotationItems[] = {"Simple Rotation", "Advanced Rotation"};
inline constexpr std::string_view kResizeTypeItems[] = {"All Images", "Large Images"};
inline constexpr std::string_view kAlgorithmItems[]
    = {"Box", "Bilinear", "Bspline", "Bicubic", "Catmullrom", "Lanczos"};
inline constexpr std::string_view kDitherItems[]
    = {"FS", "Bayer4", "Bayer8", "Bayer16", "Cluster6", "Cluster8", "Cluster16"};
inline constexpr std::string_view kFrameItems[] = {"None", "Frame Solid"};
inline constexpr std::string_view kWatermarkItems[] = {"None", "Watermark Text", "Watermark Image"};
// The order matters to StyleItem in the window code, which adds 1 for bold and 2 for italic, so
// bold italic gives 3.
inline constexpr std::string_view kStyleItems[] = {"Regular", "Bold", "Italic", "Bold Italic"};
inline constexpr std::string_view kEffectItems[] = {"None", "Underline", "Strikeout"};
inline constexpr std::string_view kAlignItems[] = {"Align Left", "Align Center", "Align Right"};
inline constexpr std::string_view kBoundaryItems[] = {"Bound Image", "Bound Frame"};
// Nine positions row by row: a stored 0 is Top-Left, 4 is Middle-Center and 8 is Bottom-Right.
inline constexpr std::string_view kPositionItems[] = {"Top-Left", "Top-Center", "Top-Right", "Middle-Left",
    "Middle-Center", "Middle-Right", "Bottom-Left", "Bottom-Center", "Bottom-Right"};
// A single item, so Text Size and Image Size can only show position 0; any other stored value
// shows no item and is left as it was on OK.
inline constexpr std::string_view kFixedItems[] = {"Fixed"};
inline constexpr std::string_view kTimestampItems[] = {"Current", "Original", "Custom"};
inline constexpr std::string_view kHistoryItems[] = {"Clean On Exit", "Keep Folders"};
inline constexpr std::string_view kLanguageItems[] = {"English"};

using enum RowKind;

// clang-format off
inline constexpr RowSpec kGeneralRows[] = {
    // label                   kind      section      key                     items / units     unit key  slider
    { "Language",              Language, "General",   "Language",             kLanguageItems },
    { "Check for Updates",     Choice,   "General",   "Update Range",         kUpdateItems },
    { "Save window position",  Switch,   "General",   "Save Window Position" },
};

// The theme row has no items here; the installed themes fill its list when the page is filled.
inline constexpr RowSpec kInterfaceRows[] = {
    { "UI Theme",              Theme,    "Interface", "UI Theme" },
    { "UI Size",               Choice,   "Interface", "UI Size",              kSizeItems },
};

// The rows of the family sub-pages, by setting; a family shows the rows of the keys it owns.
inline constexpr RowSpec kInputRows[] = {
    { "Load As",               Choice,   "Input",     "DDS Load As",          kDdsLoadItems },
    { "Frame Loading",         Choice,   "Input",     "GIF Frame Loading",    kFrameLoadingItems },
    { "Frame Loading",         Choice,   "Input",     "ICO Frame Loading",    kFrameLoadingItems },
    { "Frame Loading",         Choice,   "Input",     "TIFF Frame Loading",   kFrameLoadingItems },
    { "Color Mode",            Choice,   "Input",     "PSD Color Mode",       kPsdModeItems },
    { "Load As",               Choice,   "Input",     "RAW Load As",          kRawLoadItems },
    { "Header Size",           Number,   "Input",     "RAW Header Size",      kBytes },
    { "Image Width",           Number,   "Input",     "RAW Image Width",      kPixels },
    { "Image Height",          Number,   "Input",     "RAW Image Height",     kPixels },
    { "Tone Mapping",          Choice,   "Input",     "RAW Tone Mapping",     kToneItems },
};

// The rows of the format sub-pages after "Bits Per Pixel", by setting.
inline constexpr RowSpec kOutputRows[] = {
    { "Compression",           Choice,   "Output",    "BMP Compression",      kNoneRle },
    { "Color Table",           Choice,   "Output",    "BMP Color Table",      kColorTableItems },
    { "Compression",           Choice,   "Output",    "EXR Compression",      kExrItems },
    { "Image Quality",         Slider,   "Output",    "JPG Quality",          {},               {},       1, 100 },
    { "Chroma Subsampling",    Choice,   "Output",    "JPG Chroma",           kChromaItems },
    { "Save As",               Choice,   "Output",    "JPG Save As",          kJpegSaveItems },
    { "Compression",           Choice,   "Output",    "PNG Compression",      kPngItems },
    { "Interlaced",            Switch,   "Output",    "PNG Interlaced" },
    { "Compression",           Choice,   "Output",    "TGA Compression",      kNoneRle },
    { "Compression",           Choice,   "Output",    "TIFF Compression",     kTiffItems },
    { "Color Mode",            Choice,   "Output",    "TIFF Color Mode",      kRgbCmyk },
    { "Image Quality",         Slider,   "Output",    "WEBP Quality",         {},               {},       1, 100 },
};
// The pcx sub-page's one fixed row.
inline constexpr RowSpec kPcxCompressionRow = { "Compression", Fixed, "Output", "", kRle };

// Image Width and Image Height are the only Number rows in these tables with a unit key, so only
// their unit choice is stored.
inline constexpr RowSpec kTransformRows[] = {
    { "Image Rotation",        Switch,   "Transform", "Do Image Rotation" },
    { "Rotation Type",         Choice,   "Transform", "Image Rotation Type",  kRotationItems },
    { "Rotation Angle",        Slider,   "Transform", "Image Rotation",       {},               {},       0, 360 },
    { "Background Color",      Colour,   "Transform", "Image Rotation Back Color" },
    { "Image Resize",          Switch,   "Transform", "Do Image Resize" },
    { "Image Width",           Number,   "Transform", "Image Width",          kSizeUnits,       "Image Width Unit" },
    { "Image Height",          Number,   "Transform", "Image Height",         kSizeUnits,       "Image Height Unit" },
    { "Keep Aspect Ratio",     Switch,   "Transform", "Keep Aspect Ratio" },
    { "Resize Type",           Choice,   "Transform", "Image Resize Type",    kResizeTypeItems },
    { "Resize Algorithm",      Choice,   "Transform", "Image Resize Algorithm", kAlgorithmItems },
    { "Image Flip Horizontal", Switch,   "Transform", "Do Image Flip Horizontal" },
    { "Image Flip Vertical",   Switch,   "Transform", "Do Image Flip Vertical" },
};

// Brightness, contrast, gamma and invert feed doImageColorCorrection, which commitPreferences sets
// to 1 when any of them is off 0, 0, 1.0 or 0; gamma 1 to 999 in hundredths spans 0.01 to 9.99.
inline constexpr RowSpec kAdjustmentRows[] = {
    { "Image Brightness",      Slider,   "Adjustment", "Image Brightness",    {},               {},       0, 200, 100 },
    { "Image Contrast",        Slider,   "Adjustment", "Image Contrast",      {},               {},       0, 200, 100 },
    { "Image Gamma",           Gamma,    "Adjustment", "Image Gamma",         {},               {},       1, 999 },
    { "Image Invert",          Switch,   "Adjustment", "Image Invert" },
    { "Image Greyscale",       Switch,   "Adjustment", "Do Image Greyscale" },
    { "Image Threshold",       Switch,   "Adjustment", "Do Image Threshold" },
    { "Threshold Level",       Slider,   "Adjustment", "Image Threshold",     {},               {},       0, 255 },
    { "Image Dither",          Switch,   "Adjustment", "Do Image Dither" },
    { "Dither Algorithm",      Choice,   "Adjustment", "Image Dither Algorithm", kDitherItems },
};

inline constexpr RowSpec kFrameTypeRow = { "Frame Type", Choice, "Frame", "Do Frame", kFrameItems };
inline constexpr RowSpec kSolidPaneRows[] = {
    { "Left",                  Number,   "Frame",     "Solid Left",           kPixels },
    { "Right",                 Number,   "Frame",     "Solid Right",          kPixels },
    { "Top",                   Number,   "Frame",     "Solid Top",            kPixels },
    { "Bottom",                Number,   "Frame",     "Solid Bottom",         kPixels },
    { "Left Color",            Colour,   "Frame",     "Solid Left Color" },
    { "Right Color",           Colour,   "Frame",     "Solid Right Color" },
    { "Top Color",             Colour,   "Frame",     "Solid Top Color" },
    { "Bottom Color",          Colour,   "Frame",     "Solid Bottom Color" },
    { "Opacity",               Slider,   "Frame",     "Solid Opacity",        {},               {},       1, 255 },
};

// Stores 0 for None, 1 for Watermark Text and 2 for Watermark Image.
inline constexpr RowSpec kWatermarkTypeRow = { "Watermark Type", Choice, "Watermark", "Do Watermark", kWatermarkItems };
// Font and the two colour rows get their lists when filled: Font from the watermark font list, the
// colours from the settings named by their unit keys.
inline constexpr RowSpec kTextPaneRows[] = {
    { "Text",                  Line,     "Watermark", "Text" },
    { "Font",                  Font,     "Watermark", "Font" },
    { "Font Size",             Number,   "Watermark", "Font Size",            kPoints },
    { "Font Leading",          Number,   "Watermark", "Font Leading",         kPixels },
    { "Font Color",            ColourList, "Watermark", "Font Color",         {},               "Font Colors" },
    { "Font Style",            Choice,   "Watermark", "Font Style",           kStyleItems },
    { "Font Effect",           Choice,   "Watermark", "Font Effect",          kEffectItems },
    { "Antialiasing",          Switch,   "Watermark", "Text Antialiasing" },
    { "Text Alignment",        Choice,   "Watermark", "Text Alignment",       kAlignItems },
    { "Text Padding",          Number,   "Watermark", "Text Padding",         kPixels },
    { "Text Opacity",          Slider,   "Watermark", "Text Opacity",         {},               {},       1, 255 },
    { "Background Color",      ColourList, "Watermark", "Back Color",         {},               "Back Colors" },
    { "Background Opacity",    Slider,   "Watermark", "Back Opacity",         {},               {},       1, 255 },
    { "Boundary",              Choice,   "Watermark", "Text Boundary",        kBoundaryItems },
    { "Position",              Choice,   "Watermark", "Text Position",        kPositionItems },
    { "X-Offset",              Number,   "Watermark", "Text X Offset",        kPixels },
    { "Y-Offset",              Number,   "Watermark", "Text Y Offset",        kPixels },
    { "Rotation Angle",        Slider,   "Watermark", "Text Rotation",        {},               {},       0, 360 },
    { "Size",                  Choice,   "Watermark", "Text Size",            kFixedItems },
    { "Scale",                 Slider,   "Watermark", "Text Scale",           {},               {},       1, 200 },
};
// Repeats the positioning rows of the text pane under Image keys, so the two panes keep separate
// settings.
inline constexpr RowSpec kImagePaneRows[] = {
    { "Image",                 File,     "Watermark", "Image" },
    { "Image Greyscale",       Switch,   "Watermark", "Image Greyscale" },
    { "Opacity",               Slider,   "Watermark", "Image Opacity",        {},               {},       1, 255 },
    { "Boundary",              Choice,   "Watermark", "Image Boundary",       kBoundaryItems },
    { "Position",              Choice,   "Watermark", "Image Position",       kPositionItems },
    { "X-Offset",              Number,   "Watermark", "Image X Offset",       kPixels },
    { "Y-Offset",              Number,   "Watermark", "Image Y Offset",       kPixels },
    { "Rotation Angle",        Slider,   "Watermark", "Image Rotation",       {},               {},       0, 360 },
    { "Size",                  Choice,   "Watermark", "Image Size",           kFixedItems },
    { "Scale",                 Slider,   "Watermark", "Image Scale",          {},               {},       1, 200 },
};

// Out Folders Number is compared with the main window's folder box after OK, and the box is
// refilled when the counts differ.
inline constexpr RowSpec kAdvancedRows[] = {
    { "Filename Mask",         Line,     "Advanced",  "Filename Mask" },
    { "File Timestamp",        Choice,   "Advanced",  "File Timestamp",       kTimestampItems },
    { "Custom Timestamp",      Date,     "Advanced",  "Custom Timestamp" },
    { "Out Folders History",   Choice,   "Advanced",  "Out Folders History",  kHistoryItems },
    { "Out Folders Number",    Slider,   "Advanced",  "Out Folders Number",   {},               {},       1, 50 },
    { "Keep Subfolders",       Switch,   "Advanced",  "Keep Subfolders" },
};
// clang-format on

} // namespace preference_rows_detail

// The page names in page order (keys of "Preferences").
inline constexpr std::string_view kPageNames[]
    = {"General", "Interface", "Input", "Output", "Transform", "Adjustment", "Frame", "Watermark", "Advanced"};
