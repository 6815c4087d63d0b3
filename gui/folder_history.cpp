/*
 * Reads and updates the TAB-joined output-folder history. RememberedFolders checks the new folder
 * with IsRememberableFolder, then rebuilds the text from HistoryFields, so reading and writing
 * trim fields and apply the field limit the same way.
 */
#include "gui/folder_history.h"

#include "core/text_trim.h"

QStringList HistoryFields(const QString& history, int number)
{
    QStringList fields;
    if (history.isEmpty())
        return fields;
    const QStringList parts = history.split(u'\t');
    for (int i = 0; i < number && i < parts.size(); ++i)
        fields.append(TrimChars(parts[i], u" ").toString());
    return fields;
}

bool IsRememberableFolder(const QString& folder)
{
    return !folder.isEmpty() && !folder.contains(u'\t') && !folder.contains(u'\r') && !folder.contains(u'\n');
}

QString RememberedFolders(const QString& history, const QString& folder, int number)
{
    if (!IsRememberableFolder(folder))
        return history;
    // Example: history "/a/\t/b/", folder "/b/" and number 2 give "/b/\t/a/": "/a/" is appended,
    // and the loop then stops because two folders are kept.
    QStringList kept{folder};
    for (const QString& field : HistoryFields(history, number)) {
        if (kept.size() >= number)
            break;
        if (!field.isEmpty() && field != folder)
            kept.append(field);
    }
    return kept.join(u'\t');
}
