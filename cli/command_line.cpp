#include "cli/command_line.h"

CommandLineResult RunCommandLine(const QStringList& params)
{
    CommandLineResult result;
    result.startWindow = params.isEmpty();
    return result;
}
