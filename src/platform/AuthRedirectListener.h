#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

// What the platform's authorisation page handed back through the browser:
// an authorisation code to exchange, a session key given directly, or an error.
struct AuthRedirect
{
    QString code;       // "code" or "authcode"
    QString sessionKey; // "top_session"
    QString error;      // the platform's error text, or why the reply is unusable

    bool hasResult() const { return !code.isEmpty() || !sessionKey.isEmpty(); }
};

// Reads the head of one HTTP request the browser sent to the loopback
// address. Accepted only as "GET <path>?..." on `path` with the expected
// `state` (so no other page can plant a code); nullopt-like results carry the
// reason in `error` and `accepted` stays false.
struct AuthRedirectRequest
{
    bool accepted = false; // the request was ours (path and state)
    AuthRedirect reply;
};
AuthRedirectRequest parseAuthRedirectRequest(const QByteArray& head, const QString& path,
                                             const QString& state);

// A one-shot listener on 127.0.0.1 for the authorisation page's redirect.
// The address it listens on goes to the page as "redirect_uri" with a random
// "state"; the first request that carries that state ends the wait. Runs in
// the caller's (main) thread's event loop. Codes and keys are never logged.
class AuthRedirectListener
{
public:
    static constexpr int kMaxHeadBytes = 16 * 1024;
    static constexpr const char* kPath = "/verbando/authorized";

    AuthRedirectListener();
    ~AuthRedirectListener();
    AuthRedirectListener(const AuthRedirectListener&) = delete;
    AuthRedirectListener& operator=(const AuthRedirectListener&) = delete;

    // Listens on a free loopback port; false when none can be had.
    bool listen();
    bool isListening() const;
    void close();
    QString redirectUri() const;
    QString state() const { return m_state; }
    // The platform's authorise page for the key, with redirect_uri and state.
    QString authorizeUrl(const QString& authorizePage) const;

    // Called once, with the first request that carries our state.
    std::function<void(const AuthRedirect&)> onReply;

private:
    void onConnection();
    void onReadable(QTcpSocket* socket);

    std::unique_ptr<QTcpServer> m_server;
    QString m_state;
    bool m_done = false;
};
