#include "gui/window_start.h"

#include <cstdio>

int RunWindowMode(int, char**)
{
    // The desktop window is not part of this build yet.
    std::fputs("pixwright: the window is not available in this build; pixwright -h lists the console usage\n",
        stderr);
    return 0;
}
