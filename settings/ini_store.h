#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

// Reader and writer of the INI dialect of the configuration and profile files:
// UTF-8 with a byte order mark and CR LF on write; groups, "; " comments and
// "name = value" keys. Each caller owns its own document.
class IniStore
{
public:
    IniStore() = default;
    ~IniStore();
    IniStore(const IniStore&) = delete;
    IniStore& operator=(const IniStore&) = delete;

    // Closes any current document and reads `path`; false when it cannot be read
    // (every read then yields its default).
    bool open(const QString& path);
    // Closes any current document and creates `path` at once, empty; false when it
    // cannot be created (writes then have no effect).
    bool create(const QString& path);
    // Writes the document back when it was created or modified, then releases it.
    void close();

    // Makes the first group of that name (ASCII case ignored) current; an empty name
    // selects the keys before the first group. False when there is no such group:
    // the name is then pending until the next selectGroup or the first write.
    bool selectGroup(const QString& name);

    QString readText(const QString& key, const QString& defaultValue) const;
    int32_t readInt(const QString& key, int32_t defaultValue) const;
    float readFloat(const QString& key, float defaultValue) const;

    void writeText(const QString& key, const QString& value);
    void writeInt(const QString& key, int32_t value);
    void writeFloat(const QString& key, float value);
    void writeComment(const QString& text);

    // Enumeration of the current group's keys in file order.
    void firstKey();
    bool nextKey();
    QString keyName() const;
    QString keyValue() const;

private:
    struct Node;
    // implementation chooses the rest
};

// One value of an INI-like text already in memory (a theme description): the
// part of the key's line between its first and second "=", trimmed; empty when
// the section or key is missing or the key's line has no CR LF after it.
QString ReadTextIniValue(const QString& text, const QString& section, const QString& key);

// Removes spaces, then tabs, then CRs, then LFs at both ends, in that order.
QString TrimLineBreaks(const QString& text);

// Removes spaces at both ends, then every tab, CR and LF anywhere.
QString StripLineBreaks(const QString& text);
