#pragma once

#include "core/setting_rows.h"
#include "core/settings.h"

#include <QString>
#include <QStringView>
#include <span>
#include <string_view>

// How an option's value text becomes its setting.
enum class ValueKind
{
    Number, // whole number: blanks, sign, decimal, "$" hex or "%" binary digits
    Decimal, // single-precision decimal with +Infinity, -Infinity, NaN
    Word, // a word of one of the value-word tables
    Text, // stored unchanged
    Switch, // no value; sets the field to `switchValue`
};

// Where an option is read: on the command line or as a key of a profile's [CLI] group.
enum class OptionSource
{
    CommandLine,
    Profile,
};

// One option that sets one field of Settings, and possibly the switch that turns
// its processing step on. Made from the setting rows that name an option.
struct OptionRow
{
    std::string_view name; // upper case with the two leading dashes, e.g. "--JPG-QUALITY"
    std::string_view profileName; // its key in a profile's [CLI] group
    ValueKind kind;
    bool joined; // a text that collects following parameters on the command line
    const SettingRow* setting; // the field it writes
    const SettingRow* also; // the switch it also sets, or nullptr
    int alsoValue;
};

// Every option, in the order of the setting rows.
std::span<const OptionRow> OptionTable();

// The row of an upper-case option name as the source knows it; nullptr when none.
// (The frame opacity is --FR-SOLID-OPACITY on the command line and --WM-SOLID-OPACITY
// in a profile.)
const OptionRow* FindOption(QStringView upperName, OptionSource source);

// Applies a row with its (already unquoted or joined) value text to `settings`:
// converts the value by the row's kind, writes the field and sets the switch.
void ApplyOption(const OptionRow& row, const QString& value, Settings& settings);
