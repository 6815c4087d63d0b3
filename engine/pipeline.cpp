#include "engine/pipeline.h"

#include "engine/atomic_write.h"
#include "engine/bitmap.h"
#include "engine/colour_steps.h"
#include "engine/decoration_steps.h"
#include "engine/encode.h"
#include "engine/image_loading.h"
#include "engine/output_depth.h"
#include "engine/output_naming.h"
#include "engine/transform_steps.h"

#include <QDateTime>
#include <QFile>
#include <filesystem>
#include <system_error>

namespace {

int Width(const Bitmap& image)
{
    return image ? int(FreeImage_GetWidth(image.get())) : 0;
}

int Height(const Bitmap& image)
{
    return image ? int(FreeImage_GetHeight(image.get())) : 0;
}

// True when both paths exist and name one file, whatever their spelling.
bool IsSameFile(const QString& path, const QString& other)
{
    std::error_code error;
    const bool same = std::filesystem::equivalent(
        QFile::encodeName(path).toStdString(), QFile::encodeName(other).toStdString(), error);
    return same && !error;
}

} // namespace

EncodedFile EncodeOneFile(ConversionJob& job, const Settings& settings)
{
    EncodedFile result;
    Bitmap image = LoadInputImage(job.inputPath, settings.input);
    int w = Width(image);
    int h = Height(image);
    if (!image || w == 0 || h == 0)
        return result;
    job.sourceBpp = int32_t(FreeImage_GetBPP(image.get()));

    // The input's metadata rides in a small holder while the steps replace the picture.
    const Bitmap metadataHolder(FreeImage_AllocateT(FIT_BITMAP, 10, 10, 8));
    if (metadataHolder)
        FreeImage_CloneMetadata(metadataHolder.get(), image.get());

    image = RotateStep(std::move(image), settings.transform);
    w = Width(image);
    h = Height(image);
    image = ResizeStep(std::move(image), w, h, settings.transform);
    w = Width(image);
    h = Height(image);
    image = ToneMapStep(std::move(image), settings.input);
    if (job.outputExtension == u"ico" && (w > 128 || h > 128)) {
        image = IconLimitStep(std::move(image));
        w = h = 128;
    }
    job.finalWidth = w;
    job.finalHeight = h;
    image = FlipStep(std::move(image), settings.transform);
    image = ColorCorrectionStep(std::move(image), settings.adjustment);
    image = GreyscaleStep(std::move(image), settings.adjustment);
    image = ThresholdStep(std::move(image), settings.adjustment);
    image = DitherStep(std::move(image), settings.adjustment);
    image = FrameStep(std::move(image), w, h, settings.frame);
    result.naming = NamingValuesOf(job, QDateTime::currentDateTime());
    image = WatermarkStep(std::move(image), w, h, settings, result.naming);

    OutputDepth depth = ConvertToOutputDepth(
        std::move(image), job.outputExtension, job.outputBpp, job.autoBpp, job.sourceBpp);
    if (!depth.image)
        return result;
    const SaveOptions options = SaveOptionsFor(job, settings.output, depth.bpp);
    result.bytes
        = EncodeOutputImage(depth.image.get(), metadataHolder.get(), options, OutputFolderOf(job, settings));
    return result;
}

QString OutputFolderOf(const ConversionJob& job, const Settings& settings)
{
    return settings.advanced.keepSubfolders ? job.outputFolder + job.inputRelativeFolder : job.outputFolder;
}

bool WriteEncodedFile(
    ConversionJob& job, const Settings& settings, EncodedFile& file, const QDateTime& localNow)
{
    if (!file.bytes)
        return false;
    file.naming.randomNumber = job.randomNumber;
    file.naming.sequenceNumber = job.sequenceNumber;
    file.naming.localNow = localNow;
    const QString folder = OutputFolderOf(job, settings);
    job.outputPath = folder + OutputFileName(settings.advanced.filenameMask, file.naming);
    job.tempPath = folder + MakeTempName(QStringLiteral("pixwright"), {}) + u'.' + job.outputExtension;

    // A mask such as "%filename%.cr2" in the input's own folder names the input itself;
    // writing there would replace the photograph with its conversion.
    if (IsSameFile(job.outputPath, job.inputPath))
        return false;
    return WriteFileAtomically(*file.bytes, job.outputPath);
}

bool ConvertOneFile(ConversionJob& job, const Settings& settings)
{
    EncodedFile file = EncodeOneFile(job, settings);
    return WriteEncodedFile(job, settings, file, QDateTime::currentDateTime());
}

bool WatermarkUsesNumbers(const Settings& settings)
{
    if (settings.watermark.doWatermark != 1)
        return false;
    const QString& text = settings.watermark.text;
    return text.contains(QStringLiteral("%n%"), Qt::CaseInsensitive)
        || text.contains(QStringLiteral("%rnd%"), Qt::CaseInsensitive);
}
