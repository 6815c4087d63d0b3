#pragma once

#include <QStringView>
#include <string_view>

// Whether two names of sections, keys, options or formats are the same without regard
// to letter case. Only ASCII letters fold: the names of the tables are ASCII, and no
// other character may stand in for one of their letters.
constexpr bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The same for a table name and a text typed by a user.
inline bool SameName(std::string_view tableName, QStringView name)
{
    if (qsizetype(tableName.size()) != name.size())
        return false;
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (lower(char16_t(static_cast<unsigned char>(tableName[size_t(i)]))) != lower(name[i].unicode()))
            return false;
    }
    return true;
}
