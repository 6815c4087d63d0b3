/*
 * Keeps entries in a vector with a hash from path to position. remove shifts every later position
 * down by one, so the hash stays in step with the vector.
 */
#include "core/input_list.h"

bool InputList::add(InputEntry entry)
{
    if (m_index.contains(entry.path))
        return false;
    m_index.insert(entry.path, qsizetype(m_entries.size()));
    m_entries.push_back(std::move(entry));
    return true;
}

bool InputList::remove(const QString& path)
{
    const auto found = m_index.constFind(path);
    if (found == m_index.constEnd())
        return false;
    const qsizetype at = *found;
    m_entries.erase(m_entries.begin() + at);
    m_index.erase(found);
    // Removal walks the whole index, so its cost grows with the size of the list.
    for (auto it = m_index.begin(); it != m_index.end(); ++it) {
        if (*it > at)
            --*it;
    }
    return true;
}

void InputList::clear()
{
    m_entries.clear();
    m_index.clear();
}
