#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <cstdint>
#include <vector>

// Reader and writer of the INI dialect of the configuration and profile files:
// UTF-8 with a byte order mark and CR LF on write; groups, "; " comments and
// "name = value" keys. Each caller owns its own document.
class IniStore
{
public:
    // The largest file that open reads: a settings file is a few kilobytes.
    static constexpr qint64 kMaxFileSize = qint64(16) * 1024 * 1024;

    IniStore() = default;
    ~IniStore();
    IniStore(const IniStore&) = delete;
    IniStore& operator=(const IniStore&) = delete;

    // Closes any current document and reads `path`; false when it cannot be read, is
    // not a plain file or is larger than 16 MiB (every read then yields its default).
    bool open(const QString& path);
    // Closes any current document and creates `path` at once, empty; false when it
    // cannot be created (writes then have no effect).
    bool create(const QString& path);
    // Writes the document back when it was created or modified, then releases it. False
    // when a document that needed writing could not be written whole (disk full, file
    // size limit, opened read-only); true when it was written or needed no writing.
    bool close();

    // Makes the first group of that name (ASCII case ignored) current; an empty name
    // selects the keys before the first group. False when there is no such group:
    // the name is then pending until the next selectGroup or the first write.
    bool selectGroup(const QString& name);

    // The value of the current group's first key of that name (ASCII case ignored),
    // without blanks at either end; the default when absent, pending or unread.
    QString readText(const QString& key, const QString& defaultValue) const;
    // The value read as atoi does (0 when it is not a number); the default only when absent.
    int32_t readInt(const QString& key, int32_t defaultValue) const;
    // The value read as atof does, plus "+Infinity", "-Infinity" and "NaN"; the default
    // only when absent.
    float readFloat(const QString& key, float defaultValue) const;

    // Replaces the value of the current group's key of that name (the name takes the
    // given letter case) or appends the key to the group. Line breaks become spaces.
    void writeText(const QString& key, const QString& value);
    // As writeText, in decimal.
    void writeInt(const QString& key, int32_t value);
    // As writeText, as "%f" writes it, or "+Infinity", "-Infinity", "NaN".
    void writeFloat(const QString& key, float value);
    // Inserts a comment after the node written or selected last.
    void writeComment(const QString& text);

    // Enumeration of the current group's keys in file order: firstKey starts over,
    // nextKey is false past the group's last key; keyName and keyValue are empty then.
    void firstKey();
    bool nextKey();
    QString keyName() const;
    QString keyValue() const;

private:
    enum class NodeKind : uint8_t
    {
        Group,
        Comment,
        Key
    };
    // Names and values are UTF-8 byte ranges of m_text, so that a document of many
    // short lines costs little more than the file itself.
    struct Node
    {
        NodeKind kind;
        uint32_t nameStart;
        uint32_t nameSize;
        uint32_t valueStart;
        uint32_t valueSize;
    };
    enum class Mode : uint8_t
    {
        None,
        Opened,
        Created
    };

    QByteArrayView name(const Node& node) const;
    QByteArrayView value(const Node& node) const;
    void parse(const QByteArray& utf8);
    bool appendText(const QByteArray& bytes, uint32_t& start, uint32_t& size);
    qsizetype groupEnd(qsizetype group) const;
    qsizetype findKey(const QByteArray& key) const;
    bool atKey() const;
    bool resolvePendingGroup();
    void insertNode(qsizetype at, const Node& node);
    void writeValue(const QString& key, const QByteArray& value);

    QFile m_file;
    Mode m_mode = Mode::None;
    bool m_modified = false;
    QByteArray m_text;
    std::vector<Node> m_nodes;
    // Index of the current group node; -1 addresses the keys before the first group.
    qsizetype m_group = -1;
    bool m_pending = false;
    QByteArray m_pendingName;
    // Enumeration position: a key node, the current group node, -1 before the first
    // node, or the node where the enumeration ended.
    qsizetype m_position = -1;
    // The node written or selected last; a comment goes after it (-1: at the start).
    qsizetype m_last = -1;
};

// One value of an INI-like text already in memory (a theme description): the
// part of the key's line between its first and second "=", trimmed; empty when
// the section or key is missing or the key's line has no CR LF after it.
QString ReadTextIniValue(const QString& text, const QString& section, const QString& key);

// Removes spaces, then tabs, then CRs, then LFs at both ends, in that order.
QString TrimLineBreaks(const QString& text);

// Removes spaces at both ends, then every tab, CR and LF anywhere.
QString StripLineBreaks(const QString& text);
