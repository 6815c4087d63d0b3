/*
 * Turns the program's parameters into either a request to start the window or a finished console
 * run. RunCommandLine handles the empty, version, side-mode and help cases before any option is
 * parsed. After that, ReadParameters runs a ParameterReader over copies of the process-wide
 * settings and job. Only when -i was given without error are the copies stored back and
 * RunConsoleBatch started. Option names are compared in upper case through OptionName, and values
 * come from OptionValue. The reader keeps one position that its value fetchers advance past the
 * parameters they consume.
 */
#include "cli/command_line.h"

#include "cli/batch_driver.h"
#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/option_table.h"
#include "cli/profile.h"
#include "core/conversion_job.h"
#include "core/format_registry.h"
#include "core/input_list.h"
#include "core/platform_paths.h"
#include "core/product.h"
#include "core/random_draws.h"
#include "core/settings.h"
#include "core/settings_fields.h"
#include "core/text_trim.h"
#include "core/vendor.h"
#include "engine/conversion_run.h"
#include "settings/language.h"

#include <QDir>
#include <QRandomGenerator>

namespace {

// clang-format off
// The help text, line by line. %s1% is the program's name; %s2% an input family
// (lines 4 to 6) or the first output extension (line 9). A blank line is one blank.
constexpr const char* kHelpLines[] = {
    " ",
    "Usage: %s1% -i <filename> [options]",
    " ",
    "  %s1% -i example.%s2%",
    "  %s1% -i /photos/example.%s2%",
    "  %s1% -i /photos/example.%s2% -o /converted",
    "  %s1% -i /photos/filelist.txt",
    "  %s1% -i /photos/ -o /converted --jpg-quality=95",
    "  %s1% -i /photos/ -o /converted -c %s2% --jpg-quality=95",
    " ",
    "Options:",
    " ",
    "  -h, -?, --help            Display this help and exit",
    "  -i FILE, --input=FILE     Set input file/list/folder",
    "  -o PATH, --output=PATH    Set output folder",
    "  -c STR, --conversion=STR  Set output extension, STR = (jpg | bmp | ...)",
    " ",
    "Advanced options:",
    " ",
    "  --width=NUM               Set output image width",
    "  --height=NUM              Set output image height",
    "  --filename-mask=STR       Define output filename format",
    "  --flip-horizontal         Flip output image horizontally",
    "  --flip-vertical           Flip output image vertically",
    "  --brightness=NUM          Set output image brightness, NUM = -100..100",
    "  --contrast=NUM            Set output image contrast, NUM = -100..100",
    "  --gamma=NUM               Set output image gamma, NUM = 0.01..9.99",
    "  --invert                  Invert output image",
    "  --greyscale               Greyscale output image",
    "  --profile=FILE            Set configuration file with required settings",
    "    ...                     Refer documentation for all available options",
    " ",
    "Other options:",
    " ",
    "  -q, --quiet               Don't print status messages to stdout",
    "  -d, --debug               Print debug information to stdout",
    "  -p, --pause               Pause at exit",
    "  -v, --version             Display version information and exit",
};
// clang-format on

const QString kIncorrectParameters = QStringLiteral("Incorrect number of parameters");
const QString kInvalidProfile = QStringLiteral("Invalid profile file");

// lineNumber counts from 1, so positions 4 to 6 are the three example commands that end in a file
// name. Each of those draws its own random family, so the examples can differ from each other and
// from one call to the next. With no families, s2 stays empty and the extension is left blank.
// Position 9 gets the first output extension, which is empty when none is registered.
void PrintHelp()
{
    const QString program = ProgramBaseName();
    const QStringList& families = InputFamilies();
    const QString firstOutput = OutputExtensions().value(0);
    int lineNumber = 0;
    for (const char* line : kHelpLines) {
        ++lineNumber;
        QString s2;
        if (lineNumber >= 4 && lineNumber <= 6 && !families.isEmpty())
            s2 = families.at(QRandomGenerator::global()->bounded(families.size()));
        else if (lineNumber == 9)
            s2 = firstOutput;
        PrintLine(FillTemplate(QString::fromUtf8(line), program, s2));
    }
}

void PrintBanner()
{
    PrintLine(ProductTitle());
    PrintLine(QString::fromUtf8(vendor::kNotice).replace(QStringLiteral("\u00a9"), QStringLiteral("(c)")));
    PrintLine(QString::fromUtf8(vendor::kWebAddress));
    PrintLine(QStringLiteral(" "));
}

// The parameter loop's state: the position, the run flags and the first error.
class ParameterReader
{
public:
    // m_params is a reference, so the list must outlive the reader. ReadParameters uses the reader
    // within a single expression.
    explicit ParameterReader(const QStringList& params)
        : m_params(params)
    { }

    ParsedParameters readAll(ConversionJob& job, Settings& settings);

    // These fields are public so that readAll's result can be built from them. A non-empty
    // errorText also ends the parameter loop.
    bool quiet = false;
    bool pauseAtExit = false;
    QString input;
    QStringList plainPaths;
    QString errorText;

private:
    // The value of -i, -o or -c: the next parameter for the short form, the text
    // after "=" for the long one. Missing when empty or beginning with "-".
    bool fetchMainValue(const QString& name, QString& value);
    // The value of a long option given as --NAME=value; missing when empty or
    // beginning with "--". The position does not move.
    bool fetchLongValue(QString& value);
    // A value that opens a double quote collects the following parameters until
    // one closes it; the surrounding quotes are then removed.
    QString joinValue(QString value);

    const QStringList& m_params;
    qsizetype m_pos = 0;
};

// For the short form, the value is the next parameter, so m_pos moves onto it and readAll's
// increment then steps past it. Some cases fail: "-i -o out" fails because "-o" starts with "-";
// "-i" as the last parameter reads past the end and gets an empty value; "--input" without "="
// gives back "--input" itself.
bool ParameterReader::fetchMainValue(const QString& name, QString& value)
{
    if (!name.startsWith(QStringLiteral("--")))
        ++m_pos;
    value = OptionValue(m_params, m_pos);
    if (value.isEmpty() || value.startsWith(u'-')) {
        errorText = kIncorrectParameters;
        return false;
    }
    return true;
}

// Only "--" is refused here, so "--brightness=-20" yields "-20", while "--width" without "=" gives
// back "--width" and fails.
bool ParameterReader::fetchLongValue(QString& value)
{
    value = OptionValue(m_params, m_pos);
    if (value.isEmpty() || value.startsWith(QStringLiteral("--"))) {
        errorText = kIncorrectParameters;
        return false;
    }
    return true;
}

// This collects a quoted value that arrives split at spaces. With ["-o", "\"My", "Photos\""], the
// value "\"My" gains " Photos\"" and then closes. If no later part ends in a quote, every
// remaining parameter is swallowed into the value. m_pos stays on the last part consumed, so the
// loop's increment moves past it. A value that is only a quote both opens and closes, so nothing
// is joined.
QString ParameterReader::joinValue(QString value)
{
    if (value.startsWith(u'"') && !value.endsWith(u'"')) {
        while (m_pos < m_params.size() - 1) {
            ++m_pos;
            value += u' ' + OptionValue(m_params, m_pos);
            if (value.endsWith(u'"'))
                break;
        }
    }
    return TrimChars(value, u"\"").toString();
}

// Each pass handles the option at m_pos. Every failing branch both sets errorText and breaks, so
// the first error is the one returned. Setting options and profiles apply in command-line order,
// so where two of them set the same field, the later one wins.
ParsedParameters ParameterReader::readAll(ConversionJob& job, Settings& settings)
{
    for (m_pos = 0; m_pos < m_params.size() && errorText.isEmpty(); ++m_pos) {
        const QString name = OptionName(m_params, m_pos);
        if (name.isEmpty()) {
            // A plain path: a shell expands "-i /shoot/*.CR2" into one -i value and plain paths.
            const QString path = m_params.at(m_pos).trimmed();
            if (!path.isEmpty())
                plainPaths.append(path);
            continue;
        }
        QString value;
        // Names arrive upper-cased from OptionName, so "-i", "-I" and "--Input" all match here. A
        // name that no branch matches is ignored without error.
        if (name == u"-I" || name == u"--INPUT") {
            if (!fetchMainValue(name, value))
                break;
            job.consoleRun = true;
            input = joinValue(value);
        } else if (name == u"-O" || name == u"--OUTPUT") {
            if (!fetchMainValue(name, value))
                break;
            job.outputFolder = joinValue(value);
        } else if (name == u"-C" || name == u"--CONVERSION") {
            if (!fetchMainValue(name, value))
                break;
            // Unlike -i and -o, the extension is never joined across parameters; only its quotes
            // are trimmed.
            job.outputExtension = TrimChars(value, u"\"").toString();
        } else if (const OptionRow* row = FindOption(name, OptionSource::CommandLine)) {
            // Switch options take no value and are applied with an empty one. Every other kind
            // needs the --NAME=value form.
            if (row->kind != ValueKind::Switch) {
                if (!fetchLongValue(value))
                    break;
                if (row->joined)
                    value = joinValue(value);
            }
            ApplyOption(*row, value, settings);
        } else if (name == u"--PROFILE") {
            if (!fetchLongValue(value))
                break;
            if (!LoadProfile(joinValue(value), settings)) {
                errorText = kInvalidProfile;
                break;
            }
        } else if (name == u"-D" || name == u"--DEBUG") {
            job.mode = RunMode::Debug;
        } else if (name == u"-Q" || name == u"--QUIET") {
            quiet = true;
        } else if (name == u"-P" || name == u"--PAUSE") {
            pauseAtExit = true;
        }
    }
    return {quiet, pauseAtExit, input, plainPaths, errorText};
}

} // namespace

// Only parameters that begin with "-" are options. A long name stops at the first "=", so
// "--jpg-quality=90" and "--JPG-QUALITY" both give "--JPG-QUALITY". A lone "-" is an option named
// "-". Positions out of range give an empty name, as a plain path does.
QString OptionName(const QStringList& params, qsizetype position)
{
    if (position < 0 || position >= params.size())
        return {};
    const QString p = params.at(position).trimmed();
    QString name;
    if (p.startsWith(QStringLiteral("--"))) {
        const qsizetype equals = p.indexOf(u'=');
        name = equals < 0 ? p : p.left(equals);
    } else if (p.startsWith(u'-')) {
        name = p;
    }
    return name.toUpper();
}

// The search for "=" starts past the two dashes, and only the first "=" splits, so "--mask=a=b"
// gives "a=b". A short option, or a long one without "=", returns the whole trimmed parameter.
QString OptionValue(const QStringList& params, qsizetype position)
{
    if (position < 0 || position >= params.size())
        return {};
    const QString p = params.at(position).trimmed();
    if (p.startsWith(QStringLiteral("--"))) {
        const qsizetype equals = p.indexOf(u'=', 2);
        if (equals >= 0)
            return p.mid(equals + 1);
    }
    return p;
}

ParsedParameters ReadParameters(const QStringList& params, ConversionJob& job, Settings& settings)
{
    return ParameterReader(params).readAll(job, settings);
}

void SeedFromEnvironment()
{
    bool ok = false;
    // A numeric seed makes the random draws repeatable, and 0 is accepted. A missing, blank or
    // non-numeric value leaves them as they are.
    const qulonglong seed = qEnvironmentVariable("PIXWRIGHT_SEED").trimmed().toULongLong(&ok);
    if (ok)
        SeedRandomDraws(uint64_t(seed));
}

CommandLineResult RunCommandLine(const QStringList& params)
{
    CommandLineResult result;
    // With no parameters the window starts, and the console title is left untouched.
    if (params.isEmpty()) {
        result.startWindow = true;
        return result;
    }

    // The terminal gets its own title back however the console part ends.
    const ConsoleTitleGuard titleGuard;
    // Version, side modes and help are recognised only as the first parameter; the parameter loop
    // has no branch of its own for them.
    const QString first = OptionName(params, 0);
    // The version needs none of the records below.
    if (first == u"-V" || first == u"--VERSION") {
        SetConsoleTitle(ProductTitle());
        PrintLine(FormatVersion(vendor::kVersionCode));
        result.exitCode = kExitSuccess;
        return result;
    }
    // This setup runs only once the version case is handled, ahead of the side modes and help.
    FillFormatRegistry();
    SeedFromEnvironment();
    ResetSession();
    LoadLanguage();

    // -U and -T hand the second parameter, empty when missing, back to the caller without parsing
    // anything. -T also marks the process-wide job as a screenshot run.
    if (first == u"-U" || first == u"-T") {
        result.sideMode = first;
        result.sideArgument = OptionValue(params, 1);
        if (first == u"-T")
            AppJob().mode = RunMode::Screenshot;
        return result;
    }
    if (first == u"-H" || first == u"-?" || first == u"--HELP") {
        SetConsoleTitle(ProductTitle());
        PrintHelp();
        result.exitCode = kExitSuccess;
        return result;
    }

    // The options are read into copies: a command line that ends up starting the window
    // leaves the process-wide records as they were.
    Settings settings = AppSettings();
    ResetSettings(settings, true);
    ConversionJob job = AppJob();
    const ParsedParameters reader = ReadParameters(params, job, settings);

    // A parse error exits with kExitRefused even when -i was never reached. -p pauses only if it
    // came before the error, since the loop stops there.
    if (!reader.errorText.isEmpty()) {
        SetConsoleTitle(ProductTitle());
        PrintLine(QStringLiteral("Error: ") + reader.errorText);
        PrintDiagnostic(reader.errorText);
        if (reader.pauseAtExit)
            WaitForKey();
        result.exitCode = kExitRefused;
        return result;
    }
    // Options without -i, such as only --jpg-quality=95, start the window, and the parsed copies
    // are discarded.
    if (!job.consoleRun) {
        result.startWindow = true;
        return result;
    }

    AppSettings() = settings;
    AppJob() = job;
    SetConsoleTitle(ProductTitle());
    if (!reader.quiet)
        PrintBanner();
    ConsoleBatch batch;
    batch.quiet = reader.quiet;
    // Relative paths lie below the working folder, as with every other command.
    QString workingFolder = QDir::currentPath();
    if (!workingFolder.endsWith(u'/'))
        workingFolder += u'/';
    batch.paths = {reader.input, job.outputFolder, job.outputExtension, workingFolder};
    batch.workers = WorkerCountFromEnvironment();
    // Plain paths found anywhere in the line, before or after -i, become the extra inputs in their
    // order.
    batch.moreInputs = reader.plainPaths;
    result.exitCode = RunConsoleBatch(batch);
    // WaitForKey returns at once when standard input is not a terminal, so the prompt then does
    // not hold the process.
    if (reader.pauseAtExit) {
        PrintLine(QStringLiteral("Press any key to exit."));
        WaitForKey();
    }
    return result;
}
