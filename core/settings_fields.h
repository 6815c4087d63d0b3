#pragma once

#include "core/settings.h"

#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

// A reference to one field of a Settings record, typed as the field is stored.
using SettingRef = std::variant<int32_t*, int8_t*, float*, QString*>;

// One row of the settings table: where the key lives, which field holds it and
// its default as text (read as the field's type; environment-dependent defaults
// are filled in by ResetSettings).
struct SettingField
{
    std::string_view section;
    std::string_view key;
    SettingRef (*field)(Settings&);
    std::string_view defaultValue;
};

// Every key of the record, section by section, in the order of the configuration file.
std::span<const SettingField> SettingFields();

// The row of a section and key, compared without regard to letter case; nullptr when unknown.
const SettingField* FindSettingField(std::string_view section, std::string_view key);

// The field of a section and key in `settings`; no value when the key is unknown.
std::optional<SettingRef> SettingFieldRef(Settings& settings, std::string_view section, std::string_view key);

// Reads `text` into the field with the lenient rules of each type (numbers as atoi,
// decimals as atof with Infinity/NaN, texts unchanged).
void AssignSetting(SettingRef field, const QString& text);

// Width and height of the primary desktop in pixels; 0 x 0 when no screen is known.
// The window installs a provider; a console run never queries a screen.
void SetDesktopSizeProvider(std::function<QSize()> provider);
QSize PrimaryDesktopSize();

// The default of the default watermark text, also printed by the console banner.
QString DefaultWatermarkText();

// Sets every field to its default and nothing else; `configPath` keeps its value.
// consoleMode chooses the default of Keep Aspect Ratio (0 in the console, 1 otherwise).
void ResetSettings(Settings& settings, bool consoleMode);
