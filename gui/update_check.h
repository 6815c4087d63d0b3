#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

class QWidget;
struct GeneralSettings;

// How long an update check may wait: for any next step of the exchange (the connection,
// the first or the next bytes) and for the whole of it.
struct UpdateLimits
{
    int noDataMs = 10000;
    int totalMs = 30000;
};

// Where the update file is asked for: the host, its port and the path after the first "/".
struct UpdateAddress
{
    QString host;
    uint16_t port = 80;
    QString path;
};

// Reads "[http://]host[:port][/path]" (a host in brackets for IPv6); no value for an
// empty host or a port that is not 1 to 65535.
std::optional<UpdateAddress> ParseUpdateAddress(const QString& text);

// The address of the update file: PIXWRIGHT_UPDATE_ADDRESS when set, else the vendor's.
QString UpdateAddressText();

// The HTTP/1.0 request for `address`, ASCII, ending in an empty line.
QByteArray UpdateRequest(const UpdateAddress& address, const QString& userAgent);

// The first three characters of the trimmed body of the answer to a GET of `address`
// (at most 2048 bytes are read), or an empty text on any failure: an address that
// cannot be read, no connection, a limit passed, an answer without an empty line. The
// window repaints while it waits; the user's input waits.
QString WebGetShort(const QString& address, const QString& userAgent, UpdateLimits limits = {});

// The number of the leading decimal digits of `text`; 0 when there are none.
int LeadingNumber(const QString& text);

// Command 23: asks the update server and tells the user: a connection problem, no update,
// or a newer version with the question whether to open the product's page.
void CheckForUpdate(QWidget* parent, UpdateLimits limits = {});

// True when the automatic check is due at `now`: Update Range 5 never is, the others
// after 1, 7, 30, 90 or 180 days (any other value 30) since `updateDate`, for any stored
// value without overflow.
bool AutoUpdateDue(int32_t updateRange, int64_t updateDate, int64_t now);

// The check of start-up: when due, asks whether to check and checks on Yes; then, whatever
// the answer, Update Date becomes `now`.
void AutoUpdateCheck(QWidget* parent, GeneralSettings& general, int64_t now, UpdateLimits limits = {});
