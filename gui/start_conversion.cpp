#include "core/app_records.h"
#include "core/conversion_job.h"
#include "core/fill_template.h"
#include "core/format_registry.h"
#include "core/input_list.h"
#include "core/text_trim.h"
#include "engine/conversion_run.h"
#include "engine/run_checks.h"
#include "gui/main_window.h"
#include "gui/progress_window.h"
#include "settings/language.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <optional>
#include <utility>

namespace {

// What the window says for a check of the run settings that failed: the Msg key, whether
// the status line first says "Conversion stopped", and what fills %s1%.
enum class Fill
{
    Nothing,
    Extension, // the output format in upper case
    Font, // the watermark font's name
    Image, // the watermark image's path
};
struct CheckText
{
    RunCheck check;
    const char* key;
    bool stopped;
    Fill fill;
};
// clang-format off
constexpr CheckText kCheckTexts[] = {
    // check                         Msg key                    stopped  %s1%
    { RunCheck::OutputBpp,           "Invalid bpp",             true,    Fill::Extension },
    { RunCheck::ConversionType,      "Invalid bpp",             true,    Fill::Extension },
    { RunCheck::Quality,             "Invalid quality",         true,    Fill::Extension },
    { RunCheck::Width,               "Invalid width",           true,    Fill::Nothing },
    { RunCheck::Height,              "Invalid height",          true,    Fill::Nothing },
    { RunCheck::Brightness,          "Invalid brightness",      true,    Fill::Nothing },
    { RunCheck::Contrast,            "Invalid contrast",        true,    Fill::Nothing },
    { RunCheck::Gamma,               "Invalid gamma",           true,    Fill::Nothing },
    { RunCheck::WatermarkFont,       "Invalid watermark font",  false,   Fill::Font },
    { RunCheck::WatermarkImage,      "Invalid watermark image", false,   Fill::Image },
};
// clang-format on

QString Msg(const char* key)
{
    return Text(QStringLiteral("Msg"), QString::fromLatin1(key));
}

// The warning of a failed check of the run settings, and whether the run counts as stopped.
std::pair<QString, bool> CheckWarning(RunCheck check, const QString& extension, const Settings& settings)
{
    if (check == RunCheck::WatermarkImage && settings.watermark.image.isEmpty())
        return {Msg("Empty watermark image"), false};
    for (const CheckText& row : kCheckTexts) {
        if (row.check != check)
            continue;
        QString argument;
        switch (row.fill) {
        case Fill::Nothing:
            break;
        case Fill::Extension:
            argument = extension.toUpper();
            break;
        case Fill::Font:
            argument = settings.watermark.font;
            break;
        case Fill::Image:
            argument = settings.watermark.image;
            break;
        }
        return {FillTemplate(Msg(row.key), argument), row.stopped};
    }
    // The input and path checks of a console run are the window's own below.
    return {Msg("Empty input files"), true};
}

} // namespace

void MainWindow::startConversion()
{
    ConversionJob& job = AppJob();
    job.outputFolder = TrimChars(m_folderBox->currentText(), u" ").toString();
    const auto& formats = AppRegistry().outputFormats();
    const qsizetype row = m_formatBox->currentIndex() >= 0 ? m_formatBox->currentData().toLongLong() : -1;
    job.outputExtension = row >= 0 && row < qsizetype(formats.size()) ? formats[std::size_t(row)].extension
                                                                      : AppSettings().output.format;
    setStatus(Text(QStringLiteral("General"), QStringLiteral("Preparing")));

    const auto refuse = [this](const QString& text, bool stopped) {
        if (stopped)
            setStatus(Msg("Conversion is not complete"));
        showWarning(text);
    };
    if (AppInputList().isEmpty())
        return refuse(Msg("Empty input files"), true);
    if (job.outputFolder.isEmpty())
        return refuse(Msg("Empty output folder"), true);
    if (!job.outputFolder.endsWith(u'/'))
        job.outputFolder += u'/';
    // A relative folder would depend on the folder the program was started from.
    if (!QDir::isAbsolutePath(job.outputFolder) || !QFileInfo(job.outputFolder).isDir())
        return refuse(FillTemplate(Msg("Invalid output folder"), job.outputFolder), true);
    WatermarkFontLease font;
    if (const std::optional<RunCheck> check = CheckRunSettings(job.outputExtension, AppSettings(), font)) {
        const auto [text, stopped] = CheckWarning(*check, job.outputExtension, AppSettings());
        return refuse(text, stopped);
    }

    job.consoleRun = false;
    FillRunFormat(job, AppSettings());
    rememberOutputFolder(job.outputFolder);
    fillFolderBox();
    setStatus(Text(QStringLiteral("General"), QStringLiteral("Converting")));

    RunRequest request;
    request.job = job;
    request.settings = AppSettings();
    request.inputs = AppInputList().entries();
    request.workers = std::clamp(WorkerCountFromEnvironment(), 1, int(request.inputs.size()));
    const ConversionResult result
        = RunConversionWindow(this, std::move(request), [this](const QString& text) { setStatus(text); });
    // The run's record carries the numbers of the next run (%n%, %rnd%) and its last file.
    AppJob() = result.record;
    ListFilePath() = result.record.inputPath;
}
