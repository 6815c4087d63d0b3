/*
 * Holds an exclusive, non-blocking flock on a per-title lock file for the object's lifetime; the
 * destructor closes the descriptor, and closing it releases the lock.
 */
#include "core/instance_lock.h"

#include <QByteArray>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString InstanceLock::LockPath(const QString& title)
{
    QString name = title;
    // A "/" in the title would name a subfolder, so it becomes "_".
    name.replace(u'/', u'_');
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith(u'/'))
        return runtime + u'/' + name + QStringLiteral(".lock");
    return QStringLiteral("/tmp/") + name + QStringLiteral(".%1.lock").arg(getuid());
}

InstanceLock::InstanceLock(const QString& title)
{
    const QByteArray path = LockPath(title).toUtf8();
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Only EWOULDBLOCK counts as another holder; any other failure leaves heldElsewhere false
        // and m_fd at -1.
        m_heldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return;
    }
    m_fd = fd;
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
