#pragma once

// Runs window mode from the start-up sequence to the end of the event loop and
// returns the process exit status.
int RunWindowMode(int argc, char** argv);
