/*
 * Runs the built program as a child process with its own runtime and configuration folders, an
 * offscreen Qt platform and adjusted variables. It writes the given input, closes standard input,
 * waits with a timeout, then collects both outputs and how the run ended. OutputLines splits
 * captured output into lines.
 */
#include "tests/support/process_runner.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

RunResult RunPixwright(const QStringList& args, const RunOptions& options)
{
    // The fallback folders exist for the whole run and go away when the function returns.
    QTemporaryDir runtime(QDir::tempPath() + QStringLiteral("/pixwright-run-XXXXXX"));
    QTemporaryDir config(QDir::tempPath() + QStringLiteral("/pixwright-cfg-XXXXXX"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"),
        options.runtimeFolder.isEmpty() ? runtime.path() : options.runtimeFolder);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"),
        options.configFolder.isEmpty() ? config.path() : options.configFolder);
    // Offscreen lets the program create its Qt objects with no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Removals come before additions, so a name both unset and given ends up with the given value.
    for (const QString& name : options.unset)
        env.remove(name);
    for (const auto& [name, value] : options.environment)
        env.insert(name, value);

    QProcess process;
    process.setProcessEnvironment(env);
    if (!options.workingFolder.isEmpty())
        process.setWorkingDirectory(options.workingFolder);
    if (options.fileSizeLimit >= 0) {
        const rlim_t limit = rlim_t(options.fileSizeLimit);
        // Runs in the child before the program starts; with SIGXFSZ ignored, a write past the
        // limit fails with an error instead of killing the process.
        process.setChildProcessModifier([limit] {
            const rlimit size{limit, limit};
            setrlimit(RLIMIT_FSIZE, &size);
            signal(SIGXFSZ, SIG_IGN);
        });
    }
    process.start(options.program.isEmpty() ? QStringLiteral(PIXWRIGHT_EXE) : options.program, args);
    RunResult result;
    // A program that never starts is reported as crashed with exit code -1.
    if (!process.waitForStarted()) {
        result.crashed = true;
        return result;
    }
    process.write(options.input);
    process.closeWriteChannel();
    // On timeout the child is killed and waited for again, so its partial output can still be
    // read.
    if (!process.waitForFinished(options.timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.crashed = true;
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    // A run ended by a signal counts as crashed even if it finished in time.
    result.crashed = result.crashed || process.exitStatus() != QProcess::NormalExit;
    result.exitCode = process.exitCode();
    return result;
}

QStringList OutputLines(const QByteArray& out)
{
    // Dropping the empty piece after the final newline turns "a\nb\n" into two lines; empty output
    // gives no lines.
    QStringList lines = QString::fromUtf8(out).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
