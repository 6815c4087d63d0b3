#pragma once

#include <QString>
#include <QStringList>

// The file requester's filters, as Qt writes them: "All Supported Files (...)" with every
// accepted input extension, one entry per description of the input extensions, then
// "All Files (*)". Each pattern matches its extension in any letter case ("*.[cC][rR]2").
QStringList InputFileFilters();

// A pattern for files ending in "." + `extension` in any letter case.
QString AnyCasePattern(const QString& extension);
