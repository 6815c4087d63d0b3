#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

struct zip;

// One theme package (a zip archive) opened for reading. Entries are read into memory in
// small pieces up to a limit the caller gives, so that neither the sizes the archive
// claims nor a highly compressed entry can make it allocate more than that limit.
class ThemePackage
{
public:
    // Packages larger than this, or with more entries, are not read.
    static constexpr qint64 kMaxPackageBytes = qint64(50) * 1024 * 1024;
    static constexpr qint64 kMaxEntries = 10000;

    ThemePackage() = default;
    ~ThemePackage();
    ThemePackage(const ThemePackage&) = delete;
    ThemePackage& operator=(const ThemePackage&) = delete;

    // Opens the package at `path`; false when it is missing, empty, larger than 50 MiB,
    // holds more than 10,000 entries or is not a zip archive. `problem` then says why
    // (empty for a package that does not exist).
    bool open(const QString& path, QString* problem = nullptr);

    // Whether the package holds an entry of that name (letter case aside) whose size is
    // not 0.
    bool has(const QString& name) const;

    // The whole entry when it is at most `limit` bytes; no value when the entry is
    // missing, cannot be read or is larger.
    std::optional<QByteArray> read(const QString& name, qint64 limit) const;

    // The first `count` bytes of the entry (all of it when shorter); no value when the
    // entry is missing or cannot be read.
    std::optional<QByteArray> readStart(const QString& name, qint64 count) const;

private:
    // Reads at most `count` bytes; `more` tells whether the entry goes on.
    std::optional<QByteArray> readUpTo(const QString& name, qint64 count, bool* more) const;

    zip* m_archive = nullptr;
    // Lower-case name to index, of the entries whose size is not 0.
    QHash<QString, qint64> m_entries;
};
