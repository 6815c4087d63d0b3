/*
 * Resets a Settings record to its defaults. ResetSettings writes each row's default text through
 * AssignSetting, which converts it by the field's type. It then overwrites the date fields with
 * the local time, centres the window using the size from the installed desktop provider, and picks
 * the first input family and output extension.
 */
#include "core/settings_fields.h"

#include "core/app_records.h"
#include "core/format_registry.h"
#include "core/local_time.h"
#include "core/numbers.h"
#include "core/vendor.h"

#include <QString>

namespace {

// (desktop - window) / 2 when the desktop is larger than the window, otherwise 100.
int32_t CentredOffset(int desktop, int window)
{
    // A 1920-wide desktop and an 800-wide window give 560; a 0 x 0 desktop gives 100.
    return desktop > window ? (desktop - window) / 2 : 100;
}

} // namespace

void AssignSetting(SettingRef field, const QString& text)
{
    std::visit(
        [&text](auto* target) {
            using T = std::remove_pointer_t<decltype(target)>;
            // The branch is chosen at compile time for each pointer type the variant holds;
            // integer fields take the 64-bit parse cut to their width.
            if constexpr (std::is_same_v<T, QString>)
                *target = text;
            else if constexpr (std::is_same_v<T, float>)
                *target = ParseDecimal(text);
            else
                *target = T(ParseLenientInteger(text));
        },
        field);
}

void SetDesktopSizeProvider(std::function<QSize()> provider)
{
    Records().hooks.desktopSize = std::move(provider);
}

QSize PrimaryDesktopSize()
{
    const auto& provider = Records().hooks.desktopSize;
    // With no provider installed this is 0 x 0, so both offsets become 100.
    return provider ? provider() : QSize(0, 0);
}

QString DefaultWatermarkText()
{
    return QString::fromUtf8(vendor::kNotice);
}

void ResetSettings(Settings& settings, bool consoleMode)
{
    for (const SettingRow& row : kSettingRows)
        AssignSetting(row.field(settings),
            QString::fromUtf8(row.defaultValue.data(), qsizetype(row.defaultValue.size())));

    const int64_t now = LocalNowSeconds();
    settings.general.updateDate = now;
    settings.advanced.customTimestamp = now;

    // This must follow the defaults loop, which sets the window width and height read here.
    const QSize desktop = PrimaryDesktopSize();
    settings.window.x = CentredOffset(desktop.width(), settings.window.width);
    settings.window.y = CentredOffset(desktop.height(), settings.window.height);

    settings.input.format = InputFamilies().value(0);
    settings.output.format = OutputExtensions().value(0);
    settings.transform.keepAspectRatio = consoleMode ? 0 : 1;
}
