#include "cli/profile.h"

#include "cli/option_table.h"
#include "core/text_trim.h"
#include "settings/ini_store.h"

#include <QStringView>

namespace {

// The one text option whose profile value loses its surrounding double quotes.
constexpr QLatin1StringView kUnquotedTextOption("--FILENAME-MASK");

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
            QStringView value = TrimChars(rawValue, u" \t");
            if (name == kUnquotedTextOption)
                value = TrimChars(value, u"\"");
            // A switch key turns its setting on whatever its value says, and an
            // empty value is read like any other.
            ApplyOption(*row, value.toString(), settings);
        }
    }
    profile.close();
    return true;
}
