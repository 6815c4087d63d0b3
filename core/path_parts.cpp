/*
 * Splits paths at whichever of "/" or "\" comes last, found as the larger of the two lastIndexOf
 * results, each -1 when absent.
 */
#include "core/path_parts.h"

#include <algorithm>

namespace {

// The position of the last separator, or -1.
qsizetype LastSeparator(QStringView path)
{
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
}

} // namespace

QString FolderPart(QStringView path)
{
    return path.left(LastSeparator(path) + 1).toString();
}

QString FileNamePart(QStringView path)
{
    return path.mid(LastSeparator(path) + 1).toString();
}

QString ExtensionOf(QStringView path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot inside a folder name, as in "a.b/c", lies before the separator and gives no extension.
    return dot > LastSeparator(path) ? path.mid(dot + 1).toString() : QString();
}

QString BaseNamePart(QStringView path)
{
    QStringView name = path.mid(LastSeparator(path) + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    return name.toString();
}
