#pragma once

#include <QHash>
#include <QString>
#include <vector>

// One file of the next run: its full path (the key, exact and case-sensitive)
// and its folder below the base folder that was current when it was added.
struct InputEntry
{
    QString path;
    QString relativeFolder;
};

// The inputs of the next run. Entries are kept in the order they were added,
// with a hash index on the path, so that lookups stay fast for many thousands
// of files and every walk over the list visits the entries in the same order.
class InputList
{
public:
    bool contains(const QString& path) const { return m_index.contains(path); }
    // False when the path is already listed.
    bool add(InputEntry entry);
    // False when the path is not listed.
    bool remove(const QString& path);
    void clear();
    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    const std::vector<InputEntry>& entries() const { return m_entries; }

private:
    std::vector<InputEntry> m_entries;
    QHash<QString, qsizetype> m_index;
};

// The process-wide list, the current input folder (ending in "/", or empty) and
// the list file or single input of the run.
InputList& AppInputList();
QString& BaseFolder();
QString& ListFilePath();
