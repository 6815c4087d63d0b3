/*
 * Drives a console conversion from the checked command line to an exit status. RunConsoleBatch
 * builds a BatchRun over the process-wide settings and job. run checks the paths, prints the debug
 * report and any refusal, and stores the plan into the shared base folder, list file and job.
 * import then fills the input list, and convert hands the job, settings and inputs to a
 * ConversionRun. reportFile is called for each finished file; it counts the file in m_filesDone
 * and prints above the progress line, which showProgress redraws from the calling thread. import
 * depends on the base folder and list file that run sets first.
 */
#include "cli/batch_driver.h"

#include "cli/console.h"
#include "cli/debug_report.h"
#include "cli/exit_status.h"
#include "cli/failure_words.h"
#include "cli/progress_line.h"
#include "cli/refusal_words.h"
#include "core/background_run.h"
#include "core/conversion_job.h"
#include "core/input_list.h"
#include "core/input_scan.h"
#include "core/settings.h"
#include "engine/conversion_run.h"
#include "engine/library_messages.h"
#include "settings/language.h"

#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <cstdio>

namespace {

// The path a refusal is about, as ": path", for the line on standard error.
QString RefusedPath(RunCheck check, const RunPlan& plan)
{
    // Input checks name the plan's input, and output checks name the output path as it was given,
    // not the resolved folder. Every other check adds nothing, so its diagnostic is the refusal
    // text alone.
    switch (check) {
    case RunCheck::InputFile:
    case RunCheck::InputFolderClimbs:
    case RunCheck::InputFolder:
        return QStringLiteral(": ") + plan.input;
    case RunCheck::OutputFolderClimbs:
    case RunCheck::OutputFolder:
        return QStringLiteral(": ") + plan.outputGiven;
    default:
        return {};
    }
}

// Holds references to the batch, settings and job for one run. After conversion, the job reference
// is overwritten with the run's job, so the process-wide job ends with what the run produced.
class BatchRun
{
public:
    BatchRun(const ConsoleBatch& batch, Settings& settings, ConversionJob& job)
        : m_batch(batch)
        , m_debug(job.mode == RunMode::Debug)
        , m_settings(settings)
        , m_job(job)
    { }

    int run();

private:
    // Fills the input list; the number of files added.
    int import();
    int convert(int imported);
    void reportFile(const FileDone& file);
    // Redraws the progress line on standard error until the run ends, then clears it.
    void showProgress(ConversionRun& run, int imported);

    // Status messages reach standard output only in a run that is not quiet. Errors and the "not
    // complete" lines call PrintLine directly, so they appear even in a quiet run.
    void status(const QString& text) const
    {
        if (!m_batch.quiet)
            PrintLine(text);
    }

    const ConsoleBatch& m_batch;
    const bool m_debug;
    Settings& m_settings;
    ConversionJob& m_job;
    // Raised in reportFile and read by showProgress on the driving thread. The relaxed order is
    // used because the value only feeds the progress line's done count.
    std::atomic<int32_t> m_filesDone{0};
};

// The import is chosen from what run stored, in this order. Extra inputs come first. Otherwise a
// base folder means a folder scan. Otherwise the list file path is read as a list when its suffix
// is txt or lst in any case, and added as a single file when it is not. The threaded imports
// report their count through the shared progress's resultCount; the single file counts as 1 or 0.
int BatchRun::import()
{
    JobProgress& progress = AppProgress();
    if (!m_batch.moreInputs.isEmpty()) {
        // The checked -i target comes first (the base folder if set, else the list file path),
        // then the extra paths in order. For example, "-i a.jpg b.jpg c.jpg" gives three paths.
        const QStringList paths
            = QStringList{BaseFolder().isEmpty() ? ListFilePath() : BaseFolder()} + m_batch.moreInputs;
        // As for the lines of a list file, no folder is the base of subfolders.
        BaseFolder().clear();
        RunAndWait(progress, [&progress, &paths] { InputPathsThread(paths, progress); });
    } else if (!BaseFolder().isEmpty()) {
        RunAndWait(progress, [&progress] { FolderScanThread(progress); });
    } else if (const QString ext = QFileInfo(ListFilePath()).suffix().toLower();
               ext == u"txt" || ext == u"lst") {
        RunAndWait(progress, [&progress] { ListFileThread(progress); });
    } else {
        return AddInputFile(ListFilePath()) ? 1 : 0;
    }
    return progress.snapshot().resultCount;
}

void BatchRun::reportFile(const FileDone& file)
{
    // The count is raised before any early return, so the progress line counts every finished
    // file, converted or not, even when nothing is printed.
    m_filesDone.fetch_add(1, std::memory_order_relaxed);
    if (file.outcome.converted() && !m_debug)
        return;
    // Everything printed in here runs under the status line's lock, after the line has been
    // cleared. Output from files that finish at the same time therefore never interleaves, either
    // with each other or with the progress line.
    PrintAboveStatusLine([&] {
        // A file that could not be converted is named with its reason on standard error,
        // also in a quiet run; standard output keeps its lines.
        if (!file.outcome.converted())
            PrintDiagnostic(FailureLine(file, m_job.outputExtension));
        if (!m_debug)
            return;
        PrintLine(QStringLiteral("Processing: ") + file.input);
        PrintLine(QStringLiteral("File Format: ") + file.signature);
        if (file.outcome.converted())
            PrintLine(QStringLiteral("[OK] Saving As: ") + file.output);
        else
            PrintLine(QStringLiteral("[ERROR] Unable to convert the file!"));
    });
}

void BatchRun::showProgress(ConversionRun& run, int imported)
{
    using namespace std::chrono_literals;
    // At most ten redraws a second; the line goes before the final lines.
    constexpr auto kRedrawEvery = 100ms;
    const auto started = std::chrono::steady_clock::now();
    // The first draw comes before any wait, so even a run that ends at once shows one line. The
    // loop stops once waitFor reports the run finished, at most one 100 ms wait after the end.
    do {
        const ProgressSnapshot now = run.snapshot();
        ProgressLineState state;
        state.files = imported;
        // done counts the files reported through reportFile, while processed comes from the run's
        // own snapshot; the line is given both.
        state.done = m_filesDone.load(std::memory_order_relaxed);
        state.processed = now.processed;
        state.currentName = now.currentName;
        state.lastFileMs = now.lastFileMs;
        state.elapsedMs
            = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                  .count();
        ShowStatusLine(ProgressLineText(state, TerminalColumns()));
    } while (!run.waitFor(kRedrawEvery));
    ClearStatusLine();
}

int BatchRun::convert(int imported)
{
    RunRequest request;
    request.job = m_job;
    request.settings = m_settings;
    request.inputs = AppInputList().entries();
    request.workers = m_batch.workers;
    request.identifySignatures = m_debug;
    request.onFileDone = [this](const FileDone& file) { reportFile(file); };
    ConversionRun run(std::move(request));
    run.start();
    if (ProgressLineWanted(m_batch.quiet))
        showProgress(run, imported);
    else
        run.wait();
    // The process-wide job receives the job as the run left it.
    m_job = run.job();

    const ProgressSnapshot done = run.snapshot();
    const int converted = done.resultCount;
    const int started = done.processed;
    // Any converted file prints the completion lines, for example "9" of "10" in the
    // files-converted template, and only when not quiet. With none converted, "not complete" is
    // printed even in a quiet run.
    if (converted != 0) {
        status(Text(QStringLiteral("Msg"), QStringLiteral("Conversion complete")));
        status(FillTemplate(Text(QStringLiteral("Msg"), QStringLiteral("Files converted")),
            QString::number(converted), QString::number(imported)));
    } else {
        PrintLine(Text(QStringLiteral("Msg"), QStringLiteral("Conversion is not complete")));
    }
    // Success needs every imported file to have been started and every started file converted. For
    // example, 10 imported, 10 processed and 9 converted give kExitIncomplete, as does any run
    // where processed falls short of imported.
    return converted == started && started == imported ? kExitSuccess : kExitIncomplete;
}

int BatchRun::run()
{
    // The handlers are installed first, so library messages raised during the checks already
    // follow the debug flag.
    InstallLibraryMessageHandlers(m_debug);
    status(Text(QStringLiteral("General"), QStringLiteral("Preparing")));
    const RunPlan plan = CheckConsoleRun(m_batch.paths, m_settings);
    // The report comes before the refusal test, so a refused run in debug mode still shows the
    // plan and the settings.
    if (m_debug) {
        for (const QString& line : DebugReport(plan, m_settings))
            PrintLine(line);
    }
    if (plan.refusal) {
        const QString text = RefusalText(*plan.refusal, plan.outputExtension);
        PrintLine(QStringLiteral("Error: ") + text);
        // A refusal is written to both streams: "Error: text" on standard output, and the text
        // with its path, such as ": /photos", on standard error.
        PrintDiagnostic(text + RefusedPath(*plan.refusal, plan));
        return kExitRefused;
    }

    // These shared values must be set before import, which reads BaseFolder and ListFilePath to
    // choose how to import.
    BaseFolder() = plan.baseFolder;
    ListFilePath() = plan.listFile;
    m_job.outputFolder = plan.outputFolder;
    m_job.outputExtension = plan.outputExtension;
    m_job.inputFamily = plan.inputFamily;
    FillRunFormat(m_job, m_settings);

    status(Text(QStringLiteral("General"), QStringLiteral("Importing")));
    const int imported = import();
    status(FillTemplate(
        Text(QStringLiteral("Msg"), QStringLiteral("Import complete")), QString::number(imported)));
    // An empty import never starts a conversion.
    if (imported == 0) {
        PrintLine(Text(QStringLiteral("Msg"), QStringLiteral("Conversion is not complete")));
        PrintLine(Text(QStringLiteral("Msg"), QStringLiteral("Empty input files")));
        return kExitIncomplete;
    }
    status(Text(QStringLiteral("General"), QStringLiteral("Converting")));
    return convert(imported);
}

} // namespace

int RunConsoleBatch(const ConsoleBatch& batch)
{
    // Both records are passed by reference, so the run works on, and leaves its changes in, the
    // process-wide settings and job.
    BatchRun run(batch, AppSettings(), AppJob());
    return run.run();
}
