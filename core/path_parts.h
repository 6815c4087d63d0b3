#pragma once

#include <QString>
#include <QStringView>

// The parts of a path as the user's lists, masks and parameters write it: a folder ends
// at the last "/" or "\" (both are accepted, as the first Windows users wrote them).
//
//     /photos/2020/IMG_01.cr2
//     \-- FolderPart -\\-- FileNamePart --/
//                              \ExtensionOf: "cr2"

// Everything up to and including the last separator; empty when there is none.
QString FolderPart(QStringView path);

// What follows the last separator: the whole path when there is none.
QString FileNamePart(QStringView path);

// The text after the last dot of the last component; empty when it has no dot.
QString ExtensionOf(QStringView path);

// The last component without its last dot and what follows ("a.b.nef" gives "a.b").
QString BaseNamePart(QStringView path);
