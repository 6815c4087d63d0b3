#pragma once

#include "engine/bitmap.h"
#include "engine/claimed_size.h"

#include <QString>
#include <cstdint>

// What the camera-raw decoder made of a file: a picture, or none; `refusal` tells when the
// file was refused for the size it claims.
struct CameraRawLoad
{
    Bitmap image;
    SizeRefusal refusal;
};

// The file at `path` decoded by LibRaw as FreeImage's camera-raw plugin decodes it with the
// load flags `flags` (RAW_PREVIEW, RAW_DISPLAY, RAW_HALFSIZE or RAW_DEFAULT): the same pixels,
// ICC profile and Exif. The file is opened once: the size its header claims is checked with
// ClaimIsPlausible and `maxPixels` before anything is decoded (and so is the embedded picture's,
// for RAW_PREVIEW), and the processed picture goes straight into the bitmap. No image when
// LibRaw does not know the file or fails on it.
CameraRawLoad LoadCameraRaw(const QString& path, int flags, std::uint64_t maxPixels);
