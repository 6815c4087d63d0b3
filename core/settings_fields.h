#pragma once

#include "core/setting_rows.h"
#include "core/settings.h"

#include <QSize>
#include <QString>
#include <functional>

// Reads `text` into the field with the lenient rules of each type (numbers as atoi
// in 64 bits, cut to the field's width; decimals as atof with Infinity/NaN, texts unchanged).
void AssignSetting(SettingRef field, const QString& text);

// Width and height of the primary desktop in pixels; 0 x 0 when no screen is known.
// The window installs a provider; a console run never queries a screen.
void SetDesktopSizeProvider(std::function<QSize()> provider);
QSize PrimaryDesktopSize();

// The default watermark text: the vendor notice, which the console banner also prints
// (with "(c)" for the copyright sign).
QString DefaultWatermarkText();

// Sets every field to its default and nothing else; `configPath` keeps its value.
// consoleMode chooses the default of Keep Aspect Ratio (0 in the console, 1 otherwise).
void ResetSettings(Settings& settings, bool consoleMode);
