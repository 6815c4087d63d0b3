#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for.
struct CommandLineResult
{
    bool startWindow = false; // no parameters, or parsed without error and without -i
    int exitCode = 0; // the process exit status when the window is not started
    QString sideMode; // "-U" or "-T" when a side mode of the window was asked for
    QString sideArgument; // the argument of -T
};

// The option name of a parameter in upper case ("--JPG-QUALITY" of
// "--jpg-quality=90", "-I" of "-i"), or empty for a parameter that is not an option.
QString OptionName(const QStringList& params, qsizetype position);

// The value text of a parameter: after the first "=" of a long option, else all of it.
QString OptionValue(const QStringList& params, qsizetype position);

struct ConversionJob;
struct Settings;

// The run flags and the first error of a parameter list.
struct ParsedParameters
{
    bool quiet = false;
    bool pauseAtExit = false;
    QString input; // the value of -i
    QStringList plainPaths; // parameters that are no option and no option's value, in order
    QString errorText; // "Incorrect number of parameters" or "Invalid profile file"
};

// The parameter loop: reads -o, -c and -d into `job`, the setting options and
// profiles into `settings`, and -i and the run flags into the result; stops at the
// first error.
ParsedParameters ReadParameters(const QStringList& params, ConversionJob& job, Settings& settings);

// Decides between the window and a console run and performs a console run:
// help, version, parsing, errors, the banner and the batch. The options are applied
// to the process-wide settings and job only for a console run. `params` excludes the
// program name.
CommandLineResult RunCommandLine(const QStringList& params);
