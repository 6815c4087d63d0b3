#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A folder of a test's own, removed with everything in it when the test ends.
class TempFolder
{
public:
    TempFolder();
    // The folder's path, ending in "/".
    QString path() const;
    // path() + name.
    QString file(const QString& name) const;
    // Writes `bytes` to path() + name (creating subfolders) and returns the full path.
    QString write(const QString& name, const QByteArray& bytes) const;
    // Creates path() + name as a folder (with parents) and returns it, ending in "/".
    QString makeFolder(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

// The contents of a file; empty when it cannot be read.
QByteArray ReadFileBytes(const QString& path);
