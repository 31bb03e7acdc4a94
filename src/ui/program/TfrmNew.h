#pragma once

#include <QDialog>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTextBrowser;

// "最新动态": the maker's news page. The page is fetched in the background
// with a time-out, so a page that hangs or fails never holds anything up;
// until it arrives (or when it cannot) the window says so. The page is shown
// as rich text: nothing in it runs, and only web links open, in the browser.
class TfrmNew : public QDialog
{
public:
    explicit TfrmNew(QWidget* parent = nullptr);

    // Starts fetching `address` and returns at once. An address that is not
    // a web page is refused with a message in the window.
    void navigate(const QString& address);

    enum class State { Idle, Loading, Loaded, Failed };
    State state() const { return m_state; }
    QString shownText() const;

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    static constexpr int kDefaultTimeoutMs = 15000;
    // Pages larger than this are not shown (a news page is a few kilobytes).
    static constexpr qint64 kMaxPageBytes = 2 * 1024 * 1024;

private:
    void finished(QNetworkReply* reply);
    void fail(const QString& why);

    QTextBrowser* m_view = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    State m_state = State::Idle;
    int m_timeoutMs = kDefaultTimeoutMs;
};
