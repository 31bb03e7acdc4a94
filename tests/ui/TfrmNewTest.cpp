// The news window: the page is fetched in the background, and one that
// hangs, fails or is no web page at all costs nothing but a message.
#include "UiTestSupport.h"

#include "ui/program/TfrmNew.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Accepts connections; answers with `reply` when it is not empty, else never.
class TinyServer : public QTcpServer
{
public:
    explicit TinyServer(QByteArray reply) : m_reply(std::move(reply))
    {
        // One signal can stand for several waiting connections, so the loop drains the queue until
        // it returns null.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                m_sockets << socket;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The request is read and dropped; whatever is asked for gets the same reply.
                    socket->readAll();
                    if (!m_reply.isEmpty()) {
                        socket->write(m_reply);
                        // The socket closes only after the bytes still queued by write() have gone
                        // out, so the reply is not cut short.
                        socket->disconnectFromHost();
                    }
                });
            }
        });
        // No port is given, so the system picks a free one. url() therefore makes sense only after
        // this call.
        listen(QHostAddress::LocalHost);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/news.htm").arg(serverPort()); }

private:
    QByteArray m_reply;
    QList<QTcpSocket*> m_sockets;
};

QByteArray httpReply(int status, const QByteArray& type, const QByteArray& body)
{
    // Content-Length counts the bytes of the encoded body, not its characters; the Chinese heading
    // takes three bytes per character in UTF-8.
    return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: " + type +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

TEST(TfrmNew, PageIsShownWhenItArrives)
{
    TinyServer server(
        httpReply(200, "text/html; charset=utf-8", "<html><body><h1>新品上架</h1></body></html>"));
    TfrmNew window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("最新动态"));
    EXPECT_EQ(window.size(), QSize(516, 379));
    window.navigate(server.url());
    EXPECT_EQ(window.state(), TfrmNew::State::Loading); // returned before the page came
    // Waits for the end of loading rather than for success, so a failed load shows up at once in
    // the next check instead of as a timeout.
    ASSERT_TRUE(waitFor([&] { return window.state() != TfrmNew::State::Loading; }));
    EXPECT_EQ(window.state(), TfrmNew::State::Loaded);
    EXPECT_TRUE(window.shownText().contains(QStringLiteral("新品上架")));
}

TEST(TfrmNew, HangingFailingOrForeignAddressesEndInAMessage)
{
    // An empty reply makes the server accept the connection and stay silent, so only the window's
    // own timeout can end this load.
    TinyServer hanging({});
    TinyServer failing(httpReply(500, "text/html", "oops"));
    QTcpServer closed;
    // Listening briefly yields a port that was free a moment ago; once closed, a connection to it
    // is refused.
    closed.listen(QHostAddress::LocalHost);
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    closed.close();
    struct Case
    {
        const char* what;
        QString address;
    };
    const Case cases[] = {
        {"hangs", hanging.url()},
        {"server error", failing.url()},
        {"nobody listening", refused},
        {"a local file", QStringLiteral("file:///etc/passwd")},
        {"not an address", QStringLiteral("::::")},
        {"empty", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfrmNew window;
        // The short timeout keeps the hanging case quick, while the 10 seconds below are only an
        // upper limit for a slow machine.
        window.setTimeoutMs(300);
        window.navigate(c.address);
        ASSERT_TRUE(waitFor([&] { return window.state() == TfrmNew::State::Failed; }, 10000));
        EXPECT_TRUE(window.shownText().contains(QStringLiteral("无法载入最新动态")));
        // This text would appear if the window had opened the local file and shown its contents.
        EXPECT_FALSE(window.shownText().contains(QStringLiteral("root:")));
    }
}

} // namespace
