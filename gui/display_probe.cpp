#include "gui/display_probe.h"

#include <QByteArrayList>
#include <QDir>
#include <QLibraryInfo>
#include <QtGlobal>
#include <arpa/inet.h>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// How long a display on another host may take to accept a connection.
constexpr int kConnectTimeoutMs = 2000;

class Socket
{
public:
    explicit Socket(int fd)
        : m_fd(fd)
    { }
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// True when a local stream socket at `path` accepts a connection; `abstract` names a
// socket of Linux's abstract namespace (a leading zero byte instead of a file).
bool LocalSocketAnswers(const std::string& path, bool abstract)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    if (path.empty() || path.size() + offset >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.fd() < 0)
        return false;
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size());
    return ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

// True when `host` accepts a TCP connection on `port` within the time-out.
bool TcpPortAnswers(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return false;
    bool answered = false;
    for (addrinfo* a = found; a && !answered; a = a->ai_next) {
        const Socket socket(
            ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol));
        if (socket.fd() < 0)
            continue;
        if (::connect(socket.fd(), a->ai_addr, a->ai_addrlen) == 0) {
            answered = true;
            break;
        }
        if (errno != EINPROGRESS)
            continue;
        pollfd waiting{socket.fd(), POLLOUT, 0};
        if (::poll(&waiting, 1, kConnectTimeoutMs) != 1)
            continue;
        int error = 0;
        socklen_t size = sizeof error;
        answered = ::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
    }
    ::freeaddrinfo(found);
    return answered;
}

// A Wayland display: a socket name below XDG_RUNTIME_DIR, or an absolute path.
bool WaylandAnswers()
{
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return false;
    if (name.startsWith('/'))
        return LocalSocketAnswers(name.toStdString(), false);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && LocalSocketAnswers((runtime + '/' + name).toStdString(), false);
}

// An X11 display "[host]:number[.screen]": the local socket of the number (in the file
// system or the abstract namespace) without a host or with "unix", else TCP port 6000 +
// number on the host.
bool X11Answers()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0)
        return false;
    const QByteArray host = display.left(colon);
    QByteArray number = display.mid(colon + 1);
    if (const qsizetype dot = number.indexOf('.'); dot >= 0)
        number.truncate(dot);
    bool ok = false;
    const int n = number.toInt(&ok);
    if (!ok || n < 0 || n > 63535)
        return false;
    if (host.isEmpty() || host == "unix") {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        return LocalSocketAnswers(socket, true) || LocalSocketAnswers(socket, false);
    }
    return TcpPortAnswers(host.toStdString(), 6000 + n);
}

// True when the toolkit has a platform plugin whose name begins with `platform`; it
// aborts on a platform it lacks.
bool PlatformPluginInstalled(const QByteArray& platform)
{
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !plugins.entryList({QStringLiteral("libq") + QString::fromLatin1(platform) + u'*'}, QDir::Files)
                .isEmpty();
}

bool WaylandUsable()
{
    return WaylandAnswers() && PlatformPluginInstalled("wayland");
}

} // namespace

QByteArray NoDisplayLine()
{
    return "pixwright: no display is available to open the window; pixwright -h lists the console "
           "usage\n";
}

bool DisplayAvailable()
{
    // QT_QPA_PLATFORM may name several platforms, separated by ";", tried in order.
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    if (chosen.isEmpty())
        return X11Answers() || WaylandUsable();
    for (QByteArray platform : chosen.split(';')) {
        if (const qsizetype colon = platform.indexOf(':'); colon >= 0)
            platform.truncate(colon); // platform arguments, as in "offscreen:fontengine=freetype"
        platform = platform.trimmed();
        if (platform.startsWith("wayland")) {
            if (WaylandUsable())
                return true;
        } else if (platform == "xcb") {
            if (X11Answers())
                return true;
        } else if (!platform.isEmpty() && PlatformPluginInstalled(platform)) {
            return true; // a platform of its own (offscreen, minimal, vnc, eglfs, ...)
        }
    }
    return false;
}
