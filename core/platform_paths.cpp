/*
 * Works out the folders the program reads and writes on Linux, from XDG environment variables,
 * HOME and the resolved /proc/self/exe link. ProgramFolder feeds the module and data searches,
 * which try the folder beside the program file before the installed share/ or lib/ layout.
 * ConfigFolder builds company/product/ under the configuration folder and creates missing levels.
 * UserDataFolder only computes its path.
 */
#include "core/platform_paths.h"

#include <QDir>
#include <QFileInfo>
#include <cstdlib>

QString SpecialFolderPath(SpecialFolder folder)
{
    switch (folder) {
    case SpecialFolder::ApplicationData: {
        // Only an absolute XDG_CONFIG_HOME counts; a relative one falls back to HOME.
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME").trimmed();
        if (!config.isEmpty() && config.startsWith(u'/'))
            return config;
        const QString home = qEnvironmentVariable("HOME").trimmed();
        // No trailing "/" is added here; ConfigFolder adds it. An empty HOME gives an empty path.
        return home.isEmpty() ? QString() : home + QStringLiteral("/.config");
    }
    }
    // Reached only for an enumerator without a case.
    return {};
}

QString ConfigFolder(const QString& company, const QString& product)
{
    QString base = SpecialFolderPath(SpecialFolder::ApplicationData);
    // An empty base becomes "/" here.
    if (!base.endsWith(u'/'))
        base += u'/';
    // Creates one level at a time: the company folder first, so the product folder has a parent to
    // go into.
    for (const QString& level : {company, product}) {
        const QString path = base + level + u'/';
        // Anything of that name counts as existing; a file is not replaced.
        if (!QFileInfo::exists(path.chopped(1)))
            QDir().mkdir(path);
        base = path;
    }
    return base;
}

QString ProgramFolder()
{
    // canonicalFilePath resolves the symbolic link to the real program file, so the folder is the
    // one holding the binary.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    QString folder = QFileInfo(self.canonicalFilePath()).absolutePath();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

QString ProgramBaseName()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).completeBaseName();
}

QStringList ProgramDataFolders(const QString& programFolder)
{
    QString folder = programFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // cleanPath folds the "..": a program in /usr/bin/ gives /usr/share/pixwright/.
    const QString installed = QDir::cleanPath(folder + QStringLiteral("../share/pixwright")) + u'/';
    return {folder + QStringLiteral("data/"), installed};
}

QString FindProgramData(const QString& subfolder, const QString& programFolder)
{
    for (const QString& folder : ProgramDataFolders(programFolder)) {
        // The first folder that has the subfolder wins, so a build tree's data/ shadows an
        // installed copy.
        if (QFileInfo(folder + subfolder).isDir())
            return folder + subfolder + u'/';
    }
    return {};
}

QString FindProgramModule(const QString& fileName, const QString& programFolder)
{
    QString folder = programFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const QString installed = QDir::cleanPath(folder + QStringLiteral("../lib/pixwright/modules")) + u'/';
    // Beside the program first, then the installed modules folder. Only regular files count.
    for (const QString& candidate : {folder + fileName, installed + fileName}) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

QString UserDataFolder()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME").trimmed();
    // A relative XDG_DATA_HOME is ignored, as with the configuration folder.
    if (data.isEmpty() || !data.startsWith(u'/')) {
        const QString home = qEnvironmentVariable("HOME").trimmed();
        if (home.isEmpty())
            return {};
        data = home + QStringLiteral("/.local/share");
    }
    if (!data.endsWith(u'/'))
        data += u'/';
    return data + QStringLiteral("pixwright/");
}
