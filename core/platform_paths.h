#pragma once

#include <QString>
#include <QStringList>

// The folders the system names, as Linux provides them.
enum class SpecialFolder
{
    ApplicationData, // $XDG_CONFIG_HOME, else ~/.config
};

// The path of a special folder with surrounding blanks removed; empty when it
// cannot be resolved.
QString SpecialFolderPath(SpecialFolder folder);

// The configuration folder application-data/company/product/, ending in "/",
// each level created when nothing of that name exists. Failures are silent.
QString ConfigFolder(const QString& company, const QString& product);

// The folder of the running program file, ending in "/".
QString ProgramFolder();

// The program file's name without folder and extension.
QString ProgramBaseName();

// The folders the program's own data is looked for in, in this order, each ending in "/":
// data/ beside the program file (as a build folder has it), then ../share/pixwright/
// relative to it (wherever the program is installed). Nothing is ever written there.
QStringList ProgramDataFolders(const QString& programFolder);

// The first of the program's data folders that holds `subfolder`, as
// <data folder><subfolder>/; empty when none does.
QString FindProgramData(const QString& subfolder, const QString& programFolder = ProgramFolder());

// The program's loadable module `fileName` (the window's, pixwright-gui.so): beside the
// program file (as a build folder has it), else in ../lib/pixwright/modules/ relative to it (wherever
// the program is installed). Empty when neither holds it.
QString FindProgramModule(const QString& fileName, const QString& programFolder = ProgramFolder());

// The user's own data folder: $XDG_DATA_HOME/pixwright/, else ~/.local/share/pixwright/,
// ending in "/"; empty when neither can be resolved. Not created.
QString UserDataFolder();
