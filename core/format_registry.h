#pragma once

#include "core/settings.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// One output format: the library identifier that writes it (a FreeImage
// FREE_IMAGE_FORMAT, or a DevIL image type for psd, dds and pcx), its
// description and the permitted bit depths ("1,4,8,24", ascending).
struct OutputFormatEntry
{
    int32_t formatId = 0;
    QString extension;
    QString description;
    QString bppList;
};

// One input extension: the family it belongs to (the first extension of its
// group) and its description.
struct InputExtensionEntry
{
    QString extension;
    QString family;
    QString description;
};

// A number defined by FreeImage or DevIL, written out so that core needs no
// library header; `name` is the library's own name for it.
struct LibraryConstant
{
    int32_t value;
    std::string_view name;
};

// One row of the output formats as FillFormatRegistry adds them.
struct OutputFormatRow
{
    std::string_view extension;
    LibraryConstant format;
    std::string_view description;
    std::string_view bppList;
    int32_t OutputSettings::*bppField;
};

// One choice of an Output option and the save flag it selects. A choice that no
// row lists selects no flag.
struct SaveFlagChoice
{
    int32_t choice;
    LibraryConstant flag;
};

// clang-format off
// FreeImage_Save formats in the order they are added, then the three written through DevIL.
inline constexpr OutputFormatRow kOutputFormatRows[] = {
    // extension  format identifier    description                    bppList                bit-depth setting
    { "bmp",  { 0,      "FIF_BMP" },   "Windows or OS/2 Bitmap",      "1,4,8,16,24,32",      &OutputSettings::bmpBpp },
    { "exr",  { 29,     "FIF_EXR" },   "ILM OpenEXR",                 "96",                  &OutputSettings::exrBpp },
    { "gif",  { 25,     "FIF_GIF" },   "Graphics Interchange Format", "8",                   &OutputSettings::gifBpp },
    { "hdr",  { 26,     "FIF_HDR" },   "High Dynamic Range Image",    "96",                  &OutputSettings::hdrBpp },
    { "ico",  { 1,      "FIF_ICO" },   "Windows Icon",                "1,4,8,16,24,32",      &OutputSettings::icoBpp },
    { "j2k",  { 30,     "FIF_J2K" },   "JPEG-2000 Codestream",        "8,24,32,48",          &OutputSettings::j2kBpp },
    { "jng",  { 3,      "FIF_JNG" },   "JPEG Network Graphics",       "24,32",               &OutputSettings::jngBpp },
    { "jp2",  { 31,     "FIF_JP2" },   "JPEG-2000 File Format",       "8,24,32,48",          &OutputSettings::jp2Bpp },
    { "jpg",  { 2,      "FIF_JPEG" },  "JPEG File Format",            "8,24",                &OutputSettings::jpgBpp },
    { "jxr",  { 36,     "FIF_JXR" },   "JPEG XR Image Format",        "1,8,16,24,32,48,96",  &OutputSettings::jxrBpp },
    { "pbm",  { 7,      "FIF_PBM" },   "Portable Bitmap",             "1",                   &OutputSettings::pbmBpp },
    { "pfm",  { 32,     "FIF_PFM" },   "Portable Floatmap",           "96",                  &OutputSettings::pfmBpp },
    { "pgm",  { 11,     "FIF_PGM" },   "Portable Greymap",            "8",                   &OutputSettings::pgmBpp },
    { "png",  { 13,     "FIF_PNG" },   "Portable Network Graphics",   "1,4,8,24,32,48",      &OutputSettings::pngBpp },
    { "ppm",  { 14,     "FIF_PPM" },   "Portable Pixelmap",           "24,48",               &OutputSettings::ppmBpp },
    { "tga",  { 17,     "FIF_TARGA" }, "Truevision Targa",            "8,16,24,32",          &OutputSettings::tgaBpp },
    { "tiff", { 18,     "FIF_TIFF" },  "Tagged Image File Format",    "1,4,8,24,32,48,96",   &OutputSettings::tiffBpp },
    { "wbmp", { 19,     "FIF_WBMP" },  "Wireless Bitmap",             "1",                   &OutputSettings::wbmpBpp },
    { "webp", { 35,     "FIF_WEBP" },  "Google WebP Image Format",    "24,32",               &OutputSettings::webpBpp },
    { "xpm",  { 23,     "FIF_XPM" },   "X11 Pixmap Format",           "24",                  &OutputSettings::xpmBpp },
    { "psd",  { 0x0439, "IL_PSD" },    "Adobe Photoshop",             "32",                  &OutputSettings::psdBpp },
    { "dds",  { 0x0437, "IL_DDS" },    "DirectDraw Surface",          "32",                  &OutputSettings::ddsBpp },
    { "pcx",  { 0x0428, "IL_PCX" },    "ZSoft Paintbrush",            "24",                  &OutputSettings::pcxBpp },
};

// Output/BMP Compression.
inline constexpr SaveFlagChoice kBmpCompressionFlags[] = {
    // choice  flag
    { 1,       { 0x0001, "BMP_SAVE_RLE" } },
};

// Output/EXR Compression.
inline constexpr SaveFlagChoice kExrCompressionFlags[] = {
    // choice  flag
    { 0,       { 0x0002, "EXR_NONE" } },
    { 1,       { 0x0004, "EXR_ZIP" } },
    { 2,       { 0x0008, "EXR_PIZ" } },
    { 3,       { 0x0010, "EXR_PXR24" } },
    { 4,       { 0x0020, "EXR_B44" } },
};

// Output/JPG Chroma.
inline constexpr SaveFlagChoice kJpgChromaFlags[] = {
    // choice  flag
    { 0,       { 0x10000, "JPEG_SUBSAMPLING_444" } },
    { 1,       { 0x8000,  "JPEG_SUBSAMPLING_422" } },
    { 2,       { 0x4000,  "JPEG_SUBSAMPLING_420" } },
    { 3,       { 0x1000,  "JPEG_SUBSAMPLING_411" } },
};

// Output/JPG Save As; choice 0 adds nothing.
inline constexpr SaveFlagChoice kJpgSaveAsFlags[] = {
    // choice  flag
    { 1,       { 0x40000, "JPEG_BASELINE" } },
    { 2,       { 0x20000, "JPEG_OPTIMIZE" } },
    { 3,       { 0x2000,  "JPEG_PROGRESSIVE" } },
};

// Output/PNG Compression.
inline constexpr SaveFlagChoice kPngCompressionFlags[] = {
    // choice  flag
    { 0,       { 0x0100, "PNG_Z_NO_COMPRESSION" } },
    { 1,       { 0x0001, "PNG_Z_BEST_SPEED" } },
    { 2,       { 0x0006, "PNG_Z_DEFAULT_COMPRESSION" } },
    { 3,       { 0x0009, "PNG_Z_BEST_COMPRESSION" } },
};

// Output/TGA Compression.
inline constexpr SaveFlagChoice kTgaCompressionFlags[] = {
    // choice  flag
    { 1,       { 0x0002, "TARGA_SAVE_RLE" } },
};

// Output/TIFF Compression.
inline constexpr SaveFlagChoice kTiffCompressionFlags[] = {
    // choice  flag
    { 0,       { 0x0800,  "TIFF_NONE" } },
    { 1,       { 0x1000,  "TIFF_CCITTFAX3" } },
    { 2,       { 0x2000,  "TIFF_CCITTFAX4" } },
    { 3,       { 0x0100,  "TIFF_PACKBITS" } },
    { 4,       { 0x0200,  "TIFF_DEFLATE" } },
    { 5,       { 0x0400,  "TIFF_ADOBE_DEFLATE" } },
    { 6,       { 0x4000,  "TIFF_LZW" } },
    { 7,       { 0x8000,  "TIFF_JPEG" } },
    { 8,       { 0x10000, "TIFF_LOGLUV" } },
};

// Output/TIFF Color Mode.
inline constexpr SaveFlagChoice kTiffColorModeFlags[] = {
    // choice  flag
    { 1,       { 0x0001, "TIFF_CMYK" } },
};
// clang-format on

// Added when Output/PNG Interlaced is not 0.
inline constexpr LibraryConstant kPngInterlacedFlag{0x0200, "PNG_INTERLACED"};
// Stands for Output/WEBP Quality 100.
inline constexpr LibraryConstant kWebpLosslessFlag{0x0100, "WEBP_LOSSLESS"};
// The only way jxr is written.
inline constexpr LibraryConstant kJxrLosslessFlag{0x0064, "JXR_LOSSLESS"};

// The 23 output extensions in the order they are offered everywhere.
const QStringList& OutputExtensions();

// The input families whose extensions are accepted: just "raw".
const QStringList& InputFamilies();

// The fixed vocabulary of formats. Filled once per process by FillFormatRegistry;
// only the accepted input extensions are rebuilt afterwards (BuildAcceptedInputExtensions).
class FormatRegistry
{
public:
    // The entry of a lower-case output extension; nullptr when there is none.
    const OutputFormatEntry* outputFormat(const QString& extension) const;
    // The entry of a lower-case input extension; nullptr when there is none.
    const InputExtensionEntry* inputExtension(const QString& extension) const;

    // In the order they were added.
    const std::vector<OutputFormatEntry>& outputFormats() const { return m_outputFormats; }
    const std::vector<InputExtensionEntry>& inputExtensions() const { return m_inputExtensions; }

    // The accepted input extensions (lower case, no dot); one empty element before
    // the first rebuild and when no extension belongs to the families.
    const QStringList& acceptedInputExtensions() const { return m_accepted; }

    // Adds every input extension, then every output format; a second fill overwrites
    // the same entries in place with the same values.
    void fill();
    // Empties both maps and puts the accepted extensions back to one empty element.
    void clear();
    // Rebuilds the accepted extensions from InputFamilies().
    void buildAcceptedInputExtensions();
    // Rebuilds the accepted extensions: the keys of every family of `families`, family
    // by family, each in the order the keys were added.
    void buildAcceptedInputExtensions(const QStringList& families);

private:
    std::vector<OutputFormatEntry> m_outputFormats;
    std::vector<InputExtensionEntry> m_inputExtensions;
    QHash<QString, qsizetype> m_outputIndex;
    QHash<QString, qsizetype> m_inputIndex;
    QStringList m_accepted{QString()};
};

// The process-wide registry.
FormatRegistry& AppRegistry();

// Fills the process-wide registry's maps; filling again changes nothing.
void FillFormatRegistry();

// Rebuilds the process-wide accepted input extensions from the input families.
void BuildAcceptedInputExtensions();

// The accepted input extensions of the process-wide registry.
const QStringList& AcceptedInputExtensions();

// The save flags that `settings` ask for when writing `extension`; 0 for formats
// without options, for unknown extensions and for values outside the listed choices.
int32_t SaveFlagsFor(const QString& extension, const Settings& settings);

// The list of permitted bit depths of an output extension as numbers; empty when unknown.
std::vector<int> BppListOf(const QString& extension);

// What a bit-depth box of an output extension offers: 0 ("Auto") first, then its
// permitted depths in order; empty when the extension is unknown.
std::vector<int> BppChoicesOf(const QString& extension);

// The Output bit-depth setting of an output extension (for example JPG BPP);
// nullptr when the extension has none.
const int32_t* OutputBppSetting(const QString& extension, const Settings& settings);

// The row text of an output format in a format list: the extension in upper case,
// followed by " (description)" when asked and the extension is known.
QString OutputFormatLabel(const QString& extension, bool withDescription);

// The keys that an input family (section "Input") or an output format (section
// "Output") owns, in the order they are written; empty when it owns none.
std::vector<std::string_view> OptionKeysOf(std::string_view section, const QString& owner);

// Whether a key is written to the configuration and shown in the preferences: true
// unless a family missing from InputFamilies or a format missing from OutputExtensions
// owns it. Section and key are compared without regard to letter case.
bool IsOptionKeyOffered(std::string_view section, std::string_view key);
