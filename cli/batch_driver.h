#pragma once

#include "engine/run_checks.h"

#include <QStringList>

// A console run as the command line asks for it.
struct ConsoleBatch
{
    bool quiet = false;
    ConsoleRunPaths paths;
    int workers = 1; // files converted at once
    // Further inputs after the -i value (a shell's expansion of a glob): with them, the -i
    // value and these are taken in order as the lines of a list file are.
    QStringList moreInputs;
};

// The console's conversion run with the process-wide settings and job: checks the paths
// and settings (printing the debug report), fills the input list, converts and prints the
// outcome. Returns the process exit status.
int RunConsoleBatch(const ConsoleBatch& batch);
