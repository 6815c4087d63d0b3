#pragma once

// The console's conversion run: tests the paths and settings, fills the input
// list, runs the worker, prints the outcome. Returns the process exit status.
int RunConsoleBatch(bool quiet);
