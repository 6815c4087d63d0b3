#pragma once

#include <QString>
#include <QStringList>

// The output-folder history is one text: the remembered folders, newest first, joined by
// a TAB character.

// Fields 0 to number - 1 of `history`, each with its surrounding blanks removed; empty
// fields are kept, so a position counts as the text has it.
QStringList HistoryFields(const QString& history, int number);

// True when `folder` can be remembered: not empty and free of TAB, CR and LF, which would
// split it in the history or in the configuration file.
bool IsRememberableFolder(const QString& folder);

// `history` with `folder` first, followed by the earlier non-empty fields 0 to number - 1
// that are not the same folder (compared exactly, as Linux paths are), as long as the
// result holds fewer than `number` folders. `history` unchanged when `folder` cannot be
// remembered.
QString RememberedFolders(const QString& history, const QString& folder, int number);
