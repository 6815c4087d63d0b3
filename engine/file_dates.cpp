/*
 * Sets a file's last-write time through utimensat, either copied from another file's stat result
 * or converted from local seconds to UTC by LocalSecondsToUtc. The access time is left as it is,
 * and errors are ignored.
 */
#include "engine/file_dates.h"

#include "core/local_time.h"

#include <QByteArray>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

void SetMTime(const QString& path, int64_t utcSeconds)
{
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // only the last-write time changes
    times[1].tv_sec = time_t(utcSeconds);
    times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, path.toUtf8().constData(), times, 0);
}

} // namespace

void CopyModificationTime(const QString& source, const QString& path)
{
    struct stat info
    {
    };
    if (stat(source.toUtf8().constData(), &info) != 0)
        return;
    SetMTime(path, int64_t(info.st_mtim.tv_sec));
}

void SetModificationTime(const QString& path, int64_t localSeconds)
{
    SetMTime(path, LocalSecondsToUtc(localSeconds));
}
