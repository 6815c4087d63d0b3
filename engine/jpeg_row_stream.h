#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <span>

// How the input JPEG is decoded: accurate is the slow integer DCT with smooth chroma
// upsampling (FreeImage's JPEG_ACCURATE), otherwise the fast DCT without it.
struct JpegRowDecoding
{
    bool accurate = false;
};

// How the rows are encoded, as FreeImage's JPEG encoder does for a 24-bit or 8-bit grey
// picture: `saveFlags` are its JPEG save flags (quality, subsampling, progressive,
// optimised, baseline), the density goes into the JFIF header in dots per inch, and the
// ICC profile, when there is one, into APP2 segments (a baseline file carries none).
struct JpegRowEncoding
{
    std::int32_t saveFlags = 0;
    std::uint16_t xDensity = 72;
    std::uint16_t yDensity = 72;
    QByteArray iccProfile;
};

// The JPEG `input` decoded and encoded again row band by row band, without the whole
// picture in memory: with `twoThreads` the decoder runs on a thread of its own and hands
// bands over through a short queue, otherwise one thread decodes and encodes in turn. The
// bytes are those FreeImage writes for the picture its decoder makes of `input`. None when
// the library fails on the input, or the input decodes to anything but RGB or grey.
std::optional<QByteArray> TranscodeJpegRows(std::span<const unsigned char> input,
    const JpegRowDecoding& decoding, const JpegRowEncoding& encoding, bool twoThreads);
