#pragma once

#include "core/conversion_job.h"
#include "core/settings.h"

#include <FreeImage.h>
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
// `metadataHolder` (may be null) where FreeImage writes, by the encoder of the format's
// row (FreeImage for an extension without one); no bytes when encoding fails.
// `scratchFolder` takes the short-lived file of an encoder that cannot write to memory.
std::optional<QByteArray> EncodeOutputImage(
    FIBITMAP* image, FIBITMAP* metadataHolder, const SaveOptions& options, const QString& scratchFolder);
