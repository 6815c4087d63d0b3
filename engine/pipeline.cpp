#include "engine/pipeline.h"

#include "core/format_registry.h"
#include "engine/atomic_write.h"
#include "engine/bitmap.h"
#include "engine/carried_metadata.h"
#include "engine/colour_steps.h"
#include "engine/decoration_steps.h"
#include "engine/encode.h"
#include "engine/image_loading.h"
#include "engine/output_depth.h"
#include "engine/output_naming.h"
#include "engine/parallel_blocks.h"
#include "engine/preview_fast_path.h"
#include "engine/transform_steps.h"
#include "engine/vector_state.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <future>
#include <system_error>

namespace {

int WidthOf(const Bitmap& image)
{
    return int(FreeImage_GetWidth(image.get()));
}

int HeightOf(const Bitmap& image)
{
    return int(FreeImage_GetHeight(image.get()));
}

bool Always(const FileInWork&)
{
    return true;
}

// Removes the metadata the decoder attached to `image`, which every FreeImage encoder would
// otherwise write beside the metadata that replaces it.
void DropDecoderMetadata(FIBITMAP* image)
{
    for (int model = FIMD_COMMENTS; model <= FIMD_EXIF_RAW; ++model)
        FreeImage_SetMetadata(FREE_IMAGE_MDMODEL(model), image, nullptr, nullptr);
}

// True when both paths exist and name one file, whatever their spelling.
bool IsSameFile(const QString& path, const QString& other)
{
    std::error_code error;
    const bool same = std::filesystem::equivalent(
        QFile::encodeName(path).toStdString(), QFile::encodeName(other).toStdString(), error);
    return same && !error;
}

// clang-format off
constexpr PipelineStep kPipeline[] = {
    // name              enabled                                                                   run
    { "rotate",          [](const FileInWork& f) { return f.settings.transform.doImageRotation != 0; },
                         [](Bitmap image, FileInWork& f) { return RotateStep(std::move(image), f.settings.transform); } },
    { "resize",          [](const FileInWork& f) { return f.settings.transform.doImageResize != 0; },
                         [](Bitmap image, FileInWork& f) {
                             const int w = WidthOf(image), h = HeightOf(image);
                             return ResizeStep(std::move(image), w, h, f.settings.transform); } },
    { "tone mapping",    Always,
                         [](Bitmap image, FileInWork& f) { return ToneMapStep(std::move(image), f.settings.input); } },
    // Icons hold at most 128 x 128 pixels.
    { "icon size",       [](const FileInWork& f) { return MaxOutputSideOf(f.job.outputExtension) > 0; },
                         [](Bitmap image, FileInWork&) { return IconLimitStep(std::move(image)); } },
    // The size the file is named with and the decorations measure against.
    { "final size",      Always,
                         [](Bitmap image, FileInWork& f) {
                             f.job.finalWidth = WidthOf(image);
                             f.job.finalHeight = HeightOf(image);
                             return image; } },
    { "flip",            Always,
                         [](Bitmap image, FileInWork& f) { return FlipStep(std::move(image), f.settings.transform); } },
    { "colour correction", [](const FileInWork& f) { return f.settings.adjustment.doImageColorCorrection != 0; },
                         [](Bitmap image, FileInWork& f) { return ColorCorrectionStep(std::move(image), f.settings.adjustment); } },
    { "greyscale",       [](const FileInWork& f) { return f.settings.adjustment.doImageGreyscale != 0; },
                         [](Bitmap image, FileInWork& f) { return GreyscaleStep(std::move(image), f.settings.adjustment); } },
    { "threshold",       [](const FileInWork& f) { return f.settings.adjustment.doImageThreshold != 0; },
                         [](Bitmap image, FileInWork& f) { return ThresholdStep(std::move(image), f.settings.adjustment); } },
    { "dither",          [](const FileInWork& f) { return f.settings.adjustment.doImageDither != 0; },
                         [](Bitmap image, FileInWork& f) { return DitherStep(std::move(image), f.settings.adjustment); } },
    { "frame",           [](const FileInWork& f) { return f.settings.frame.doFrame != 0; },
                         [](Bitmap image, FileInWork& f) {
                             const int w = WidthOf(image), h = HeightOf(image);
                             return FrameStep(std::move(image), w, h, f.settings.frame); } },
    { "watermark",       [](const FileInWork& f) { return f.settings.watermark.doWatermark != 0; },
                         [](Bitmap image, FileInWork& f) {
                             // A text watermark shows the values of the name the file is about to get.
                             f.naming = NamingValuesOf(f.job, QDateTime::currentDateTime());
                             const int w = WidthOf(image), h = HeightOf(image);
                             return WatermarkStep(std::move(image), w, h, f.settings, f.naming); } },
};
// clang-format on

} // namespace

std::span<const PipelineStep> Pipeline()
{
    return kPipeline;
}

namespace {

// The input's metadata, for formats that carry it, read by Exiv2 on a thread of its own while
// the decoder reads the pixels (a thread that cannot be had reads it when it is taken).
class MetadataReading
{
public:
    explicit MetadataReading(const ConversionJob& job)
        : m_path(job.inputPath)
    {
        const OutputFormatRow* row = FindOutputFormatRow(job.outputExtension);
        m_carries = row && row->metadata == OutputMetadata::Carried;
        if (m_carries) {
            try {
                m_reading = std::async(std::launch::async, ReadCarriedMetadata, m_path);
            } catch (const std::system_error&) {
            }
        }
    }

    // The metadata read, waited for on the first call.
    CarriedMetadata& get()
    {
        if (!m_carried) {
            m_carried = m_reading.valid() ? m_reading.get()
                : m_carries               ? ReadCarriedMetadata(m_path)
                                          : CarriedMetadata();
        }
        return *m_carried;
    }

private:
    QString m_path;
    bool m_carries = false;
    std::future<CarriedMetadata> m_reading;
    std::optional<CarriedMetadata> m_carried;
};

EncodedFile EncodeDecoded(ConversionJob& job, const Settings& settings, MetadataReading& metadata);

} // namespace

EncodedFile EncodeOneFile(ConversionJob& job, const Settings& settings)
{
    MetadataReading metadata(job);
    // A picture that no step changes goes from the input's JPEG to the output a band of rows
    // at a time. The decoder's metadata is not carried that way: where there is some and the
    // input's own does not replace it, the whole picture is decoded after all.
    if (PreviewCanStream(job, settings)) {
        ClearUpperVectorState();
        std::optional<StreamedPreview> streamed = StreamPreview(job, CoreShare() >= 2);
        if (streamed && (!streamed->decoderMetadata || metadata.get().replacesDecoderMetadata())) {
            EncodedFile result;
            job.sourceBpp = streamed->bpp;
            job.finalWidth = streamed->width;
            job.finalHeight = streamed->height;
            result.naming = NamingValuesOf(job, QDateTime::currentDateTime());
            const MetadataTarget target{job.outputExtension, streamed->width, streamed->height};
            result.bytes = WriteCarriedMetadata(std::move(streamed->bytes), std::move(metadata.get()), target);
            result.outcome.kind = FileOutcome::Converted;
            return result;
        }
    }
    return EncodeDecoded(job, settings, metadata);
}

EncodedFile EncodeWholePicture(ConversionJob& job, const Settings& settings)
{
    MetadataReading metadata(job);
    return EncodeDecoded(job, settings, metadata);
}

namespace {

EncodedFile EncodeDecoded(ConversionJob& job, const Settings& settings, MetadataReading& metadata)
{
    EncodedFile result;
    // The library's code runs many times slower after code that leaves the upper vector
    // registers dirty, Qt's among it: each library stage starts clean.
    ClearUpperVectorState();
    LoadedInput loaded = LoadInputFile(job.inputPath, settings.input);
    Bitmap image = std::move(loaded.image);
    if (!image || WidthOf(image) == 0 || HeightOf(image) == 0) {
        const SizeRefusal& refusal = loaded.refusal;
        result.outcome.kind = refusal.claimedSize.isEmpty() ? FileOutcome::NotLoaded
            : refusal.beyondBytes                           ? FileOutcome::ClaimsTooMuch
                                                            : FileOutcome::TooLarge;
        result.outcome.detail = refusal.claimedSize;
        return result;
    }
    job.sourceBpp = int32_t(FreeImage_GetBPP(image.get()));

    // Where Exiv2 cannot read the input, the decoder's metadata rides in a small holder while
    // the steps replace the picture, and the encoder writes what it can of it.
    CarriedMetadata& carried = metadata.get();
    Bitmap metadataHolder;
    if (carried.replacesDecoderMetadata()) {
        DropDecoderMetadata(image.get());
    } else {
        metadataHolder.reset(FreeImage_AllocateT(FIT_BITMAP, 10, 10, 8));
        if (metadataHolder)
            FreeImage_CloneMetadata(metadataHolder.get(), image.get());
    }

    FileInWork file{job, settings, {}};
    for (const PipelineStep& step : kPipeline) {
        if (!step.enabled(file))
            continue;
        ClearUpperVectorState();
        image = step.run(std::move(image), file);
        if (!image) {
            result.outcome = {FileOutcome::StepFailed, step.name};
            return result;
        }
    }
    result.naming = NamingValuesOf(job, QDateTime::currentDateTime());

    ClearUpperVectorState();
    OutputDepth depth = ConvertToOutputDepth(
        std::move(image), job.outputExtension, job.outputBpp, job.autoBpp, job.sourceBpp);
    if (!depth.image) {
        result.outcome.kind = FileOutcome::EncoderRefused;
        return result;
    }
    const SaveOptions options = SaveOptionsFor(job, settings.output, depth.bpp);
    result.bytes
        = EncodeOutputImage(depth.image.get(), metadataHolder.get(), options, OutputFolderOf(job, settings));
    if (result.bytes) {
        const MetadataTarget target{job.outputExtension, WidthOf(depth.image), HeightOf(depth.image)};
        *result.bytes = WriteCarriedMetadata(std::move(*result.bytes), std::move(carried), target);
    }
    result.outcome.kind = result.bytes ? FileOutcome::Converted : FileOutcome::EncoderRefused;
    return result;
}

} // namespace

QString OutputFolderOf(const ConversionJob& job, const Settings& settings)
{
    return settings.advanced.keepSubfolders ? job.outputFolder + job.inputRelativeFolder : job.outputFolder;
}

Outcome WriteEncodedFile(ConversionJob& job, const Settings& settings, EncodedFile& file,
    const QDateTime& localNow, const QSet<QString>& writtenInRun)
{
    if (!file.bytes)
        return file.outcome.converted() ? Outcome{FileOutcome::EncoderRefused, {}, {}} : file.outcome;
    file.naming.randomNumber = job.randomNumber;
    file.naming.sequenceNumber = job.sequenceNumber;
    file.naming.localNow = localNow;
    job.outputPath
        = OutputFolderOf(job, settings) + OutputFileName(settings.advanced.filenameMask, file.naming);

    // A mask such as "%filename%.cr2" in the input's own folder names the input itself;
    // writing there would replace the photograph with its conversion.
    if (IsSameFile(job.outputPath, job.inputPath))
        return {FileOutcome::MaskNamesInput, {}, {}};
    if (QFileInfo(job.outputPath).isDir())
        return {FileOutcome::NameTakenByFolder, {}, {}};
    if (writtenInRun.contains(job.outputPath))
        return {FileOutcome::NameUsedInRun, {}, {}};
    std::error_code error;
    if (!WriteFileAtomically(*file.bytes, job.outputPath, &error))
        return {FileOutcome::WriteFailed, {}, QString::fromStdString(error.message())};
    return {FileOutcome::Converted, {}, {}};
}

bool WatermarkUsesNumbers(const Settings& settings)
{
    if (settings.watermark.doWatermark != 1)
        return false;
    const QString& text = settings.watermark.text;
    return text.contains(QStringLiteral("%n%"), Qt::CaseInsensitive)
        || text.contains(QStringLiteral("%rnd%"), Qt::CaseInsensitive);
}
