/*
 * Gives each test a uniquely named scratch folder under the system temp path, with helpers to
 * build paths in it, write files and make subfolders there; ReadFileBytes reads a file back.
 */
#include "tests/support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempFolder::TempFolder()
    : m_dir(QDir::tempPath() + QStringLiteral("/pixwright-test-XXXXXX"))
{ }

QString TempFolder::path() const
{
    // The trailing slash lets file() append a name directly.
    return m_dir.path() + u'/';
}

QString TempFolder::file(const QString& name) const
{
    return path() + name;
}

QString TempFolder::write(const QString& name, const QByteArray& bytes) const
{
    const QString full = file(name);
    // Creates missing parent folders, so names like "a/b.jpg" work.
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile out(full);
    // If opening fails, the path is still returned and no file is written.
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(bytes);
    return full;
}

QString TempFolder::makeFolder(const QString& name) const
{
    QString full = file(name);
    QDir().mkpath(full);
    if (!full.endsWith(u'/'))
        full += u'/';
    return full;
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile in(path);
    // An unreadable or missing file gives an empty array, just as an empty file does.
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return in.readAll();
}
