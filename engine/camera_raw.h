#pragma once

#include "engine/bitmap.h"
#include "engine/claimed_size.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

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

// A camera-raw file's embedded JPEG, as LibRaw hands it over, and the ICC profile of the raw
// file itself when it holds one (even an empty one), which the decoded picture carries
// instead of the JPEG's own.
struct EmbeddedJpeg
{
    QByteArray bytes;
    std::optional<QByteArray> cameraProfile;
};

// The embedded JPEG that LoadCameraRaw with RAW_PREVIEW decodes, with the same checks before
// it: LibRaw knows the file (`opened`), the sizes claimed by the file and by the JPEG's frame
// header pass ClaimIsPlausible and `maxPixels`. No `jpeg` when any of that fails or the
// embedded picture is no JPEG. Says nothing: LoadCameraRaw's messages are left to the load
// that follows, or to ReportUnknownRawFile.
struct EmbeddedJpegRead
{
    bool opened = false;
    std::optional<EmbeddedJpeg> jpeg;
};
EmbeddedJpegRead ReadEmbeddedJpeg(const QString& path, std::uint64_t maxPixels);

// The message LoadCameraRaw gives (in debug runs) for a file LibRaw does not know.
void ReportUnknownRawFile();
