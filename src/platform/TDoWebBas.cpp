/*
 * Fetches a page with one blocking GET and folds the outcome into an int: the body size, or a
 * negative code when there is nothing to use. Network errors are logged on the way out.
 */
#include "platform/TDoWebBas.h"

#include "base/Clock.h"
#include "base/CommonFunctions.h"

#include <QUrl>

#include <exception>

TDoWebBas::TDoWebBas()
{
    setReadTimeoutMs(5000);
    setCookiesEnabled(false);
}

int TDoWebBas::MyGet(const QString& cUrl, QByteArray& nResponse)
{
    // Cleared first, so both negative results leave the caller an empty array.
    nResponse.clear();
    const Result result = get(QUrl(cUrl));
    if (!result.ok) {
        ShowLog(QStringLiteral("错误：") + result.error);
        return kPageError;
    }
    if (result.body.isEmpty())
        return kEmptyPage;
    nResponse = result.body;
    return static_cast<int>(nResponse.size());
}

void TDoWebBas::ShowLog(const QString& Log)
{
    try {
        WriteLog(clockNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("->\r\n") + Log);
    } catch (const std::exception&) {
        // A log that cannot be written must not turn a page read into a crash.
    }
}
