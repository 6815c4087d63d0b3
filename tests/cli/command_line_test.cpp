/*
 * Tests the command-line front end at two levels. In process, it calls OptionName, OptionValue,
 * FillTemplate, ReadParameters and RunCommandLine directly. End to end, it launches the built
 * executable through RunPixwright and checks the exit status and the exact bytes on standard
 * output and standard error. The in-process cases go through Parse, which resets its own Settings
 * each time, so no case sees options left over from another. The process cases cover help and
 * version text, the one-line error format with status 2, the window fallback when no input is
 * given, the single-instance lock with status 3, and terminal title sequences.
 */
#include "cli/command_line.h"
#include "cli/console.h"
#include "core/conversion_job.h"
#include "core/format_registry.h"
#include "core/input_list.h"
#include "core/settings_fields.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_folder.h"

#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Turns inline C string literals into a QStringList, decoding each as UTF-8.
QStringList Args(std::initializer_list<const char*> words)
{
    QStringList list;
    for (const char* w : words)
        list.append(QString::fromUtf8(w));
    return list;
}

// The parameters read into a fresh console job and settings.
struct Parsed
{
    ParsedParameters flags;
    ConversionJob job;
    Settings settings;
    QString input;
};

// Each call fills the format registry and resets a fresh Settings with ResetSettings(..., true)
// before reading, so the result depends only on params.
Parsed Parse(const QStringList& params)
{
    FillFormatRegistry();
    Parsed p;
    ResetSettings(p.settings, true);
    p.flags = ReadParameters(params, p.job, p.settings);
    p.input = p.flags.input;
    return p;
}

// The expected standard output for every help option, compared byte for byte, including the lines
// that hold a single space and the final newline.
const char kHelp[] = " \n"
                     "Usage: pixwright -i <filename> [options]\n"
                     " \n"
                     "  pixwright -i example.raw\n"
                     "  pixwright -i /photos/example.raw\n"
                     "  pixwright -i /photos/example.raw -o /converted\n"
                     "  pixwright -i /photos/filelist.txt\n"
                     "  pixwright -i /photos/ -o /converted --jpg-quality=95\n"
                     "  pixwright -i /photos/ -o /converted -c bmp --jpg-quality=95\n"
                     " \n"
                     "Options:\n"
                     " \n"
                     "  -h, -?, --help            Display this help and exit\n"
                     "  -i FILE, --input=FILE     Set input file/list/folder\n"
                     "  -o PATH, --output=PATH    Set output folder\n"
                     "  -c STR, --conversion=STR  Set output extension, STR = (jpg | bmp | ...)\n"
                     " \n"
                     "Advanced options:\n"
                     " \n"
                     "  --width=NUM               Set output image width\n"
                     "  --height=NUM              Set output image height\n"
                     "  --filename-mask=STR       Define output filename format\n"
                     "  --flip-horizontal         Flip output image horizontally\n"
                     "  --flip-vertical           Flip output image vertically\n"
                     "  --brightness=NUM          Set output image brightness, NUM = -100..100\n"
                     "  --contrast=NUM            Set output image contrast, NUM = -100..100\n"
                     "  --gamma=NUM               Set output image gamma, NUM = 0.01..9.99\n"
                     "  --invert                  Invert output image\n"
                     "  --greyscale               Greyscale output image\n"
                     "  --profile=FILE            Set configuration file with required settings\n"
                     "    ...                     Refer documentation for all available options\n"
                     " \n"
                     "Other options:\n"
                     " \n"
                     "  -q, --quiet               Don't print status messages to stdout\n"
                     "  -d, --debug               Print debug information to stdout\n"
                     "  -p, --pause               Pause at exit\n"
                     "  -v, --version             Display version information and exit\n";

} // namespace

// For "--jpg-quality=90" the name is the upper-cased text before the first '=' and the value is
// the rest. "  --Width=8=9  " is trimmed and split only at its first '=', giving "8=9". "-i=x.jpg"
// is not split, and a word without a dash has an empty name. An option without '=' gives its own
// text as its value. Indexes 6 and -1 fall outside the list and give empty strings.
TEST(CommandLine, OptionNamesAndValues)
{
    const QStringList p
        = Args({"--jpg-quality=90", "-i", "-i=x.jpg", "photo.jpg", "  --Width=8=9  ", "--input"});
    EXPECT_EQ(OptionName(p, 0), "--JPG-QUALITY");
    EXPECT_EQ(OptionValue(p, 0), "90");
    EXPECT_EQ(OptionName(p, 1), "-I");
    EXPECT_EQ(OptionName(p, 2), "-I=X.JPG");
    EXPECT_EQ(OptionValue(p, 2), "-i=x.jpg");
    EXPECT_EQ(OptionName(p, 3), "");
    EXPECT_EQ(OptionValue(p, 3), "photo.jpg");
    EXPECT_EQ(OptionName(p, 4), "--WIDTH");
    EXPECT_EQ(OptionValue(p, 4), "8=9");
    EXPECT_EQ(OptionValue(p, 5), "--input");
    EXPECT_EQ(OptionValue(p, 6), "");
    EXPECT_EQ(OptionName(p, -1), "");
}

// %s1% to %s4% take the following arguments and match in any case. An empty argument leaves its
// placeholder in place, and placeholders may appear in any order in the template.
TEST(CommandLine, FillTemplate)
{
    EXPECT_EQ(FillTemplate("Files converted: %s1% of %s2%", "3", "5"), "Files converted: 3 of 5");
    EXPECT_EQ(FillTemplate("Files converted: %s1% of %s2%", "3", ""), "Files converted: 3 of %s2%");
    EXPECT_EQ(FillTemplate("%S1% and %s1%", "x"), "x and x");
    // Placeholders inside an inserted value are replaced by a later step.
    EXPECT_EQ(FillTemplate("%s1%", "<%s2%>", "two"), "<two>");
    EXPECT_EQ(FillTemplate("", "x"), "");
    EXPECT_EQ(FillTemplate("%s4%%s3%", "", "", "c", "d"), "dc");
}

// Rows are padded with nullptr, which the inner loop skips. Each row lacks a required value: -i or
// -c as the last word, an empty "--input=", a value that starts with a dash, or an empty watermark
// text.
TEST(CommandLine, MissingValuesAreErrors)
{
    const char* const lines[][3] = {
        {"-i", nullptr, nullptr},
        {"--input", nullptr, nullptr},
        {"--input=", nullptr, nullptr},
        {"-o", "-q", nullptr},
        {"--brightness=--20", nullptr, nullptr},
        {"--wm-text=", nullptr, nullptr},
        {"-i", "x.cr2", "-c"},
    };
    for (const auto& line : lines) {
        QStringList params;
        for (const char* word : line) {
            if (word)
                params.append(word);
        }
        SCOPED_TRACE(params.join(' ').toStdString());
        EXPECT_EQ(Parse(params).flags.errorText, "Incorrect number of parameters");
    }
}

// A quoted value split over two words is joined with one space and unquoted. Flags match in any
// case. A negative number after '=' is accepted. A second input option and a bare word leave the
// first input in place.
TEST(CommandLine, MainOptionsAndFlags)
{
    const Parsed p = Parse(Args({"-i", "\"/my", "photos\"", "--output=/out", "-c", "\"jpg\"", "-d", "--QUIET",
        "-P", "--brightness=-20", "-i=ignored", "stray"}));
    EXPECT_TRUE(p.flags.errorText.isEmpty());
    // consoleRun follows from having an input: it is true here with -i and false in the next test,
    // which has none.
    EXPECT_TRUE(p.job.consoleRun);
    EXPECT_EQ(p.input, "/my photos");
    EXPECT_EQ(p.job.outputFolder, "/out");
    EXPECT_EQ(p.job.outputExtension, "jpg");
    EXPECT_EQ(p.job.mode, RunMode::Debug);
    EXPECT_TRUE(p.flags.quiet);
    EXPECT_TRUE(p.flags.pauseAtExit);
    EXPECT_EQ(p.settings.adjustment.imageBrightness, -20);
    // Setting a brightness value also switches colour correction on.
    EXPECT_EQ(p.settings.adjustment.doImageColorCorrection, 1);
}

// A later repeat of an option wins, so the quality is 70 rather than 50. Setting a watermark text
// also turns watermarking on.
TEST(CommandLine, JoinedTextsAndOverrides)
{
    const Parsed p = Parse(Args({"--wm-text=\"Hello", "big", "world\"", "--jpg-quality=50",
        "--jpg-quality=70", "--filename-mask=\"%n%\""}));
    EXPECT_EQ(p.settings.watermark.text, "Hello big world");
    EXPECT_EQ(p.settings.watermark.doWatermark, 1);
    EXPECT_EQ(p.settings.output.jpgQuality, 70);
    EXPECT_EQ(p.settings.advanced.filenameMask, "%n%");
    EXPECT_FALSE(p.job.consoleRun);

    // An opened quote that is never closed takes every following parameter.
    const Parsed open = Parse(Args({"--wm-text=\"a", "-q", "--invert"}));
    EXPECT_EQ(open.settings.watermark.text, "a -q --invert");
    // The quote swallowed -q and --invert into the text, so neither flag takes effect.
    EXPECT_FALSE(open.flags.quiet);
    EXPECT_EQ(open.settings.adjustment.imageInvert, 0);
}

// Options apply in command-line order. A profile overrides the options before it and is overridden
// by those after it, and of two profiles the later one wins. The first profile has leading extra
// bytes, CRLF line ends and a spaced, upper-case key, and the reader must accept all of them.
TEST(CommandLine, ProfilesApplyWhereTheyStand)
{
    const TempFolder temp;
    const QString profile = temp.write("p.ini", "\xEF\xBB\xBF\r\n[CLI]\r\n--JPG-QUALITY = 60\r\n");
    const QString second = temp.write("q.ini", "[CLI]\r\n--JPG-QUALITY = 80\r\n");
    EXPECT_EQ(
        Parse(Args({"--jpg-quality=10", ("--profile=" + profile).toUtf8()})).settings.output.jpgQuality, 60);
    EXPECT_EQ(
        Parse(Args({("--profile=" + profile).toUtf8(), "--jpg-quality=10"})).settings.output.jpgQuality, 10);
    EXPECT_EQ(Parse(Args({("--profile=" + profile).toUtf8(), ("--profile=" + second).toUtf8()}))
                  .settings.output.jpgQuality,
        80);
    // A profile path that does not exist gives its own error text instead of the parameter-count
    // one.
    const Parsed missing = Parse(Args({("--profile=" + temp.file("none.ini")).toUtf8(), "-q"}));
    EXPECT_EQ(missing.flags.errorText, "Invalid profile file");
    EXPECT_FALSE(missing.flags.quiet); // nothing after the error is read
}

// Help is matched in any case and wins over the -i that follows it. The run exits 0, prints
// exactly kHelp and writes nothing to standard error.
TEST(CommandLine, HelpIsPrintedByteForByte)
{
    for (const char* option : {"-h", "-?", "--help", "-H", "--HELP"}) {
        SCOPED_TRACE(option);
        const RunResult run = RunPixwright({option, "-i", "x"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, QByteArray(kHelp));
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
}

TEST(CommandLine, Version)
{
    for (const char* option : {"-v", "-V", "--version", "--VERSION"}) {
        SCOPED_TRACE(option);
        const RunResult run = RunPixwright({option});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "1.6\n");
    }
}

// Each error writes "Error: " plus the text to standard output, and the program-name prefix plus
// the same text to standard error. mid(7) drops the seven characters of "Error: " to build the
// expected standard-error line.
TEST(CommandLine, ErrorsPrintOneLineAndExitTwo)
{
    const TempFolder temp;
    struct Case
    {
        QStringList args;
        const char* line;
    };
    const Case cases[] = {
        {{"-i"}, "Error: Incorrect number of parameters\n"},
        {{"--input"}, "Error: Incorrect number of parameters\n"},
        {{"-o", "-q"}, "Error: Incorrect number of parameters\n"},
        {{"--brightness=--20"}, "Error: Incorrect number of parameters\n"},
        {{"--profile=" + temp.file("missing.ini")}, "Error: Invalid profile file\n"},
        {{"-p", "-i"}, "Error: Incorrect number of parameters\n"}, // the pause returns without a terminal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const RunResult run = RunPixwright(c.args);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, c.line);
        EXPECT_EQ(run.err, "pixwright: " + QByteArray(c.line).mid(7));
    }
}

// Without an input the program tries to open its window. With no display reachable it exits 0,
// with empty standard output and one explanation on standard error. A bare word and a lone option
// both count as having no input.
TEST(CommandLine, ParametersWithoutInputStartTheWindow)
{
    for (const QStringList& args :
        {QStringList{}, QStringList{"photo.cr2"}, QStringList{"--jpg-quality=5"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // Removing these variables leaves the child without a display, whatever the test machine
        // provides.
        RunOptions noDisplay;
        noDisplay.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
        const RunResult run = RunPixwright(args, noDisplay);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(run.err.isEmpty()); // one line saying why no window opens
    }
}

TEST(CommandLine, ACommandLineThatStartsTheWindowLeavesTheRecordsAlone)
{
    // The window keeps its own settings; options without an input must not reach them.
    ResetSettings(AppSettings(), false);
    // Values that differ from the defaults let the checks below tell whether the command line
    // overwrote them.
    AppSettings().output.jpgQuality = 77;
    AppSettings().transform.keepAspectRatio = 1;
    const CommandLineResult result = RunCommandLine(Args({"--jpg-quality=5", "-d", "-o", "/tmp"}));
    EXPECT_TRUE(result.startWindow);
    EXPECT_EQ(AppSettings().output.jpgQuality, 77);
    EXPECT_EQ(AppSettings().transform.keepAspectRatio, 1);
    EXPECT_EQ(AppJob().mode, RunMode::Normal);
    EXPECT_EQ(AppJob().outputFolder, QString());
    // Restores the defaults so later tests in this process start from known settings.
    ResetSettings(AppSettings(), true);
}

TEST(CommandLine, SecondCopyEndsWithStatusThreeAndOneLineOnStandardError)
{
    const TempFolder runtime;
    // Hold the lock the way a running copy would, from a child that sleeps.
    RunOptions options;
    options.runtimeFolder = runtime.path().chopped(1);
    QProcess holder;
    // The holder says so once it has the lock, then keeps it.
    holder.start(
        "flock", {"-o", runtime.file("Tarnwick Pixelwright 1.6.lock"), "-c", "echo locked; exec sleep 30"});
    ASSERT_TRUE(holder.waitForStarted());
    // Waiting for the holder's first line makes sure the lock is held before the second copy
    // starts; otherwise that copy could take the lock itself.
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    // -v normally exits 0, so status 3 here shows the lock is checked before the version option is
    // handled.
    const RunResult run = RunPixwright({"-v"}, options);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(run.err, "pixwright: another copy of Tarnwick Pixelwright 1.6 is running\n");
    holder.kill();
    holder.waitForFinished();
    // The lock file is still on disk after the holder dies, so this run shows that only a held
    // lock blocks a start.
    const RunResult after = RunPixwright({"-v"}, options);
    EXPECT_EQ(after.exitCode, 0);
    EXPECT_EQ(after.out, "1.6\n");
}

TEST(CommandLine, RandomParameterListsNeverCrashTheParser)
{
    // Words that the parser treats specially, mixed with noise.
    const QStringList words = {"-i", "-o", "-c", "-q", "-d", "-p", "--input=", "--output=x",
        "--profile=", "--profile=\"", "\"", "\"a", "b\"", "--wm-text=\"x", "--width=$", "--width=%",
        "--gamma=NaN", "--gamma=1e40", "--rotation=99999999999999999999", "--dither=bayer16", "--", "-", "=",
        "--=", "--X=", "--invert", "--jpg-quality=95abc", "--filename-mask=\"%n%"};
    // The fixed seed makes all 3000 rounds repeatable. Each round has 0 to 11 words. About one
    // word in three is noise of 0 to 7 characters drawn from code points 1 to 0x2FFF; the rest are
    // special words.
    QRandomGenerator random(12345);
    for (int round = 0; round < 3000; ++round) {
        QStringList params;
        const int count = random.bounded(12);
        for (int i = 0; i < count; ++i) {
            if (random.bounded(3) == 0) {
                QString noise;
                const int length = random.bounded(8);
                for (int k = 0; k < length; ++k)
                    noise.append(QChar(char16_t(random.bounded(1, 0x3000))));
                params.append(noise);
            } else {
                params.append(words.at(random.bounded(words.size())));
            }
        }
        const Parsed p = Parse(params);
        // An empty text means the list was accepted; any other error text fails the test.
        EXPECT_TRUE(p.flags.errorText.isEmpty() || p.flags.errorText == "Incorrect number of parameters"
            || p.flags.errorText == "Invalid profile file");
    }
}

TEST(CommandLine, TheTerminalGetsItsTitleBackAtTheEnd)
{
    // Under a pseudo-terminal (script from util-linux): the old title is pushed onto the
    // terminal's title stack, the program's title set, and the old one popped at the end.
    const TempFolder runtime;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A fresh runtime folder keeps this run apart from runtime files left by any other copy.
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    process.setProcessEnvironment(environment);
    // script runs the program under a pseudo-terminal. -q silences script's own messages, -e
    // passes on the child's exit status, and the transcript goes to /dev/null.
    process.start("script", {"-qec", QStringLiteral(PIXWRIGHT_EXE) + " -v", "/dev/null"});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QByteArray out = process.readAllStandardOutput();
    // Only the order of the four sequences is checked, since the terminal may add other bytes. The
    // version line ends in CRLF because the pseudo-terminal translates newlines.
    const qsizetype push = out.indexOf("\033[22;0t");
    const qsizetype title = out.indexOf("\033]0;Tarnwick Pixelwright 1.6\007");
    const qsizetype version = out.indexOf("1.6\r\n");
    const qsizetype pop = out.indexOf("\033[23;0t");
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_GE(push, 0) << out.toStdString();
    EXPECT_GT(title, push);
    EXPECT_GT(version, title);
    EXPECT_GT(pop, version);
    // Into a pipe no escape is ever written.
    EXPECT_EQ(RunPixwright({"-v"}).out, "1.6\n");
}
