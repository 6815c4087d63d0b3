#include "cli/value_words.h"

#include "core/text_trim.h"

#include <span>
#include <string_view>

namespace {

struct ValueWord
{
    std::string_view word;
    int value;
};

// clang-format off
constexpr ValueWord kDdsLoadWords[] = {
    // word          stored value
    { "AUTO",        0 },
    { "BGRA",        1 },
    { "RGBA",        2 },
};

constexpr ValueWord kRawLoadWords[] = {
    // word          stored value
    { "AUTO",        0 },
    { "8",           1 },
    { "16",          2 },
    { "24",          3 },
    { "48HS",        4 },
    { "48",          5 },
};

constexpr ValueWord kFrameLoadingWords[] = {
    // word          stored value
    { "ALL",         0 },
    { "FIRST",       1 },
    { "MIDDLE",      2 },
    { "LAST",        3 },
    { "RANDOM",      4 },
};

constexpr ValueWord kRawToneMappingWords[] = {
    // word          stored value
    { "NONE",        0 },
    { "LINEAR",      1 },
    { "AL",          2 },
    { "DRR",         3 },
    { "GD",          4 },
};

// Shared by the compression settings of every format: what a number means is
// decided by that format's save flags, so several words share a number.
constexpr ValueWord kCompressionWords[] = {
    // word          stored value
    { "NONE",         0 },
    { "RLE",          1 },
    { "ZIP",          1 },
    { "PIZ",          2 },
    { "PXR24",        3 },
    { "B44",          4 },
    { "ZLIB1",        1 },
    { "ZLIB6",        2 },
    { "ZLIB9",        3 },
    { "CCITTFAX3",    1 },
    { "CCITTFAX4",    2 },
    { "PACKBITS",     3 },
    { "DEFLATE",      4 },
    { "ADOBEDEFLATE", 5 },
    { "LZW",          6 },
    { "JPEG",         7 },
    { "LOGLUV",       8 },
};

constexpr ValueWord kBmpColorTableWords[] = {
    // word          stored value
    { "AUTO",        0 },
    { "EXACT",       1 },
};

constexpr ValueWord kColorModeWords[] = {
    // word          stored value
    { "RGB",         0 },
    { "CMYK",        1 },
    { "LAB",         2 },
};

constexpr ValueWord kJpegChromaWords[] = {
    // word          stored value
    { "NONE",        0 },
    { "LOW",         1 },
    { "MEDIUM",      2 },
    { "HIGH",        3 },
};

constexpr ValueWord kJpegSaveWords[] = {
    // word          stored value
    { "STANDARD",    0 },
    { "SIMPLE",      1 },
    { "OPTIMIZED",   2 },
    { "PROGRESSIVE", 3 },
};

constexpr ValueWord kRotationTypeWords[] = {
    // word          stored value
    { "SIMPLE",      0 },
    { "ADVANCED",    1 },
};

constexpr ValueWord kSizeUnitWords[] = {
    // word          stored value
    { "PIXELS",      0 },
    { "PERCENT",     1 },
};

constexpr ValueWord kResizeTypeWords[] = {
    // word          stored value
    { "ALLIMAGES",   0 },
    { "LARGEIMAGES", 1 },
};

constexpr ValueWord kResizeAlgorithmWords[] = {
    // word          stored value
    { "BOX",         0 },
    { "BILINEAR",    1 },
    { "BSPLINE",     2 },
    { "BICUBIC",     3 },
    { "CATMULLROM",  4 },
    { "LANCZOS",     5 },
};

constexpr ValueWord kDitherAlgorithmWords[] = {
    // word          stored value
    { "FS",          0 },
    { "BAYER4",      1 },
    { "BAYER8",      2 },
    { "BAYER16",     3 },
    { "CLUSTER6",    4 },
    { "CLUSTER8",    5 },
    { "CLUSTER16",   6 },
};

// Printed only: no option reads these words.
constexpr ValueWord kFrameWords[] = {
    // word          stored value
    { "NONE",        0 },
    { "SOLID",       1 },
};

// Printed only: no option reads these words.
constexpr ValueWord kWatermarkWords[] = {
    // word          stored value
    { "NONE",        0 },
    { "TEXT",        1 },
    { "IMAGE",       2 },
};

constexpr ValueWord kFontStyleWords[] = {
    // word          stored value
    { "REGULAR",     0 },
    { "BOLD",        1 },
    { "ITALIC",      2 },
    { "BOLDITALIC",  3 },
};

// STRIKETHROUGHT is the word existing profiles and scripts use, so its spelling stays.
constexpr ValueWord kFontEffectWords[] = {
    // word             stored value
    { "NONE",           0 },
    { "UNDERLINE",      1 },
    { "STRIKETHROUGHT", 2 },
};

constexpr ValueWord kTextAlignmentWords[] = {
    // word          stored value
    { "LEFT",        0 },
    { "CENTER",      1 },
    { "RIGHT",       2 },
};

constexpr ValueWord kBoundaryWords[] = {
    // word          stored value
    { "IMAGE",       0 },
    { "FRAME",       1 },
};

constexpr ValueWord kPositionWords[] = {
    // word           stored value
    { "TOPLEFT",      0 },
    { "TOPCENTER",    1 },
    { "TOPRIGHT",     2 },
    { "MIDDLELEFT",   3 },
    { "MIDDLECENTER", 4 },
    { "MIDDLERIGHT",  5 },
    { "BOTTOMLEFT",   6 },
    { "BOTTOMCENTER", 7 },
    { "BOTTOMRIGHT",  8 },
};

constexpr ValueWord kSizeModeWords[] = {
    // word          stored value
    { "FIXED",       0 },
};

constexpr ValueWord kFileTimestampWords[] = {
    // word          stored value
    { "CURRENT",     0 },
    { "ORIGINAL",    1 },
    { "CUSTOM",      2 },
};

// Indexed by table number.
constexpr std::span<const ValueWord> kValueWordTables[] = {
    kDdsLoadWords,          //  0 DDS load
    kRawLoadWords,          //  1 RAW load
    kFrameLoadingWords,     //  2 frame loading of multi-frame files
    kRawToneMappingWords,   //  3 RAW tone mapping
    kCompressionWords,      //  4 compression (all formats)
    kBmpColorTableWords,    //  5 BMP colour table
    kColorModeWords,        //  6 colour mode
    kJpegChromaWords,       //  7 JPEG chroma subsampling
    kJpegSaveWords,         //  8 JPEG save mode
    kRotationTypeWords,     //  9 rotation type
    kSizeUnitWords,         // 10 size unit
    kResizeTypeWords,       // 11 resize type
    kResizeAlgorithmWords,  // 12 resize algorithm
    kDitherAlgorithmWords,  // 13 dither algorithm
    kFrameWords,            // 14 frame (printing only)
    kWatermarkWords,        // 15 watermark (printing only)
    kFontStyleWords,        // 16 font style
    kFontEffectWords,       // 17 font effect
    kTextAlignmentWords,    // 18 text alignment
    kBoundaryWords,         // 19 watermark boundary
    kPositionWords,         // 20 watermark position
    kSizeModeWords,         // 21 watermark size mode
    kFileTimestampWords,    // 22 file timestamp
};
// clang-format on

static_assert(std::size(kValueWordTables) == kValueWordTableCount);

// The table of a number; empty for a number that names no table.
std::span<const ValueWord> TableOf(int table)
{
    if (table < 0 || table >= kValueWordTableCount)
        return {};
    return kValueWordTables[table];
}

} // namespace

int LookupValueWord(int table, const QString& text)
{
    // Blanks only: tabs and other white space are part of the word and so match nothing.
    const QString word = TrimChars(text, u" ").toString().toUpper();
    for (const ValueWord& row : TableOf(table)) {
        if (QLatin1StringView(row.word.data(), qsizetype(row.word.size())) == word)
            return row.value;
    }
    return 0;
}

QString ValueWordOf(int table, int number)
{
    for (const ValueWord& row : TableOf(table)) {
        if (row.value == number)
            return QString::fromLatin1(row.word.data(), qsizetype(row.word.size()));
    }
    return {};
}
