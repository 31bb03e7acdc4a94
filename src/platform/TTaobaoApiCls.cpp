/*
 * Turns a record's parameter list into a signed form post, and the XML answer back into a filled
 * record. The do_ calls share one path: the record writes its QParams, Execute signs and posts
 * them, readReply checks and parses the body, and the record reads the resulting document. An
 * Execute that succeeds leaves m_lastFailure empty, so a reply that the record itself rejects
 * shows as false without a failure text. GetSessionKey stands apart: it sends an unsigned get to
 * another address and searches the answer for the key.
 */
#include "platform/TTaobaoApiCls.h"

#include "base/Clock.h"
#include "base/XmlNesting.h"
#include "platform/ApiParams.h"
#include "platform/TDummySend.h"
#include "platform/TLogisticsTraceSearch.h"
#include "platform/TUserReader.h"
#include "platform/Terror_response.h"
#include "platform/TtradeList.h"
#include "records/PlatformSettings.h"
#include "records/TUser.h"

#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

namespace {
constexpr int kMaxReplyDepth = 64;
} // namespace

TTaobaoApiCls::TTaobaoApiCls(const tAppKeyInfo* AppKeyInfo)
{
    // Without credentials the optional stays empty, and SignedParams then works with an empty key,
    // secret and session.
    if (AppKeyInfo)
        FAppKeyInfo = *AppKeyInfo;
    setReadTimeoutMs(5000);
}

TTaobaoApiCls::~TTaobaoApiCls() = default;

const QStringList& TTaobaoApiCls::TradeStatuses()
{
    // Callers pass positions in this list, so its order is part of the interface: 2 selects
    // WAIT_SELLER_SEND_GOODS. A new state belongs at the end, or existing indexes change their
    // meaning.
    static const QStringList statuses{QStringLiteral("TRADE_NO_CREATE_PAY"),
                                      QStringLiteral("WAIT_BUYER_PAY"),
                                      QStringLiteral("WAIT_SELLER_SEND_GOODS"),
                                      QStringLiteral("WAIT_BUYER_CONFIRM_GOODS"),
                                      QStringLiteral("TRADE_BUYER_SIGNED"),
                                      QStringLiteral("TRADE_FINISHED"),
                                      QStringLiteral("TRADE_CLOSED"),
                                      QStringLiteral("TRADE_CLOSED_BY_TAOBAO"),
                                      QStringLiteral("ALL_WAIT_PAY")};
    return statuses;
}

QList<QPair<QString, QString>> TTaobaoApiCls::SignedParams(const QStringList& QParams) const
{
    QStringList lines = QParams;
    const QString appkey = FAppKeyInfo ? FAppKeyInfo->appkey : QString();
    const QString secret = FAppKeyInfo ? FAppKeyInfo->appsecret : QString();
    const QString session = FAppKeyInfo ? FAppKeyInfo->sessionkey : QString();
    ApiParams::setValue(lines, QStringLiteral("timestamp"),
                        clockNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    ApiParams::setValue(lines, QStringLiteral("format"), QStringLiteral("xml"));
    ApiParams::setValue(lines, QStringLiteral("app_key"), appkey);
    ApiParams::setValue(lines, QStringLiteral("v"), QStringLiteral("2.0"));
    ApiParams::setValue(lines, QStringLiteral("sign_method"), QStringLiteral("md5"));
    // An empty session is left out altogether instead of being sent as a blank parameter.
    if (!session.isEmpty())
        ApiParams::setValue(lines, QStringLiteral("session"), session);
    QList<QPair<QString, QString>> pairs = ApiParams::sortedPairs(lines);
    // Signed last, over the sorted list with every other parameter in it; the argument is
    // evaluated before append runs, so the signature does not cover itself. Anything added after
    // this point would be sent unsigned.
    pairs.append({QStringLiteral("sign"), ApiParams::sign(pairs, secret)});
    return pairs;
}

bool TTaobaoApiCls::Execute(const QStringList& QParams, QDomDocument& reply)
{
    m_lastFailure.clear();
    const QString url = PlatformSettings::current().restUrl();
    if (url.isEmpty()) {
        m_lastFailure = QStringLiteral("no gateway address configured");
        return false;
    }
    const Result result = postForm(QUrl(url), SignedParams(QParams));
    if (!result.ok) {
        m_lastFailure = result.error;
        return false;
    }
    return readReply(result.body, reply, m_lastFailure);
}

bool TTaobaoApiCls::readReply(const QByteArray& body, QDomDocument& reply, QString& failure)
{
    if (body.isEmpty()) {
        failure = QStringLiteral("empty reply");
        return false;
    }
    // The platform answers in UTF-8; bytes that are not UTF-8 are a broken reply,
    // not something to guess an encoding for.
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode() returns a lazy object that is converted on assignment to QString; with auto here,
    // hasError() would be asked before a byte was decoded.
    const QString text = decoder.decode(body);
    if (decoder.hasError()) {
        failure = QStringLiteral("reply is not UTF-8");
        return false;
    }
    // Replies nest a handful of levels; a deep one is refused before the DOM,
    // whose cost grows with the square of the depth, ever sees it.
    if (XmlNesting::exceeds(text, kMaxReplyDepth)) {
        failure = QStringLiteral("reply nested deeper than %1 levels").arg(kMaxReplyDepth);
        return false;
    }
    // Parsing goes into a local document so that the caller's reply stays as it was on every
    // failure path.
    QDomDocument doc;
    QString errorMessage;
    int errorLine = 0;
    if (!doc.setContent(text, &errorMessage, &errorLine)) {
        failure = QStringLiteral("reply is not XML: %1 (line %2)").arg(errorMessage).arg(errorLine);
        return false;
    }
    reply = doc;
    return true;
}

bool TTaobaoApiCls::do_taobao_user_get(const QString& nick, TUser& User)
{
    // Dropped before the call, so that userError() cannot show an earlier refusal when this call
    // fails in transport.
    m_userError.reset();
    TUserReader::FillParams(User, nick);
    QDomDocument reply;
    if (!Execute(User.QParams, reply))
        return false;
    return TUserReader::FillDataAll(User, reply, m_userError);
}

bool TTaobaoApiCls::do_taobao_trades_sold_get(const TtradesFactor& tradesFactor, TtradeList& tradesList,
                                              bool bFillDataAll)
{
    tradesList.FillParams(tradesFactor);
    QDomDocument reply;
    if (!Execute(tradesList.QParams, reply))
        return false;
    return bFillDataAll ? tradesList.FillDataAll(reply) : tradesList.FillData(reply);
}

bool TTaobaoApiCls::do_taobao_trades_sold_get(const QString& buyer_nick, TtradeList& tradesList, int status,
                                              bool bFillDataAll)
{
    // Checked first because QList::at() requires a valid index.
    if (status < 0 || status >= TradeStatuses().size())
        return false;
    TtradesFactor factor;
    factor.buyer_nick = buyer_nick;
    factor.status = TradeStatuses().at(status);
    return do_taobao_trades_sold_get(factor, tradesList, bFillDataAll);
}

bool TTaobaoApiCls::do_taobao_logistics_trace_search(const QString& tid, const QString& seller_nick,
                                                     TLogisticsTraceSearch& LogisticsTraceSearch)
{
    LogisticsTraceSearch.FillParams(tid, seller_nick);
    QDomDocument reply;
    if (!Execute(LogisticsTraceSearch.QParams, reply))
        return false;
    return LogisticsTraceSearch.FillDataAll(reply);
}

bool TTaobaoApiCls::do_taobao_logistics_dummy_send(const QString& tid, const QString& feature)
{
    // This form reports only the flag, so the filled record is discarded with this local.
    TDummySend dummySend;
    return do_taobao_logistics_dummy_send(tid, feature, dummySend);
}

bool TTaobaoApiCls::do_taobao_logistics_dummy_send(const QString& tid, const QString& feature,
                                                   TDummySend& DummySend)
{
    DummySend.FillParams(tid, feature);
    QDomDocument reply;
    if (!Execute(DummySend.QParams, reply))
        return false;
    return DummySend.FillDataAll(reply);
}

QString TTaobaoApiCls::GetSessionKey(const QString& authcode)
{
    m_lastFailure.clear();
    const QString container = PlatformSettings::current().containerUrl;
    if (container.isEmpty()) {
        m_lastFailure = QStringLiteral("no container address configured");
        return {};
    }
    QUrl url(container);
    QUrlQuery query(url);
    // An authcode already in the configured address would otherwise be sent beside the new one.
    query.removeAllQueryItems(QStringLiteral("authcode"));
    // Encoded by hand because QUrlQuery takes its input as already encoded: "a+b&c" goes out as
    // "a%2Bb%26c".
    query.addQueryItem(QStringLiteral("authcode"), QString::fromLatin1(QUrl::toPercentEncoding(authcode)));
    url.setQuery(query);
    const Result result = get(url);
    if (!result.ok) {
        m_lastFailure = result.error;
        return {};
    }
    // The platform hands the key over in the address it redirects to; some
    // answers carry it in the body instead.
    const QString target = result.finalUrl.query(QUrl::FullyEncoded);
    // The query is split while still encoded, so a "%26" inside the key cannot be taken for a
    // separator. The prefix is 12 characters long: "top_session=ab%2Bc" gives "ab+c".
    for (const QString& pair : target.split(u'&')) {
        if (pair.startsWith(QLatin1String("top_session=")))
            return QUrl::fromPercentEncoding(pair.mid(12).toLatin1()).trimmed();
    }
    const QString body = QString::fromUtf8(result.body);
    // Body pairs are trimmed before the comparison, so line breaks around them do not hide the
    // prefix, and the value is taken without percent-decoding.
    for (const QString& pair : body.split(u'&')) {
        const QString trimmed = pair.trimmed();
        if (trimmed.startsWith(QLatin1String("top_session=")))
            return trimmed.mid(12).trimmed();
    }
    // An answer without the key leaves lastFailure() empty, unlike the configuration and transport
    // failures above.
    return {};
}
