/*
 * Finds a module file, opens it with dlopen, calls its entry function and checks the returned
 * table's header against the version and size this build expects. Every failure is written as one
 * line on standard error and turned into a null return, so callers only test for null.
 */
#include "core/program_module.h"

#include "core/platform_paths.h"

#include <QFile>
#include <QString>
#include <cstdio>
#include <dlfcn.h>

namespace {

void ReportModuleProblem(const QString& problem)
{
    // Each problem line starts with "pixwright: " and is encoded for the local terminal.
    const QByteArray line = "pixwright: " + problem.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
}

} // namespace

const ProgramModuleHeader* LoadProgramModule(const ProgramModuleName& module)
{
    const QString name = QString::fromLatin1(module.fileName);
    // Searched in the default program folder: beside the binary, then ../lib/pixwright/modules/.
    const QString path = FindProgramModule(name);
    if (path.isEmpty()) {
        ReportModuleProblem(QStringLiteral("%1 is missing beside the program and in ../lib/pixwright/modules/: "
                                           "%2 are not available")
                                .arg(name, QString::fromLatin1(module.holds)));
        return nullptr;
    }
    // Every symbol is bound now, so a module that does not fit this program fails here, once.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        ReportModuleProblem(
            QStringLiteral("cannot load %1: %2").arg(path, QString::fromLocal8Bit(reason ? reason : "")));
        return nullptr;
    }
    using Entry = const ProgramModuleHeader* (*)();
    // A missing symbol leaves entry null, which falls through to the "another build" message
    // below.
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, module.entryName));
    const ProgramModuleHeader* table = entry ? entry() : nullptr;
    // Both version and size must equal this build's values; a module whose table grew or shrank
    // fails even with the same version.
    if (!table || table->version != module.version || table->size != module.size) {
        ReportModuleProblem(QStringLiteral("%1 belongs to another build of the program").arg(path));
        return nullptr;
    }
    return table;
}
