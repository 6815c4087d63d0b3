#pragma once

#include "core/settings_fields.h"

#include <QString>

// A field's value as text, whatever its type, for comparing and printing in tests.
inline QString SettingText(const SettingRef& field)
{
    return std::visit(
        [](auto* target) -> QString {
            using T = std::remove_pointer_t<decltype(target)>;
            if constexpr (std::is_same_v<T, QString>)
                return *target;
            else if constexpr (std::is_same_v<T, float>)
                return QString::number(double(*target));
            else
                return QString::number(qint64(*target));
        },
        field);
}
