#include "cli/batch_driver.h"

#include "cli/batch_debug_lines.h"
#include "cli/console.h"
#include "cli/exit_status.h"
#include "core/conversion_job.h"
#include "core/format_registry.h"
#include "core/input_list.h"
#include "core/input_scan.h"
#include "core/job_progress.h"
#include "core/settings.h"
#include "engine/conversion_worker.h"
#include "engine/library_messages.h"
#include "engine/watermark_font.h"
#include "settings/language.h"

#include <QFileInfo>
#include <thread>

namespace {

// A refusal: one "Error: ..." line, printed even when quiet.
struct Refusal
{
    QString text;
};

// Runs a background thread body the way every starter does: fresh progress,
// running set, wait for the end.
void RunAndWait(void (*body)())
{
    JobProgress& progress = AppProgress();
    progress.reset(true);
    progress.running = true;
    std::thread thread(body);
    thread.join();
    progress.running = false;
}

// True when, looking back from its end, a dot is met before any blank, "/" or "\"
// and that dot does not begin the last path component.
bool HasExtension(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path[i];
        if (c == u' ' || c == u'/' || c == u'\\')
            return false;
        if (c == u'.')
            return i > 0 && path[i - 1] != u'/' && path[i - 1] != u'\\';
    }
    return false;
}

// Resolves a folder typed on the command line: ".." is refused (`incorrect`),
// a relative folder is put below the program's folder, and the result must be an
// existing directory (`invalid`). Returns the folder ending in "/".
std::optional<QString> NormaliseFolder(
    QString path, const QString& programFolder, const char* incorrect, const char* invalid, Refusal& refusal)
{
    if (path.startsWith(QStringLiteral(".."))) {
        refusal.text = QString::fromLatin1(incorrect);
        return std::nullopt;
    }
    if (!path.startsWith(u'/')) {
        if (path.startsWith(QStringLiteral("./")))
            path.remove(0, 2);
        path.prepend(programFolder);
    }
    if (!path.endsWith(u'/'))
        path += u'/';
    if (!QFileInfo(path).isDir()) {
        refusal.text = QString::fromLatin1(invalid);
        return std::nullopt;
    }
    return path;
}

bool IsOutputExtension(const QString& extension)
{
    return OutputExtensions().contains(extension, Qt::CaseSensitive);
}

bool IsAllowedBpp(const QString& extension, int32_t bpp)
{
    if (bpp == 0)
        return true;
    const std::vector<int> allowed = BppListOf(extension);
    return std::find(allowed.begin(), allowed.end(), bpp) != allowed.end();
}

QString FolderPart(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.left(slash + 1);
}

class BatchRun
{
public:
    BatchRun(bool quiet, Settings& settings, ConversionJob& job)
        : m_quiet(quiet)
        , m_debug(job.modeTag == u"DEBUG")
        , m_settings(settings)
        , m_job(job)
    { }

    int run();

private:
    // Checks the paths and every setting the run uses, printing the debug report;
    // false with `m_refusal` set at the first failed check.
    bool prepare();
    bool checkOutputFormat();
    bool checkTransforms();
    bool checkWatermark();
    int convert();

    void status(const QString& text) const
    {
        if (!m_quiet)
            PrintLine(text);
    }
    void debug(const QString& line) const
    {
        if (m_debug)
            PrintLine(line);
    }
    void debug(const QStringList& lines) const
    {
        for (const QString& line : lines)
            debug(line);
    }
    bool refuse(const char* text)
    {
        m_refusal.text = QString::fromLatin1(text);
        return false;
    }

    const bool m_quiet;
    const bool m_debug;
    Settings& m_settings;
    ConversionJob& m_job;
    Refusal m_refusal;
    bool m_fontLoaded = false;
};

bool BatchRun::prepare()
{
    status(Text(QStringLiteral("General"), QStringLiteral("Preparing")));
    const QString input = BaseFolder();
    debug(QStringLiteral("Input: ") + input);

    if (HasExtension(input)) {
        ListFilePath() = input;
        BaseFolder().clear();
        if (FileSize(input) <= 0)
            return refuse("Invalid input file");
    } else {
        const auto folder = NormaliseFolder(
            input, m_job.programFolder, "Incorrect input folder", "Invalid input folder", m_refusal);
        if (!folder)
            return false;
        BaseFolder() = *folder;
    }

    if (m_job.outputFolder.isEmpty())
        m_job.outputFolder = FolderPart(BaseFolder().isEmpty() ? ListFilePath() : BaseFolder());
    debug(QStringLiteral("Output: ") + m_job.outputFolder);
    const auto output = NormaliseFolder(m_job.outputFolder, m_job.programFolder, "Incorrect output folder",
        "Invalid output folder", m_refusal);
    if (!output)
        return false;
    m_job.outputFolder = *output;

    if (m_job.inputFamily.isEmpty())
        m_job.inputFamily = InputFamilies().value(0);
    if (m_job.outputExtension.isEmpty())
        m_job.outputExtension = OutputExtensions().value(0);
    debug(QStringLiteral("Conversion: ") + m_job.outputExtension);
    if (!IsOutputExtension(m_job.outputExtension))
        return refuse("Invalid conversion type");
    debug(InputFamilyDebugLines(m_job.inputFamily, m_settings));

    return checkOutputFormat() && checkTransforms() && checkWatermark();
}

bool BatchRun::checkOutputFormat()
{
    const QString& ext = m_job.outputExtension;
    debug(OutputFormatDebugLines(ext, m_settings));
    const int32_t* bpp = OutputBppSetting(ext, m_settings);
    if (!bpp || !IsAllowedBpp(ext, *bpp)) {
        m_refusal.text = QStringLiteral("Invalid %1-bpp value").arg(ext);
        return false;
    }
    if (ext == u"jpg" && (m_settings.output.jpgQuality < 1 || m_settings.output.jpgQuality > 100))
        return refuse("Invalid jpg-quality value");
    if (ext == u"webp" && (m_settings.output.webpQuality < 1 || m_settings.output.webpQuality > 100))
        return refuse("Invalid webp-quality value");
    return true;
}

bool BatchRun::checkTransforms()
{
    const TransformSettings& t = m_settings.transform;
    if (t.doImageRotation)
        debug(RotationDebugLines(m_settings));
    if (t.doImageResize) {
        debug(WidthDebugLine(m_settings));
        if (t.imageWidth == 0)
            return refuse("Invalid width value");
        debug(HeightDebugLine(m_settings));
        if (t.imageHeight == 0)
            return refuse("Invalid height value");
        debug(ResizeOptionDebugLines(m_settings));
    }
    debug(FlipDebugLines(m_settings));

    const AdjustmentSettings& a = m_settings.adjustment;
    if (a.doImageColorCorrection) {
        debug(BrightnessDebugLine(m_settings));
        if (a.imageBrightness < -100 || a.imageBrightness > 100)
            return refuse("Invalid brightness value");
        debug(ContrastDebugLine(m_settings));
        if (a.imageContrast < -100 || a.imageContrast > 100)
            return refuse("Invalid contrast value");
        debug(GammaDebugLine(m_settings));
        // Compared in single precision, so 0.01 and 9.99 themselves pass; NaN fails.
        if (!(a.imageGamma >= 0.01f && a.imageGamma <= 9.99f))
            return refuse("Invalid gamma value");
        debug(InvertDebugLine(m_settings));
    }
    debug(GreyscaleDebugLine(m_settings));
    if (a.doImageThreshold)
        debug(ThresholdDebugLine(m_settings));
    if (a.doImageDither)
        debug(DitherDebugLine(m_settings));

    debug(FrameDebugLine(m_settings));
    if (m_settings.frame.doFrame == 1)
        debug(FrameDetailDebugLines(m_settings));
    return true;
}

bool BatchRun::checkWatermark()
{
    const WatermarkSettings& w = m_settings.watermark;
    debug(WatermarkDebugLine(m_settings));
    if (w.doWatermark == 1) {
        debug(TextWatermarkDebugLines(m_settings));
        m_fontLoaded = LoadWatermarkFont(m_settings.watermark);
        if (!m_fontLoaded)
            return refuse("Invalid watermark font");
    } else if (w.doWatermark == 2) {
        debug(ImageWatermarkDebugLines(m_settings));
        if (FileSize(w.image) <= 0)
            return refuse("Invalid watermark image");
    }
    debug(NamingDebugLines(m_settings));
    return true;
}

int BatchRun::convert()
{
    const OutputFormatEntry* format = AppRegistry().outputFormat(m_job.outputExtension);
    const int32_t* bpp = OutputBppSetting(m_job.outputExtension, m_settings);
    m_job.outputFormatId = format ? format->formatId : 0;
    m_job.outputBpp = bpp ? *bpp : 0;
    m_job.saveFlags = SaveFlagsFor(m_job.outputExtension, m_settings);
    m_job.autoBpp = m_job.outputBpp == 0;

    status(Text(QStringLiteral("General"), QStringLiteral("Importing")));
    JobProgress& progress = AppProgress();
    if (!BaseFolder().isEmpty()) {
        RunAndWait(FolderScanThread);
    } else if (const QString ext = QFileInfo(ListFilePath()).suffix().toLower();
               ext == u"txt" || ext == u"lst") {
        RunAndWait(ListFileThread);
    } else {
        progress.resultCount = AddInputFile(ListFilePath()) ? 1 : 0;
    }
    const int imported = progress.resultCount;
    status(FillTemplate(
        Text(QStringLiteral("Msg"), QStringLiteral("Import complete")), QString::number(imported)));
    if (imported == 0) {
        PrintLine(Text(QStringLiteral("Msg"), QStringLiteral("Conversion is not complete")));
        PrintLine(Text(QStringLiteral("Msg"), QStringLiteral("Empty input files")));
        return kExitIncomplete;
    }

    status(Text(QStringLiteral("General"), QStringLiteral("Converting")));
    RunAndWait(ConversionWorker);
    const int converted = progress.resultCount;
    const int started = progress.processed;
    if (converted != 0) {
        status(Text(QStringLiteral("Msg"), QStringLiteral("Conversion complete")));
        status(FillTemplate(Text(QStringLiteral("Msg"), QStringLiteral("Files converted")),
            QString::number(converted), QString::number(imported)));
    } else {
        PrintLine(Text(QStringLiteral("Msg"), QStringLiteral("Conversion is not complete")));
    }
    return converted == started && started == imported ? kExitSuccess : kExitIncomplete;
}

int BatchRun::run()
{
    InstallLibraryMessageHandlers(m_debug);
    if (!prepare()) {
        PrintLine(QStringLiteral("Error: ") + m_refusal.text);
        if (m_fontLoaded)
            ReleaseWatermarkFont();
        return kExitRefused;
    }
    const int status = convert();
    if (m_fontLoaded)
        ReleaseWatermarkFont();
    return status;
}

} // namespace

int RunConsoleBatch(bool quiet)
{
    BatchRun run(quiet, AppSettings(), AppJob());
    return run.run();
}
