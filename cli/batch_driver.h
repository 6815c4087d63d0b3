#pragma once

#include "engine/run_checks.h"

// A console run as the command line asks for it.
struct ConsoleBatch
{
    bool quiet = false;
    ConsoleRunPaths paths;
    int workers = 1; // files converted at once
};

// The console's conversion run with the process-wide settings and job: checks the paths
// and settings (printing the debug report), fills the input list, converts and prints the
// outcome. Returns the process exit status.
int RunConsoleBatch(const ConsoleBatch& batch);
