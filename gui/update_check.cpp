/*
 * Asks an HTTP server for a short published version number and compares it with the built-in
 * version code. WebGetShort parses the address text and builds an HTTP/1.0 GET with UpdateRequest.
 * It runs the GET through Exchange, which drives a QTcpSocket by waiting on SocketWait's nested
 * event loop, and ShortBody cuts the answer to the first three characters of its body.
 * CheckForUpdate reads those characters as a number with LeadingNumber and tells the user through
 * the application's requesters. AutoUpdateCheck runs it only when the stored Update Range and
 * Update Date say it is due, and then moves the date on.
 */
#include "gui/update_check.h"

#include "core/product.h"
#include "core/settings.h"
#include "core/vendor.h"
#include "gui/requesters.h"
#include "settings/language.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <limits>

namespace {

// Both the socket's read buffer and the most bytes Exchange collects; an answer whose headers fill
// these bytes leaves ShortBody without an empty line, so it reads as a failure.
constexpr qsizetype kReceiveBuffer = 2048;
constexpr char kDefaultUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; en)";
// The Update Range index that AutoUpdateDue treats as never; it is one past the last entry of
// kRangeDays.
constexpr int32_t kNeverRange = 5;
constexpr int64_t kSecondsPerDay = 86400;

// Update Range in days: every day, week, month, 3 months, 6 months.
constexpr int64_t kRangeDays[] = {1, 7, 30, 90, 180};
// The span for any stored Update Range outside 0 to 4 other than 5, such as -1 or 6.
constexpr int64_t kUnknownRangeDays = 30;

// Waits for the socket's next signal while the window repaints, within both limits.
// False when a limit has passed.
class SocketWait
{
public:
    // The loop is quit by the timer or by any progress or error signal of the socket, so each wait
    // returns at the first of them. Both clocks start here, so the total limit also covers
    // connecting.
    SocketWait(QTcpSocket& socket, UpdateLimits limits)
        : m_limits(limits)
    {
        m_total.start();
        m_sinceData.start();
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_loop, &QEventLoop::quit);
        QObject::connect(&socket, &QTcpSocket::connected, &m_loop, &QEventLoop::quit);
        QObject::connect(&socket, &QTcpSocket::readyRead, &m_loop, &QEventLoop::quit);
        QObject::connect(&socket, &QTcpSocket::disconnected, &m_loop, &QEventLoop::quit);
        QObject::connect(&socket, &QTcpSocket::errorOccurred, &m_loop, &QEventLoop::quit);
    }

    // Something arrived: the no-data limit starts again.
    void noteData() { m_sinceData.restart(); }

    bool wait()
    {
        // The nearer of the two deadlines: with limits 10000 and 30000, 25000 ms in and 2000 ms
        // since data, left is min(8000, 5000) = 5000.
        const qint64 left = std::min(
            m_limits.noDataMs - m_sinceData.elapsed(), m_limits.totalMs - m_total.elapsed());
        if (left <= 0)
            return false;
        m_timer.start(int(left));
        // User input is held back while the window still repaints, so nothing can be started in it
        // during the check.
        m_loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_timer.stop();
        return true;
    }

private:
    UpdateLimits m_limits;
    QElapsedTimer m_total;
    QElapsedTimer m_sinceData;
    QTimer m_timer;
    QEventLoop m_loop;
};

// The answer's bytes, at most kReceiveBuffer of them; no value when the exchange failed.
std::optional<QByteArray> Exchange(const UpdateAddress& address, const QByteArray& request, UpdateLimits limits)
{
    QTcpSocket socket;
    // Qt keeps no more than the buffer in memory, however much the server sends.
    socket.setReadBufferSize(kReceiveBuffer);
    SocketWait waiting(socket, limits);
    socket.connectToHost(address.host, address.port);
    // Connecting may take several waits when other signals arrive first; falling back to
    // UnconnectedState means the attempt failed.
    while (socket.state() != QAbstractSocket::ConnectedState) {
        if (socket.state() == QAbstractSocket::UnconnectedState || !waiting.wait())
            return std::nullopt;
    }
    socket.write(request);
    // Restarting the no-data clock gives the server a full noDataMs for its first bytes after the
    // request.
    waiting.noteData();

    QByteArray received;
    while (received.size() < kReceiveBuffer) {
        if (socket.bytesAvailable() > 0) {
            // Reads no more than the room left, so received never passes kReceiveBuffer and the
            // loop ends once it is full.
            received += socket.read(kReceiveBuffer - received.size());
            waiting.noteData();
            continue;
        }
        // The server closing the connection ends the answer.
        if (socket.state() != QAbstractSocket::ConnectedState)
            break;
        if (!waiting.wait())
            return std::nullopt;
    }
    // Drops the connection at once, also when the buffer filled before the server closed.
    socket.abort();
    return received;
}

// The first three characters of the trimmed body; empty without an empty line.
QString ShortBody(QByteArray received)
{
    // Everything from the first NUL byte on is ignored, including an empty line after it.
    const qsizetype zero = received.indexOf('\0');
    if (zero >= 0)
        received.truncate(zero);
    const qsizetype blank = received.indexOf("\r\n\r\n");
    if (blank < 0)
        return {};
    // The body starts four bytes past the empty line; a body " 123\n" trims to "123", and "45"
    // stays "45". The bytes are read as Latin-1.
    return QString::fromLatin1(received.mid(blank + 4).trimmed().left(3));
}

} // namespace

std::optional<UpdateAddress> ParseUpdateAddress(const QString& text)
{
    QString rest = text.trimmed();
    if (rest.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive))
        rest = rest.mid(7);
    UpdateAddress address;
    // The path is everything after the first slash, without it: "h/a/b" gives host "h" and path
    // "a/b". UpdateRequest puts the slash back.
    const qsizetype slash = rest.indexOf(u'/');
    if (slash >= 0) {
        address.path = rest.mid(slash + 1);
        rest.truncate(slash);
    }
    QString port;
    // A bracketed host may hold colons. After the closing bracket only nothing or ":port" is
    // taken, and a bare ":" is refused.
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        address.host = rest.mid(1, close - 1);
        const QString after = rest.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(u':'))
            return std::nullopt;
        port = after.mid(1);
        if (after.startsWith(u':') && port.isEmpty())
            return std::nullopt;
    } else {
        // Without brackets, the last colon splits off the port: "a:b:80" gives host "a:b" and port
        // 80.
        const qsizetype colon = rest.lastIndexOf(u':');
        address.host = colon >= 0 ? rest.left(colon) : rest;
        if (colon >= 0) {
            port = rest.mid(colon + 1);
            if (port.isEmpty())
                return std::nullopt;
        }
    }
    if (address.host.isEmpty())
        return std::nullopt;
    if (!port.isEmpty()) {
        bool ok = false;
        const uint value = port.toUInt(&ok);
        // Besides the range, any character other than 0 to 9 refuses the port, whatever toUInt
        // makes of it.
        if (!ok || value < 1 || value > 65535 || !std::all_of(port.begin(), port.end(), [](QChar c) {
                return c >= u'0' && c <= u'9';
            }))
            return std::nullopt;
        // Without port text, the default 80 of UpdateAddress stays.
        address.port = uint16_t(value);
    }
    return address;
}

QString UpdateAddressText()
{
    const QString overridden = qEnvironmentVariable(vendor::kUpdateAddressVariable);
    if (!overridden.isEmpty())
        return overridden;
    // The vendor address is joined as host:port followed by kUpdatePath, and ParseUpdateAddress
    // splits it apart again.
    return QString::fromUtf8(vendor::kUpdateHost) + u':' + QString::number(vendor::kUpdatePort)
        + QString::fromUtf8(vendor::kUpdatePath);
}

QByteArray UpdateRequest(const UpdateAddress& address, const QString& userAgent)
{
    const QString agent = userAgent.isEmpty() ? QString::fromLatin1(kDefaultUserAgent) : userAgent;
    QByteArray request;
    request += "GET /" + address.path.toLatin1() + " HTTP/1.0\r\n";
    request += "Host: " + address.host.toLatin1() + "\r\n";
    request += "Accept: */*\r\n";
    request += "User-Agent: " + agent.toLatin1() + "\r\n";
    // Closing after the answer is what ends Exchange's read loop before the buffer fills.
    request += "Connection: close\r\n";
    request += "\r\n";
    return request;
}

QString WebGetShort(const QString& address, const QString& userAgent, UpdateLimits limits)
{
    const std::optional<UpdateAddress> parsed = ParseUpdateAddress(address);
    if (!parsed)
        return {};
    const std::optional<QByteArray> received = Exchange(*parsed, UpdateRequest(*parsed, userAgent), limits);
    return received ? ShortBody(*received) : QString();
}

int LeadingNumber(const QString& text)
{
    int number = 0;
    for (const QChar c : text) {
        // The guard stops before the number could pass INT_MAX: past 214748363 no digit is taken,
        // so "2147483647" yields 214748364 and "12a3" yields 12.
        if (c < u'0' || c > u'9' || number > (std::numeric_limits<int>::max() - 9) / 10)
            break;
        number = number * 10 + (c.unicode() - u'0');
    }
    return number;
}

void CheckForUpdate(QWidget* parent, UpdateLimits limits)
{
    const int published = LeadingNumber(WebGetShort(UpdateAddressText(), ProductTitle(), limits));
    Requesters& requesters = AppRequesters();
    // 0 stands for every failure: no answer, no body, a body that does not start with a digit, or
    // a published "0".
    if (published == 0) {
        requesters.message(parent, Requesters::Icon::Error, Text("Msg", "Error"),
            Text("Msg", "Internet connection problems"));
        return;
    }
    // An equal number counts as no update; only a strictly higher one offers the product page.
    if (published <= vendor::kVersionCode) {
        requesters.message(
            parent, Requesters::Icon::Information, Text("Msg", "No Update"), Text("Msg", "No Update Text"));
        return;
    }
    if (requesters.askYesNo(parent, Text("Msg", "New Update"), Text("Msg", "New Update Text")))
        requesters.openWithShell(QUrl(QString::fromUtf8(vendor::kHomepageAddress)));
}

bool AutoUpdateDue(int32_t updateRange, int64_t updateDate, int64_t now)
{
    if (updateRange == kNeverRange)
        return false;
    const bool known = updateRange >= 0 && updateRange < int32_t(std::size(kRangeDays));
    const int64_t span = (known ? kRangeDays[updateRange] : kUnknownRangeDays) * kSecondsPerDay;
    // updateDate + span < now, for every stored date.
    if (updateDate > std::numeric_limits<int64_t>::max() - span)
        return false;
    // Range 1 is 7 days, 604800 s. With a stored date of 1000 the check is due at now 605801 but
    // not at 605800.
    return updateDate + span < now;
}

void AutoUpdateCheck(QWidget* parent, GeneralSettings& general, int64_t now, UpdateLimits limits)
{
    if (!AutoUpdateDue(general.updateRange, general.updateDate, now))
        return;
    if (AppRequesters().askYesNo(parent, Text("Msg", "Check for Updates"), Text("Msg", "Ask check for updates")))
        CheckForUpdate(parent, limits);
    // The date moves on after Yes or No and after a failed check, so the next question waits a
    // full range. It is left alone when the check was not due.
    general.updateDate = now;
}
