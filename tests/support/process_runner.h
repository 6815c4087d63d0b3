#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// What a finished run of the program left behind.
struct RunResult
{
    int exitCode = -1;
    bool crashed = false; // ended by a signal, or did not finish in time
    QByteArray out; // standard output
    QByteArray err; // standard error
};

struct RunOptions
{
    QByteArray input; // fed to standard input, then closed
    QStringList unset; // variables taken out of the environment, before `environment` is added
    std::vector<std::pair<QString, QString>> environment; // added to or replacing variables
    QString workingFolder;
    int timeoutMs = 120000;
    // The size in bytes that a file written by the run may reach (RLIMIT_FSIZE); a write
    // past it fails with "file too large" instead of ending the run. No limit when < 0.
    qint64 fileSizeLimit = -1;
    // The single-instance lock and the configuration live here; a fresh folder
    // of its own for each run when empty.
    QString runtimeFolder;
    QString configFolder;
    // Another copy of the program to run; the built one when empty.
    QString program;
};

// Runs the built pixwright with `args`, each run with its own XDG_RUNTIME_DIR and
// XDG_CONFIG_HOME (unless the options name them), and waits for it.
RunResult RunPixwright(const QStringList& args, const RunOptions& options = {});

// The lines of a program's output, split at "\n" (the last empty piece dropped).
QStringList OutputLines(const QByteArray& out);
