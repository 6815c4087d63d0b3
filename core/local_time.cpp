#include "core/local_time.h"

#include <QDateTime>

int64_t LocalNowSeconds()
{
    return UtcToLocalSeconds(QDateTime::currentSecsSinceEpoch());
}

int64_t UtcToLocalSeconds(int64_t utcSeconds)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(utcSeconds, Qt::LocalTime);
    return utcSeconds + local.offsetFromUtc();
}

int64_t LocalSecondsToUtc(int64_t localSeconds)
{
    // Read the local seconds as a wall-clock time and ask the time zone for its instant.
    const QDateTime wall = QDateTime::fromSecsSinceEpoch(localSeconds, Qt::UTC);
    const QDateTime local(wall.date(), wall.time(), Qt::LocalTime);
    return local.isValid() ? local.toSecsSinceEpoch() : localSeconds;
}
