#pragma once

#include "core/settings.h"

#include <QStringView>
#include <cstdint>
#include <span>
#include <string_view>

// A number defined by FreeImage or DevIL, written out so that core needs no
// library header; `name` is the library's own name for it.
struct LibraryConstant
{
    int32_t value;
    std::string_view name;
};

// One choice of an Output option and the save flag it selects. A choice that no
// row lists selects no flag.
struct SaveFlagChoice
{
    int32_t choice;
    LibraryConstant flag;
};

// clang-format off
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

// Added when Output/PNG Interlaced is not 0.
inline constexpr LibraryConstant kPngInterlacedFlag{0x0200, "PNG_INTERLACED"};
// Stands for Output/WEBP Quality 100.
inline constexpr LibraryConstant kWebpLosslessFlag{0x0100, "WEBP_LOSSLESS"};
// The only way jxr is written.
inline constexpr LibraryConstant kJxrLosslessFlag{0x0064, "JXR_LOSSLESS"};
// clang-format on

// The flag of `choice` in `table`; 0 for a choice the table does not list.
constexpr int32_t FlagOf(std::span<const SaveFlagChoice> table, int32_t choice)
{
    for (const SaveFlagChoice& row : table) {
        if (row.choice == choice)
            return row.flag.value;
    }
    return 0;
}

// The quality setting of a format: its field and the values a run accepts.
struct QualityRule
{
    int32_t OutputSettings::*field = nullptr; // nullptr: the format has no quality setting
    int32_t min = 0;
    int32_t max = 0;

    constexpr bool accepts(int32_t value) const { return value >= min && value <= max; }
};

inline constexpr QualityRule kJpgQualityRule{&OutputSettings::jpgQuality, 1, 100};
inline constexpr QualityRule kWebpQualityRule{&OutputSettings::webpQuality, 1, 100};

// The library that encodes a format.
enum class OutputEncoder
{
    FreeImage,
    DevIL, // psd, dds (with its mipmaps) and pcx
    Jxrlib, // FreeImage as packaged can neither write nor read JPEG XR
};

// How an 8-bit picture of a format holds its colours.
enum class EightBitLayout
{
    Palette, // a quantised colour table
    Grey,
};

// How a 16-bit picture of a format packs its channels.
enum class SixteenBitLayout
{
    Rgb565,
    Rgb555,
};

// Whether the input's Exif, IPTC and XMP are written into a format's files.
enum class OutputMetadata
{
    Decoder, // whatever the encoder writes of the decoder's metadata (often nothing)
    Carried, // the input's metadata in full, written into the encoded bytes by Exiv2
};

// Everything that differs from one output format to the next: the library identifier
// that writes it (a FreeImage FREE_IMAGE_FORMAT, or a DevIL image type), its description,
// the permitted bit depths ("1,4,8,24", ascending) and their setting, the save flags its
// Output settings select, its quality rule, the encoder, the layouts of 8 and 16 bits,
// the largest width and height it is written with (0: any) and the metadata it carries. The Output settings a
// format owns (and shows in the debug report) are the rows of setting_rows.h whose
// owner is its extension.
struct OutputFormatRow
{
    std::string_view extension;
    LibraryConstant format;
    std::string_view description;
    std::string_view bppList;
    int32_t OutputSettings::*bppField;
    int32_t (*saveFlags)(const OutputSettings&);
    QualityRule quality;
    OutputEncoder encoder;
    EightBitLayout eightBit;
    SixteenBitLayout sixteenBit;
    int32_t maxSide;
    OutputMetadata metadata;
};

namespace output_format_rows_detail {

constexpr int32_t NoFlags(const OutputSettings&)
{
    return 0;
}

constexpr int32_t BmpFlags(const OutputSettings& out)
{
    return FlagOf(kBmpCompressionFlags, out.bmpCompression);
}

constexpr int32_t ExrFlags(const OutputSettings& out)
{
    return FlagOf(kExrCompressionFlags, out.exrCompression);
}

constexpr int32_t JpgFlags(const OutputSettings& out)
{
    // The library reads the low seven bits as the quality and the bits above as other
    // flags, so a number outside 1..100 is left out rather than passed on: 0 then asks
    // for the library's default quality.
    const int32_t quality = kJpgQualityRule.accepts(out.jpgQuality) ? out.jpgQuality : 0;
    return quality | FlagOf(kJpgChromaFlags, out.jpgChroma) | FlagOf(kJpgSaveAsFlags, out.jpgSaveAs);
}

constexpr int32_t JxrFlags(const OutputSettings&)
{
    return kJxrLosslessFlag.value;
}

constexpr int32_t PngFlags(const OutputSettings& out)
{
    return FlagOf(kPngCompressionFlags, out.pngCompression)
        | (out.pngInterlaced != 0 ? kPngInterlacedFlag.value : 0);
}

constexpr int32_t TgaFlags(const OutputSettings& out)
{
    return FlagOf(kTgaCompressionFlags, out.tgaCompression);
}

constexpr int32_t TiffFlags(const OutputSettings& out)
{
    return FlagOf(kTiffCompressionFlags, out.tiffCompression)
        | FlagOf(kTiffColorModeFlags, out.tiffColorMode);
}

constexpr int32_t WebpFlags(const OutputSettings& out)
{
    if (out.webpQuality == 100)
        return kWebpLosslessFlag.value;
    return out.webpQuality >= 1 && out.webpQuality <= 99 ? out.webpQuality : 0;
}

using enum OutputEncoder;
using enum EightBitLayout;
using enum SixteenBitLayout;
using enum OutputMetadata;
using O = OutputSettings;

// clang-format off
// FreeImage formats in the order they are added, then the three written through DevIL.
inline constexpr OutputFormatRow kOutputFormatRows[] = {
    // extension  format identifier    description                    bppList               bit-depth setting  save flags  quality rule      encoder    8 bits   16 bits  largest side  metadata
    { "bmp",  { 0,      "FIF_BMP" },   "Windows or OS/2 Bitmap",      "1,4,8,16,24,32",     &O::bmpBpp,        BmpFlags,   {},               FreeImage, Palette, Rgb565,  0,            Decoder },
    { "exr",  { 29,     "FIF_EXR" },   "ILM OpenEXR",                 "96",                 &O::exrBpp,        ExrFlags,   {},               FreeImage, Palette, Rgb565,  0,            Decoder },
    { "gif",  { 25,     "FIF_GIF" },   "Graphics Interchange Format", "8",                  &O::gifBpp,        NoFlags,    {},               FreeImage, Palette, Rgb565,  0,            Decoder },
    { "hdr",  { 26,     "FIF_HDR" },   "High Dynamic Range Image",    "96",                 &O::hdrBpp,        NoFlags,    {},               FreeImage, Palette, Rgb565,  0,            Decoder },
    { "ico",  { 1,      "FIF_ICO" },   "Windows Icon",                "1,4,8,16,24,32",     &O::icoBpp,        NoFlags,    {},               FreeImage, Palette, Rgb555,  128,          Decoder },
    { "j2k",  { 30,     "FIF_J2K" },   "JPEG-2000 Codestream",        "8,24,32,48",         &O::j2kBpp,        NoFlags,    {},               FreeImage, Grey,    Rgb565,  0,            Decoder },
    { "jng",  { 3,      "FIF_JNG" },   "JPEG Network Graphics",       "24,32",              &O::jngBpp,        NoFlags,    {},               FreeImage, Palette, Rgb565,  0,            Decoder },
    { "jp2",  { 31,     "FIF_JP2" },   "JPEG-2000 File Format",       "8,24,32,48",         &O::jp2Bpp,        NoFlags,    {},               FreeImage, Grey,    Rgb565,  0,            Carried },
    { "jpg",  { 2,      "FIF_JPEG" },  "JPEG File Format",            "8,24",               &O::jpgBpp,        JpgFlags,   kJpgQualityRule,  FreeImage, Grey,    Rgb565,  0,            Carried },
    { "jxr",  { 36,     "FIF_JXR" },   "JPEG XR Image Format",        "1,8,16,24,32,48,96", &O::jxrBpp,        JxrFlags,   {},               Jxrlib,    Grey,    Rgb565,  0,            Decoder },
    { "pbm",  { 7,      "FIF_PBM" },   "Portable Bitmap",             "1",                  &O::pbmBpp,        NoFlags,    {},               FreeImage, Palette, Rgb565,  0,            Decoder },
    { "pfm",  { 32,     "FIF_PFM" },   "Portable Floatmap",           "96",                 &O::pfmBpp,        NoFlags,    {},               FreeImage, Palette, Rgb565,  0,            Decoder },
    { "pgm",  { 11,     "FIF_PGM" },   "Portable Greymap",            "8",                  &O::pgmBpp,        NoFlags,    {},               FreeImage, Palette, Rgb565,  0,            Decoder },
    { "png",  { 13,     "FIF_PNG" },   "Portable Network Graphics",   "1,4,8,24,32,48",     &O::pngBpp,        PngFlags,   {},               FreeImage, Palette, Rgb565,  0,            Carried },
    { "ppm",  { 14,     "FIF_PPM" },   "Portable Pixelmap",           "24,48",              &O::ppmBpp,        NoFlags,    {},               FreeImage, Palette, Rgb565,  0,            Decoder },
    { "tga",  { 17,     "FIF_TARGA" }, "Truevision Targa",            "8,16,24,32",         &O::tgaBpp,        TgaFlags,   {},               FreeImage, Palette, Rgb555,  0,            Decoder },
    { "tiff", { 18,     "FIF_TIFF" },  "Tagged Image File Format",    "1,4,8,24,32,48,96",  &O::tiffBpp,       TiffFlags,  {},               FreeImage, Palette, Rgb565,  0,            Carried },
    { "wbmp", { 19,     "FIF_WBMP" },  "Wireless Bitmap",             "1",                  &O::wbmpBpp,       NoFlags,    {},               FreeImage, Palette, Rgb565,  0,            Decoder },
    { "webp", { 35,     "FIF_WEBP" },  "Google WebP Image Format",    "24,32",              &O::webpBpp,       WebpFlags,  kWebpQualityRule, FreeImage, Palette, Rgb565,  0,            Carried },
    { "xpm",  { 23,     "FIF_XPM" },   "X11 Pixmap Format",           "24",                 &O::xpmBpp,        NoFlags,    {},               FreeImage, Palette, Rgb565,  0,            Decoder },
    { "psd",  { 0x0439, "IL_PSD" },    "Adobe Photoshop",             "32",                 &O::psdBpp,        NoFlags,    {},               DevIL,     Palette, Rgb565,  0,            Carried },
    { "dds",  { 0x0437, "IL_DDS" },    "DirectDraw Surface",          "32",                 &O::ddsBpp,        NoFlags,    {},               DevIL,     Palette, Rgb565,  0,            Decoder },
    { "pcx",  { 0x0428, "IL_PCX" },    "ZSoft Paintbrush",            "24",                 &O::pcxBpp,        NoFlags,    {},               DevIL,     Palette, Rgb565,  0,            Decoder },
};
// clang-format on

} // namespace output_format_rows_detail

using output_format_rows_detail::kOutputFormatRows;

// The row of a lower-case output extension, compared exactly; nullptr when there is none.
const OutputFormatRow* FindOutputFormatRow(QStringView extension);

// The row written by `encoder` with the library identifier `formatId`; nullptr when none is.
const OutputFormatRow* FindOutputFormatRow(OutputEncoder encoder, int32_t formatId);
