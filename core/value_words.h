#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <span>
#include <string_view>

// The words that stand for the numbers of a choice setting, on the command line, in
// profiles and in the debug report.
struct ValueWord
{
    std::string_view word;
    int value;
};

using ValueWords = std::span<const ValueWord>;

// clang-format off
inline constexpr ValueWord kDdsLoadWords[] = {
    // word          stored value
    { "AUTO",        0 },
    { "BGRA",        1 },
    { "RGBA",        2 },
};

inline constexpr ValueWord kRawLoadWords[] = {
    // word          stored value
    { "AUTO",        0 },
    { "8",           1 },
    { "16",          2 },
    { "24",          3 },
    { "48HS",        4 },
    { "48",          5 },
};

inline constexpr ValueWord kFrameLoadingWords[] = {
    // word          stored value
    { "ALL",         0 },
    { "FIRST",       1 },
    { "MIDDLE",      2 },
    { "LAST",        3 },
    { "RANDOM",      4 },
};

inline constexpr ValueWord kRawToneMappingWords[] = {
    // word          stored value
    { "NONE",        0 },
    { "LINEAR",      1 },
    { "AL",          2 },
    { "DRR",         3 },
    { "GD",          4 },
};

// Shared by the compression settings of every format: what a number means is
// decided by that format's save flags, so several words share a number.
inline constexpr ValueWord kCompressionWords[] = {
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

inline constexpr ValueWord kBmpColorTableWords[] = {
    // word          stored value
    { "AUTO",        0 },
    { "EXACT",       1 },
};

inline constexpr ValueWord kColorModeWords[] = {
    // word          stored value
    { "RGB",         0 },
    { "CMYK",        1 },
    { "LAB",         2 },
};

inline constexpr ValueWord kJpegChromaWords[] = {
    // word          stored value
    { "NONE",        0 },
    { "LOW",         1 },
    { "MEDIUM",      2 },
    { "HIGH",        3 },
};

inline constexpr ValueWord kJpegSaveWords[] = {
    // word          stored value
    { "STANDARD",    0 },
    { "SIMPLE",      1 },
    { "OPTIMIZED",   2 },
    { "PROGRESSIVE", 3 },
};

inline constexpr ValueWord kRotationTypeWords[] = {
    // word          stored value
    { "SIMPLE",      0 },
    { "ADVANCED",    1 },
};

inline constexpr ValueWord kSizeUnitWords[] = {
    // word          stored value
    { "PIXELS",      0 },
    { "PERCENT",     1 },
};

inline constexpr ValueWord kResizeTypeWords[] = {
    // word          stored value
    { "ALLIMAGES",   0 },
    { "LARGEIMAGES", 1 },
};

inline constexpr ValueWord kResizeAlgorithmWords[] = {
    // word          stored value
    { "BOX",         0 },
    { "BILINEAR",    1 },
    { "BSPLINE",     2 },
    { "BICUBIC",     3 },
    { "CATMULLROM",  4 },
    { "LANCZOS",     5 },
};

inline constexpr ValueWord kDitherAlgorithmWords[] = {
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
inline constexpr ValueWord kFrameWords[] = {
    // word          stored value
    { "NONE",        0 },
    { "SOLID",       1 },
};

// Printed only: no option reads these words.
inline constexpr ValueWord kWatermarkWords[] = {
    // word          stored value
    { "NONE",        0 },
    { "TEXT",        1 },
    { "IMAGE",       2 },
};

inline constexpr ValueWord kFontStyleWords[] = {
    // word          stored value
    { "REGULAR",     0 },
    { "BOLD",        1 },
    { "ITALIC",      2 },
    { "BOLDITALIC",  3 },
};

// STRIKETHROUGHT is the word existing profiles and scripts use, so its spelling stays.
inline constexpr ValueWord kFontEffectWords[] = {
    // word             stored value
    { "NONE",           0 },
    { "UNDERLINE",      1 },
    { "STRIKETHROUGHT", 2 },
};

inline constexpr ValueWord kTextAlignmentWords[] = {
    // word          stored value
    { "LEFT",        0 },
    { "CENTER",      1 },
    { "RIGHT",       2 },
};

inline constexpr ValueWord kBoundaryWords[] = {
    // word          stored value
    { "IMAGE",       0 },
    { "FRAME",       1 },
};

inline constexpr ValueWord kPositionWords[] = {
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

inline constexpr ValueWord kSizeModeWords[] = {
    // word          stored value
    { "FIXED",       0 },
};

inline constexpr ValueWord kFileTimestampWords[] = {
    // word          stored value
    { "CURRENT",     0 },
    { "ORIGINAL",    1 },
    { "CUSTOM",      2 },
};

// clang-format on

// Every table with the name it is known by in code, for lists and checks.
struct ValueWordTable
{
    std::string_view name;
    ValueWords words;
};

// clang-format off
inline constexpr ValueWordTable kValueWordTables[] = {
    // name                     words
    { "kDdsLoadWords",          kDdsLoadWords },
    { "kRawLoadWords",          kRawLoadWords },
    { "kFrameLoadingWords",     kFrameLoadingWords },
    { "kRawToneMappingWords",   kRawToneMappingWords },
    { "kCompressionWords",      kCompressionWords },
    { "kBmpColorTableWords",    kBmpColorTableWords },
    { "kColorModeWords",        kColorModeWords },
    { "kJpegChromaWords",       kJpegChromaWords },
    { "kJpegSaveWords",         kJpegSaveWords },
    { "kRotationTypeWords",     kRotationTypeWords },
    { "kSizeUnitWords",         kSizeUnitWords },
    { "kResizeTypeWords",       kResizeTypeWords },
    { "kResizeAlgorithmWords",  kResizeAlgorithmWords },
    { "kDitherAlgorithmWords",  kDitherAlgorithmWords },
    { "kFrameWords",            kFrameWords },
    { "kWatermarkWords",        kWatermarkWords },
    { "kFontStyleWords",        kFontStyleWords },
    { "kFontEffectWords",       kFontEffectWords },
    { "kTextAlignmentWords",    kTextAlignmentWords },
    { "kBoundaryWords",         kBoundaryWords },
    { "kPositionWords",         kPositionWords },
    { "kSizeModeWords",         kSizeModeWords },
    { "kFileTimestampWords",    kFileTimestampWords },
};
// clang-format on

// The number of `text` in `words`: blanks trimmed, compared in upper case; no value for
// a word that is not in the table.
std::optional<int> ParseValueWord(ValueWords words, QStringView text);

// ParseValueWord, with 0 (the first choice) for a word that is not in the table.
int LookupValueWord(ValueWords words, QStringView text);

// The first word of `words` whose number is `number`; empty when none is.
QString ValueWordOf(ValueWords words, int number);
