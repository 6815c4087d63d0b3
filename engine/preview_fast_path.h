#pragma once

#include "core/conversion_job.h"
#include "core/settings.h"

#include <QByteArray>
#include <cstdint>
#include <optional>

// True when a file of the job may go from its input's JPEG to the output a band of rows at
// a time: the camera-raw reader takes the embedded preview (RAW Load As Auto), every image
// step that the settings switch on leaves the picture as it is (no turn, resize, flip,
// colour step, frame or watermark), and the output is a JPEG written by FreeImage's encoder.
bool PreviewCanStream(const ConversionJob& job, const Settings& settings);

// A picture encoded as it streamed: the output bytes, before the input's metadata is written
// in, its size, its depth (8 for grey, 24 for colour), and whether FreeImage's decoder would
// have attached metadata of its own (comments, Exif, IPTC, XMP), which these bytes lack.
struct StreamedPreview
{
    QByteArray bytes;
    int width = 0;
    int height = 0;
    std::int32_t bpp = 0;
    bool decoderMetadata = false;
};

// The output of the job's input, byte for byte what decoding the whole picture and encoding
// it with the job's save flags writes when the input's own metadata replaces the decoder's
// or the decoder has none:
// the input is the embedded JPEG of a camera-raw file, or the file itself read as a JPEG
// where the camera-raw reader does not know it. With `twoThreads` the decoder and the encoder
// run side by side. None for anything that must take the whole-picture path: a size claim
// refused, a preview turned by its Exif orientation or carrying a JFIF thumbnail, a CMYK
// JPEG, a depth the output would change, or an input the library fails on; the whole-picture
// path then gives the file its outcome.
std::optional<StreamedPreview> StreamPreview(const ConversionJob& job, bool twoThreads);
