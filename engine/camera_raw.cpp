#include "engine/camera_raw.h"

#include "engine/claimed_size.h"
#include "engine/jpeg_frame_size.h"
#include "engine/raw_processor.h"

#include <FreeImage.h>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace {

struct ThumbDeleter
{
    void operator()(libraw_processed_image_t* thumb) const noexcept { LibRaw::dcraw_clear_mem(thumb); }
};
using Thumb = std::unique_ptr<libraw_processed_image_t, ThumbDeleter>;

// FreeImage's messages for a decoder failure, shown in debug runs like the plugin's own.
void Report(const char* text)
{
    FreeImage_OutputMessageProc(FIF_RAW, "%s", text);
}

// A thumbnail that LibRaw hands over as 8-bit RGB rows, top row first.
Bitmap FromThumbPixels(const libraw_processed_image_t& thumb)
{
    const std::uint64_t width = thumb.width;
    const std::uint64_t height = thumb.height;
    if (thumb.bits != 8 || thumb.colors != 3 || width * height * 3 > thumb.data_size)
        return {};
    Bitmap image(FreeImage_AllocateT(FIT_BITMAP, int(width), int(height), 24));
    if (!image)
        return {};
    const unsigned char* source = thumb.data;
    for (std::uint64_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<RGBTRIPLE*>(FreeImage_GetScanLine(image.get(), int(height - 1 - y)));
        for (std::uint64_t x = 0; x < width; ++x, source += 3) {
            row[x].rgbtRed = source[0];
            row[x].rgbtGreen = source[1];
            row[x].rgbtBlue = source[2];
        }
    }
    return image;
}

// The embedded picture as LibRaw hands it over; none when it has none or fails on it (said
// in a message when `report` is set).
Thumb UnpackThumb(RawProcessor& raw, bool report = true)
{
    if (raw.unpack_thumb() != LIBRAW_SUCCESS)
        return {};
    int error = 0;
    Thumb thumb(raw.dcraw_make_mem_thumb(&error));
    if (!thumb && report)
        Report("LibRaw : failed to run dcraw_make_mem_thumb");
    return thumb;
}

// The embedded picture as FreeImage's plugin reads it: a JPEG turned upright by its Exif,
// another format FreeImage knows, or LibRaw's own RGB rows. With FIF_LOAD_NOPIXELS in
// `flags` only its header and metadata. A picture that claims too much for its bytes gives
// none and fills `refusal`.
Bitmap EmbeddedPicture(RawProcessor& raw, int flags, std::uint64_t maxPixels, SizeRefusal& refusal)
{
    const Thumb thumb = UnpackThumb(raw);
    if (!thumb)
        return {};
    const bool headerOnly = (flags & FIF_LOAD_NOPIXELS) == FIF_LOAD_NOPIXELS;
    if (thumb->type == LIBRAW_IMAGE_BITMAP)
        return headerOnly ? Bitmap() : FromThumbPixels(*thumb);

    const MemoryStream memory(FreeImage_OpenMemory(thumb->data, DWORD(thumb->data_size)));
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(memory.get(), 0);
    if (format == FIF_JPEG) {
        flags |= JPEG_EXIFROTATE;
        // Read by hand first: FreeImage's header-only load of a progressive JPEG takes memory
        // for the whole size it claims.
        const std::optional<JpegFrameSize> frame = ReadJpegFrameSize(thumb->data, thumb->data_size);
        if (!headerOnly && frame
            && !ClaimIsPlausible(frame->width, frame->height, thumb->data_size, maxPixels, &refusal))
            return {};
    }
    if (!headerOnly && FreeImage_FIFSupportsNoPixels(format)) {
        const Bitmap header(FreeImage_LoadFromMemory(format, memory.get(), flags | FIF_LOAD_NOPIXELS));
        if (!header)
            return {};
        const unsigned width = FreeImage_GetWidth(header.get());
        const unsigned height = FreeImage_GetHeight(header.get());
        if (!ClaimIsPlausible(width, height, thumb->data_size, maxPixels, &refusal))
            return {};
        FreeImage_SeekMemory(memory.get(), 0, SEEK_SET);
    }
    return Bitmap(FreeImage_LoadFromMemory(format, memory.get(), flags));
}

// LibRaw's processed picture at 8 bits (BT.709 gamma) or 16 bits (linear) a sample, with the
// plugin's settings: camera white balance, no automatic brightening, AHD interpolation.
Bitmap ProcessedPicture(RawProcessor& raw, int bitsPerSample)
{
    libraw_output_params_t& params = raw.imgdata.params;
    params.output_bps = bitsPerSample;
    if (bitsPerSample == 16) {
        params.gamm[0] = 1;
        params.gamm[1] = 1;
    } else {
        params.gamm[0] = 1 / 2.222;
        params.gamm[1] = 4.5;
    }
    params.no_auto_bright = 1;
    params.user_qual = 3;
    if (raw.unpack() != LIBRAW_SUCCESS) {
        Report("LibRaw : failed to unpack data");
        return {};
    }
    // The plugin asks for the automatic white balance and the camera's. LibRaw measures the
    // automatic one over the whole picture first, and the camera's replaces every multiplier
    // whenever the file has usable ones for red and blue (known once the data is unpacked):
    // only where it has none is the measurement asked for (the same pixels, a pass fewer).
    const float* camera = raw.imgdata.color.cam_mul;
    params.use_auto_wb = camera[0] > 0.00001f && camera[2] > 0.00001f ? 0 : 1;
    if (raw.dcraw_process() != LIBRAW_SUCCESS) {
        Report("LibRaw : failed to process data");
        return {};
    }
    int width = 0, height = 0, colours = 0, bits = 0;
    raw.get_mem_image_format(&width, &height, &colours, &bits);
    if (colours != 3 || (bits != 8 && bits != 16) || width <= 0 || height <= 0) {
        Report("LibRaw : only 3-color images supported");
        return {};
    }
    return raw.takePicture();
}

// LibRaw with `path` open and the plugin's settings for `flags`; none when LibRaw does not
// know the file (`opened` false; said in a message when `report` is set) or the size its
// header claims is refused (in `refusal`).
std::unique_ptr<RawProcessor> OpenRaw(const QString& path, int flags, std::uint64_t maxPixels, bool& opened,
    SizeRefusal& refusal, bool report = true)
{
    auto raw = std::make_unique<RawProcessor>(); // several hundred kilobytes
    raw->imgdata.params.shot_select = 0;
    raw->imgdata.params.use_camera_wb = 1;
    raw->imgdata.params.use_camera_matrix = 1;
    raw->imgdata.params.half_size = (flags & RAW_HALFSIZE) == RAW_HALFSIZE ? 1 : 0;
    opened = raw->open_file(QFile::encodeName(path).constData()) == LIBRAW_SUCCESS;
    if (!opened) {
        if (report)
            ReportUnknownRawFile();
        return {};
    }
    const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
    const auto fileBytes = std::uint64_t(QFileInfo(path).size());
    if (!ClaimIsPlausible(sizes.width, sizes.height, fileBytes, maxPixels, &refusal))
        return {};
    return raw;
}

} // namespace

void ReportUnknownRawFile()
{
    Report("LibRaw : failed to open input stream (unknown format)");
}

EmbeddedJpegRead ReadEmbeddedJpeg(const QString& path, std::uint64_t maxPixels)
{
    EmbeddedJpegRead result;
    SizeRefusal refusal;
    const auto raw = OpenRaw(path, RAW_PREVIEW, maxPixels, result.opened, refusal, false);
    if (!raw)
        return result;
    const Thumb thumb = UnpackThumb(*raw, false);
    if (!thumb || thumb->type != LIBRAW_IMAGE_JPEG)
        return result;
    const MemoryStream memory(FreeImage_OpenMemory(thumb->data, DWORD(thumb->data_size)));
    if (FreeImage_GetFileTypeFromMemory(memory.get(), 0) != FIF_JPEG)
        return result;
    const std::optional<JpegFrameSize> frame = ReadJpegFrameSize(thumb->data, thumb->data_size);
    if (frame && !ClaimIsPlausible(frame->width, frame->height, thumb->data_size, maxPixels))
        return result;
    EmbeddedJpeg jpeg;
    jpeg.bytes = QByteArray(reinterpret_cast<const char*>(thumb->data), qsizetype(thumb->data_size));
    if (raw->imgdata.color.profile) {
        jpeg.cameraProfile = QByteArray(static_cast<const char*>(raw->imgdata.color.profile),
            qsizetype(raw->imgdata.color.profile_length));
    }
    result.jpeg = std::move(jpeg);
    return result;
}

CameraRawLoad LoadCameraRaw(const QString& path, int flags, std::uint64_t maxPixels)
{
    CameraRawLoad result;
    bool opened = false;
    const auto raw = OpenRaw(path, flags, maxPixels, opened, result.refusal);
    if (!raw)
        return result;

    const bool preview = (flags & RAW_PREVIEW) == RAW_PREVIEW;
    Bitmap image;
    if (preview) {
        image = EmbeddedPicture(*raw, 0, maxPixels, result.refusal);
        if (!image && result.refusal.claimedSize.isEmpty())
            image = ProcessedPicture(*raw, 8);
    } else {
        image = ProcessedPicture(*raw, (flags & RAW_DISPLAY) == RAW_DISPLAY ? 8 : 16);
    }
    if (!image)
        return result;

    if (raw->imgdata.color.profile) {
        FreeImage_CreateICCProfile(
            image.get(), raw->imgdata.color.profile, long(raw->imgdata.color.profile_length));
    }
    // The Exif of the embedded picture goes with a decoded one.
    if (!preview) {
        SizeRefusal ignored;
        const Bitmap metadata = EmbeddedPicture(*raw, FIF_LOAD_NOPIXELS, maxPixels, ignored);
        if (metadata)
            FreeImage_CloneMetadata(image.get(), metadata.get());
    }
    result.image = std::move(image);
    return result;
}
