#pragma once

#include <QString>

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
