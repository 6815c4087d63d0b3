/*
 * Chooses the encoder for one output file and hands it the picture. The format row found by the
 * extension decides the encoder. Only pictures that fall through to FreeImage have the holder's
 * metadata cloned onto them; the DevIL and jxrlib branches, and the exact-palette branch for an
 * 8-bit bmp with colour-table option 1, return first.
 */
#include "engine/encode.h"

#include "core/format_registry.h"
#include "engine/devil_save.h"
#include "engine/exact_palette_bmp.h"
#include "engine/freeimage_encode.h"
#include "engine/jxr_writer.h"

SaveOptions SaveOptionsFor(const ConversionJob& job, const OutputSettings& output, int32_t outputBpp)
{
    SaveOptions options;
    options.extension = job.outputExtension;
    options.formatId = job.outputFormatId;
    options.outputBpp = outputBpp;
    options.saveFlags = job.saveFlags;
    options.bmpColorTable = output.bmpColorTable;
    return options;
}

std::optional<QByteArray> EncodeOutputImage(
    FIBITMAP* image, FIBITMAP* metadataHolder, const SaveOptions& options, const QString& scratchFolder)
{
    if (!image)
        return std::nullopt;
    const OutputFormatRow* row = FindOutputFormatRow(options.extension);
    const OutputEncoder encoder = row ? row->encoder : OutputEncoder::FreeImage;
    if (encoder == OutputEncoder::DevIL)
        return EncodeThroughDevIL(image, options.formatId, scratchFolder);
    if (encoder == OutputEncoder::Jxrlib)
        return EncodeJxr(image, options.saveFlags);
    // Output/BMP Color Table belongs to bmp alone.
    if (options.extension == u"bmp" && options.outputBpp == 8 && options.bmpColorTable == 1)
        return EncodeExactPaletteBmp(image, options.saveFlags);
    // The metadata is cloned onto `image` itself, so the caller's bitmap is changed as well as
    // encoded.
    if (metadataHolder)
        FreeImage_CloneMetadata(image, metadataHolder);
    return EncodeWithFreeImage(image, options.formatId, options.saveFlags);
}
