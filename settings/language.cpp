#include "settings/language.h"

#include <QStringView>
#include <algorithm>
#include <atomic>
#include <utility>

namespace {

constexpr QStringView kGroupMarker = u"_GROUP_";
constexpr QStringView kEndMarker = u"_END_";

QString NoStringText()
{
    return QStringLiteral("%NO_STRING_ERROR%");
}

QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString UpperKey(const TextPair& pair)
{
    return ToQString(pair.key).toUpper();
}

// The character code a key is indexed by; an empty key counts as code 0.
char16_t FirstCode(const QString& key)
{
    return key.isEmpty() ? char16_t(0) : key.front().unicode();
}

// Sorts the entries first..last of table by key, then fills the group's
// first-letter index.
void SortGroup(LanguageTable& table, LanguageGroup& group)
{
    std::vector<std::pair<QString, QString>> entries;
    entries.reserve(static_cast<std::size_t>(group.last - group.first + 1));
    for (int i = group.first; i <= group.last; ++i)
        entries.emplace_back(std::move(table.keys[i]), std::move(table.texts[i]));
    // Equal keys are ordered by their texts, so the first of them that a lookup
    // finds does not depend on the order of the source rows.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const int order = QString::compare(a.first, b.first, Qt::CaseSensitive);
        if (order != 0)
            return order < 0;
        return QString::compare(a.second, b.second, Qt::CaseSensitive) < 0;
    });

    char16_t previous = 0;
    int i = group.first;
    for (auto& [key, text] : entries) {
        const char16_t code = FirstCode(key);
        // A key beginning above code 255 has no index slot; lookups never find it.
        if (code != previous && std::size_t(code) < group.firstLetterIndex.size())
            group.firstLetterIndex[code] = i;
        previous = code;
        table.keys[i] = std::move(key);
        table.texts[i] = std::move(text);
        ++i;
    }
}

// The built-in texts never change, so the table is built once, on the first look-up: a
// program that prints its version or converts without a word to say never builds it. The
// initialisation of a function's static is thread-safe, and the table is only read after it.
const LanguageTable& BuiltInTable()
{
    static const LanguageTable table = BuildLanguageTable(EnglishTextSource());
    return table;
}

// Set by LoadLanguage; until then every look-up finds nothing.
std::atomic<bool> gLanguageLoaded{false};

// Each thread's cache of the group it found last: group indices of the one table.
thread_local int tCurrentGroup = 0;

} // namespace

LanguageTable BuildLanguageTable(std::span<const TextPair> source)
{
    std::size_t groupCount = 0;
    std::size_t entryCount = 0;
    for (const TextPair& pair : source) {
        const QString key = UpperKey(pair);
        if (key == kEndMarker)
            break;
        if (key == kGroupMarker)
            ++groupCount;
        else
            ++entryCount;
    }

    LanguageTable table;
    table.groups.resize(groupCount + 1);
    table.keys.resize(entryCount + 1);
    table.texts.resize(entryCount + 1);

    std::size_t g = 0;
    int n = 0;
    for (const TextPair& pair : source) {
        QString key = UpperKey(pair);
        if (key == kEndMarker)
            break;
        if (key == kGroupMarker) {
            table.groups[g].last = n;
            ++g;
            LanguageGroup& group = table.groups[g];
            group.name = ToQString(pair.text).toUpper();
            group.first = n + 1;
            group.firstLetterIndex.fill(0);
        } else {
            ++n;
            table.keys[n] = std::move(key);
            table.texts[n] = ToQString(pair.text);
        }
    }
    table.groups[g].last = n;

    for (std::size_t i = 1; i < table.groups.size(); ++i) {
        LanguageGroup& group = table.groups[i];
        if (group.first <= group.last)
            SortGroup(table, group);
    }
    return table;
}

QString LookUpText(const LanguageTable& table, int& currentGroup, const QString& group, const QString& key)
{
    const QString missing = NoStringText();
    const int groupCount = static_cast<int>(table.groups.size());
    if (groupCount == 0)
        return missing;
    // The caller's cache may come from another table.
    if (currentGroup < 0 || currentGroup >= groupCount)
        currentGroup = 0;

    const QString groupName = group.toUpper();
    if (table.groups[currentGroup].name != groupName) {
        currentGroup = 0;
        for (int g = 1; g < groupCount; ++g) {
            if (table.groups[g].name == groupName) {
                currentGroup = g;
                break;
            }
        }
    }
    if (currentGroup == 0)
        return missing;

    const LanguageGroup& found = table.groups[currentGroup];
    const QString wanted = key.toUpper();
    const char16_t code = FirstCode(wanted);
    if (std::size_t(code) >= found.firstLetterIndex.size())
        return missing;
    for (int i = found.firstLetterIndex[code]; i != 0 && i <= found.last; ++i) {
        const int order = QString::compare(wanted, table.keys[i], Qt::CaseSensitive);
        if (order == 0)
            return table.texts[i];
        if (order < 0)
            break;
    }
    return missing;
}

void LoadLanguage()
{
    gLanguageLoaded.store(true, std::memory_order_release);
}

QString Text(const QString& group, const QString& key)
{
    if (!gLanguageLoaded.load(std::memory_order_acquire))
        return NoStringText();
    return LookUpText(BuiltInTable(), tCurrentGroup, group, key);
}
