#include "cli/profile.h"

#include "cli/option_table.h"
#include "settings/ini_store.h"

#include <QStringView>

namespace {

// The one text option whose profile value loses its surrounding double quotes.
constexpr QLatin1StringView kUnquotedTextOption("--FILENAME-MASK");

QStringView TrimBlanks(QStringView text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text;
}

QStringView TrimQuotes(QStringView text)
{
    while (!text.isEmpty() && text.front() == u'"')
        text = text.sliced(1);
    while (!text.isEmpty() && text.back() == u'"')
        text.chop(1);
    return text;
}

} // namespace

bool LoadProfile(const QString& path, Settings& settings)
{
    if (path.isEmpty())
        return false;
    IniStore profile;
    if (!profile.open(path))
        return false;

    if (profile.selectGroup(QStringLiteral("CLI"))) {
        profile.firstKey();
        while (profile.nextKey()) {
            const QString name = profile.keyName().toUpper();
            const OptionRow* row = FindOption(name, OptionSource::Profile);
            if (!row)
                continue;
            const QString rawValue = profile.keyValue();
            QStringView value = TrimBlanks(rawValue);
            if (name == kUnquotedTextOption)
                value = TrimQuotes(value);
            // A switch key turns its setting on whatever its value says, and an
            // empty value is read like any other.
            ApplyOption(*row, value.toString(), settings);
        }
    }
    profile.close();
    return true;
}
