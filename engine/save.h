#pragma once

#include "core/conversion_job.h"
#include "core/settings.h"
#include "engine/bitmap.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// What writing one file reads: the output format, the depth the picture was brought to
// and the format's options. Filled per file, so that several files can be saved at once.
struct SaveOptions
{
    QString extension; // lower case, a key of the output format map
    int32_t formatId = 0; // a FreeImage format; a DevIL image type for psd, dds and pcx
    int32_t outputBpp = 0; // the depth ConvertToOutputDepth chose
    int32_t saveFlags = 0; // SaveFlagsFor(extension)
    int32_t bmpColorTable = 0; // Output/BMP Color Table: 1 trims an 8-bit BMP's colour table
};

// The options of the job's output format and of `output` for a picture at `outputBpp`.
SaveOptions SaveOptionsFor(const ConversionJob& job, const OutputSettings& output, int32_t outputBpp);

// The output file's bytes for a picture at its output depth, with the metadata of
// `metadataHolder` (may be null) where FreeImage writes; no bytes when encoding fails.
std::optional<QByteArray> EncodeOutputImage(
    FIBITMAP* image, FIBITMAP* metadataHolder, const SaveOptions& options, const QString& scratchFolder);

// Writes `bytes` to a temporary file beside `path` and renames it over `path`; false on
// failure, which leaves no temporary file and any earlier file at `path` untouched.
bool WriteFileAtomically(const QByteArray& bytes, const QString& path);

// EncodeOutputImage and WriteFileAtomically to `outputPath`; false on failure. Releases
// neither picture.
bool SaveOutputImage(
    FIBITMAP* image, FIBITMAP* metadataHolder, const SaveOptions& options, const QString& outputPath);

// The bytes of an 8-bit BMP whose colour table ends at the highest index in use (RLE when
// `saveFlags` ask); no bytes for other depths or when FreeImage's BMP is not as expected.
std::optional<QByteArray> EncodeExactPaletteBmp(FIBITMAP* image, int32_t saveFlags);

// EncodeExactPaletteBmp written to `path` with WriteFileAtomically; false on failure.
bool SaveExactPaletteBmp(FIBITMAP* image, const QString& path, int32_t saveFlags);

// The highest palette index of any pixel of an 8-bit `image` plus one (1 for an all-zero
// picture; row padding is no pixel); 0 for other depths.
int32_t CountUsedPaletteEntries(FIBITMAP* image);

// prefix + the seconds since 1970 with each digit as a letter (0 is a) + five letters that no
// other call of this process returns in the same second, from any thread + suffix.
QString MakeTempName(const QString& prefix, const QString& suffix);

// Creates a new empty file MakeTempName("pixwright", "") + "." + extension in `folder`, never
// an existing one; its path, empty when none could be created.
QString CreateTempFile(const QString& folder, const QString& extension);
