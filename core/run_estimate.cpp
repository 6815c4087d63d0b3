/*
 * Turns the last file's duration into a remaining-time estimate and formats a millisecond count as
 * a clock text.
 */
#include "core/run_estimate.h"

int64_t TimeLeftMs(int32_t files, int32_t processed, int64_t lastFileMs)
{
    // For 10 files, 4 processed and 2000 ms for the last one: 2000 × 7 = 14000 ms.
    return lastFileMs * (int64_t(files) - processed + 1);
}

QString FormatDuration(int64_t milliseconds)
{
    // Whole seconds only; anything below 1000 ms shows as 00:00:00.
    int64_t seconds = milliseconds >= 1000 ? milliseconds / 1000 : 0;
    const int64_t days = seconds / 86400;
    seconds %= 86400;
    const auto two = [](int64_t value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    QString text = two(seconds / 3600) + u':' + two(seconds / 60 % 60) + u':' + two(seconds % 60);
    if (days > 0)
        text.prepend(QString::number(days) + QStringLiteral("d:"));
    return text;
}
