// Writes a list file as the window's export does and reports how it went, so that a test
// can run the export under limits of its own (a small largest file size).
//   list_export_child TARGET ROW...
// Prints "written <rows>" and exits 0, or prints "failed <reason>" and exits 1.
#include "core/job_progress.h"
#include "gui/list_export.h"

#include <QStringList>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    QStringList rows;
    for (int i = 2; i < argc; ++i)
        rows.append(QString::fromLocal8Bit(argv[i]));
    JobProgress progress;
    progress.running = true;
    const ListExportOutcome outcome = ExportThread(rows, QString::fromLocal8Bit(argv[1]), progress);
    if (!outcome.written) {
        std::printf("failed %s\n", outcome.problem.toLocal8Bit().constData());
        return 1;
    }
    std::printf("written %d\n", outcome.saved);
    return 0;
}
