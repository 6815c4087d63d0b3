// The console run as a terminal sees it: the progress line on standard error, and the
// end by Ctrl-C or SIGTERM.
#include "tests/support/process_runner.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_images.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

QString ShellQuoted(const QString& word)
{
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Runs the program under a pseudo-terminal (script from util-linux), so that its
// standard output and standard error are a terminal; what the terminal received.
QByteArray RunOnTerminal(const QStringList& args, const TempFolder& home)
{
    QString command = ShellQuoted(QStringLiteral(PIXWRIGHT_EXE));
    for (const QString& arg : args)
        command += QLatin1Char(' ') + ShellQuoted(arg);
    QProcess script;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", home.makeFolder("runtime"));
    environment.insert("XDG_CONFIG_HOME", home.makeFolder("config"));
    environment.insert("COLUMNS", "100");
    script.setProcessEnvironment(environment);
    script.start(QStringLiteral("script"), {"-qec", command, "/dev/null"});
    script.closeWriteChannel();
    if (!script.waitForFinished(120000))
        script.kill();
    script.waitForFinished();
    return script.readAllStandardOutput();
}

std::string Visible(const QByteArray& bytes)
{
    std::string text;
    for (const char c : bytes) {
        if (c == '\033')
            text += "<ESC>";
        else if (c == '\r')
            text += "<CR>";
        else
            text += c;
    }
    return text;
}

// Starts the program with `args`, a fresh runtime and configuration folder below `home`
// and one worker; its process number, or -1.
pid_t StartPixwright(const QStringList& args, const TempFolder& home)
{
    std::vector<std::string> words{PIXWRIGHT_EXE};
    for (const QString& arg : args)
        words.push_back(arg.toStdString());
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        if (variable.rfind("XDG_RUNTIME_DIR=", 0) != 0 && variable.rfind("XDG_CONFIG_HOME=", 0) != 0)
            variables.push_back(variable);
    }
    variables.push_back("XDG_RUNTIME_DIR=" + home.makeFolder("runtime").toStdString());
    variables.push_back("XDG_CONFIG_HOME=" + home.makeFolder("config").toStdString());
    variables.push_back("PIXWRIGHT_JOBS=1");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

QStringList TempFilesIn(const QString& folder)
{
    return QDir(folder).entryList({"pixwright*"}, QDir::Files | QDir::Hidden);
}

} // namespace

TEST(TerminalRun, ProgressLineIsDrawnOnATerminalAndClearedBeforeTheLastLines)
{
    const TempFolder temp;
    for (const char* name : {"in/a.cr2", "in/b.cr2", "in/c.cr2"})
        temp.write(name, MakeJpeg(40, 30));
    const QString out = temp.makeFolder("out");

    const QByteArray shown = RunOnTerminal({"-i", temp.file("in"), "-o", out, "-c", "png"}, temp);
    // The first drawing comes before any file is finished.
    const qsizetype first = shown.indexOf("\r0/3 [....................] ");
    const qsizetype last = shown.lastIndexOf(" left\033[K");
    const qsizetype cleared = shown.indexOf("\r\033[K", last);
    const qsizetype complete = shown.indexOf("Conversion complete");
    ASSERT_GE(first, 0) << Visible(shown);
    EXPECT_GT(shown.indexOf("Converting..."), 0);
    EXPECT_LT(shown.indexOf("Converting..."), first) << Visible(shown);
    EXPECT_LT(first, last);
    EXPECT_GT(cleared, last) << Visible(shown);
    EXPECT_LT(cleared, complete) << Visible(shown);
    EXPECT_TRUE(shown.contains("Files converted: 3 of 3")) << Visible(shown);
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 3);

    // A quiet run keeps the terminal free of it.
    const QByteArray quiet = RunOnTerminal({"-q", "-i", temp.file("in"), "-o", out, "-c", "png"}, temp);
    EXPECT_FALSE(quiet.contains(" left\033[K")) << Visible(quiet);

    // Without a terminal, standard error holds nothing of it.
    const RunResult piped = RunPixwright({"-i", temp.file("in"), "-o", out, "-c", "png"});
    EXPECT_EQ(piped.exitCode, 0);
    EXPECT_FALSE(piped.err.contains('\r')) << Visible(piped.err);
    EXPECT_FALSE(piped.err.contains("\033")) << Visible(piped.err);
}

TEST(TerminalRun, StopSignalWhileALargeFileIsWrittenLeavesNoTemporaryFile)
{
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        const TempFolder temp;
        const QString input = temp.write("in/a.cr2", MakeJpeg(64, 64));
        const QString out = temp.makeFolder("out");
        // An output of an earlier run, replaced only by a whole new file.
        const QByteArray earlier = "an earlier output";
        temp.write("out/a.bmp", earlier);

        // 8000 x 8000 at 24 bits: 192 MB written to a temporary file, then renamed.
        const pid_t pid = StartPixwright(
            {"-q", "-i", input, "-o", out, "-c", "bmp", "--width=8000", "--height=8000"}, temp);
        ASSERT_GT(pid, 0);
        bool sent = false;
        int status = 0;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 120000) {
            if (waitpid(pid, &status, WNOHANG) == pid)
                break;
            if (!sent && !TempFilesIn(out).isEmpty()) {
                kill(pid, signalNumber);
                sent = true;
            }
            QThread::usleep(500);
        }
        if (!sent) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the run ended before its temporary file was seen";
        }
        if (!WIFSIGNALED(status) && !WIFEXITED(status))
            waitpid(pid, &status, 0);
        // Ended by the signal itself, so that the shell shows 128 + its number (130, 143).
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signalNumber);
        EXPECT_EQ(TempFilesIn(out), QStringList());
        // Either the earlier file as it was, or the whole new one.
        const QByteArray now = ReadFileBytes(out + "a.bmp");
        if (now != earlier) {
            EXPECT_EQ(now.size(), 54 + 8000 * 8000 * 3);
        }
    }
}
