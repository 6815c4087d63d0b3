#include "engine/preview_fast_path.h"

#include "core/format_registry.h"
#include "engine/bitmap.h"
#include "engine/camera_raw.h"
#include "engine/claimed_size.h"
#include "engine/jpeg_frame_size.h"
#include "engine/jpeg_row_stream.h"
#include "engine/output_depth.h"
#include "engine/pipeline.h"

#include <FreeImage.h>
#include <QFile>
#include <QFileInfo>
#include <string_view>

namespace {

constexpr WORD kOrientationTag = 0x0112;

// The steps that are on for every file, and what leaves the picture as it is in each: the
// tone mapping touches only the 48-bit reads, the final size is noted by the streamed path
// itself, and the flip needs one of its switches.
bool StepKeepsPicture(std::string_view name, const Settings& settings)
{
    if (name == "tone mapping" || name == "final size")
        return true;
    if (name == "flip")
        return !settings.transform.doImageFlipHorizontal && !settings.transform.doImageFlipVertical;
    return false;
}

// True when FreeImage's JPEG_EXIFROTATE would flip or turn the picture of `header`.
bool ExifAsksForTurn(FIBITMAP* header)
{
    FITAG* tag = nullptr;
    if (!FreeImage_GetMetadataCount(FIMD_EXIF_MAIN, header)
        || !FreeImage_GetMetadata(FIMD_EXIF_MAIN, header, "Orientation", &tag) || !tag
        || FreeImage_GetTagID(tag) != kOrientationTag)
        return false;
    if (FreeImage_GetTagType(tag) != FIDT_SHORT || FreeImage_GetTagLength(tag) < sizeof(WORD))
        return true; // read as FreeImage reads it, or not at all: the whole-picture path decides
    const WORD orientation = *static_cast<const WORD*>(FreeImage_GetTagValue(tag));
    return orientation >= 2 && orientation <= 8;
}

// The JPEG to stream: its bytes, how the whole-picture path would decode it (the embedded
// preview fast, a JPEG file accurately), the bytes its size claim is measured against and the
// profile that replaces its own.
struct StreamSource
{
    QByteArray bytes;
    bool reportUnknownRaw = false; // the camera-raw reader's message goes before the decoder's
    bool accurate = false;
    int headerFlags = 0;
    std::optional<QByteArray> replacementProfile;
};

// Larger files than this are left to the whole-picture path, which reads from the file: no
// camera's JPEG comes near it, and the stream would hold the file's bytes in memory whole.
constexpr qint64 kMaxStreamedFileBytes = qint64(256) << 20;

// The file itself, when it starts as a JPEG does; the frame header's size claim is checked
// against the file's bytes before a row is decoded.
std::optional<StreamSource> WholeFileSource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxStreamedFileBytes
        || !file.peek(3).startsWith("\xFF\xD8\xFF"))
        return std::nullopt;
    StreamSource source;
    source.bytes = file.readAll();
    source.reportUnknownRaw = true;
    source.accurate = true;
    source.headerFlags = JPEG_ACCURATE | JPEG_EXIFROTATE;
    return source;
}

std::optional<StreamSource> SourceOf(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    EmbeddedJpegRead read = ReadEmbeddedJpeg(path, kMaxPixelArea);
    if (!read.opened)
        return WholeFileSource(path);
    if (!read.jpeg)
        return std::nullopt;
    StreamSource source;
    source.bytes = std::move(read.jpeg->bytes);
    source.headerFlags = JPEG_EXIFROTATE;
    source.replacementProfile = std::move(read.jpeg->cameraProfile);
    return source;
}

bool HasDecoderMetadata(FIBITMAP* header)
{
    for (int model = FIMD_COMMENTS; model <= FIMD_EXIF_RAW; ++model) {
        if (FreeImage_GetMetadataCount(FREE_IMAGE_MDMODEL(model), header) > 0)
            return true;
    }
    return false;
}

QByteArray ProfileOf(FIBITMAP* header)
{
    const FIICCPROFILE* profile = FreeImage_GetICCProfile(header);
    if (!profile || !profile->size || !profile->data)
        return {};
    return QByteArray(static_cast<const char*>(profile->data), qsizetype(profile->size));
}

// FreeImage keeps the density in dots per metre and writes it in dots per inch.
std::uint16_t DotsPerInch(unsigned dotsPerMetre)
{
    return std::uint16_t(0.5 + 0.0254 * dotsPerMetre);
}

} // namespace

bool PreviewCanStream(const ConversionJob& job, const Settings& settings)
{
    if (settings.input.rawLoadAs != 0 || job.outputFormatId != FIF_JPEG || MaxOutputSideOf(job.outputExtension) > 0)
        return false;
    const OutputFormatRow* row = FindOutputFormatRow(job.outputExtension);
    if (!row || row->encoder != OutputEncoder::FreeImage)
        return false;
    ConversionJob probe = job;
    const FileInWork file{probe, settings, {}};
    for (const PipelineStep& step : Pipeline()) {
        if (step.enabled(file) && !StepKeepsPicture(step.name, settings))
            return false;
    }
    return true;
}

std::optional<StreamedPreview> StreamPreview(const ConversionJob& job, bool twoThreads)
{
    std::optional<StreamSource> source = SourceOf(job.inputPath);
    if (!source)
        return std::nullopt;
    const auto* data = reinterpret_cast<const unsigned char*>(source->bytes.constData());
    const auto size = std::size_t(source->bytes.size());
    const std::optional<JpegFrameSize> frame = ReadJpegFrameSize(data, size);
    if (frame && !ClaimIsPlausible(frame->width, frame->height, size))
        return std::nullopt;

    // The library's own header read tells what its decoder would make of the picture: its
    // size, depth, density, profile, thumbnail and orientation.
    const MemoryStream memory(FreeImage_OpenMemory(const_cast<unsigned char*>(data), DWORD(size)));
    const Bitmap header(FreeImage_LoadFromMemory(FIF_JPEG, memory.get(), source->headerFlags | FIF_LOAD_NOPIXELS));
    if (!header)
        return std::nullopt;
    StreamedPreview streamed;
    streamed.width = int(FreeImage_GetWidth(header.get()));
    streamed.height = int(FreeImage_GetHeight(header.get()));
    streamed.bpp = std::int32_t(FreeImage_GetBPP(header.get()));
    streamed.decoderMetadata = HasDecoderMetadata(header.get());
    if (!ClaimIsPlausible(unsigned(streamed.width), unsigned(streamed.height), size) || streamed.width == 0
        || streamed.height == 0 || ExifAsksForTurn(header.get()) || FreeImage_GetThumbnail(header.get()))
        return std::nullopt;
    const std::int32_t outputBpp
        = job.autoBpp ? ChooseAutoBpp(job.outputExtension, streamed.bpp) : job.outputBpp;
    if ((streamed.bpp != 24 && streamed.bpp != 8) || outputBpp != streamed.bpp)
        return std::nullopt;

    JpegRowEncoding encoding;
    encoding.saveFlags = job.saveFlags;
    encoding.xDensity = DotsPerInch(FreeImage_GetDotsPerMeterX(header.get()));
    encoding.yDensity = DotsPerInch(FreeImage_GetDotsPerMeterY(header.get()));
    encoding.iccProfile = source->replacementProfile ? *source->replacementProfile : ProfileOf(header.get());
    if (source->reportUnknownRaw)
        ReportUnknownRawFile();
    std::optional<QByteArray> bytes
        = TranscodeJpegRows({data, size}, JpegRowDecoding{source->accurate}, encoding, twoThreads);
    if (!bytes)
        return std::nullopt;
    streamed.bytes = std::move(*bytes);
    return streamed;
}
