/*
 * Tests the update check against a small HTTP server that each test runs on its own thread on the
 * loopback address. TestServer is built with a scripted answer and serves a single connection.
 * After wait() it reports the request bytes it took in and how many bytes it managed to send.
 * WebGetShort is checked for the exact request it sends and for how it reads the reply.
 * CheckForUpdate and AutoUpdateCheck are checked for what they ask through the fixture's scripted
 * requesters, with the update address set for one case at a time by AddressVariable. Address
 * parsing is checked without any server.
 */
#include "core/product.h"
#include "core/settings.h"
#include "core/vendor.h"
#include "gui/command_table.h"
#include "gui/update_check.h"
#include "tests/gui/window_fixture.h"

#include <arpa/inet.h>
#include <chrono>
#include <limits>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// How long the test server waits for any one thing before it gives up.
constexpr int kServerWaitMs = 20000;

// One piece of a scripted answer: bytes, then a pause.
struct Piece
{
    // Sent with a single send call; the piece list stops at the first piece that does not go out
    // whole.
    QByteArray bytes;
    // Slept after this piece is sent, so the client sees the next piece only after the delay; used
    // to split headers from body and to trickle bytes.
    std::chrono::milliseconds pauseAfter{0};
};

// What the server does once it has read the request.
enum class Behaviour
{
    Answer, // sends the pieces, then closes
    Silent, // says nothing until the client goes away
    Flood, // sends the pieces, then up to 100 MB more, until the client goes away
};

// An update server of the test's own on 127.0.0.1: one thread, one connection, every
// wait bounded. After wait() it tells what it received and how much it could send.
class TestServer
{
public:
    // If socket, bind, listen or getsockname fails, the constructor returns early with port 0 and
    // no thread, so the client cannot reach it and wait() has nothing to join.
    TestServer(Behaviour behaviour, std::vector<Piece> pieces)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zero-initialised, so sin_port is 0 and bind lets the system pick a free port;
        // getsockname then reads the chosen port back into the same struct.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listener, 1) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // The thread gets its own moved copy of the pieces and starts only after m_port is known.
        m_thread = std::thread([this, behaviour, pieces = std::move(pieces)] { serve(behaviour, pieces); });
    }

    // Joining here keeps the thread, which captures this, from touching members after the object
    // is gone, even when a case never calls wait().
    ~TestServer() { wait(); }

    QString address(const QString& path = QStringLiteral("files/pixwright.dat")) const
    {
        return QStringLiteral("127.0.0.1:%1/").arg(m_port) + path;
    }

    // Can be called more than once: the join is guarded by joinable(), and the listener is closed
    // only while it is open, then marked -1.
    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
    }

    // After wait().
    QByteArray request() const { return m_request; }
    // Counts every byte the system accepted, partial sends included. Like request(), it is read
    // only after wait(), because the server thread writes both without locking and the join makes
    // those writes visible.
    qint64 sent() const { return m_sent; }

private:
    // True only when fd became readable within kServerWaitMs; a timeout (0) or a poll error (-1)
    // both give false, which ends whatever loop is waiting.
    static bool Readable(int fd)
    {
        pollfd one{fd, POLLIN, 0};
        return ::poll(&one, 1, kServerWaitMs) == 1;
    }

    void serve(Behaviour behaviour, const std::vector<Piece>& pieces)
    {
        // Waits for the one connection; the backlog is 1 and only one accept is made, so a second
        // client is never served.
        if (!Readable(m_listener))
            return;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        // The request ends with an empty line.
        char chunk[512];
        // Stops at the blank line that ends the headers, at 8192 bytes, when nothing arrives for
        // kServerWaitMs, or when the client closes or errors; whatever was read is kept for
        // request().
        while (!m_request.contains("\r\n\r\n") && m_request.size() < 8192 && Readable(client)) {
            const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            m_request.append(chunk, got);
        }
        // Bounds each send by the same 20 s, so a client that stops reading makes send return
        // short instead of blocking the thread indefinitely.
        const timeval sendLimit{kServerWaitMs / 1000, 0};
        ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the test process; only a complete write counts as success.
        const auto send = [&](const QByteArray& bytes) {
            const ssize_t put = ::send(client, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL);
            if (put > 0)
                m_sent += put;
            return put == bytes.size();
        };
        for (const Piece& piece : pieces) {
            if (!send(piece.bytes))
                break;
            std::this_thread::sleep_for(piece.pauseAfter);
        }
        if (behaviour == Behaviour::Silent) {
            // Until the client closes its end.
            while (Readable(client) && ::recv(client, chunk, sizeof chunk, 0) > 0) { }
        }
        if (behaviour == Behaviour::Flood) {
            // 64 KiB blocks go out until 100 MiB are sent or a send fails or times out; the tests
            // expect the client to have stopped reading well before that cap.
            const QByteArray block(64 * 1024, 'x');
            while (m_sent < 100 * 1024 * 1024 && send(block)) { }
        }
        ::close(client);
    }

    // -1 whenever no listener is open; wait() closes it and resets it.
    int m_listener = -1;
    // Stays 0 when setup failed; the address parser rejects port 0, as the last test shows.
    uint16_t m_port = 0;
    std::thread m_thread;
    QByteArray m_request;
    qint64 m_sent = 0;
};

// A port on 127.0.0.1 where nothing listens.
uint16_t ClosedPort()
{
    // Binds port 0 to get a free port from the system, reads it back and closes the socket without
    // listening, so a connection there is refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

QByteArray Answer(const QByteArray& body)
{
    // Answer("175") is 48 bytes: 17 for the status line, 26 for the header line, 2 for the blank
    // line and 3 for the body.
    return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body;
}

// Short limits: nothing the tests wait for takes long.
constexpr UpdateLimits kShort{400, 1500};

// The update address of the environment, for one test.
class AddressVariable
{
public:
    // Sets the variable for the object's lifetime and removes it in the destructor, so one case's
    // address never carries into the next case or test.
    explicit AddressVariable(const QString& address)
    {
        qputenv(vendor::kUpdateAddressVariable, address.toUtf8());
    }
    ~AddressVariable() { qunsetenv(vendor::kUpdateAddressVariable); }
};

} // namespace

// The tests that talk to a server thread of their own.
class UpdateCheckTest : public WindowTest
{
};

TEST_F(UpdateCheckTest, TheRequestIsTheHandBuiltOneAndTheBodyGivesThreeCharacters)
{
    struct Case
    {
        const char* label;
        std::vector<Piece> pieces;
        QString expected;
    };
    // Each case gets a new server because a TestServer takes only one connection. "1610" is cut to
    // "161". A reply with no blank line, a NUL before it, or no reply at all gives an empty
    // result.
    const Case cases[] = {
        {"blanks and CR LF around the number", {{Answer("  175\r\n")}}, "175"},
        {"four digits are cut to three", {{Answer("1610")}}, "161"},
        {"headers and body in two segments", {{"HTTP/1.0 200 OK\r\n\r\n", 100ms}, {"160"}}, "160"},
        {"no empty line", {{"HTTP/1.0 200 OK\r\n175"}}, ""},
        {"a NUL byte before the empty line", {{QByteArray("HTTP/1.0 200 OK\r\n\0\r\n\r\n175", 24)}}, ""},
        {"closed at once", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A case with no pieces closes the connection right after reading the request.
        TestServer server(Behaviour::Answer, c.pieces);
        EXPECT_EQ(WebGetShort("http://" + server.address(), ProductTitle(), kShort), c.expected);
        // Joined before request() is read; the request is the same byte for byte whatever the
        // reply, and its Host header carries no port.
        server.wait();
        EXPECT_EQ(server.request(),
            "GET /files/pixwright.dat HTTP/1.0\r\nHost: 127.0.0.1\r\nAccept: */*\r\n"
            "User-Agent: Tarnwick Pixelwright 1.6\r\nConnection: close\r\n\r\n");
    }
    // Without a user agent the old browser's is sent; without a path, "/".
    TestServer server(Behaviour::Answer, {{Answer("1")}});
    // QString() as the path gives an address ending in "/", and QString() as the title makes the
    // request fall back to a fixed user agent.
    EXPECT_EQ(WebGetShort(server.address(QString()), QString(), kShort), "1");
    server.wait();
    EXPECT_TRUE(server.request().startsWith("GET / HTTP/1.0\r\n"));
    EXPECT_TRUE(
        server.request().contains("User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; en)\r\n"));
}

TEST_F(UpdateCheckTest, ServersThatMisbehaveEndWithinTheLimits)
{
    // Each byte is (i * 151 + 7) % 251 + 1, so it lies in 1..251 and is never NUL; for example, i
    // = 0 gives 8 and i = 1 gives 159.
    QByteArray garbage(4096, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 151 + 7) % 251 + 1);
    // With every CR turned into 'r', no CR LF pair, and so no end of the headers, can appear.
    garbage.replace('\r', 'r');
    std::vector<Piece> trickle;
    // Each of the 48 bytes of Answer("175") becomes its own piece followed by a 100 ms pause,
    // about 4.8 s in all.
    for (const char c : Answer("175"))
        trickle.push_back({QByteArray(1, c), 100ms});
    struct Case
    {
        const char* label;
        Behaviour behaviour;
        std::vector<Piece> pieces;
        QString expected;
    };
    const Case cases[] = {
        {"accepts and never answers", Behaviour::Silent, {}, ""},
        {"stalls after its first byte", Behaviour::Silent, {{"H"}}, ""},
        {"trickles a byte at a time past the whole limit", Behaviour::Answer, trickle, ""},
        {"binary garbage", Behaviour::Answer, {{garbage}}, ""},
        // Only the first 2048 bytes are read; the rest is never taken in.
        {"100 MB", Behaviour::Flood, {{Answer("175")}}, "175"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestServer server(c.behaviour, c.pieces);
        EXPECT_EQ(WebGetShort(server.address(), ProductTitle(), kShort), c.expected);
        server.wait();
        // Holds in every case; for the flood it shows the client stopped taking bytes before the
        // server's 100 MiB cap.
        EXPECT_LT(server.sent(), 100 * 1024 * 1024);
    }
    // A port nobody listens on and an empty address both give an empty string.
    EXPECT_EQ(WebGetShort(QStringLiteral("127.0.0.1:%1/x").arg(ClosedPort()), ProductTitle(), kShort), "");
    EXPECT_EQ(WebGetShort(QString(), ProductTitle(), kShort), "");
}

TEST_F(UpdateCheckTest, CommandTellsTheUserWhatTheServerSaid)
{
    struct Case
    {
        const char* label;
        QByteArray body; // null: nothing listens
        bool yes;
        QString title;
        QString text;
        Requesters::Icon icon;
        bool opened;
    };
    const QString newer = "A new version of Tarnwick Pixelwright is available! Are you ready to download it right now?";
    const QString none = "There is no update of Tarnwick Pixelwright yet. You're using the most recent version.";
    // The expectations put the running version at 160: 175 and 161 count as newer, 160 as the same
    // and 99 as older, while "abc" has no number and is reported like a failed connection.
    const Case cases[] = {
        {"a newer version, Yes", "  175\r\n", true, "New Update", newer, Requesters::Icon::Question, true},
        {"a newer version, No", "161", false, "New Update", newer, Requesters::Icon::Question, false},
        {"the same version", "160", false, "No Update", none, Requesters::Icon::Information, false},
        {"an older one", "99", false, "No Update", none, Requesters::Icon::Information, false},
        {"no number", "abc", false, "Error", "Internet connection problems!", Requesters::Icon::Error, false},
        {"a refused port", {}, false, "Error", "Internet connection problems!", Requesters::Icon::Error, false},
    };
    // One window serves all cases; the requester queues and records are cleared at the top of each
    // pass.
    MainWindow& w = start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        requesters->asked.clear();
        requesters->opened.clear();
        // One answer queued for the newer-version question; cases that are never asked leave it
        // unused, and the next pass replaces it.
        requesters->yesNo = {c.yes};
        // Built only for cases with a body, then destroyed with its thread joined at the end of
        // the pass; AddressVariable is declared after it, so it is unset first.
        std::optional<TestServer> server;
        if (!c.body.isNull())
            server.emplace(Behaviour::Answer, std::vector<Piece>{{Answer(c.body)}});
        const AddressVariable variable(
            server ? server->address() : QStringLiteral("127.0.0.1:%1/").arg(ClosedPort()));
        // Range 5 turns off only the check of start-up.
        AppSettings().general.updateRange = 5;
        // The refused-port case goes through the command table by its id; the others call
        // CheckForUpdate directly with kShort.
        if (c.body.isNull())
            w.runCommand(kCheckForUpdates);
        else
            CheckForUpdate(&w, kShort);
        // Exactly one requester per check: the question when a newer version exists, otherwise a
        // message.
        ASSERT_EQ(requesters->asked.size(), 1u);
        EXPECT_EQ(requesters->asked[0].title, c.title);
        EXPECT_EQ(requesters->asked[0].text, c.text);
        EXPECT_EQ(requesters->asked[0].icon, c.icon);
        EXPECT_EQ(requesters->opened.size(), c.opened ? 1u : 0u);
        if (c.opened) {
            // Yes hands the homepage address to the shell; No opens nothing.
            EXPECT_EQ(requesters->opened[0].toString(), vendor::kHomepageAddress);
        }
    }
}

TEST_F(UpdateCheckTest, StartUpAsksOnlyWhenTheRangeHasPassedAndMovesTheDate)
{
    constexpr int64_t now = 1'700'000'000;
    constexpr int64_t day = 86400;
    struct Case
    {
        const char* label;
        int32_t range;
        int64_t date;
        std::deque<bool> answers; // to the question, then to a newer version's
        bool asked;
    };
    const Case cases[] = {
        {"a week, six days ago", 1, now - 6 * day, {}, false},
        {"a week, eight days ago, No", 1, now - 8 * day, {false}, true},
        {"a week, eight days ago, Yes", 1, now - 8 * day, {true, false}, true},
        {"never, however long ago", 5, 0, {}, false},
        {"an unknown range counts 30 days: 29", 77, now - 29 * day, {}, false},
        {"an unknown range counts 30 days: 31", -1, now - 31 * day, {false}, true},
        {"a date at the largest value", 0, std::numeric_limits<int64_t>::max(), {}, false},
        {"a date at the smallest value", 4, std::numeric_limits<int64_t>::min(), {false}, true},
    };
    // The server answers a single connection, so only one case may say Yes to the first question;
    // that case then also gets the newer-version question about 175, which is why its queue holds
    // two answers.
    TestServer server(Behaviour::Answer, {{Answer("175")}});
    const AddressVariable variable(server.address());
    // Range 1 counts a week, so 6 days is not due and 8 is; range 5 is never due; unknown ranges
    // count 30 days. The int64_t maximum date with range 0 is not due, and the minimum with range
    // 4 is.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        requesters->asked.clear();
        requesters->yesNo = c.answers;
        GeneralSettings general;
        general.updateRange = c.range;
        general.updateDate = c.date;
        // general is changed in place and its updateDate is read back below; no parent window is
        // given.
        AutoUpdateCheck(nullptr, general, now, kShort);
        // When asked, each queued answer is used by one question: one for a No, two for the Yes.
        ASSERT_EQ(requesters->asked.size(), c.asked ? c.answers.size() : 0u);
        if (c.asked) {
            EXPECT_EQ(requesters->asked[0].title, "Check for Updates");
            EXPECT_EQ(requesters->asked[0].text, "Do you want to check for updates?");
        }
        // Asked or not, a check that was due moves the date, whatever the answer.
        EXPECT_EQ(general.updateDate, c.asked ? now : c.date);
    }
    server.wait();
    EXPECT_FALSE(server.request().isEmpty()); // the one Yes reached the server
}

TEST(UpdateAddress, ReadsHostPortAndPath)
{
    struct Case
    {
        QString text;
        std::optional<QString> host;
        uint16_t port;
        QString path;
    };
    // The scheme is optional and matched in any case, the port defaults to 80, and brackets around
    // an IPv6 host are dropped. Port 0, ports above 65535, non-digit or empty ports, and an empty
    // host give no address.
    const Case cases[] = {
        {"update.tarnwick.example:80/files/pixwright.dat", "update.tarnwick.example", 80, "files/pixwright.dat"},
        {"http://127.0.0.1:8080/a/b.dat", "127.0.0.1", 8080, "a/b.dat"},
        {"HTTP://host", "host", 80, ""},
        {"[::1]:81/p", "::1", 81, "p"},
        {"host:0/p", std::nullopt, 0, ""},
        {"host:65536", std::nullopt, 0, ""},
        {"host:8a", std::nullopt, 0, ""},
        {"host:", std::nullopt, 0, ""},
        {":80/p", std::nullopt, 0, ""},
        {"", std::nullopt, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<UpdateAddress> address = ParseUpdateAddress(c.text);
        // Stops the case at once when parsing succeeds or fails against the expectation, so
        // *c.host below is reached only when it holds a value.
        ASSERT_EQ(address.has_value(), c.host.has_value());
        if (!address)
            continue;
        EXPECT_EQ(address->host, *c.host);
        EXPECT_EQ(address->port, c.port);
        EXPECT_EQ(address->path, c.path);
    }
    // With the variable unset, UpdateAddressText gives the built-in default address.
    qunsetenv(vendor::kUpdateAddressVariable);
    EXPECT_EQ(UpdateAddressText(), "update.tarnwick.example:80/files/pixwright.dat");
    // LeadingNumber reads digits from the first character and stops at the first other character:
    // "16a" gives 16, and a leading blank gives 0.
    EXPECT_EQ(LeadingNumber("175"), 175);
    EXPECT_EQ(LeadingNumber("16a"), 16);
    EXPECT_EQ(LeadingNumber(" 1"), 0);
}
