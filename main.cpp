#include "cli/command_line.h"
#include "cli/console.h"
#include "core/instance_lock.h"
#include "core/product.h"
#include "core/stop_signals.h"
#include "engine/atomic_write.h"
#include "engine/library_messages.h"
#include "gui/window_start.h"

#include <QByteArray>
#include <QStringList>
#include <cstdio>
#include <malloc.h>

int main(int argc, char** argv)
{
    // A decoded picture's buffers are tens of megabytes. The C library serves a block above
    // its mapping threshold with pages of its own, given back when the block is freed, and
    // smaller ones from heaps that keep freed pages. Left to itself it raises the threshold to
    // the largest block freed so far (up to 32 MiB): from a run's second full decode on, the
    // 18 and 24 MiB buffers stayed in the heaps, and a folder held 133 MiB where one file
    // needs 100. Fixed at 16 MiB, they are mapped and given back for every file.
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);

    // Ctrl-C and SIGTERM end the program as always, but leave no temporary file behind and
    // give the terminal back as it was.
    WatchStopSignals();
    AddStopCleanup(RemovePendingTempFiles);
    AddStopCleanup(RestoreConsole);

    // DevIL starts on its first use, in its module (engine/devil_module.h).
    // The decoding libraries' own diagnostics never reach standard output.
    InstallLibraryMessageHandlers(false);

    // A second copy of the same version ends at once; standard output stays empty.
    const InstanceLock lock(ProductTitle());
    if (lock.heldElsewhere()) {
        const QByteArray line = "pixwright: another copy of " + ProductTitle().toUtf8() + " is running\n";
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
        return 3;
    }

    QStringList params;
    for (int i = 1; i < argc; ++i)
        params.append(QString::fromLocal8Bit(argv[i]));

    const CommandLineResult result = RunCommandLine(params);
    if (!result.sideMode.isEmpty())
        return RunSideMode(result.sideMode, result.sideArgument, argc, argv);
    if (!result.startWindow)
        return result.exitCode;
    return RunWindowMode(argc, argv);
}
