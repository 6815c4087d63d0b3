#pragma once

#include <QString>

// Keeps a second copy of the same version from running: an exclusive advisory
// lock on a file named after the product title in $XDG_RUNTIME_DIR (else /tmp,
// with the user id in the name). The kernel drops the lock when the process
// ends, also after a crash, so a stale file never blocks.
class InstanceLock
{
public:
    explicit InstanceLock(const QString& title);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when another copy of the same title holds the lock. A lock file that
    // cannot be opened at all does not block the program.
    bool heldElsewhere() const { return m_heldElsewhere; }

    // The path of the lock file for a title.
    static QString LockPath(const QString& title);

private:
    int m_fd = -1;
    bool m_heldElsewhere = false;
};
