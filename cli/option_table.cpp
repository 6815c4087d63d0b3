#include "cli/option_table.h"

#include "core/numbers.h"

#include <QLatin1StringView>
#include <concepts>
#include <variant>
#include <vector>

namespace {

using enum ValueKind;

// How the value of a row's option is read: a switch takes none, a row with choices
// takes one of its words, and the rest follow the type of the field.
ValueKind KindOf(const SettingRow& row)
{
    if (row.option.isSwitch)
        return Switch;
    if (!row.choices.empty())
        return Word;
    Settings probe;
    return std::visit(
        [](auto* field) {
            using T = std::remove_pointer_t<decltype(field)>;
            if constexpr (std::same_as<T, QString>)
                return Text;
            else if constexpr (std::floating_point<T>)
                return Decimal;
            else
                return Number;
        },
        row.field(probe));
}

std::vector<OptionRow> MakeOptionTable()
{
    std::vector<OptionRow> options;
    for (const SettingRow& row : kSettingRows) {
        const SettingOption& option = row.option;
        if (option.name.empty())
            continue;
        const ValueKind kind = KindOf(row);
        const SettingRow* also
            = option.alsoKey.empty() ? nullptr : FindSettingRow(row.section, option.alsoKey);
        options.push_back({option.name, option.profileName.empty() ? option.name : option.profileName, kind,
            kind == Text, &row, also, option.alsoValue});
    }
    return options;
}

const std::vector<OptionRow>& Options()
{
    static const std::vector<OptionRow> options = MakeOptionTable();
    return options;
}

// Stores `value` when the field holds the same kind of value; a whole number is
// cut to the field's width.
template <typename Value> void Store(SettingRef field, const Value& value)
{
    std::visit(
        [&value](auto* target) {
            using Target = std::remove_pointer_t<decltype(target)>;
            if constexpr (std::integral<Target> && std::integral<Value>)
                *target = static_cast<Target>(value);
            else if constexpr (std::floating_point<Target> && std::floating_point<Value>)
                *target = static_cast<Target>(value);
            else if constexpr (std::same_as<Target, QString> && std::same_as<Value, QString>)
                *target = value;
        },
        field);
}

} // namespace

std::span<const OptionRow> OptionTable()
{
    return Options();
}

const OptionRow* FindOption(QStringView upperName, OptionSource source)
{
    // In a profile only the profile key is recognised.
    for (const OptionRow& row : Options()) {
        const std::string_view name = source == OptionSource::Profile ? row.profileName : row.name;
        if (QLatin1StringView(name.data(), qsizetype(name.size())) == upperName)
            return &row;
    }
    return nullptr;
}

void ApplyOption(const OptionRow& row, const QString& value, Settings& settings)
{
    const SettingRef field = row.setting->field(settings);
    switch (row.kind) {
    case Number:
        Store(field, ParseOptionNumber(value));
        break;
    case Decimal:
        Store(field, ParseDecimal(value));
        break;
    case Word:
        Store(field, LookupValueWord(row.setting->choices, value));
        break;
    case Text:
        Store(field, value);
        break;
    case Switch:
        Store(field, row.setting->option.switchValue);
        break;
    }
    if (row.also)
        Store(row.also->field(settings), row.alsoValue);
}
