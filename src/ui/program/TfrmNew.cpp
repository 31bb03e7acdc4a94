/*
 * Fetches a web page and shows it in a fixed-size dialog. navigate() cancels the running request
 * and starts a new one; the network manager's signal leads to finished(), which decodes and shows
 * the page or passes the reason to fail(). m_reply marks the current request, and m_state follows
 * it from Loading to Loaded or Failed.
 */
#include "TfrmNew.h"

#include "base/AnsiCodec.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextBrowser>
#include <QVBoxLayout>

TfrmNew::TfrmNew(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNew"));
    setWindowTitle(QStringLiteral("最新动态"));
    setFixedSize(516, 379);
    m_view = new QTextBrowser;
    // Stops the view from loading a clicked link itself; the click arrives as anchorClicked and
    // web links go to the browser.
    m_view->setOpenLinks(false);
    connect(m_view, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
            QDesktopServices::openUrl(url);
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_network = new QNetworkAccessManager(this);
    connect(m_network, &QNetworkAccessManager::finished, this,
            [this](QNetworkReply* reply) { finished(reply); });
}

void TfrmNew::navigate(const QString& address)
{
    // Done before the Loading state is set, so whatever finished() shows for the cancelled page is
    // overwritten below.
    if (m_reply)
        m_reply->abort();
    const QUrl url(address.trimmed());
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
        fail(QStringLiteral("“%1”不是网页地址。").arg(address.toHtmlEscaped()));
        return;
    }
    m_state = State::Loading;
    m_view->setHtml(QStringLiteral("<p>正在载入最新动态……</p>"));
    QNetworkRequest request(url);
    request.setTransferTimeout(m_timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        // Stops an oversized page while it is still arriving; finished() then sees
        // OperationCanceledError, the same code a timeout gives, hence the shared message there.
        if (received > kMaxPageBytes && m_reply)
            m_reply->abort();
    });
}

void TfrmNew::finished(QNetworkReply* reply)
{
    // The reply is still emitting its signal, so it must not be deleted directly.
    reply->deleteLater();
    if (reply != m_reply)
        return; // an earlier page, replaced meanwhile
    if (reply->error() != QNetworkReply::NoError) {
        fail(reply->error() == QNetworkReply::OperationCanceledError
                 ? QStringLiteral("页面没有及时返回或过大。")
                 : reply->errorString().toHtmlEscaped());
        return;
    }
    // Asking for one byte more than allowed tells a page of exactly the limit, which is accepted,
    // from a longer one.
    const QByteArray body = reply->read(kMaxPageBytes + 1);
    if (body.size() > kMaxPageBytes) {
        fail(QStringLiteral("页面过大。"));
        return;
    }
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString().toLower();
    // The maker's pages are written in GBK unless they say otherwise.
    const bool utf8 = type.contains(QLatin1String("utf-8")) || body.contains("charset=utf-8") ||
                      body.contains("charset=\"utf-8\"") || body.contains("charset=UTF-8");
    const QString text = utf8 ? QString::fromUtf8(body) : fromAnsi(body);
    m_state = State::Loaded;
    if (type.startsWith(QLatin1String("text/plain")))
        m_view->setPlainText(text);
    else
        m_view->setHtml(text);
}

// The reason is inserted as HTML, so callers must escape any foreign text in it first.
void TfrmNew::fail(const QString& why)
{
    m_state = State::Failed;
    m_view->setHtml(QStringLiteral("<p>无法载入最新动态。</p><p>%1</p>").arg(why));
}

QString TfrmNew::shownText() const
{
    return m_view->toPlainText();
}
